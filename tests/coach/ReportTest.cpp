// The coaching report's words, CSV, consistency and corner bands, on small hand-made corners.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coach/Report.h"

namespace {

using namespace traxelo;
using coach::CornerLoss;
using coach::Reason;

// Sets only the identity, the loss and the reason. The measurements stay unset, so each test fills
// in just those its expected text or spread depends on. Direction -1 reads as left and 1 as right.
CornerLoss Loss(int lap, int number, int direction, double lost, Reason why = Reason::None) {
  CornerLoss c;
  c.Ref.Lap = lap;
  c.Ref.Number = number;
  c.Ref.Direction = direction;
  c.TimeLost = lost;
  c.Why = why;
  return c;
}

TEST(CoachReport, OpportunityLinesSayWhatTheInputsShow) {
  struct Case {
    CornerLoss Loss;
    const char* Expected;
  };
  // The sign of the onset picks the word: -0.28 is printed as "0.28 s earlier" and 0.09 as
  // "later", without a sign of its own.
  CornerLoss early = Loss(2, 7, -1, 0.31, Reason::EarlyBraking);
  early.BrakeOnset = -0.28;
  CornerLoss late = Loss(1, 3, 1, 0.12, Reason::LateBraking);
  late.BrakeOnset = 0.09;
  CornerLoss coast = Loss(3, 1, 1, 0.5, Reason::Coasting);
  coast.Coast = 0.4;
  CornerLoss throttle = Loss(1, 12, -1, 1.234, Reason::LateThrottle);
  throttle.ThrottlePickup = 0.666;
  CornerLoss saw = Loss(4, 2, 1, 0.2, Reason::Corrections);
  saw.Corrections = 3;
  // A loss is stored as positive but shown with a minus sign, U+2212 and not a hyphen, while a
  // gain of -0.04 is shown as plain 0.04. Seconds are rounded to two places, 1.234 to 1.23 and
  // 0.666 to 0.67; corrections are a whole count.
  const Case cases[] = {
      {early, "Lap 2, T7 (left): \u22120.31 s \u2014 brakes 0.28 s earlier than the reference"},
      {late, "Lap 1, T3 (right): \u22120.12 s \u2014 brakes 0.09 s later than the reference"},
      {coast, "Lap 3, T1 (right): \u22120.50 s \u2014 coasts 0.40 s longer than the reference"},
      {throttle,
       "Lap 1, T12 (left): \u22121.23 s \u2014 picks up the throttle 0.67 s later than the "
       "reference"},
      {saw,
       "Lap 4, T2 (right): \u22120.20 s \u2014 corrects the steering 3 times more than the "
       "reference"},
      {Loss(1, 5, 1, 0.07, Reason::SlowerMidCorner),
       "Lap 1, T5 (right): \u22120.07 s \u2014 slower through the middle of the corner"},
      {Loss(2, 5, -1, -0.04), "Lap 2, T5 (left): 0.04 s \u2014 no cause in the inputs"},
  };
  for (const Case& c : cases) EXPECT_EQ(coach::OpportunityLine(c.Loss), c.Expected);
}

TEST(CoachReport, TopOpportunitiesAreTheBiggestLossesOnly) {
  const std::vector<CornerLoss> losses = {Loss(1, 1, 1, 0.10), Loss(1, 2, 1, -0.50),
                                          Loss(1, 3, 1, 0.40), Loss(2, 1, 1, 0.25),
                                          Loss(2, 2, 1, 0.00), Loss(2, 3, 1, 0.30)};
  const auto top = coach::TopOpportunities(losses, 3);
  ASSERT_EQ(top.size(), 3u);
  // The result points into the list passed in, so that list must outlive it. The order is by
  // falling loss: 0.40, 0.30, 0.25.
  EXPECT_EQ(top[0], &losses[2]);
  EXPECT_EQ(top[1], &losses[5]);
  EXPECT_EQ(top[2], &losses[3]);
  // A gain or an even stretch is no opportunity, however few losses there are.
  const auto all = coach::TopOpportunities(losses, 10);
  // Of the six, -0.50 and 0.00 drop out, so asking for ten gives four.
  EXPECT_EQ(all.size(), 4u);
  for (const CornerLoss* c : all) EXPECT_GT(c->TimeLost, 0);
}

TEST(CoachReport, CsvKeepsTheCommandLinesColumnsAndQuotesNames) {
  EXPECT_EQ(coach::CornersCsvHeader(),
            "run,lap,corner,direction,ref_start,ref_apex,ref_end,time_lost,entry_lost,mid_lost,"
            "exit_lost,reason,confidence,brake_onset,coast,throttle_pickup,corrections");
  // The loss and its parts are binary fractions, 0.25 + 0.0625 = 0.3125, so five decimals print
  // them exactly. The confidence is rounded to two, 0.876 to 0.88. Measurements left unset become
  // empty fields, not zeros, hence the commas at the end of the line.
  CornerLoss c = Loss(2, 7, -1, 0.3125, Reason::EarlyBraking);
  c.Ref.Start = 1000;
  c.Ref.Apex = 1040;
  c.Ref.End = 1100;
  c.EntryLost = 0.25;
  c.MidLost = 0.0625;
  c.Confidence = 0.876;
  c.BrakeOnset = -0.28125;
  // A name with a comma or a quote is put in quotes and its own quotes are doubled; the plain name
  // below stays bare.
  EXPECT_EQ(coach::CornerCsvLine("my, \"run\".krx", c),
            "\"my, \"\"run\"\".krx\",2,7,left,1000,1040,1100,0.31250,0.25000,0.06250,0.00000,"
            "early-braking,0.88,-0.28125,,,");
  const std::vector<CornerLoss> two = {c, Loss(2, 8, 1, -0.1)};
  const std::string csv = coach::CornersCsv("r.krx", two);
  EXPECT_EQ(csv, coach::CornersCsvHeader() + "\n" + coach::CornerCsvLine("r.krx", two[0]) + "\n" +
                     coach::CornerCsvLine("r.krx", two[1]) + "\n");
}

TEST(CoachReport, ConsistencyIsTheSpreadOverTheRunsLaps) {
  // Corner 1 on three laps: stretches of 2 s plus losses 0.1, 0.3, 0.2; brake onsets −0.1, 0,
  // +0.1 against the reference. Corner 2 brakes on one lap only. Corner 3 is seen once.
  std::vector<CornerLoss> losses;
  // The spread divides by n - 1. The mean is 0.2 and the squared deviations 0.01, 0.01 and 0 add
  // up to 0.02; over 2 that is 0.01, whose root is 0.1. Dividing by 3 would give about 0.082 and
  // fail.
  const double lost[] = {0.1, 0.3, 0.2};
  const double onset[] = {-0.1, 0.0, 0.1};
  for (int lap = 1; lap <= 3; ++lap) {
    CornerLoss a = Loss(lap, 1, 1, lost[lap - 1]);
    // The stretch has the same length on each lap, so its spread comes from the losses alone.
    a.Ref.Start = 1000 * lap;
    a.Ref.End = 1000 * lap + 64;
    a.BrakeOnset = onset[lap - 1];
    losses.push_back(a);
    CornerLoss b = Loss(lap, 2, -1, 0);
    b.Ref.Start = 1000 * lap + 64;
    // Here it is the other way round: no losses, but reference stretches that differ. Times of 1,
    // 2 and 3 s have a spread of exactly 1.
    b.Ref.End = 1000 * lap + 64 + 32 * lap;  // 1, 2, 3 s
    // A single onset has no spread, so the brake value must stay empty although the corner was
    // driven three times.
    if (lap == 2) b.BrakeOnset = 0.5;
    losses.push_back(b);
  }
  CornerLoss once = Loss(1, 3, 1, 0.2);
  once.Ref.End = 10;
  once.BrakeOnset = 0.1;
  losses.push_back(once);

  const auto spreads = coach::Consistency(losses);
  ASSERT_EQ(spreads.size(), 3u);
  EXPECT_EQ(spreads[0].Number, 1);
  ASSERT_TRUE(spreads[0].BrakeOnsetSeconds && spreads[0].StretchSeconds);
  EXPECT_NEAR(*spreads[0].BrakeOnsetSeconds, 0.1, 1e-12);
  EXPECT_NEAR(*spreads[0].StretchSeconds, 0.1, 1e-12);
  EXPECT_EQ(spreads[1].Number, 2);
  EXPECT_FALSE(spreads[1].BrakeOnsetSeconds);
  ASSERT_TRUE(spreads[1].StretchSeconds);
  EXPECT_NEAR(*spreads[1].StretchSeconds, 1.0, 1e-12);
  EXPECT_EQ(spreads[2].Number, 3);
  EXPECT_FALSE(spreads[2].BrakeOnsetSeconds);
  EXPECT_FALSE(spreads[2].StretchSeconds);
}

TEST(CoachReport, BandsCoverTheCornersAndLeaveTheStraights) {
  struct Case {
    int Start, TurnIn, Apex, End;
    bool Shown;
    double From, To, LabelAt;  // on an axis where the reference sits 100 samples late
  };
  // A band runs from the later of start and turn-in to the end, each moved by 100. In the third
  // row the apex at 420 lies past the end at 400, so the label goes to the last sample inside,
  // 499. In the fourth, turn-in and end coincide and no band is left.
  const Case cases[] = {
      {256, 300, 320, 350, true, 400, 450, 420},  // straight 256…300 left clear
      {350, 340, 360, 380, true, 450, 480, 460},  // turn-in before the stretch: its start
      {380, 390, 420, 400, true, 490, 500, 499},  // apex past the end: label inside
      {400, 410, 410, 410, false, 0, 0, 0},       // nothing left of the corner
  };
  std::vector<coach::Corner> corners;
  int number = 1;
  for (const Case& c : cases) {
    coach::Corner k;
    k.Lap = 2;
    k.Number = number++;
    k.Start = c.Start;
    k.TurnIn = c.TurnIn;
    k.Apex = c.Apex;
    k.End = c.End;
    corners.push_back(k);
  }
  const auto bands = coach::CornerBands(corners, 100);
  // Counts bands apart from corners, because a corner that is not shown has no band but still uses
  // up its number.
  std::size_t b = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    if (!c.Shown) continue;
    ASSERT_LT(b, bands.size());
    SCOPED_TRACE(k);
    EXPECT_EQ(bands[b].From, c.From);
    EXPECT_EQ(bands[b].To, c.To);
    EXPECT_EQ(bands[b].LabelAt, c.LabelAt);
    EXPECT_EQ(bands[b].Label, std::string("T").append(std::to_string(corners[k].Number)));
    ++b;
  }
  // Catches bands beyond the expected ones, which the loop would not look at.
  EXPECT_EQ(b, bands.size());
}

}  // namespace
