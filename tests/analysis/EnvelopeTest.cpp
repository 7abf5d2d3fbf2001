// The analysis scene's traces against a plain per-sample reference: every sample inside its
// column's span, the spans exactly the plain loop's, a one-sample stab visible over a whole
// hour, button presses merged, and the delta lane's rising parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "ReplayWriter.h"
#include "analysis/AnalysisScene.h"

namespace traxelo {
namespace {

using testing::MakeChannels;
using testing::MakeSyntheticDrive;

// Sample `k` of the race as stored, 32 to a second: sample 70 is second 2, sample 6. Steering
// bytes are read as signed, so 0x81 gives -127, while the pedals run from 0 to 255. Any lane but
// steering and throttle reads the brake, so this must not be asked for the delta lane.
int Raw(const ReplayData& d, Lane lane, long long k) {
  const auto b = static_cast<std::size_t>(k / 32);
  const auto s = static_cast<std::size_t>(k % 32);
  switch (lane) {
    case Lane::Steering:
      return static_cast<std::int8_t>(d.Steering[b][s]);
    case Lane::Throttle:
      return d.Acceleration[b][s];
    default:
      return d.Brakes[b][s];
  }
}

// The row of a whole stored value. Larger values lie higher in the lane and so have smaller row
// numbers.
int Row(const LaneBox& box, double scale, int v) {
  return static_cast<int>(std::lround(ValueRow(box, scale, v)));
}

// Looks only at the first `TraceCount` entries, the ones that belong to the scene, and gives null
// when the lane has no trace for that replay. The pointer leads into `scene`, so it must not be
// used after the scene is built again.
const LaneTrace* TraceOf(const AnalysisScene& scene, Lane lane, int replay) {
  for (std::size_t i = 0; i < scene.TraceCount; ++i)
    if (scene.Traces[i].Which == lane && scene.Traces[i].Replay == replay) return &scene.Traces[i];
  return nullptr;
}

// `From` and `To` are axis samples and may be fractional or lie outside the race. `Offset` moves
// the replay along the axis: its sample k is drawn at k + `Offset`. `Name` becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct EnvelopeCase {
  const char* Name;
  int Width;
  double From;
  double To;
  double Scale;
  long long Offset;
};

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

// Sorts every sample into its column by a plain loop, then compares the scene's columns with the
// extents and means that loop found, and last checks each sample against its column directly.
// Every case has more than one sample a column, which is why the traces are expected to be
// envelopes and not lines through points.
TEST_P(Envelope, EverySampleLiesInItsColumnsSpanAndSpansAreThePlainLoops) {
  const EnvelopeCase& g = GetParam();
  ReplayStore store;
  store.AddReplaySlot();
  store.SetEntry(0, MakeSyntheticDrive(400, 11), {0, 0, 128});
  ViewSession session(store);
  session.setOffset(0, g.Offset);
  AnalysisView view;
  view.Range = {g.From, g.To};
  view.Width = g.Width;
  view.Height = 500;
  view.Scale = g.Scale;
  PyramidCache cache;
  AnalysisScene scene;
  BuildAnalysisScene(session, view, cache, scene);
  const ReplayData& d = store.Data()[0];
  const long long n = 400 * 32;
  const int lw = scene.LineWidth;
  for (const Lane lane : {Lane::Steering, Lane::Throttle, Lane::Brake}) {
    SCOPED_TRACE(LaneName(lane));
    const LaneBox* box = scene.Layout.find(lane);
    const LaneTrace* t = TraceOf(scene, lane, 0);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->Envelope);
    ASSERT_EQ(std::ssize(t->Columns), g.Width);
    // The plain loop: each sample into its column's extent and sum.
    std::map<long long, ValueExtent> own;
    std::map<long long, std::pair<long long, long long>> sum;  // total, count
    for (long long k = 0; k < n; ++k) {
      const long long c = EnvelopeColumn(view.Range, g.Width, k + g.Offset);
      // Samples shifted or cut out of the range have no column and must not count towards the edge
      // columns' extents or means.
      if (c < 0 || c >= g.Width) continue;
      own[c].add(Raw(d, lane, k));
      sum[c].first += Raw(d, lane, k);
      ++sum[c].second;
    }
    // Call this only for a column that has samples: the map's [] would otherwise add an entry with
    // a count of zero and the division would be by that zero.
    const auto meanRow = [&](long long c) {
      return static_cast<int>(
          std::lround(ValueRow(*box, g.Scale, static_cast<double>(sum[c].first) / sum[c].second)));
    };
    for (long long c = 0; c < g.Width; ++c) {
      const ColumnSpan& span = t->Columns[static_cast<std::size_t>(c)];
      // A column without samples is marked by a top below its bottom. The test comes before any
      // use of `own[c]`, because [] would insert an entry and the next column would then take this
      // one for a filled neighbour.
      if (!own.contains(c)) {
        EXPECT_GT(span.Top, span.Bottom) << "column " << c;
        continue;
      }
      const ColumnSpan extent =
          LineSpan(Row(*box, g.Scale, own[c].Min), Row(*box, g.Scale, own[c].Max), lw);
      EXPECT_EQ(span.Top, extent.Top) << "column " << c;
      EXPECT_EQ(span.Bottom, extent.Bottom) << "column " << c;
      // The solid line runs from the previous column's mean to this one's.
      const ColumnSpan line =
          LineSpan(own.contains(c - 1) ? meanRow(c - 1) : meanRow(c), meanRow(c), lw);
      // With no samples in the column before, the line covers only this column's own mean. That
      // holds at column 0 as well, even when the range cuts the race and samples lie to its left.
      EXPECT_EQ(span.LineTop, line.Top) << "column " << c;
      EXPECT_EQ(span.LineBottom, line.Bottom) << "column " << c;
    }
    // The comparison above relies on `ValueExtent` and `LineSpan`; this pass uses neither, so a
    // mistake shared by them and the scene would still show up here.
    for (long long k = 0; k < n; ++k) {
      const long long c = EnvelopeColumn(view.Range, g.Width, k + g.Offset);
      if (c < 0 || c >= g.Width) continue;
      const ColumnSpan& span = t->Columns[static_cast<std::size_t>(c)];
      const int y = Row(*box, g.Scale, Raw(d, lane, k));
      ASSERT_TRUE(span.Top <= y && y <= span.Bottom) << "sample " << k << " column " << c;
    }
  }
}

// The ranges leave some columns empty. In ShiftedPastBothEdges sample 0 lies at 300 on an axis
// that starts at -500.5, and the last sample, at 13099, is beyond the end at 12000. In ThreeTimes
// the race ends at 12800 of 13000, about four columns early. JustOverASamplePerColumn has 1001
// samples for 1000 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, Envelope,
    ::testing::Values(EnvelopeCase{"WholeRace", 593, 0, 400 * 32, 1, 0},
                      EnvelopeCase{"FractionalEdges", 601, 10.3, 9000.7, 1.25, 0},
                      EnvelopeCase{"ShiftedPastBothEdges", 777, -500.5, 12000, 2, 300},
                      EnvelopeCase{"JustOverASamplePerColumn", 1000, 3000, 4001, 1.5, -40},
                      EnvelopeCase{"ThreeTimes", 300, 0, 13000, 3, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// At scale 1 a column holds over 190 samples, so a mean would bring the stab down from 255 to
// little more than 1. Only a span that keeps each column's extremes can show it at full height.
TEST(Envelope, AOneSampleBrakeStabShowsOverAWholeHour) {
  constexpr int kSeconds = 3600 + LeadInSeconds;
  constexpr int kStabSecond = 2000;
  ReplayStore store;
  store.AddReplaySlot();
  store.SetEntry(0,
                 MakeChannels(kSeconds,
                              [](int s, int k, int c) {
                                // Brake: one sample at full; buttons: one press of the horn.
                                if (s == kStabSecond && k == 17)
                                  return c == 2 ? 255 : c == 3 ? 32 : 0;
                                return 0;
                              }),
                 {255, 255, 255});
  ViewSession session(store);
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    AnalysisView view;
    view.Range = WholeRace(session);
    EXPECT_EQ(view.Range, (TimeRange{0, kSeconds * 32.0}));
    view.Width = static_cast<int>(593 * scale);
    view.Height = static_cast<int>(400 * scale);
    view.Scale = scale;
    PyramidCache cache;
    AnalysisScene scene;
    BuildAnalysisScene(session, view, cache, scene);
    const long long stab = static_cast<long long>(kStabSecond) * 32 + 17;
    const long long column = EnvelopeColumn(view.Range, view.Width, stab);
    const LaneBox* brake = scene.Layout.find(Lane::Brake);
    const LaneTrace* t = TraceOf(scene, Lane::Brake, 0);
    ASSERT_NE(t, nullptr);
    // Other columns are allowed one line width above the zero row, as a span is as thick as the
    // line even where the value does not change.
    for (long long c = 0; c < view.Width; ++c) {
      const ColumnSpan& span = t->Columns[static_cast<std::size_t>(c)];
      // The stab's column reaches the top of the lane; every other stays on the zero line.
      if (c == column)
        EXPECT_LE(span.Top, Row(*brake, scale, 255)) << c;
      else
        EXPECT_GE(span.Top, Row(*brake, scale, 0) - scene.LineWidth) << c;
    }
    ASSERT_EQ(scene.Marks.size(), 1u);
    // The button byte 32 comes out as kind 4, just as 2 and 3 come out as kinds 0 and 1 in the
    // next test.
    EXPECT_EQ(scene.Marks[0].Kind, 4);
    EXPECT_EQ(scene.Marks[0].Left, column);
    // One sample is a small fraction of a column here, so the mark is widened to stay visible, and
    // the least width grows with the scale.
    EXPECT_GE(scene.Marks[0].Right - scene.Marks[0].Left, DevicePixels(2, scale));
  }
}

TEST(ButtonMarks, PressesOfOneKindThatTouchMergeOthersStayApart) {
  // Samples 0…255 at one pixel each: presses of kind 0 at 10…19 (two-pixel marks:
  // up to 21) and 22, kind 1 at 40, 42 (their marks touch) and 60.
  ReplayStore store;
  store.AddReplaySlot();
  store.SetEntry(0,
                 MakeChannels(8,
                              [](int s, int k, int c) {
                                const int i = s * 32 + k;
                                if (c != 3) return 0;
                                if ((i >= 10 && i < 20) || i == 22) return 2;
                                return i == 40 || i == 42 || i == 60 ? 3 : 0;
                              }),
                 {255, 255, 255});
  ViewSession session(store);
  AnalysisView view;
  view.Range = {0, 256};
  view.Width = 256;
  view.Height = 300;
  PyramidCache cache;
  AnalysisScene scene;
  BuildAnalysisScene(session, view, cache, scene);
  std::vector<std::array<int, 3>> marks;
  for (const ButtonMark& m : scene.Marks) marks.push_back({m.Kind, m.Left, m.Right});
  // Sorted by kind, then by left edge, so that the order in which the scene lists its marks does
  // not matter.
  std::sort(marks.begin(), marks.end());
  // The right edge is exclusive. The mark of sample 19 ends at 21 and the next starts at 22, which
  // leaves a pixel free and keeps them apart; the mark of sample 40 ends at 42, exactly where the
  // next begins, and the two become one.
  const std::vector<std::array<int, 3>> expected = {
      {0, 10, 21}, {0, 22, 24}, {1, 40, 44}, {1, 60, 62}};
  EXPECT_EQ(marks, expected);
}

TEST(DeltaLane, RisingPartsAreMarkedAndTheScaleFollowsTheVisibleDeltas) {
  ReplayStore store;
  for (int i = 0; i < 2; ++i) {
    store.AddReplaySlot();
    store.SetEntry(i, MakeSyntheticDrive(60, 20u + static_cast<unsigned>(i)), {200, 200, 200});
  }
  ViewSession session(store);
  session.setReference(0);
  session.setWarp(true);
  session.setTimeDelta(true);
  // The run falls behind by a sample every ten over the first 640 samples, then holds.
  std::vector<std::int32_t> map(60 * 32);
  // The index is the reference's sample and the value the run's: 10 goes to 11, 640 to 704, and
  // from there on the run stays 64 samples behind, so 1000 goes to 1064.
  for (std::size_t i = 0; i < map.size(); ++i)
    map[i] = static_cast<std::int32_t>(i + std::min<std::size_t>(i, 640) / 10);
  session.storeAlignment(session.id(0), session.id(1), map);
  // Ten samples a column at width 120 and about three columns a sample at 4000, so that both ways
  // of drawing the lane, envelope and points, can be checked by the branches below.
  for (const int width : {120, 4000}) {
    SCOPED_TRACE(width);
    AnalysisView view;
    view.Range = {0, 1200};
    view.Width = width;
    view.Height = 600;
    view.Lanes = LaneSet::defaults(true);
    PyramidCache cache;
    AnalysisScene scene;
    BuildAnalysisScene(session, view, cache, scene);
    ASSERT_TRUE(scene.Delta.has_value());
    // 64 samples behind at most: 2 s, rounded out to the scale's step.
    EXPECT_GE(scene.Delta->High, 2.0);
    EXPECT_LT(scene.Delta->High, 4.0);
    EXPECT_EQ(scene.Delta->Low, 0);
    const LaneTrace* run = TraceOf(scene, Lane::Delta, 1);
    const LaneTrace* reference = TraceOf(scene, Lane::Delta, 0);
    ASSERT_NE(run, nullptr);
    ASSERT_NE(reference, nullptr);
    int risingEarly = 0;
    int risingLate = 0;
    if (run->Envelope) {
      for (int c = 0; c < width; ++c) {
        // The delta stops growing at sample 640. Splitting at 700 leaves 60 samples, six columns
        // at this width, for the last rising part to end in.
        const double k = AxisSampleAt(view.Range, width, c);
        (k < 700 ? risingEarly : risingLate) += run->Columns[static_cast<std::size_t>(c)].Rising;
      }
      // The reference lies flat on zero.
      const ColumnSpan& flat = reference->Columns[50];
      EXPECT_EQ(flat.Top, static_cast<int>(std::lround(
                              DeltaRow(*scene.Layout.find(Lane::Delta), 1, *scene.Delta, 0))));
    } else {
      // Points are placed in pixels, so the same split at sample 700 lies at 700 * 4000 / 1200,
      // about 2333.
      for (const TracePoint& p : run->Points)
        (p.X < 700 * width / 1200.0 ? risingEarly : risingLate) += p.Rising;
      // A line that stays flat needs no more than its two ends.
      ASSERT_EQ(reference->Points.size(), 2u);
      EXPECT_EQ(reference->Points[0].Y, reference->Points[1].Y);
    }
    EXPECT_GT(risingEarly, 0);
    // The run is still two seconds behind here, but no longer losing time: the marks follow the
    // growth of the delta, not its size.
    EXPECT_EQ(risingLate, 0);
  }
}

// The scene's traces are shared among threads: every field of every trace and mark must come
// out as one thread makes them, in the same order, envelopes and lines alike.
TEST(SceneWorkers, TwoThreadsBuildTheSceneOneThreadBuilds) {
  ReplayStore store;
  for (int i = 0; i < 4; ++i) {
    store.AddReplaySlot();
    // The runs last 90, 97, 104 and 111 seconds, so traces of different lengths are shared among
    // the threads.
    store.SetEntry(i, MakeSyntheticDrive(90 + 7 * i, 30u + static_cast<unsigned>(i)),
                   {static_cast<std::uint8_t>(60 * i), 200, 90});
  }
  ViewSession session(store);
  session.setReference(1);
  session.setWarp(true);
  session.setTimeDelta(true);
  for (const int i : {0, 2}) {
    // Run i falls behind the reference by a sample every seven or nine, to its end.
    std::vector<std::int32_t> map(static_cast<std::size_t>(90 + 7 * 1) * 32);
    // The map is as long as the reference but may not point past the run's own end. Run 0 ends at
    // sample 2879, so from reference sample 2520 on, where k + k / 7 would give 2880 or more, it
    // stays at 2879.
    const std::size_t last = static_cast<std::size_t>(90 + 7 * i) * 32 - 1;
    for (std::size_t k = 0; k < map.size(); ++k)
      map[k] = static_cast<std::int32_t>(std::min(last, k + k / static_cast<std::size_t>(7 + i)));
    session.storeAlignment(session.id(1), session.id(i), map);
  }
  // The whole race puts about three samples or more in a column, the second range only 199.5
  // samples across 1001 columns, so the two ranges cover envelopes and lines.
  for (const TimeRange range : {WholeRace(session), TimeRange{500.5, 700}}) {
    SCOPED_TRACE(range.span());
    AnalysisView view;
    view.Range = range;
    view.Width = 1001;
    view.Height = 700;
    view.Scale = 1.5;
    view.Lanes = LaneSet::defaults(true);
    PyramidCache cache;
    AnalysisScene one;
    AnalysisScene two;
    // The last argument is the number of threads. The scene made by one is the measure for the
    // other, built from the same session and view.
    BuildAnalysisScene(session, view, cache, one, 1);
    BuildAnalysisScene(session, view, cache, two, 2);
    ASSERT_TRUE(one.Delta.has_value());
    // Three lanes of four runs and the delta lane of three: run 3 has no correspondence.
    ASSERT_EQ(one.TraceCount, 15u);
    ASSERT_EQ(two.TraceCount, one.TraceCount);
    for (std::size_t i = 0; i < one.TraceCount; ++i) {
      const LaneTrace& a = one.Traces[i];
      const LaneTrace& b = two.Traces[i];
      SCOPED_TRACE(::testing::Message() << LaneName(a.Which) << " of run " << a.Replay);
      EXPECT_EQ(b.Which, a.Which);
      EXPECT_EQ(b.Replay, a.Replay);
      EXPECT_EQ(b.Envelope, a.Envelope);
      // Sizes are asserted before the loops because these index both traces by the first one's
      // count.
      ASSERT_EQ(b.Columns.size(), a.Columns.size());
      for (std::size_t c = 0; c < a.Columns.size(); ++c) {
        const ColumnSpan& x = a.Columns[c];
        const ColumnSpan& y = b.Columns[c];
        ASSERT_TRUE(x.Top == y.Top && x.Bottom == y.Bottom && x.LineTop == y.LineTop &&
                    x.LineBottom == y.LineBottom && x.Rising == y.Rising)
            << "column " << c;
      }
      ASSERT_EQ(b.Points.size(), a.Points.size());
      // Positions are compared exactly, without a tolerance: sharing out the work must not change
      // the arithmetic of a point.
      for (std::size_t k = 0; k < a.Points.size(); ++k)
        ASSERT_TRUE(a.Points[k].X == b.Points[k].X && a.Points[k].Y == b.Points[k].Y &&
                    a.Points[k].Rising == b.Points[k].Rising)
            << "point " << k;
    }
    // Two empty lists would agree as well, so there must be marks to compare in both ranges.
    EXPECT_FALSE(one.Marks.empty());
    ASSERT_EQ(two.Marks.size(), one.Marks.size());
    for (std::size_t i = 0; i < one.Marks.size(); ++i) {
      const ButtonMark& a = one.Marks[i];
      const ButtonMark& b = two.Marks[i];
      EXPECT_TRUE(a.Row == b.Row && a.Kind == b.Kind && a.Left == b.Left && a.Right == b.Right &&
                  a.Color == b.Color)
          << "mark " << i;
    }
  }
}

}  // namespace
}  // namespace traxelo
