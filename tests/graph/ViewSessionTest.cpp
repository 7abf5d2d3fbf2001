// The view session: its pointer geometry against the drawing's own running sum, the wheel's
// anchoring, the designed scroll-range rule and the presentation kept in step with the store.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "GraphCases.h"
#include "RasterSurface.h"
#include "ReplayWriter.h"
#include "align/Align.h"
#include "graph/GraphGeometry.h"
#include "graph/ViewSession.h"

namespace traxelo {
namespace {

// Tests a view session through its public calls: stores are filled with synthetic drives, a
// session is led through its setters, and its answers are compared with hand-worked numbers or
// with an independent calculation. The geometry tests go from pixel column to sample and back. The
// zoom tests ask zoomAt for a position, then apply the zoom before the scroll, because the zoom
// change sets the range the scroll must fit. That range uses the width last rendered, so the order
// of render and zoom matters. The notification tests subscribe an observer and compare the
// sequence of change flags it receives.
ReplayStore StoreOf(const std::vector<int>& seconds) {
  ReplayStore s;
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
  // −1 marks a column no segment covers. With x0 at or left of 0 the segments join up without
  // gaps, so none is left at the end.
  std::vector<long long> out(static_cast<std::size_t>(width), -1);
  // The position is summed in float, step by step, and not computed as x0 + k · step: the rounding
  // errors of the sum help decide which column a sample falls in, and over 100,000 samples the two
  // ways drift apart.
  float x = x0;
  for (long long k = 0;; ++k) {
    const float next = x + step;
    const int from = RoundPixel(x);
    const int to = RoundPixel(next);
    // A segment narrower than a pixel may cover no column and is passed over. With step 0.2725,
    // samples 256 and 257 both start and end at column 70, while 258 ends at 71, so 258 owns
    // column 70. The limits cut off what lies outside the surface.
    for (int c = std::max(from, 0); c < std::min(to, width); ++c)
      out[static_cast<std::size_t>(c)] = k;
    // Ends once the next sample lies at or past the right edge. The second test prevents an
    // endless loop when the step is too small to change x in float.
    if (!(static_cast<float>(width) > next) || next == x) break;
    x = next;
  }
  return out;
}

// One view to check: Seconds holds the length of each replay, and Scroll has to lie within 0 …
// (Zoom − 1) · Width. Name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct GeometryCase {
  const char* Name;
  int Width;
  std::vector<int> Seconds;
  int Zoom;
  int Scroll;
};

// Carries no state of its own; it exists so that TEST_P can hand each GeometryCase to the test.
class SessionGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(SessionGeometry, SampleAtIsTheDrawingsOwnColumnOwner) {
  const GeometryCase& g = GetParam();
  ReplayStore store = StoreOf(g.Seconds);
  ViewSession session(store);
  session.setSurfaceSize(g.Width, 249);
  session.setZoom(g.Zoom);
  // The maximum comes before the scroll, so that the position is within the range when it is set.
  // The far case uses the whole range: 19 · 1393 = 26467.
  session.setScrollMaximum((g.Zoom - 1) * g.Width);
  session.setScroll(g.Scroll);
  const GraphLayout l = session.currentLayout();
  // The running sum starts at −Scroll, the position of sample 0. The step is the session's own, so
  // the comparison tests the search for the column's owner and not the step.
  const std::vector<long long> expected =
      SampleOfEveryColumn(static_cast<float>(-g.Scroll), l.SampleStep, g.Width);
  for (int c = 0; c < g.Width; ++c) {
    ASSERT_EQ(session.sampleAt(c), expected[static_cast<std::size_t>(c)]) << "column " << c;
    const long long k = session.sampleAt(c);
    // sampleX and sampleAt have to agree: the owner starts at or left of the column and the next
    // sample starts to the right of it.
    ASSERT_LE(session.sampleX(k), c) << "column " << c;
    ASSERT_GT(session.sampleX(k + 1), c) << "column " << c;
  }
}

// The cases stress the float sum from both sides. 3608 s on 1393 columns puts about 83 samples in
// each column, and a start at −26467 lies where neighbouring floats are 1/512 apart, coarse
// against a step of about 0.24.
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
  ReplayStore store = StoreOf({68});
  // No size or zoom is set: a new session already has the designed width of 593 and zoom 1, on
  // which the numbers above rest.
  ViewSession session(store);
  EXPECT_EQ(session.sampleX(256), 70);
  EXPECT_EQ(session.sampleX(258), 70);
  EXPECT_EQ(session.sampleX(259), 71);
  // Of the samples sharing a column the last one is given: 256, 257 and 258 all round to 70.
  EXPECT_EQ(session.sampleAt(70), 258);
  EXPECT_EQ(session.sampleAt(71), 262);
  // The pointer is clamped to the surface.
  EXPECT_EQ(session.sampleAt(-40), session.sampleAt(0));
  // 592 is the last column of a surface 593 wide.
  EXPECT_EQ(session.sampleAt(5000), session.sampleAt(592));
}

// What decides the new scroll: the sample under the pointer, or the lower or upper end of the
// range when the anchor would need a position beyond it.
enum class Expect { Anchored, AtZero, AtMaximum };

// One turn of the wheel at column X of a surface 593 wide.
struct WheelCase {
  int FromZoom;
  int ToZoom;
  bool AtMaximum;  // scroll at the far end; else at 0
  int X;
  Expect Result;
};

// Worked cases: from zoom 1 to 2 at x 300 the time moves from 300 to 600, so scroll 300 holds it.
// From 4 to 3 at x 10 it moves to 7.5 and would need −2.5, so the scroll is 0. From 3 to 2 at x
// 300 with scroll 1186 it moves from 1486 to about 991 and would need 691, above the new maximum
// of 593.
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
  ReplayStore store = StoreOf({3608, 1200});
  for (const WheelCase& w : cases) {
    ViewSession session(store);
    RasterSurface surface(593, 249);
    // Gives the session the surface width from which applyZoom derives the scroll maximum.
    session.render(surface, testing::TestGlyphSheet());
    session.applyZoom(w.FromZoom);
    session.setScroll(w.AtMaximum ? session.scrollMaximum() : 0);
    // Taken before the zoom changes, since the check below asks where this same sample went.
    const long long k = session.sampleAt(w.X);
    const ZoomScroll z = session.zoomAt(w.X, w.ToZoom);
    EXPECT_EQ(z.Zoom, w.ToZoom);
    // The zoom has to go first: from zoom 1 to 2 the new scroll may be 300, while the range at
    // zoom 1 ends at 0.
    session.applyZoom(z.Zoom);
    session.setScroll(z.Scroll);
    EXPECT_EQ(session.scroll(), z.Scroll) << "scroll outside the new range";
    const std::string where = "zoom " + std::to_string(w.FromZoom) + " → " +
                              std::to_string(w.ToZoom) + " at x " + std::to_string(w.X);
    switch (w.Result) {
      case Expect::Anchored:
        // One pixel of play, because the scroll and the sample's column are both whole numbers.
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
  ReplayStore store = StoreOf({68});
  ViewSession session(store);
  EXPECT_EQ(session.zoomAt(10, MaxZoom + 1).Zoom, MaxZoom);
  EXPECT_EQ(session.zoomAt(10, MinZoom - 1).Zoom, MinZoom);
  EXPECT_EQ(session.zoomAt(10, MinZoom - 1).Scroll, 0);
}

TEST(SessionScrollRange, OnlyAZoomChangeSetsTheMaximum) {
  ReplayStore store = StoreOf({68});
  ViewSession session(store);
  RasterSurface designed(593, 249);
  session.render(designed, testing::TestGlyphSheet());
  session.applyZoom(5);
  // (5 − 1) · 593 = 2372.
  EXPECT_EQ(session.scrollMaximum(), 2372);
  session.setScroll(2000);
  // A wider surface leaves the maximum as the last zoom change set it…
  RasterSurface wide(801, 249);
  session.render(wide, testing::TestGlyphSheet());
  EXPECT_EQ(session.scrollMaximum(), 2372);
  // …and the next zoom change uses the width of the last render; the position follows.
  session.applyZoom(2);
  // (2 − 1) · 801 = 801, and the position of 2000 is cut to it.
  EXPECT_EQ(session.scrollMaximum(), 801);
  EXPECT_EQ(session.scroll(), 801);
}

TEST(SessionEntries, RemovalTakesTheWholeEntryAndIdsAreNeverReused) {
  ViewSession session;
  const std::pair<int, const char*> replays[] = {{10, "r10.krx"}, {11, "r11.krx"}, {12, "r12.krx"}};
  for (const auto& [seconds, name] : replays)
    session.addReplay(testing::MakeSyntheticDrive(seconds, 3), {200, 100, 50}, name);
  for (int i = 0; i < 3; ++i) session.setOffset(i, 10 * (i + 1));
  session.setVisible(2, false);
  session.setColor(2, 0x00FF00);
  // Read before the removal, while the entry still has index 2.
  const long long lastId = session.id(2);
  session.removeReplay(1);
  ASSERT_EQ(session.count(), 2);
  // The third entry has moved down to index 1, and its length, visibility, colour, offset and name
  // must all have moved with it.
  EXPECT_EQ(session.store().Data()[1].Seconds, 12);
  const ReplayPresentation last = session.presentation(1);
  EXPECT_EQ(last, (ReplayPresentation{false, 0x00FF00, 30, "r12.krx"}));
  EXPECT_EQ(session.id(1), lastId);
  EXPECT_EQ(session.indexOf(lastId), 1);
  session.removeReplay(7);  // no such entry
  EXPECT_EQ(session.count(), 2);
  // A new entry starts shown and unshifted, under an id never seen before.
  EXPECT_EQ(session.addReplay(testing::MakeSyntheticDrive(5, 1), {1, 2, 3}, "new.krx"), 2);
  // The colour value has red in the low byte: 1 + 256 · 2 + 65536 · 3 = 0x030201.
  EXPECT_EQ(session.presentation(2), (ReplayPresentation{true, 0x030201, 0, "new.krx"}));
  EXPECT_GT(session.id(2), lastId);
}

TEST(SessionEntries, RemovingTheCurrentMovesItAsAListDoes) {
  struct Case {
    int Current;
    int Removed;
    int CurrentAfter;  // -1: none
  };
  // Removing the current entry leaves the index on its successor, or on the new last entry if it
  // was last. Removing an earlier entry shifts the index down by one; removing a later one leaves
  // it.
  const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {0, 2, 0}, {2, 0, 1}, {-1, 1, -1}};
  for (const Case& c : cases) {
    ViewSession session(StoreOf({4, 5, 6}));
    session.setCurrent(c.Current);
    session.removeReplay(c.Removed);
    EXPECT_EQ(session.current(), c.CurrentAfter) << c.Current << " " << c.Removed;
  }
  ViewSession single(StoreOf({4}));
  single.setCurrent(0);
  single.removeReplay(0);
  EXPECT_EQ(single.current(), -1);
}

// Records every notification a session sends.
struct Recorder {
  // The callback holds this, so a recorder has to stay at its address while the session can still
  // send. Its end does not unsubscribe it; Token is there for doing so.
  explicit Recorder(ViewSession& session)
      : Token(session.subscribe([this](SessionChange c) { Seen.push_back(c); })) {}
  int Token;
  std::vector<SessionChange> Seen;
};

TEST(SessionNotification, EachChangeIsToldOnceWithWhatChanged) {
  using C = SessionChange;
  // Each element of Expected is one notification. Flags joined with | arrived together, and an
  // empty list means that a call without effect tells nothing.
  struct Case {
    const char* Name;
    std::function<void(ViewSession&)> Change;
    std::vector<C> Expected;
  };
  const auto add = [](ViewSession& s) {
    s.addReplay(testing::MakeSyntheticDrive(6, 2), {9, 9, 9}, "x.krx");
  };
  const Case cases[] = {
      {"add", add, {C::Replays}},
      {"remove", [](ViewSession& s) { s.removeReplay(1); }, {C::Replays}},
      {"remove current",
       [](ViewSession& s) { s.setCurrent(2), s.removeReplay(2); },
       {C::Current, C::Replays | C::Current}},
      {"remove missing", [](ViewSession& s) { s.removeReplay(9); }, {}},
      {"hide", [](ViewSession& s) { s.setVisible(0, false); }, {C::Presentation}},
      {"show shown", [](ViewSession& s) { s.setVisible(0, true); }, {}},
      {"colour", [](ViewSession& s) { s.setColor(1, 0x123456); }, {C::Color}},
      {"offset", [](ViewSession& s) { s.setOffset(1, 5); }, {C::Presentation}},
      {"reset unshifted", [](ViewSession& s) { s.resetOffsets(); }, {}},
      {"reference", [](ViewSession& s) { s.setReference(2); }, {C::Reference}},
      {"warp", [](ViewSession& s) { s.setWarp(true); }, {C::Warp}},
      {"current while warping",
       [](ViewSession& s) {
         // While warping, the current entry also becomes the reference, so the second call reports
         // both in one notification.
         s.setWarp(true);
         s.setCurrent(1);
       },
       {C::Warp, C::Current | C::Reference}},
      {"marker", [](ViewSession& s) { s.setMarkerB(40); }, {C::Markers}},
      {"clear no markers", [](ViewSession& s) { s.clearMarkers(); }, {}},
      {"zoom and scroll", [](ViewSession& s) { s.setZoomAndScroll(4, 30); }, {C::View}},
      {"channel", [](ViewSession& s) { s.setChannel(Channel::Steering, true); }, {C::View}},
      {"batch",
       [](ViewSession& s) {
         // Holds the notifications back until it is destroyed at the end of the lambda, then they
         // go out as one. It needs a name, as an unnamed object would be gone before the first
         // setter.
         const ViewSession::Batch batch(s);
         s.setOffset(0, 3);
         s.setMarkerA(2);
         s.setReference(1);
       },
       {C::Presentation | C::Markers | C::Reference}},
  };
  for (const Case& c : cases) {
    ViewSession session(StoreOf({6, 7, 8}));
    RasterSurface surface(593, 249);
    session.render(surface, testing::TestGlyphSheet());
    // Subscribed after the render, so Seen holds just what Change causes.
    Recorder recorder(session);
    c.Change(session);
    EXPECT_EQ(recorder.Seen, c.Expected) << c.Name;
  }
}

TEST(SessionNotification, ChangesMadeByAnObserverReachEveryObserverAfterwards) {
  ViewSession session(StoreOf({6, 7}));
  // The first observer answers a new reference with an offset, as a line-up would.
  const int answering = session.subscribe([&session](SessionChange c) {
    // Called in the middle of a notification. The resulting change has to wait until each observer
    // has heard of the reference; sent at once, it would reach the later observer first. The
    // answer ends there, because a Presentation change does not trigger it again.
    if (Any(c, SessionChange::Reference)) session.setOffset(1, 12);
  });
  Recorder later(session);
  session.setReference(0);
  EXPECT_EQ(later.Seen,
            (std::vector<SessionChange>{SessionChange::Reference, SessionChange::Presentation}));
  session.unsubscribe(answering);
  session.unsubscribe(later.Token);
  session.setReference(1);
  EXPECT_EQ(later.Seen.size(), 2u);
  EXPECT_EQ(session.offset(1), 12);
}

TEST(SessionAlignments, OnlyTheCurrentAndThePreviousReferencesPairsAreKept) {
  // Eight entries, so each reference has seven pairs.
  ViewSession session(StoreOf({6, 7, 8, 9, 10, 11, 12, 13}));
  session.setWarp(true);
  // Every entry the reference in turn, as clicking down the list does.
  for (int r = 0; r < session.count(); ++r) {
    session.setReference(r);
    session.alignMissing(align::AlignReplays);
    EXPECT_TRUE(session.missingAlignments().empty());
  }
  // A result for a reference that is no longer the reference is not kept.
  const long long oldId = session.id(0);
  // The reference is entry 7 by now, so this pair is dropped; had it been kept, six pairs would be
  // missing below instead of seven.
  session.storeAlignment(oldId, session.id(1), std::vector<std::int32_t>{0, 1, 2});
  session.setReference(0);
  EXPECT_EQ(session.missingAlignments().size(), 7u);
  // The last reference's pairs are still there, the older ones are gone.
  session.setReference(7);
  EXPECT_TRUE(session.missingAlignments().empty());
  // Entry 5's pairs went when 7 followed 6 as the reference, since just those two were kept then.
  session.setReference(5);
  EXPECT_EQ(session.missingAlignments().size(), 7u);
}

TEST(SessionRender, DrawsWhatDrawGraphDraws) {
  const ReplayStore store = StoreOf({68, 40});
  ViewSession session(store);
  session.setChannel(Channel::Steering, true);
  session.applyZoom(3);
  session.setScroll(250);
  session.setAxisColor(0x00FF00);
  RasterSurface viaSession(593, 249), direct(593, 249);
  session.render(viaSession, testing::TestGlyphSheet());
  GraphLayout layout;
  DrawScratch scratch;
  // Draws the same view with its own layout and scratch, so a differing pixel comes from what the
  // session adds.
  DrawGraph(store, direct, testing::TestGlyphSheet(), session.view(), GraphExtras{}, layout,
            scratch);
  EXPECT_EQ(viaSession.pixels(), direct.pixels());
  // Shows that the axis colour reached the picture, which two equally wrong pictures would not
  // reveal.
  EXPECT_EQ(viaSession.colorAt(592, 229), 0x00FF00u);
  EXPECT_EQ(session.renderCount(), 1);
}

}  // namespace
}  // namespace traxelo
