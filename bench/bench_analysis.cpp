// The analysis view's costs: building a replay's pyramid, one whole redraw of eight one-hour
// replays on a 2560 × 1440 picture (the whole race and ten seconds of it), and the readout.
// The replays are the driver model's, four on a wheel and four on keys; the synthetic noise
// the graph's benchmarks use (full-range swings in every 1.4-second column) is kept as the
// worst case, where every column's mean line crosses the whole lane.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DriverModel.h"
#include "ReplayWriter.h"
#include "SteadyWarp.h"
#include "analysis/AnalysisScene.h"
#include "analysis/MinMaxPyramid.h"
#include "analysis/Workers.h"
#include "platform/AnalysisPicture.h"

namespace {

using traxelo::ReplayStore;

constexpr int kSeconds = 3600 + traxelo::LeadInSeconds;
constexpr int kWidth = 2560;
constexpr int kHeight = 1440;

ReplayStore eightHourLongReplays(bool noise) {
  ReplayStore s;
  namespace dm = traxelo::drivermodel;
  const dm::Circuit circuit = dm::MakeCircuit(17);
  for (int i = 0; i < 8; ++i) {
    traxelo::ReplayData data;
    if (noise) {
      data = traxelo::testing::MakeSyntheticDrive(kSeconds, 300u + static_cast<std::uint32_t>(i));
    } else {
      dm::Driver driver;
      driver.Seed = 40u + static_cast<std::uint32_t>(i);
      driver.Style = i % 2 == 0 ? dm::InputStyle::Wheel : dm::InputStyle::Keyboard;
      // Laps enough for an hour at any pace, then cut to the hour.
      const dm::Run lap = dm::Drive(circuit, driver, 1);
      const double lapSeconds = lap.Samples() / 32.0 - traxelo::LeadInSeconds;
      data = dm::Truncate(dm::Drive(circuit, driver, 3700 / lapSeconds + 1),
                          kSeconds * traxelo::SamplesPerSecond)
                 .Data;
    }
    s.AddReplaySlot();
    s.SetEntry(i, std::move(data), {static_cast<std::uint8_t>(30 * i), 60, 200});
  }
  return s;
}

void BM_Pyramid(benchmark::State& state) {
  const traxelo::ReplayData drive = traxelo::testing::MakeSyntheticDrive(kSeconds, 5);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const traxelo::MinMaxPyramid p(drive);
    bytes = p.bytes();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_Pyramid)->Unit(benchmark::kMillisecond);

// Every replay warped onto the first with its delta; the correspondences are made up (a steady
// 3 % slower run): finding them is the alignment's benchmark. On as many threads as a redraw
// takes, or on `workers`.
void BM_AnalysisRedraw(benchmark::State& state, double seconds, bool noise, int workers) {
  ReplayStore store = eightHourLongReplays(noise);
  traxelo::ViewSession session(store);
  session.setReference(0);
  session.setWarp(true);
  session.setTimeDelta(true);
  traxelo::bench::StoreSteadySlowerRuns(
      session, static_cast<long long>(kSeconds) * traxelo::SamplesPerSecond);
  traxelo::AnalysisView view;
  view.Lanes = traxelo::LaneSet::defaults(true);
  view.Width = kWidth;
  view.Height = kHeight;
  view.Scale = 2;
  const traxelo::TimeRange whole = traxelo::WholeRace(session);
  const double middle = (whole.From + whole.To) / 2;
  view.Range = seconds > 0 ? traxelo::TimeRange{middle, middle + seconds * 32} : whole;
  traxelo::PyramidCache cache;
  traxelo::AnalysisScene scene;
  QImage image;
  // The pyramids are built on the first frame, once.
  if (workers <= 0) workers = traxelo::RedrawWorkers();
  traxelo::RenderAnalysisInto(session, view, cache, scene, image, workers);
  if (const char* out = std::getenv("AN_SAVE")) image.save(QString::fromUtf8(out));
  for (auto _ : state) {
    traxelo::RenderAnalysisInto(session, view, cache, scene, image, workers);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pyramid_KiB"] = static_cast<double>(cache.bytes()) / 1024;
}
BENCHMARK_CAPTURE(BM_AnalysisRedraw, whole_race, 0.0, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRedraw, ten_seconds, 10.0, false, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRedraw, noise_whole_race, 0.0, true, 0)->Unit(benchmark::kMillisecond);
// The same on one thread: what a redraw costs on a machine busy with other work.
BENCHMARK_CAPTURE(BM_AnalysisRedraw, whole_race_one_thread, 0.0, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnalysisRedraw, ten_seconds_one_thread, 10.0, false, 1)
    ->Unit(benchmark::kMillisecond);

void BM_AnalysisReadout(benchmark::State& state) {
  ReplayStore store = eightHourLongReplays(true);
  traxelo::ViewSession session(store);
  std::vector<traxelo::ReadoutRow> rows;
  long long k = 0;
  for (auto _ : state) {
    traxelo::AnalysisReadout(session, k, traxelo::RunPalette::File, rows);
    benchmark::DoNotOptimize(rows.data());
    k = (k + 9973) % (static_cast<long long>(kSeconds) * traxelo::SamplesPerSecond);
  }
}
BENCHMARK(BM_AnalysisReadout)->Unit(benchmark::kMicrosecond);

}  // namespace
