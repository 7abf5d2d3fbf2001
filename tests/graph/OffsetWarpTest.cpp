// Time offsets, warp to a reference and the delta traces: the pictures they must give (against
// prepended files and the plain picture), the layout, the readout and the session's cache.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawGraphReference.h"
#include "GraphCases.h"
#include "RasterSurface.h"
#include "ReplayWriter.h"
#include "align/Align.h"
#include "data/TimeText.h"
#include "graph/GraphGeometry.h"
#include "graph/ViewSession.h"

namespace traxelo {
namespace {

using testing::MakeChannels;
using testing::MakeSyntheticDrive;
using testing::TestGlyphSheet;

using Renderer = void (*)(const ReplayStore&, Surface&, const PatternSheet&, const GraphView&,
                          const GraphExtras&, GraphLayout&);

void Product(const ReplayStore& s, Surface& f, const PatternSheet& g, const GraphView& v,
             const GraphExtras& e, GraphLayout& l) {
  DrawScratch scratch;
  DrawGraph(s, f, g, v, e, l, scratch);
}

constexpr Renderer kRenderers[] = {&Product, &DrawGraphReference};

ReplayStore StoreOf(std::vector<ReplayData> replays) {
  ReplayStore s;
  for (std::size_t i = 0; i < replays.size(); ++i) {
    s.AddReplaySlot();
    s.SetEntry(static_cast<int>(i), std::move(replays[i]),
               {static_cast<std::uint8_t>(90 + 70 * i), 200, 40});
  }
  return s;
}

// `seconds` seconds of steering 0 and no button code in front of the replay.
ReplayData Prepended(const ReplayData& d, int seconds) {
  return MakeChannels(d.Seconds + seconds, [&](int s, int k, int c) -> int {
    if (s < seconds) return c == 1 || c == 2 ? 77 : 0;
    return ChannelBlocks(
        d, static_cast<Channel>(
               c))[static_cast<std::size_t>(s - seconds)][static_cast<std::size_t>(k)];
  });
}

struct ViewCase {
  int Width, Zoom, Scroll;
};
constexpr ViewCase kViews[] = {{593, 1, 0}, {593, 4, 700}, {1000, 13, 5000}, {777, 20, 14500}};

GraphView SteeringAndButtons(const ViewCase& v) {
  GraphView view;
  view.Zoom = v.Zoom;
  view.Scroll = v.Scroll;
  view.Steering = view.Buttons = true;
  view.Acceleration = view.Brakes = false;
  return view;
}

TEST(Offsets, ZeroOffsetsDrawThePlainPicture) {
  std::mt19937 rng(3);
  for (int n = 0; n < 40; ++n) {
    const auto c = testing::RandomGraphCase(rng, false);
    GraphExtras zeros;
    zeros.Sources.resize(c.Store.Count());
    for (const Renderer draw : kRenderers) {
      RasterSurface plain(c.Width, c.Height), shifted(c.Width, c.Height);
      GraphLayout a, b;
      draw(c.Store, plain, TestGlyphSheet(), c.View, GraphExtras{}, a);
      draw(c.Store, shifted, TestGlyphSheet(), c.View, zeros, b);
      ASSERT_EQ(plain.pixels(), shifted.pixels()) << c.Description;
    }
  }
}

// A file with N seconds in front, shifted back by N seconds, is the file itself: steering
// starts on the middle line either way and the buttons draw nothing in the added seconds.
TEST(Offsets, ShiftBackByWholeSecondsEqualsTheFileWithoutThem) {
  const ReplayData run = MakeSyntheticDrive(60, 11);
  for (const int seconds : {1, 5, 30}) {
    const ReplayStore plain = StoreOf({run, MakeSyntheticDrive(50, 4)});
    const ReplayStore longer = StoreOf({Prepended(run, seconds), MakeSyntheticDrive(50, 4)});
    GraphExtras back;
    back.Sources = {{nullptr, -32LL * seconds}, {}};
    for (const ViewCase& v : kViews)
      for (const Renderer draw : kRenderers) {
        RasterSurface a(v.Width, 249), b(v.Width, 249);
        GraphLayout la, lb;
        draw(plain, a, TestGlyphSheet(), SteeringAndButtons(v), GraphExtras{}, la);
        draw(longer, b, TestGlyphSheet(), SteeringAndButtons(v), back, lb);
        EXPECT_EQ(la.MaxSeconds, lb.MaxSeconds);
        EXPECT_EQ(a.pixels(), b.pixels()) << seconds << " s, zoom " << v.Zoom;
      }
  }
}

// Shifted forward by N seconds, a file draws what the file with N seconds in front draws,
// except the added seconds themselves: their steering on the middle line left of the start.
TEST(Offsets, ShiftForwardByWholeSecondsEqualsTheFileWithThemFromItsStartOn) {
  const ReplayData run = MakeSyntheticDrive(45, 12);
  const int seconds = 3;
  const ReplayStore plain = StoreOf({run});
  const ReplayStore longer = StoreOf({Prepended(run, seconds)});
  GraphExtras forward;
  forward.Sources = {{nullptr, 32LL * seconds}};
  for (const ViewCase& v : kViews)
    for (const Renderer draw : kRenderers) {
      RasterSurface a(v.Width, 249), b(v.Width, 249);
      GraphLayout la, lb;
      draw(plain, a, TestGlyphSheet(), SteeringAndButtons(v), forward, la);
      draw(longer, b, TestGlyphSheet(), SteeringAndButtons(v), GraphExtras{}, lb);
      ASSERT_EQ(la.MaxSeconds, lb.MaxSeconds);
      const float x0 = static_cast<float>(-v.Scroll);
      const int start = RoundPixel(AdvanceRunningSum(x0, la.SampleStep, 1e30f, 32 * seconds).X);
      const int middle = RoundPixel(SteeringY(la.Baseline, ComputeScaleY(la.GraphHeight), 0));
      int differences = 0;
      for (int y = 0; y < 249; ++y)
        for (int x = 0; x < v.Width; ++x) {
          if (a.pixel(x, y) == b.pixel(x, y)) continue;
          ++differences;
          EXPECT_TRUE(y == middle && x < start) << "(" << x << ", " << y << ") zoom " << v.Zoom;
        }
      // The added seconds' middle line shows where they are in view.
      if (start > 0) {
        EXPECT_GT(differences, 0);
      }
    }
}

TEST(Offsets, TheTimeAxisCoversTheShiftedRuns) {
  const ReplayStore store = StoreOf({MakeSyntheticDrive(68, 1), MakeSyntheticDrive(20, 2)});
  struct Case {
    long long First, Second;
    int MaxSeconds;
  };
  const Case cases[] = {
      {0, 0, 68},         {64, 0, 70},       {65, 0, 71},
      {-320, 0, 58},      {-32 * 68, 0, 20}, {-32 * 68, -32 * 20, 8},
      {0, 32 * 100, 120}, {-1, 0, 68},
  };
  for (const Case& c : cases) {
    GraphExtras e;
    e.Sources = {{nullptr, c.First}, {nullptr, c.Second}};
    EXPECT_EQ(ComputeLayout(store, 593, 249, 1, e).MaxSeconds, c.MaxSeconds)
        << c.First << " " << c.Second;
  }
}

TEST(Offsets, ReadoutAndMarkersFollowTheShift) {
  ReplayStore store = StoreOf({MakeSyntheticDrive(40, 5)});
  ViewSession session(store);
  session.setOffset(0, 100);
  std::vector<ReadoutRow> rows;
  ReadoutThrough(store, session.mappings(), 400, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Sample, 300);
  EXPECT_EQ(rows[0].Throttle, store.Data()[0].Acceleration[300 / 32][300 % 32]);
  EXPECT_FALSE(rows[0].HasDelta);
  // Markers over the shifted axis count the replay's own samples 0 … 99 and nothing before.
  const MarkerSummary s = SummariseMarkersThrough(store, session.mappings(), 0, 199);
  EXPECT_EQ(s.Rows[0].Stats,
            ComputeRangeStatistics(store.Data()[0], 0, 99, HighestThrottle(store.Data()[0])));
  EXPECT_EQ(s.Rows[0].Stats.Samples, 100);
}

class WarpSession : public ::testing::Test {
 protected:
  // A picture of every channel at a zoom where single samples show.
  std::vector<std::uint32_t> render(ViewSession& session, int zoom = 3, int scroll = 400) {
    for (const Channel c :
         {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons})
      session.setChannel(c, true);
    session.setZoom(zoom);
    session.setScrollMaximum(100000);
    session.setScroll(scroll);
    RasterSurface surface(700, 249);
    session.render(surface, TestGlyphSheet());
    m_last = surface;
    return surface.pixels();
  }
  RasterSurface m_last{1, 1};
};

// The replay's correspondence to the reference, made by hand and handed to the session.
void StoreMap(ViewSession& session, int run, const std::vector<std::int32_t>& map) {
  for (const AlignmentJob& job : session.missingAlignments())
    if (job.Run == run) session.storeAlignment(job.ReferenceId, job.RunId, map);
  ASSERT_NE(session.warped(run), nullptr);
}

TEST_F(WarpSession, AReplayWarpedOntoItsTwinIsThePlainPictureAndOffRestoresIt) {
  const ReplayData run = MakeSyntheticDrive(50, 21);
  ReplayStore store = StoreOf({run, run, MakeSyntheticDrive(30, 22)});
  const bool visible[] = {true, true, false};
  store.SetVisibility(visible);
  ViewSession session(store);
  session.setOffset(0, 40);
  session.setOffset(1, 40);
  const auto bothAtTheReference = render(session);
  session.setOffset(1, -300);
  const auto ownOffsets = render(session);
  ASSERT_NE(ownOffsets, bothAtTheReference);

  session.setReference(0);
  session.setWarp(true);
  ASSERT_EQ(session.missingAlignments().size(), 1u);  // the hidden replay is not aligned
  session.alignMissing(align::AlignReplays);
  EXPECT_TRUE(session.missingAlignments().empty());
  ASSERT_NE(session.warped(1), nullptr);
  EXPECT_EQ(render(session), bothAtTheReference);
  EXPECT_EQ(render(session, 1, 0), [&] {
    ViewSession twin(store);
    twin.setOffset(0, 40);
    twin.setOffset(1, 40);
    return render(twin, 1, 0);
  }());
  session.setWarp(false);
  EXPECT_EQ(render(session), ownOffsets);
}

TEST_F(WarpSession, DeltaOfIdenticalRunsLiesOnTheMiddleLine) {
  const ReplayData run = MakeSyntheticDrive(40, 8);
  ReplayStore store = StoreOf({run, run});
  store.SetColor(1, 0x00FF00);
  ViewSession session(store);
  session.setReference(0);
  session.setWarp(true);
  session.setTimeDelta(true);
  session.alignMissing(align::AlignReplays);
  render(session);
  for (const Channel c :
       {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons})
    session.setChannel(c, false);
  RasterSurface surface(700, 249);
  session.render(surface, TestGlyphSheet());
  const int middle = RoundPixel(SteeringY(229, ComputeScaleY(219), 0));
  int onMiddle = 0;
  for (int y = 0; y < 249; ++y)
    for (int x = 0; x < 700; ++x)
      if (surface.colorAt(x, y) == 0x00FF00u) {
        EXPECT_EQ(y, middle) << "x " << x;
        ++onMiddle;
      }
  EXPECT_GT(onMiddle, 600);
  std::vector<ReadoutRow> rows;
  session.readout(350, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(rows[0].HasDelta);  // the reference itself
  EXPECT_TRUE(rows[1].HasDelta);
  EXPECT_EQ(rows[1].Delta, "+0.00 s");
  EXPECT_EQ(rows[1].Sample, rows[0].Sample);
}

TEST_F(WarpSession, ReadoutShowsTheRunsOwnSampleAndItsDelta) {
  ReplayStore store = StoreOf({MakeSyntheticDrive(40, 1), MakeSyntheticDrive(60, 2)});
  ViewSession session(store);
  session.setOffset(0, 10);
  session.setOffset(1, 999);  // ignored while warped
  session.setReference(0);
  session.setWarp(true);
  std::vector<std::int32_t> map(40 * 32);
  for (std::size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<std::int32_t>(i < 256 ? i : 256 + (i - 256) * 3 / 2);
  StoreMap(session, 1, map);
  std::vector<ReadoutRow> rows;
  ReadoutThrough(store, session.mappings(), 10 + 900, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Sample, 900);
  EXPECT_EQ(rows[1].Sample, 256 + 644 * 3 / 2);
  EXPECT_EQ(rows[1].DeltaSamples, 322);
  EXPECT_EQ(rows[1].Delta, "+10.06 s");
  EXPECT_EQ(rows[1].Throttle, store.Data()[1].Acceleration[1222 / 32][1222 % 32]);
  // Between markers the run's figures cover its own samples at the marked places.
  const MarkerSummary s = SummariseMarkersThrough(store, session.mappings(), 10 + 300, 10 + 900);
  EXPECT_EQ(s.Rows[1].Stats, ComputeRangeStatistics(store.Data()[1], map[300], map[900],
                                                    HighestThrottle(store.Data()[1])));
  session.setWarp(false);
  ReadoutThrough(store, session.mappings(), 10 + 900, rows);
  EXPECT_EQ(rows[1].Sample, 910 - 999);
  EXPECT_FALSE(rows[1].HasDelta);
}

// A run that ended (retired) long before the reference: warped, its traces stop where it
// ended, as the run's own unwarped traces do, instead of holding its last sample flat to the
// reference's end.
TEST_F(WarpSession, ARunThatEndedEarlyDrawsNothingPastItsEnd) {
  ReplayStore store = StoreOf({MakeSyntheticDrive(40, 5), MakeSyntheticDrive(10, 6)});
  ViewSession session(store);
  const auto unwarped = render(session, 1, 0);
  session.setReference(0);
  session.setWarp(true);
  std::vector<std::int32_t> map(40 * 32);
  for (std::size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<std::int32_t>(std::min<std::size_t>(i, 10 * 32 - 1));
  StoreMap(session, 1, map);
  EXPECT_EQ(session.warped(1)->DeltaSamples, 10u * 32);
  EXPECT_EQ(session.warped(1)->Data.Seconds, 10);
  EXPECT_EQ(render(session, 1, 0), unwarped);
}

TEST_F(WarpSession, LineUpGivesTheOffsetThatMeetsTheReferenceAtTheSample) {
  ReplayStore store =
      StoreOf({MakeSyntheticDrive(40, 1), MakeSyntheticDrive(60, 2), MakeSyntheticDrive(60, 3)});
  struct Case {
    long long ReferenceOffset, At, Expected;
  };
  // The run is 96 samples behind everywhere past the first 100.
  const Case cases[] = {{0, 600, -96},
                        {50, 600, -46},
                        {-200, 600, -296},
                        {0, 50, 0},
                        {0, 999999, -96} /* past the reference's end: its last sample */};
  for (const Case& c : cases) {
    ViewSession session(store);
    session.setOffset(0, c.ReferenceOffset);
    session.setOffset(2, 1234);
    session.setReference(0);
    std::vector<std::int32_t> map(40 * 32);
    for (std::size_t i = 0; i < map.size(); ++i)
      map[i] = static_cast<std::int32_t>(i < 100 ? i : i + 96);
    StoreMap(session, 1, map);
    // Replay 2 has no correspondence yet: it keeps its offset, and the answer says so.
    EXPECT_FALSE(session.lineUpAt(c.At));
    EXPECT_EQ(session.presentation(1).OffsetSamples, c.Expected) << c.At;
    EXPECT_EQ(session.presentation(2).OffsetSamples, 1234);
    session.alignMissing(align::AlignReplays);
    EXPECT_TRUE(session.lineUpAt(c.At));
  }
}

TEST(WarpCache, KeptAcrossColourChangesDroppedWithTheirReplays) {
  ViewSession session(
      StoreOf({MakeSyntheticDrive(20, 1), MakeSyntheticDrive(20, 2), MakeSyntheticDrive(20, 3)}));
  session.setReference(1);
  ASSERT_EQ(session.missingAlignments().size(), 2u);
  session.alignMissing(align::AlignReplays);
  const WarpedReplay* kept = session.warped(2);
  ASSERT_NE(kept, nullptr);
  session.setColor(2, 0x123456);
  EXPECT_TRUE(session.missingAlignments().empty());
  session.removeReplay(0);  // entries move down; the pair stays the same pair
  EXPECT_EQ(session.reference(), 0);
  EXPECT_EQ(session.warped(1), kept);
  EXPECT_TRUE(session.missingAlignments().empty());
  // A new replay in the freed place is a stranger to the cache.
  session.addReplay(MakeSyntheticDrive(20, 4), {1, 2, 3}, "new.krx");
  ASSERT_EQ(session.missingAlignments().size(), 1u);
  EXPECT_EQ(session.missingAlignments()[0].Run, 2);
  session.removeReplay(0);  // the reference goes
  EXPECT_EQ(session.reference(), -1);
  EXPECT_EQ(session.warped(0), nullptr);
  EXPECT_TRUE(session.missingAlignments().empty());
}

TEST(DeltaScale, FitsTheLargestDeltaInNiceSteps) {
  const std::pair<long long, long long> cases[] = {
      {0, 8},    {8, 8},     {9, 16},    {32, 32},    {33, 64},
      {65, 160}, {161, 320}, {321, 640}, {700, 1600}, {1601, 3200},
  };
  for (const auto& [largest, scale] : cases)
    EXPECT_EQ(DeltaScaleSamples(largest), scale) << largest;
  EXPECT_EQ(DeltaLabel(8), "+0.25 s");
  EXPECT_EQ(DeltaLabel(-32), "-1.00 s");
  EXPECT_EQ(DeltaLabel(0), "+0.00 s");
  // Zero on the steering middle line, the scale at the top and bottom of the steering range.
  EXPECT_EQ(DeltaY(229, ComputeScaleY(219), 0, 32), SteeringY(229, ComputeScaleY(219), 0));
  EXPECT_EQ(DeltaY(229, ComputeScaleY(219), 32, 32), SteeringY(229, ComputeScaleY(219), -128));
  EXPECT_EQ(DeltaY(229, ComputeScaleY(219), -16, 32), SteeringY(229, ComputeScaleY(219), 64));
}

// Only the deltas in view set the scale: a huge delta scrolled out of view leaves it alone.
TEST(DeltaScale, ComesFromTheSamplesInView) {
  std::vector<std::int32_t> map(2000);
  for (std::size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<std::int32_t>(i < 1000 ? i + 20 : i + 500);
  const DeltaTrace t{0, 0, map};
  EXPECT_EQ(DeltaScaleSamples(std::span(&t, 1), AxisRange{0, 999}), 32);
  EXPECT_EQ(DeltaScaleSamples(std::span(&t, 1), AxisRange{0, 1000}), 640);
  const AxisRange r = VisibleAxisRange(-100.0f, 0.5f, 593);
  EXPECT_EQ(r.First, 198);  // its end x(199) = −0.5 rounds to column 0
  EXPECT_EQ(r.Last, 1385);  // x(1386) = 593
}

}  // namespace
}  // namespace traxelo

namespace traxelo {
namespace {

TEST(WarpMarkers, TheStretchBetweenTheMarkersSaysTheTimeEachRunLostOrGained) {
  // Run 1 takes twice the reference's time, run 2 half of it, both from sample 0; 100 samples
  // are 3.125 s, halves to even.
  ViewSession session(
      StoreOf({MakeSyntheticDrive(40, 1), MakeSyntheticDrive(80, 2), MakeSyntheticDrive(20, 3)}));
  session.setReference(0);
  session.setWarp(true);
  std::vector<std::int32_t> slower(40 * 32), faster(40 * 32);
  for (std::size_t i = 0; i < slower.size(); ++i) {
    slower[i] = static_cast<std::int32_t>(2 * i);
    faster[i] = static_cast<std::int32_t>(i / 2);
  }
  StoreMap(session, 1, slower);
  StoreMap(session, 2, faster);
  struct Case {
    long long A, B;
    long long Slower, Faster;
    const char* SlowerText;
  };
  const Case cases[] = {{100, 200, 100, -50, "+3.12 s"},
                        {200, 100, 100, -50, "+3.12 s"},
                        {0, 40 * 32 + 500, 1279, -640, "+39.97 s"},
                        {64, 64, 0, 0, "+0.00 s"}};
  for (const Case& c : cases) {
    session.setMarkerA(c.A);
    session.setMarkerB(c.B);
    const std::optional<MarkerSummary> s = session.markerSummary();
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->Rows.size(), 3u);
    EXPECT_FALSE(s->Rows[0].HasTimeLost);  // the reference itself
    ASSERT_TRUE(s->Rows[1].HasTimeLost);
    EXPECT_EQ(s->Rows[1].TimeLostSamples, c.Slower) << c.A << " " << c.B;
    EXPECT_EQ(s->Rows[1].TimeLost, c.SlowerText);
    EXPECT_EQ(s->Rows[2].TimeLostSamples, c.Faster) << c.A << " " << c.B;
  }
  // Unwarped, nothing is compared.
  session.setWarp(false);
  EXPECT_FALSE(session.markerSummary()->Rows[1].HasTimeLost);
}

}  // namespace
}  // namespace traxelo
