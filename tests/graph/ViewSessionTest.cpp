// The view session: its pointer geometry against the drawing's own running sum, the wheel's
// anchoring, the designed scroll-range rule and the presentation kept in step with the store.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "GraphCases.h"
#include "RasterSurface.h"
#include "ReplayWriter.h"
#include "graph/GraphGeometry.h"
#include "graph/ViewSession.h"

namespace traxelo {
namespace {

TInput StoreOf(const std::vector<int>& seconds) {
  TInput s;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    s.AddReplaySlot();
    s.SetEntry(static_cast<int>(i),
               testing::MakeSyntheticDrive(seconds[i], 7u + static_cast<std::uint32_t>(i)),
               {200, 100, 50});
  }
  return s;
}

// The plain loop of the drawing: sample k's segment covers the columns round(x(k)) …
// round(x(k + 1)) − 1. For every column, the last sample whose segment starts at or left of it.
std::vector<long long> SampleOfEveryColumn(float x0, float step, int width) {
  std::vector<long long> out(static_cast<std::size_t>(width), -1);
  float x = x0;
  for (long long k = 0;; ++k) {
    const float next = x + step;
    const int from = RoundPixel(x);
    const int to = RoundPixel(next);
    for (int c = std::max(from, 0); c < std::min(to, width); ++c)
      out[static_cast<std::size_t>(c)] = k;
    if (!(static_cast<float>(width) > next) || next == x) break;
    x = next;
  }
  return out;
}

struct GeometryCase {
  const char* Name;
  int Width;
  std::vector<int> Seconds;
  int Zoom;
  int Scroll;
};

class SessionGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SessionGeometry, SampleAtIsTheDrawingsOwnColumnOwner) {
  const GeometryCase& g = GetParam();
  TInput store = StoreOf(g.Seconds);
  ViewSession session(store);
  session.setSurfaceSize(g.Width, 249);
  session.setZoom(g.Zoom);
  session.setScrollMaximum((g.Zoom - 1) * g.Width);
  session.setScroll(g.Scroll);
  const GraphLayout l = session.currentLayout();
  const std::vector<long long> expected =
      SampleOfEveryColumn(static_cast<float>(-g.Scroll), l.SampleStep, g.Width);
  for (int c = 0; c < g.Width; ++c) {
    ASSERT_EQ(session.sampleAt(c), expected[static_cast<std::size_t>(c)]) << "column " << c;
    const long long k = session.sampleAt(c);
    ASSERT_LE(session.sampleX(k), c) << "column " << c;
    ASSERT_GT(session.sampleX(k + 1), c) << "column " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionGeometry,
    ::testing::Values(GeometryCase{"Designed68s", 593, {68}, 1, 0},
                      GeometryCase{"Zoom2Scrolled", 593, {68, 20}, 2, 120},
                      GeometryCase{"Zoom1ManySamplesPerColumn", 1393, {3608, 900}, 1, 0},
                      GeometryCase{"Zoom20FarScroll", 1393, {3608}, 20, 26467},
                      GeometryCase{"Zoom20Middle", 593, {3608}, 20, 5000},
                      GeometryCase{"ShortReplays", 593, {3}, 1, 0}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.Name; });

TEST(SessionGeometry, DesignedColumnsAroundTheStart) {
  // 68 s at zoom 1 on 593 px: step 593 / 68 / 32 ≈ 0.2725; x(256) ≈ 69.76, x(257) ≈ 70.04,
  // x(258) ≈ 70.31 all round to 70, x(259) ≈ 70.58 to 71, x(263) ≈ 71.67 to 72.
  TInput store = StoreOf({68});
  ViewSession session(store);
  EXPECT_EQ(session.sampleX(256), 70);
  EXPECT_EQ(session.sampleX(258), 70);
  EXPECT_EQ(session.sampleX(259), 71);
  EXPECT_EQ(session.sampleAt(70), 258);
  EXPECT_EQ(session.sampleAt(71), 262);
  // The pointer is clamped to the surface.
  EXPECT_EQ(session.sampleAt(-40), session.sampleAt(0));
  EXPECT_EQ(session.sampleAt(5000), session.sampleAt(592));
}

enum class Expect { Anchored, AtZero, AtMaximum };

struct WheelCase {
  int FromZoom;
  int ToZoom;
  bool AtMaximum;  // scroll at the far end; else at 0
  int X;
  Expect Result;
};

TEST(SessionZoom, TheSampleUnderThePointerStaysWithinOnePixel) {
  // At both ends of the scroll range; where the time under the pointer cannot stay (it would
  // need a scroll outside the new range) the scroll is clamped instead.
  const WheelCase cases[] = {
      {1, 2, false, 0, Expect::Anchored},    {1, 2, false, 300, Expect::Anchored},
      {5, 6, false, 1, Expect::Anchored},    {10, 11, false, 77, Expect::Anchored},
      {5, 6, true, 592, Expect::Anchored},   {6, 5, true, 592, Expect::Anchored},
      {19, 20, true, 592, Expect::Anchored}, {20, 19, true, 592, Expect::AtMaximum},
      {2, 1, false, 592, Expect::AtZero},    {4, 3, false, 10, Expect::AtZero},
      {20, 19, true, 0, Expect::AtMaximum},  {3, 2, true, 300, Expect::AtMaximum},
  };
  TInput store = StoreOf({3608, 1200});
  for (const WheelCase& w : cases) {
    ViewSession session(store);
    RasterSurface surface(593, 249);
    session.render(surface, testing::TestGlyphSheet());
    session.applyZoom(w.FromZoom);
    session.setScroll(w.AtMaximum ? session.scrollMaximum() : 0);
    const long long k = session.sampleAt(w.X);
    const ZoomScroll z = session.zoomAt(w.X, w.ToZoom);
    EXPECT_EQ(z.Zoom, w.ToZoom);
    session.applyZoom(z.Zoom);
    session.setScroll(z.Scroll);
    EXPECT_EQ(session.scroll(), z.Scroll) << "scroll outside the new range";
    const std::string where = "zoom " + std::to_string(w.FromZoom) + " → " +
                              std::to_string(w.ToZoom) + " at x " + std::to_string(w.X);
    switch (w.Result) {
      case Expect::Anchored:
        EXPECT_LE(std::abs(session.sampleX(k) - w.X), 1) << where << " scroll " << z.Scroll;
        break;
      case Expect::AtZero:
        EXPECT_EQ(z.Scroll, 0) << where;
        break;
      case Expect::AtMaximum:
        EXPECT_EQ(z.Scroll, session.scrollMaximum()) << where;
        break;
    }
  }
}

TEST(SessionZoom, ZoomIsClampedToTheDesignedRange) {
  TInput store = StoreOf({68});
  ViewSession session(store);
  EXPECT_EQ(session.zoomAt(10, MaxZoom + 1).Zoom, MaxZoom);
  EXPECT_EQ(session.zoomAt(10, MinZoom - 1).Zoom, MinZoom);
  EXPECT_EQ(session.zoomAt(10, MinZoom - 1).Scroll, 0);
}

TEST(SessionScrollRange, OnlyAZoomChangeSetsTheMaximum) {
  TInput store = StoreOf({68});
  ViewSession session(store);
  RasterSurface designed(593, 249);
  session.render(designed, testing::TestGlyphSheet());
  session.applyZoom(5);
  EXPECT_EQ(session.scrollMaximum(), 2372);
  session.setScroll(2000);
  // A wider surface leaves the maximum as the last zoom change set it…
  RasterSurface wide(801, 249);
  session.render(wide, testing::TestGlyphSheet());
  EXPECT_EQ(session.scrollMaximum(), 2372);
  // …and the next zoom change uses the width of the last render; the position follows.
  session.applyZoom(2);
  EXPECT_EQ(session.scrollMaximum(), 801);
  EXPECT_EQ(session.scroll(), 801);
}

TEST(SessionPresentation, RemovalKeepsItInStepWithTheStore) {
  TInput store = StoreOf({10, 11, 12});
  ViewSession session(store);
  for (int i = 0; i < 3; ++i) session.presentation(i).OffsetSamples = 10 * (i + 1);
  session.removeReplay(1);
  ASSERT_EQ(store.Count(), 2);
  EXPECT_EQ(store.Data()[1].Seconds, 12);
  EXPECT_EQ(session.presentations(), (std::vector<ReplayPresentation>{{10}, {30}}));
  session.removeReplay(7);  // no such entry
  EXPECT_EQ(session.presentations().size(), 2u);
  // An entry the store gains starts unshifted.
  store.AddReplaySlot();
  EXPECT_EQ(session.presentation(2).OffsetSamples, 0);
}

TEST(SessionRender, DrawsWhatDrawGraphDraws) {
  TInput store = StoreOf({68, 40});
  ViewSession session(store);
  session.setChannel(Channel::Steering, true);
  session.applyZoom(3);
  session.setScroll(250);
  session.setAxisColor(0x00FF00);
  RasterSurface viaSession(593, 249), direct(593, 249);
  session.render(viaSession, testing::TestGlyphSheet());
  GraphLayout layout;
  DrawGraph(store, direct, testing::TestGlyphSheet(), session.view(), layout);
  EXPECT_EQ(viaSession.pixels(), direct.pixels());
  EXPECT_EQ(viaSession.colorAt(592, 229), 0x00FF00u);
  EXPECT_EQ(session.renderCount(), 1);
}

}  // namespace
}  // namespace traxelo
