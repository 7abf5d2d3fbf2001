// Coaching benchmarks on an hour of racing from the car model: laps alone, and laps, corners and
// reasons for one run against the reference with the alignment included, and that alignment
// alone.

#include <benchmark/benchmark.h>

#include "CarModel.h"
#include "align/Align.h"
#include "coach/Coach.h"

namespace {

using namespace traxelo;

struct HourPair {
  carmodel::Run Reference, Other;
};

// About an hour: laps of a circuit of its own, both drivers the same pace, one with a cause.
const HourPair& Hour() {
  static const HourPair pair = [] {
    const carmodel::Circuit track = carmodel::MakeCircuit(9, 11);
    const int laps = static_cast<int>(3600 * 45 / track.LapLength) + 1;
    return HourPair{carmodel::Drive(track, {11, 1.0, carmodel::Cause::None, {}}, laps),
                    carmodel::Drive(track, {12, 1.0, carmodel::Cause::LateThrottle, {1, 4}}, laps)};
  }();
  return pair;
}

void BM_Laps(benchmark::State& state) {
  const HourPair& pair = Hour();
  for (auto _ : state) {
    auto laps = coach::FindLaps(pair.Reference.Data);
    benchmark::DoNotOptimize(laps.data());
  }
  state.counters["ref_samples"] = static_cast<double>(pair.Reference.Samples());
}

void BM_Corners(benchmark::State& state) {
  const HourPair& pair = Hour();
  for (auto _ : state) {
    const coach::Reference ref = coach::ReadReference(pair.Reference.Data);
    auto run =
        coach::CoachRun(ref, pair.Other.Data, align::Align(pair.Reference.Data, pair.Other.Data));
    benchmark::DoNotOptimize(run.Corners.data());
  }
  state.counters["ref_samples"] = static_cast<double>(pair.Reference.Samples());
}

// The alignment alone on the same pair: what the coaching adds to it is BM_Corners less this.
void BM_CornersAlignment(benchmark::State& state) {
  const HourPair& pair = Hour();
  for (auto _ : state) {
    auto a = align::Align(pair.Reference.Data, pair.Other.Data);
    benchmark::DoNotOptimize(a.Correspondence.data());
  }
  state.counters["ref_samples"] = static_cast<double>(pair.Reference.Samples());
}

}  // namespace

BENCHMARK(BM_Laps)->Name("BM_Laps/one_hour")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Corners)->Name("BM_Corners/one_hour")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CornersAlignment)
    ->Name("BM_Corners/one_hour_alignment_only")
    ->Unit(benchmark::kMillisecond);
