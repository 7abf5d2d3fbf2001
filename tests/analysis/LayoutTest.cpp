// The analysis view's pure geometry as tables: lane boxes, time axis steps and labels, the delta
// lane's scale, the time range's zoom and pan, and the run colours.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "analysis/AnalysisScene.h"
#include "graph/ReadableColor.h"

namespace traxelo {
namespace {

LaneSet Lanes(std::initializer_list<Lane> lanes) {
  LaneSet s;
  for (const Lane l : lanes) s.set(l, true);
  return s;
}

struct LayoutCase {
  const char* Name;
  int Height;
  double Scale;
  LaneSet Shown;
  int ButtonRows;
  int AxisTop;
  std::vector<LaneBox> Expected;
};

class LaneLayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LaneLayoutTable, BoxesAreTheDesignedOnes) {
  const LayoutCase& c = GetParam();
  const LaneLayout l = LayOutLanes(800, c.Height, c.Scale, c.Shown, c.ButtonRows);
  EXPECT_EQ(l.AxisTop, c.AxisTop);
  EXPECT_EQ(l.Lanes, c.Expected);
}

using L = Lane;
INSTANTIATE_TEST_SUITE_P(
    Cases, LaneLayoutTable,
    ::testing::Values(
        // Four lanes, four runs: 286 rows shared by three trace lanes, the first gets the spare.
        LayoutCase{"DefaultFourRuns",
                   400,
                   1,
                   LaneSet::defaults(false),
                   4,
                   380,
                   {{L::Steering, 6, 96},
                    {L::Throttle, 108, 95},
                    {L::Brake, 209, 95},
                    {L::Buttons, 310, 64}}},
        LayoutCase{"AllLanesEightRunsAtTwice",
                   800,
                   2,
                   LaneSet::defaults(true),
                   8,
                   760,
                   {{L::Steering, 12, 112},
                    {L::Throttle, 136, 112},
                    {L::Brake, 260, 112},
                    {L::Buttons, 384, 240},
                    {L::Delta, 636, 112}}},
        LayoutCase{"ThrottleAloneTakesTheHeight",
                   400,
                   1.5,
                   Lanes({L::Throttle}),
                   3,
                   370,
                   {{L::Throttle, 9, 352}}},
        LayoutCase{
            "ButtonsStayCompact", 300, 1, Lanes({L::Buttons}), 2, 280, {{L::Buttons, 6, 36}}},
        LayoutCase{"HiddenLanesGiveTheirHeight",
                   400,
                   1.25,
                   Lanes({L::Steering, L::Brake, L::Buttons}),
                   1,
                   375,
                   {{L::Steering, 8, 158}, {L::Brake, 174, 157}, {L::Buttons, 339, 28}}},
        LayoutCase{"NothingShown", 400, 1, LaneSet{}, 3, 380, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TimeAxis, StepIsTheFirstNiceOneThatKeepsLabelsApart) {
  struct Case {
    double PixelsPerSecond;
    double Step;
  };
  const Case cases[] = {{1000, 0.1}, {500, 0.2}, {200, 0.5}, {100, 1}, {40, 2},
                        {10, 10},    {5, 15},    {3, 30},    {1, 120}, {0.71, 120},
                        {0.5, 300},  {0.2, 600}, {0.01, 600}};
  for (const Case& c : cases)
    EXPECT_EQ(TimeAxisStep(c.PixelsPerSecond, 70), c.Step) << c.PixelsPerSecond;
}

TEST(TimeAxis, LabelsReadSecondsNearTheStartAndMinutesBeyond) {
  struct Case {
    double Seconds;
    double Step;
    bool Minutes;
    const char* Text;
  };
  const Case cases[] = {
      {12, 1, false, "12"},       {-0.5, 0.1, false, "-0.5"},  {0, 1, false, "0"},
      {0.3, 0.1, false, "0.3"},   {-8, 2, false, "-8"},        {65, 5, true, "1:05"},
      {-8, 2, true, "-0:08"},     {65.5, 0.5, true, "1:05.5"}, {3600, 600, true, "60:00"},
      {-0.04, 0.1, false, "0.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TimeAxisLabel(c.Seconds, c.Step, c.Minutes), c.Text) << c.Seconds;
}

TEST(TimeAxis, TicksSitOnWholeStepsFromTheRaceStart) {
  // Race seconds −2.5 … 7.5 over 1000 pixels: one-second steps, the first at −2.
  const TimeRange r{AxisSampleOfRaceSeconds(-2.5), AxisSampleOfRaceSeconds(7.5)};
  const std::vector<TimeAxisTick> ticks = TimeAxisTicks(r, 1000, 70);
  ASSERT_EQ(ticks.size(), 10u);
  EXPECT_EQ(ticks.front().Label, "-2");
  EXPECT_DOUBLE_EQ(ticks.front().X, 50);
  EXPECT_EQ(ticks[2].Label, "0");
  EXPECT_DOUBLE_EQ(ticks[2].Sample, RaceStartSample);
  EXPECT_EQ(ticks.back().Label, "7");
  EXPECT_DOUBLE_EQ(ticks.back().X, 950);
  // An hour on 2560 pixels: two-minute steps in m:ss.
  const std::vector<TimeAxisTick> hour = TimeAxisTicks({0, 3608 * 32}, 2560, 70);
  EXPECT_EQ(hour[1].Label, "2:00");
}

TEST(DeltaScale, NiceStepsAndBoundsAroundTheVisibleDeltas) {
  struct Case {
    long long Lowest;
    long long Highest;
    int MaxTicks;
    double Low;
    double High;
    double Step;
  };
  const Case cases[] = {
      {0, 16, 4, 0, 0.6, 0.2},        // half a second behind
      {-32, 64, 6, -1, 2, 0.5},       // a second ahead to two behind
      {0, 0, 4, -0.01, 0.01, 0.01},   // no delta in view
      {-1, 0, 4, -0.04, 0, 0.01},     // one sample ahead
      {0, 32 * 600, 5, 0, 600, 120},  // ten minutes: whole minutes beyond the table
      {0, 32 * 100, 2, 0, 120, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Lowest << ".." << c.Highest);
    const DeltaAxis a = ComputeDeltaAxis(c.Lowest, c.Highest, c.MaxTicks);
    EXPECT_NEAR(a.Low, c.Low, 1e-9);
    EXPECT_NEAR(a.High, c.High, 1e-9);
    EXPECT_DOUBLE_EQ(a.Step, c.Step);
    EXPECT_NE(
        std::find_if(a.Ticks.begin(), a.Ticks.end(), [](double t) { return std::fabs(t) < 1e-9; }),
        a.Ticks.end());
  }
}

TEST(DeltaScale, TickLabels) {
  EXPECT_EQ(DeltaTickLabel(0.25, 0.05), "+0.25");
  EXPECT_EQ(DeltaTickLabel(-1.5, 0.5), "-1.5");
  EXPECT_EQ(DeltaTickLabel(1e-12, 0.1), "0");
  EXPECT_EQ(DeltaTickLabel(120, 60), "+120");
  EXPECT_EQ(DeltaTickLabel(0.2, 0.1), "+0.2");
}

TEST(TimeRangeZoom, ZoomKeepsThePointersTimeAndStaysInsideTheRace) {
  const TimeRange whole{0, 3200};
  struct Case {
    TimeRange From;
    double Anchor;
    double Factor;
    TimeRange To;
  };
  const Case cases[] = {
      {whole, 0.5, 2, {800, 2400}},
      {whole, 0, 4, {0, 800}},
      {whole, 0.25, 1000, {784, 848}},  // stops at two seconds
      {{100, 200}, 0.5, 0.001, whole},  // and at the whole race
      {{3000, 3200}, 1, 0.5, {2800, 3200}},
      {{3000, 3200}, 0.5, 0.25, {2400, 3200}},  // pushed back inside at the end
  };
  for (const Case& c : cases) {
    const TimeRange r = ZoomRange(c.From, whole, c.Anchor, c.Factor);
    EXPECT_DOUBLE_EQ(r.From, c.To.From) << c.Anchor << " " << c.Factor;
    EXPECT_DOUBLE_EQ(r.To, c.To.To) << c.Anchor << " " << c.Factor;
  }
  EXPECT_EQ(PanRange({0, 800}, whole, -100), (TimeRange{0, 800}));
  EXPECT_EQ(PanRange({0, 800}, whole, 3000), (TimeRange{2400, 3200}));
  EXPECT_EQ(PanRange({0, 800}, whole, 100), (TimeRange{100, 900}));
}

TEST(RunColours, FileColoursStayWhenReadableTheRestIsLightenedThePaletteIsDistinct) {
  // A readable colour is drawn exactly; a dark one reaches 3 : 1.
  EXPECT_EQ(RunDrawColor(ColorValue({216, 46, 21}), 0, RunPalette::File),
            ColorValue({216, 46, 21}));
  const PackedColor navy = ColorValue({0, 0, 128});
  EXPECT_NE(RunDrawColor(navy, 0, RunPalette::File), navy);
  EXPECT_GE(ContrastOnBlack(RunDrawColor(navy, 0, RunPalette::File)), MinimumContrastOnBlack);
  // The palette ignores the file's colour, gives eight different colours, all readable.
  std::set<PackedColor> seen;
  for (int row = 0; row < 8; ++row) {
    const PackedColor c = RunDrawColor(navy, row, RunPalette::Distinct);
    EXPECT_EQ(c, RunDrawColor(0xFFFFFF, row, RunPalette::Distinct));
    EXPECT_GE(ContrastOnBlack(c), MinimumContrastOnBlack);
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(AnalysisReadout, RowsCarryTheDrawingColour) {
  ReplayStore store;
  store.AddReplaySlot();
  store.SetEntry(0, testing::MakeSyntheticDrive(20, 4), {0, 0, 128});
  store.AddReplaySlot();
  store.SetEntry(1, testing::MakeSyntheticDrive(20, 5), {216, 46, 21});
  ViewSession session(store);
  std::vector<ReadoutRow> rows;
  AnalysisReadout(session, 300, RunPalette::File, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Color, ReadableOnBlack(ColorValue({0, 0, 128})));
  EXPECT_EQ(rows[1].Color, ColorValue({216, 46, 21}));
  EXPECT_EQ(rows[1].Throttle, store.Data()[1].Acceleration[300 / 32][300 % 32]);
  AnalysisReadout(session, 300, RunPalette::Distinct, rows);
  EXPECT_EQ(rows[1].Color, ReadableOnBlack(DistinctColours[1]));
}

}  // namespace
}  // namespace traxelo

namespace traxelo {
namespace {

TEST(ReadoutBox, SitsInTheHalfAwayFromThePointerOrBesideItWhenTooWide) {
  struct Case {
    int Pointer, Box, Width, Left;
  };
  const Case cases[] = {
      {100, 300, 1000, 696},                       // pointer on the left: the box at the right edge
      {499, 300, 1000, 696}, {500, 300, 1000, 4},  // from the middle on: at the left edge
      {800, 300, 1000, 4},   {340, 300, 700, 396},
      {390, 300, 700, 4},    {100, 300, 500, 196},  // the right edge still leaves the pointer clear
      {200, 300, 500, 4},                           // no room on either side: kept inside the view
      {0, 300, 1000, 696},   {999, 300, 1000, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadoutBoxLeft(c.Pointer, c.Box, c.Width, 4, 12), c.Left)
        << c.Pointer << " " << c.Box << " " << c.Width;
  // Wherever the pointer is, a box that fits beside it never covers the traces near it.
  for (const int width : {640, 1000, 1920})
    for (int x = 0; x < width; ++x) {
      const int left = ReadoutBoxLeft(x, 280, width, 4, 12);
      EXPECT_TRUE(left + 280 <= x - 12 || left >= x + 12) << width << " " << x;
      EXPECT_GE(left, 4);
      EXPECT_LE(left + 280, width - 4);
    }
}

}  // namespace
}  // namespace traxelo
