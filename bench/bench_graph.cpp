// Redraw cost of the graph: the product renderer against the plain per-sample one, on the
// largest practical picture: eight one-hour replays, all four channels, a wide surface.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "DrawGraphReference.h"
#include "ReplayWriter.h"
#include "SteadyWarp.h"
#include "graph/DrawGraph.h"
#include "graph/GraphGeometry.h"
#include "graph/ViewSession.h"
#include "platform/BackBuffer.h"

namespace {

using traxelo::BackBuffer;
using traxelo::GraphLayout;
using traxelo::GraphView;
using traxelo::PatternSheet;
using traxelo::ReplayStore;

constexpr int kWidth = 1393;
constexpr int kHeight = 249;
// One hour of race plus the lead-in before the start.
constexpr int kSeconds = 3600 + traxelo::LeadInSeconds;

const ReplayStore& eightHourLongReplays() {
  static const ReplayStore store = [] {
    ReplayStore s;
    for (int i = 0; i < 8; ++i) {
      s.AddReplaySlot();
      s.SetEntry(
          i, traxelo::testing::MakeSyntheticDrive(kSeconds, 100u + static_cast<std::uint32_t>(i)),
          {static_cast<std::uint8_t>(96 + 20 * i), 200, static_cast<std::uint8_t>(250 - 20 * i)});
    }
    return s;
  }();
  return store;
}

GraphView viewFor(int zoom, bool far) {
  GraphView v;
  v.Zoom = zoom;
  v.Scroll = far ? (zoom - 1) * kWidth : 0;
  v.Steering = v.Acceleration = v.Brakes = v.Buttons = true;
  return v;
}

template <class Draw>
void runRedraw(benchmark::State& state, Draw draw, int zoom, bool far) {
  const ReplayStore& store = eightHourLongReplays();
  const PatternSheet glyphs = traxelo::LoadGlyphSheet();
  BackBuffer buffer(kWidth, kHeight);
  const GraphView view = viewFor(zoom, far);
  GraphLayout layout;
  for (auto _ : state) {
    draw(store, buffer, glyphs, view, layout);
    benchmark::DoNotOptimize(buffer.image().constBits());
  }
}

void BM_DrawGraph(benchmark::State& state, int zoom, bool far) {
  traxelo::DrawScratch scratch;
  runRedraw(
      state,
      [&scratch](const ReplayStore& store, BackBuffer& buffer, const PatternSheet& glyphs,
                 const GraphView& view, GraphLayout& layout) {
        traxelo::DrawGraph(store, buffer, glyphs, view, traxelo::GraphExtras{}, layout, scratch);
      },
      zoom, far);
}

void BM_DrawGraphReference(benchmark::State& state, int zoom, bool far) {
  runRedraw(
      state,
      [](const ReplayStore& store, BackBuffer& buffer, const PatternSheet& glyphs,
         const GraphView& view,
         GraphLayout& layout) { traxelo::DrawGraphReference(store, buffer, glyphs, view, layout); },
      zoom, far);
}

// The redraw with every replay warped onto the first and their delta traces, through the
// session as the window does it. The correspondences are made up (a steady 3 % slower run):
// finding them is the alignment's benchmark, not the redraw's.
void BM_DrawGraphWarpDelta(benchmark::State& state, int zoom, bool far) {
  ReplayStore store = eightHourLongReplays();
  traxelo::ViewSession session(store);
  const GraphView view = viewFor(zoom, far);
  for (const traxelo::Channel c : {traxelo::Channel::Steering, traxelo::Channel::Acceleration,
                                   traxelo::Channel::Brakes, traxelo::Channel::Buttons})
    session.setChannel(c, true);
  session.setReference(0);
  session.setWarp(true);
  session.setTimeDelta(true);
  traxelo::bench::StoreSteadySlowerRuns(
      session, static_cast<long long>(kSeconds) * traxelo::SamplesPerSecond);
  const PatternSheet glyphs = traxelo::LoadGlyphSheet();
  BackBuffer buffer(kWidth, kHeight);
  session.setZoom(view.Zoom);
  session.setScrollMaximum((view.Zoom - 1) * kWidth);
  session.setScroll(view.Scroll);
  for (auto _ : state) {
    session.render(buffer, glyphs);
    benchmark::DoNotOptimize(buffer.image().constBits());
  }
}

BENCHMARK_CAPTURE(BM_DrawGraph, zoom1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraph, zoom20_start, 20, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraph, zoom20_far, 20, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraphWarpDelta, zoom1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraphWarpDelta, zoom20_far, 20, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraphReference, zoom1, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraphReference, zoom20_start, 20, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGraphReference, zoom20_far, 20, true)->Unit(benchmark::kMillisecond);

// The readout's work for one pointer position: the column's sample from the running sum, then
// the values of all eight replays.
void BM_Readout(benchmark::State& state, int zoom, bool far) {
  ReplayStore store = eightHourLongReplays();
  traxelo::ViewSession session(store);
  session.setSurfaceSize(kWidth, kHeight);
  session.setZoom(zoom);
  session.setScrollMaximum((zoom - 1) * kWidth);
  session.setScroll(far ? (zoom - 1) * kWidth : 0);
  std::vector<traxelo::ReadoutRow> rows;
  int x = 0;
  for (auto _ : state) {
    session.readout(x, rows);
    benchmark::DoNotOptimize(rows.data());
    x = (x + 97) % kWidth;
  }
}

// A wheel step: the anchored zoom and scroll, then the one redraw it costs.
void BM_WheelStep(benchmark::State& state) {
  ReplayStore store = eightHourLongReplays();
  traxelo::ViewSession session(store);
  for (const traxelo::Channel c : {traxelo::Channel::Steering, traxelo::Channel::Acceleration,
                                   traxelo::Channel::Brakes, traxelo::Channel::Buttons})
    session.setChannel(c, true);
  const PatternSheet glyphs = traxelo::LoadGlyphSheet();
  BackBuffer buffer(kWidth, kHeight);
  session.render(buffer, glyphs);
  int zoom = 1;
  int direction = 1;
  for (auto _ : state) {
    if (zoom + direction > traxelo::MaxZoom || zoom + direction < traxelo::MinZoom)
      direction = -direction;
    zoom += direction;
    const traxelo::ZoomScroll z = session.zoomAt(kWidth * 2 / 3, zoom);
    session.applyZoom(z.Zoom);
    session.setScroll(z.Scroll);
    session.render(buffer, glyphs);
    benchmark::DoNotOptimize(buffer.image().constBits());
  }
}

BENCHMARK_CAPTURE(BM_Readout, zoom1, 1, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Readout, zoom20_far, 20, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMillisecond);

}  // namespace
