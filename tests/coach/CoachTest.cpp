// Coaching scored against the car model's truth on short races, with the checks the accuracy
// tool reports; trivial answers put through the same checks must fail them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CarModel.h"
#include "CoachScore.h"
#include "align/Align.h"
#include "coach/Coach.h"
#include "coach/Signals.h"

namespace {

using namespace traxelo;
using carmodel::Cause;

// Picks the value at rank q * (n - 1) of the sorted list, rounded to the nearest index, with no
// interpolation. Five values at q 0.95 give 3.8 + 0.5 = 4.3, so index 4, the largest; q 1.0 is the
// maximum. An empty list gives 0, which is under every limit below, so LossesPass asks for a
// non-empty list itself. The list is taken by value, so sorting leaves the tally as it was.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

// Every cause once, on circuits of their own: six short races of three laps.
struct Scored {
  // The four lists run in parallel: index k means the same race in each, and the tests rely on
  // that when they pair a case with its reference and its answers.
  std::vector<coachscore::Case> Cases;
  std::vector<coach::Reference> References;
  std::vector<coach::RunCoaching> Null, Perturbed;
};

// Built on the first call and then shared by the tests of this file, which may only read it. A
// test that wants other answers has to change copies, as ScoreRuns does.
const Scored& Races() {
  static const Scored scored = [] {
    Scored s;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      // Seeds 1 to 6 give causes 2, 3, 4, 5, 6 and 1, so each of these values comes up once and 0
      // is left out.
      s.Cases.push_back(coachscore::MakeCase(seed, 3, static_cast<Cause>(1 + seed % 6)));
      const coachscore::Case& c = s.Cases.back();
      s.References.push_back(coach::ReadReference(c.Reference.Data));
      // Takes the reference from the back of the list, so the reference of this race must be
      // pushed before the first call. The captured case also refers into a growing list and holds
      // only until the next push, which is why it is taken anew for each seed.
      const auto coachRun = [&](const carmodel::Run& run) {
        return coach::CoachRun(s.References.back(), run.Data,
                               align::AlignReplays(c.Reference.Data, run.Data));
      };
      s.Null.push_back(coachRun(c.Null));
      s.Perturbed.push_back(coachRun(c.Perturbed));
    }
    return s;
  }();
  return scored;
}

// The goals, as checks on a tally.
bool LapsPass(const coachscore::Tally& t) {
  // One wrong lap count fails the whole tally. The boundary error is held at the median and at the
  // 95th percentile, so a few outliers may pass, while the lap time limit applies to the worst
  // lap.
  return t.LapCountsRight == t.LapCountsChecked && Quantile(t.BoundaryError, 0.5) <= 4 &&
         Quantile(t.BoundaryError, 0.95) <= 12 && Quantile(t.LapSecondsError, 1.0) <= 0.2;
}
bool CornersPass(const coachscore::Tally& t) {
  // Recall and the share of false corners are checked together, because reporting corners
  // everywhere would raise the first and reporting hardly any would keep the second low.
  return t.Recall() >= 0.95 && t.FalseShare() <= 0.05 && t.NumberingShare() >= 0.95 &&
         Quantile(t.ApexError, 1.0) <= 16;
}
bool LossesPass(const coachscore::Tally& t) {
  // The sum gap limit leaves room for rounding alone; the errors of the losses have their own,
  // looser limits.
  return !t.LostError.empty() && Quantile(t.LostError, 0.5) <= 0.03 &&
         Quantile(t.LostError, 0.95) <= 0.10 && t.WorstSumGap < 1e-9;
}
bool ReasonsPass(const coachscore::Tally& t) {
  // The two shares guard against opposite answers: naming no cause at all fails the first, and
  // claiming one everywhere runs into the second. Without a perturbed corner in the tally there is
  // nothing to judge, so that fails too.
  return t.Perturbed > 0 && t.NamedShare() >= 0.85 && t.NullClaimShare() <= 0.05;
}

// Scores every race's runs after `change` has had its way with the answers.
coachscore::Tally ScoreRuns(const std::function<void(coach::RunCoaching&)>& change) {
  const Scored& s = Races();
  coachscore::Tally t;
  for (std::size_t k = 0; k < s.Cases.size(); ++k) {
    const coachscore::Case& c = s.Cases[k];
    // Copies, because the stored answers serve the later calls and the other tests; a change made
    // in place would spoil them all.
    coach::RunCoaching null = s.Null[k], perturbed = s.Perturbed[k];
    change(null);
    change(perturbed);
    // The null run is scored with no cause and no perturbed corners, so a reason given there can
    // only be a false claim. Both runs go into the same tally.
    coachscore::ScoreRun(c, c.Null, null, Cause::None, {}, t);
    coachscore::ScoreRun(c, c.Perturbed, perturbed, c.Injected, c.PerturbedCorners, t);
  }
  return t;
}

TEST(CoachAccuracy, LapsMatchTheTruthOnFinishedAndCutRaces) {
  coachscore::Tally t;
  for (const coachscore::Case& c : Races().Cases) {
    coachscore::ScoreLaps(c.Reference, coach::FindLaps(c.Reference.Data), t);
    coachscore::ScoreLaps(c.Perturbed, coach::FindLaps(c.Perturbed.Data), t);
    // Cut in its last lap, a run borrows the finish of the reference.
    const carmodel::Run cut =
        carmodel::Truncate(c.Null, (c.Null.Crossings.end()[-2] + c.Null.Crossings.back()) / 2);
    // The cut lies halfway between the last two crossings: with those at 6400 and 9600 it falls at
    // 8000, so the last lap has no finish of its own.
    const TInputData* donors[] = {&c.Reference.Data};
    coachscore::ScoreLaps(cut, coach::FindLaps(cut.Data, donors), t);
  }
  EXPECT_TRUE(LapsPass(t)) << t.LapCountsRight << " of " << t.LapCountsChecked
                           << " counted, boundary p95 " << Quantile(t.BoundaryError, 0.95);
}

TEST(CoachAccuracy, CornersMatchTheModelsAndCornersAtFixedSpacingDoNot) {
  coachscore::Tally found, spaced;
  for (std::size_t k = 0; k < Races().Cases.size(); ++k) {
    const coachscore::Case& c = Races().Cases[k];
    const std::vector<coach::Corner>& corners = Races().References[k].Corners;
    coachscore::ScoreCorners(c.Reference, corners, found);
    // As many corners, evenly spread over each lap, turning alternately.
    std::vector<coach::Corner> even = corners;
    const auto laps = coach::FindLaps(c.Reference.Data);
    int perLap = 0;
    // Corner numbers start again on each lap, so the highest one serves as the number of corners
    // per lap.
    for (const auto& corner : corners) perLap = std::max(perLap, corner.Number);
    for (auto& corner : even) {
      // Laps are numbered from 1, the list from 0.
      const coach::Lap& lap = laps[static_cast<std::size_t>(corner.Lap - 1)];
      // Puts corner n in the middle of the nth of perLap equal parts. On a lap from 0 to 1000 with
      // five corners the apexes are 100, 300, 500, 700 and 900. The product comes before the
      // division, so the whole-number division does not lose the fraction.
      corner.Apex = lap.Start + (lap.End - lap.Start) * (2 * corner.Number - 1) / (2 * perLap);
      corner.Direction = corner.Number % 2 ? -1 : 1;
    }
    // Count, laps and numbers are those of the found corners; just the places and directions
    // differ, so these must be what fails.
    coachscore::ScoreCorners(c.Reference, even, spaced);
  }
  EXPECT_TRUE(CornersPass(found)) << "recall " << found.Recall() << ", false " << found.FalseShare()
                                  << ", numbered " << found.NumberingShare();
  EXPECT_FALSE(CornersPass(spaced));
}

TEST(CoachAccuracy, LossesAndReasonsMatchTheTruth) {
  // An empty change sends the real answers down the same path as the wrong ones below.
  const coachscore::Tally t = ScoreRuns([](coach::RunCoaching&) {});
  EXPECT_TRUE(LossesPass(t)) << "median " << Quantile(t.LostError, 0.5) << ", p95 "
                             << Quantile(t.LostError, 0.95);
  EXPECT_TRUE(ReasonsPass(t)) << "named " << t.NamedShare() << ", false claims "
                              << t.NullClaimShare();
}

// Trivial answers, each failing the check that guards against it.
struct WrongAnswer {
  const char* Name;
  std::function<void(coach::RunCoaching&)> Change;
  bool (*Check)(const coachscore::Tally&);
};

TEST(CoachAccuracy, TrivialAnswersFailTheSameChecks) {
  const WrongAnswer wrong[] = {
      {"all losses zero",
       [](coach::RunCoaching& r) {
         for (auto& c : r.Corners) c.TimeLost = c.EntryLost = c.MidLost = c.ExitLost = 0;
         // The total is zeroed along with the parts, so the answer still adds up and has to be
         // refused for the size of its losses.
         r.TotalLost = 0;
       },
       LossesPass},
      {"losses not adding up to the total", [](coach::RunCoaching& r) { r.TotalLost += 0.5; },
       LossesPass},
      {"one reason for everything",
       [](coach::RunCoaching& r) {
         // ScoreRuns applies this to the null run as well, where every such reason is a false
         // claim.
         for (auto& c : r.Corners) c.Why = coach::Reason::EarlyBraking;
       },
       ReasonsPass},
      {"never a reason",
       [](coach::RunCoaching& r) {
         for (auto& c : r.Corners) c.Why = coach::Reason::None;
       },
       ReasonsPass},
  };
  for (const WrongAnswer& w : wrong) EXPECT_FALSE(w.Check(ScoreRuns(w.Change))) << w.Name;
}

TEST(CoachStretches, TileTheRaceAndTheLossesAddUpToTheTotal) {
  const Scored& s = Races();
  for (std::size_t k = 0; k < s.Cases.size(); ++k) {
    const coach::Reference& ref = s.References[k];
    ASSERT_FALSE(ref.Corners.empty());
    int lastEnd = 0;
    // Ends up as the end of the last complete lap. What is driven after it belongs to no stretch.
    for (const coach::Lap& lap : ref.Laps)
      if (lap.Complete) lastEnd = lap.End;
    EXPECT_EQ(ref.Corners.front().Start, coach::RaceStart);
    EXPECT_EQ(ref.Corners.back().End, lastEnd);
    for (std::size_t i = 0; i < ref.Corners.size(); ++i) {
      const coach::Corner& c = ref.Corners[i];
      if (i > 0) {
        // Equality rules out a gap and an overlap at once; with the checks on the first start and
        // the last end, the stretches cover the race exactly.
        EXPECT_EQ(c.Start, ref.Corners[i - 1].End) << "gap or overlap at " << i;
      }
      EXPECT_LE(c.Start, c.TurnIn);
      EXPECT_LE(c.TurnIn, c.Apex);
      // Strict, because End is exclusive: it is already the first sample of the next stretch.
      EXPECT_LT(c.Apex, c.End);
    }
    for (const coach::RunCoaching* run : {&s.Null[k], &s.Perturbed[k]}) {
      double sum = 0;
      for (const coach::CornerLoss& c : run->Corners) {
        sum += c.TimeLost;
        EXPECT_NEAR(c.EntryLost + c.MidLost + c.ExitLost, c.TimeLost, 1e-9);
      }
      EXPECT_NEAR(sum, run->TotalLost, 1e-9);
    }
  }
}

TEST(CoachStretches, ARunCutShortGetsOnlyTheStretchesItFinishes) {
  const coachscore::Case& c = Races().Cases[0];
  const coach::Reference& ref = Races().References[0];
  const carmodel::Run cut = carmodel::Truncate(c.Perturbed, c.Perturbed.Crossings.front() + 640);
  const auto j = align::AlignReplays(c.Reference.Data, cut.Data);
  const coach::RunCoaching r = coach::CoachRun(ref, cut.Data, j);
  ASSERT_FALSE(r.Corners.empty());
  // Without both bounds the loop below could pass on an empty list, or on a run that finished
  // everything.
  ASSERT_LT(r.Corners.size(), ref.Corners.size());
  double sum = 0;
  for (const coach::CornerLoss& loss : r.Corners) {
    sum += loss.TimeLost;
    // The run reached the place where the reference ends this stretch.
    const double at = c.Reference.Position[loss.Ref.End];
    EXPECT_LT(at, cut.Position.back());
  }
  EXPECT_NEAR(sum, r.TotalLost, 1e-9);
}

TEST(CoachRuns, ARunOnAnotherCircuitDoesNotMatch) {
  const coachscore::Case& c = Races().Cases[0];
  const carmodel::Run other =
      carmodel::Drive(carmodel::MakeCircuit(4242, 9), {5, 1.0, Cause::None, {}}, 3);
  // The alignment is made even for a foreign circuit; it is CoachRun that has to turn the run
  // down.
  const auto j = align::AlignReplays(c.Reference.Data, other.Data);
  const coach::RunCoaching r = coach::CoachRun(Races().References[0], other.Data, j);
  EXPECT_FALSE(r.Matches);
  EXPECT_TRUE(r.Corners.empty());
}

TEST(CoachLaps, ShortReplaysAreOneIncompleteLap) {
  const carmodel::Run race = Races().Cases[0].Reference;
  struct ShortCase {
    const char* Name;
    int Samples;
  };
  const ShortCase cases[] = {
      {"empty", 0},
      {"lead-in only", coach::RaceStart},
      {"part of a lap", race.Crossings.front() - 10 * SamplesPerSecond},
  };
  for (const ShortCase& sc : cases) {
    const carmodel::Run cut = carmodel::Truncate(race, sc.Samples);
    const std::vector<coach::Lap> laps = coach::FindLaps(cut.Data);
    // Even an empty replay gives one lap, so callers can look at the first lap without asking.
    ASSERT_EQ(laps.size(), 1u) << sc.Name;
    EXPECT_FALSE(laps[0].Complete) << sc.Name;
    EXPECT_EQ(laps[0].Number, 1) << sc.Name;
    EXPECT_EQ(laps[0].End, cut.Samples()) << sc.Name;
    EXPECT_TRUE(coach::FindCorners(cut.Data, laps).empty()) << sc.Name;
  }
}

TEST(CoachLaps, ARaceOfOneLapIsOneIncompleteLapAndOfTwoLapsTwoCompleteOnes) {
  const coachscore::Case& c = Races().Cases[1];
  struct LapsCase {
    int Laps;
    std::size_t Expected;  // laps reported, the roll-out after the finish included
  };
  const LapsCase cases[] = {{1, 1}, {2, 3}};
  for (const LapsCase& lc : cases) {
    const carmodel::Run race = carmodel::Drive(c.Track, {77, 1.0, Cause::None, {}}, lc.Laps);
    const std::vector<coach::Lap> laps = coach::FindLaps(race.Data);
    ASSERT_EQ(laps.size(), lc.Expected) << lc.Laps << " laps";
    EXPECT_EQ(laps.front().Start, coach::RaceStart);
    EXPECT_FALSE(laps.back().Complete);
    EXPECT_EQ(laps.back().End, race.Samples());
    // Leaves out the last, open lap; for the race of one lap the loop does not run.
    for (std::size_t k = 0; k + 1 < laps.size(); ++k) {
      EXPECT_TRUE(laps[k].Complete);
      EXPECT_NEAR(laps[k].End, race.Crossings[k], 4);
    }
  }
}

TEST(CoachLaps, ACutRaceWithoutAFinishToBorrowIsOneIncompleteLap) {
  const coachscore::Case& c = Races().Cases[2];
  const carmodel::Run cut = carmodel::Truncate(c.Null, c.Null.Crossings.back() - 320);
  const std::vector<coach::Lap> alone = coach::FindLaps(cut.Data);
  EXPECT_EQ(alone.size(), 1u);
  const TInputData* donors[] = {&c.Reference.Data};
  const std::vector<coach::Lap> helped = coach::FindLaps(cut.Data, donors);
  // The lap in which the cut falls still counts as a lap, so there are as many as the uncut run
  // has crossings.
  EXPECT_EQ(helped.size(), c.Null.Crossings.size());
}

}  // namespace

namespace {

// The running-sum smoothing against a plain average of each window, at the ends and inside.
TEST(CoachSignals, SmoothingEqualsThePlainWindowAverage) {
  std::uint32_t state = 12345;
  for (int n : {0, 1, 2, 3, 5, 9, 10, 100}) {
    for (int half : {0, 1, 2, 4}) {
      std::vector<int> values(static_cast<std::size_t>(n));
      // A fixed start and unsigned wrap-around give the same values on every run. The top eight
      // bits, less 128, lie in -128 to 127.
      for (int& v : values)
        v = static_cast<int>((state = state * 1664525u + 1013904223u) >> 24) - 128;
      const std::vector<double> smooth = coach::Smooth(values, half);
      ASSERT_EQ(smooth.size(), values.size());
      for (int i = 0; i < n; ++i) {
        // The window is clipped at both ends and the divisor shrinks with it: for n 5 and half 2,
        // index 0 averages three values and index 2 all five. A half of 4 on a short list is
        // clipped on both sides at once.
        const int a = std::max(0, i - half), b = std::min(n, i + half + 1);
        double sum = 0;
        for (int k = a; k < b; ++k) sum += values[static_cast<std::size_t>(k)];
        EXPECT_NEAR(smooth[static_cast<std::size_t>(i)], sum / (b - a), 1e-9)
            << "n " << n << ", half " << half << ", i " << i;
      }
    }
  }
}

}  // namespace
