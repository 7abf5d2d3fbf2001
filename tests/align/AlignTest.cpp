// The alignment against the driver model's truth, and the promises it makes whatever the input:
// one entry per reference sample, never decreasing, inside the run, the lead-in kept in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "DriverModel.h"
#include "ReplayWriter.h"
#include "align/Align.h"

namespace {

using traxelo::LeadInSeconds;
using traxelo::ReplayData;
using traxelo::SamplesPerSecond;
using traxelo::align::AlignReplays;
using traxelo::align::TimeDelta;
using traxelo::drivermodel::InputStyle;
using traxelo::drivermodel::MakePair;
using traxelo::drivermodel::MakeVariedPair;
using traxelo::drivermodel::Pair;
using traxelo::drivermodel::Score;
using traxelo::drivermodel::ScoreCorrespondence;

constexpr int LeadIn = LeadInSeconds * SamplesPerSecond;

std::vector<int> AsInts(const std::vector<std::int32_t>& j) { return {j.begin(), j.end()}; }

// The shape every correspondence must have, whatever its accuracy.
void ExpectWellFormed(const std::vector<std::int32_t>& j, const ReplayData& reference,
                      const ReplayData& run) {
  ASSERT_EQ(j.size(), static_cast<std::size_t>(reference.Seconds) * SamplesPerSecond);
  const int nS = run.Seconds * SamplesPerSecond;
  for (std::size_t i = 0; i < j.size(); ++i) {
    ASSERT_GE(j[i], 0) << "at " << i;
    ASSERT_LT(j[i], nS) << "at " << i;
    if (i > 0) {
      ASSERT_GE(j[i], j[i - 1]) << "goes backwards at " << i;
    }
    if (i < static_cast<std::size_t>(LeadIn)) {
      ASSERT_EQ(j[i], std::min<int>(static_cast<int>(i), nS - 1));
    }
  }
}

struct PairCase {
  std::uint32_t Seed;
  double Seconds;
  InputStyle Reference;
  InputStyle Other;
  bool Varied = false;  // the drivers' knobs and the circuit's long straights drawn too
};

// Short pairs of every style mix, long enough for the two drivers to drift seconds apart; the
// varied ones add other tap rhythms, noisier hands, more mistakes and long flat stretches.
const PairCase Cases[] = {
    {31, 100, InputStyle::Wheel, InputStyle::Wheel},
    {32, 110, InputStyle::Wheel, InputStyle::Keyboard},
    {33, 100, InputStyle::Keyboard, InputStyle::Wheel},
    {34, 120, InputStyle::Keyboard, InputStyle::Keyboard},
    {35, 90, InputStyle::Wheel, InputStyle::Wheel},
    {36, 130, InputStyle::Wheel, InputStyle::Keyboard},
    {37, 120, InputStyle::Keyboard, InputStyle::Wheel},
    {38, 100, InputStyle::Wheel, InputStyle::Wheel},
    {51, 130, InputStyle::Keyboard, InputStyle::Keyboard, true},
    {54, 120, InputStyle::Wheel, InputStyle::Keyboard, true},
    {56, 100, InputStyle::Wheel, InputStyle::Wheel, true},
    {61, 110, InputStyle::Keyboard, InputStyle::Wheel, true},
};

// The accuracy asked of an alignment over a table of pairs: in every pair the median and 95th
// percentile of |j − j_true| and a floor on the share of brake onsets and apexes placed within 3
// samples of the true place (a short pair holds only a few dozen, so one miss moves it by a few
// per cent); over all pairs that share must reach 90 %.
struct TableResult {
  bool Passes = true;
  std::string Why;
};

template <class Answer>
TableResult Judge(Answer answer) {
  TableResult result;
  int events = 0;
  double hits = 0;
  for (const PairCase& c : Cases) {
    const Pair pair = c.Varied ? MakeVariedPair(c.Seed, c.Seconds, c.Reference, c.Other)
                               : MakePair(c.Seed, c.Seconds, c.Reference, c.Other);
    const std::vector<int> j = answer(pair);
    const Score score = ScoreCorrespondence(j, pair.Reference, pair.Other);
    if (score.Median > 2 || score.P95 > 8 || score.EventShare < 0.85) {
      result.Passes = false;
      result.Why += "seed " + std::to_string(c.Seed) + ": median " + std::to_string(score.Median) +
                    ", p95 " + std::to_string(score.P95) + ", events placed " +
                    std::to_string(score.EventShare) + "; ";
    }
    events += score.Events;
    hits += score.EventShare * score.Events;
  }
  if (events == 0 || hits < 0.9 * events) {
    result.Passes = false;
    result.Why += "events placed: " + std::to_string(hits) + " of " + std::to_string(events);
  }
  return result;
}

TEST(AlignAccuracy, PlacesEveryPairOfTheTableAsTheTrackSaysItShould) {
  const TableResult result = Judge([](const Pair& pair) {
    const auto j = AlignReplays(pair.Reference.Data, pair.Other.Data);
    ExpectWellFormed(j, pair.Reference.Data, pair.Other.Data);
    return AsInts(j);
  });
  EXPECT_TRUE(result.Passes) << result.Why;
}

// The same check must reject answers that ignore the inputs, or it proves nothing.
TEST(AlignAccuracy, RejectsTheSameSampleAsAnAnswer) {
  const TableResult result = Judge([](const Pair& pair) {
    std::vector<int> j(static_cast<std::size_t>(pair.Reference.Samples()));
    for (std::size_t i = 0; i < j.size(); ++i)
      j[i] = std::min<int>(static_cast<int>(i), pair.Other.Samples() - 1);
    return j;
  });
  EXPECT_FALSE(result.Passes) << "an answer that ignores the inputs passed";
}

TEST(AlignAccuracy, RejectsTheBestConstantOffsetAsAnAnswer) {
  const TableResult result = Judge([](const Pair& pair) {
    // The offset that the truth itself likes best: its median difference.
    const auto truth = traxelo::drivermodel::TrueCorrespondence(pair.Reference, pair.Other);
    std::vector<int> offsets;
    for (std::size_t i = LeadIn; i < truth.size(); ++i)
      offsets.push_back(truth[i] - static_cast<int>(i));
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    const int offset = offsets[offsets.size() / 2];
    std::vector<int> j(truth.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      const int at =
          i < static_cast<std::size_t>(LeadIn) ? static_cast<int>(i) : static_cast<int>(i) + offset;
      j[i] = std::clamp(at, 0, pair.Other.Samples() - 1);
    }
    return j;
  });
  EXPECT_FALSE(result.Passes) << "an answer that ignores the inputs passed";
}

TEST(AlignIdentical, GivesEverySampleItself) {
  for (const InputStyle style : {InputStyle::Wheel, InputStyle::Keyboard}) {
    const auto circuit = traxelo::drivermodel::MakeCircuit(5);
    const auto run = traxelo::drivermodel::Drive(circuit, {77, style}, 1.5);
    const auto j = AlignReplays(run.Data, run.Data);
    ASSERT_EQ(j.size(), static_cast<std::size_t>(run.Samples()));
    for (std::size_t i = 0; i < j.size(); ++i) ASSERT_EQ(j[i], static_cast<int>(i)) << i;
  }
}

// A stand is cut out of both runs before the warp and put back after it: side by side.
TEST(AlignIdentical, GivesEverySampleItselfThroughAStand) {
  for (const InputStyle style : {InputStyle::Wheel, InputStyle::Keyboard}) {
    traxelo::drivermodel::Driver driver{78, style};
    driver.StopAtLap = 0.7;
    driver.StopSeconds = 12;
    const auto run = traxelo::drivermodel::Drive(traxelo::drivermodel::MakeCircuit(6), driver, 1.5);
    ASSERT_EQ(run.Stops.size(), 1u);
    const auto j = AlignReplays(run.Data, run.Data);
    ASSERT_EQ(j.size(), static_cast<std::size_t>(run.Samples()));
    for (std::size_t i = 0; i < j.size(); ++i) ASSERT_EQ(j[i], static_cast<int>(i)) << i;
  }
}

// Replays that say nothing at all (a car standing on the grid) still map one to one.
TEST(AlignIdentical, GivesEverySampleItselfWhenTheInputsAreFlat) {
  const ReplayData still = traxelo::testing::MakeChannels(40, [](int, int, int) { return 0; });
  const auto j = AlignReplays(still, still);
  ASSERT_EQ(j.size(), 40u * SamplesPerSecond);
  for (std::size_t i = 0; i < j.size(); ++i) ASSERT_EQ(j[i], static_cast<int>(i)) << i;
}

TEST(AlignEarlyEnd, KeepsTheCorrespondenceInsideARunThatStopsHalfway) {
  const Pair pair = MakePair(41, 100, InputStyle::Wheel, InputStyle::Wheel);
  const auto cut = traxelo::drivermodel::Truncate(pair.Other, pair.Other.Samples() / 2);
  const auto j = AlignReplays(pair.Reference.Data, cut.Data);
  ExpectWellFormed(j, pair.Reference.Data, cut.Data);
  // Where the run still drove, the places are right; past its end they are its last sample.
  const Score score = ScoreCorrespondence(AsInts(j), pair.Reference, cut);
  EXPECT_LE(score.Median, 2);
  EXPECT_EQ(j.back(), cut.Samples() - 1);
}

TEST(AlignEarlyEnd, ReferenceThatStopsEarlyMapsOnlyWhatItHolds) {
  const Pair pair = MakePair(42, 100, InputStyle::Keyboard, InputStyle::Wheel);
  const auto cut = traxelo::drivermodel::Truncate(pair.Reference, pair.Reference.Samples() / 2);
  const auto j = AlignReplays(cut.Data, pair.Other.Data);
  ExpectWellFormed(j, cut.Data, pair.Other.Data);
  const Score score = ScoreCorrespondence(AsInts(j), cut, pair.Other);
  EXPECT_LE(score.Median, 2);
  EXPECT_LE(score.P95, 8);
}

TEST(AlignEarlyEnd, RunsShorterThanTheLeadIn) {
  const Pair pair = MakePair(43, 60, InputStyle::Wheel, InputStyle::Wheel);
  for (const int seconds : {1, 5, 8}) {
    const auto cut = traxelo::drivermodel::Truncate(pair.Other, seconds * SamplesPerSecond);
    const auto j = AlignReplays(pair.Reference.Data, cut.Data);
    ExpectWellFormed(j, pair.Reference.Data, cut.Data);
    EXPECT_EQ(j.back(), seconds * SamplesPerSecond - 1);
  }
  EXPECT_TRUE(AlignReplays(pair.Reference.Data, ReplayData{}).empty());
  EXPECT_TRUE(AlignReplays(ReplayData{}, pair.Other.Data).empty());
}

// Two bends joined by a straight with the wheel dead centre; the run takes the straight 25 %
// slower. Nothing in the inputs says where on the straight either car is, so the place is spread
// evenly between the bends instead of jumping at one end.
TEST(AlignSteady, InterpolatesEvenlyAcrossAStraight) {
  constexpr double Pi = 3.14159265358979323846;
  const auto drive = [](int straight) {
    // Race samples: a bend of 64, the straight, a bend of 64, then 96 steady samples.
    const int seconds = LeadInSeconds + (64 + straight + 64 + 96) / SamplesPerSecond + 1;
    return traxelo::testing::MakeChannels(seconds, [straight](int s, int k, int c) {
      const int t = s * SamplesPerSecond + k - LeadIn;
      if (t < 0 || c != 0) return c == 1 && t >= 0 ? 255 : 0;
      const auto bend = [](int u, double sign) {
        return static_cast<int>(std::lround(sign * 100 * std::sin(Pi * u / 64)));
      };
      if (t < 64) return bend(t, 1);
      if (t >= 64 + straight && t < 128 + straight) return bend(t - 64 - straight, -1);
      return 0;
    });
  };
  constexpr int Straight = 384;
  constexpr int Slower = 480;
  const ReplayData reference = drive(Straight);
  const ReplayData run = drive(Slower);
  const auto j = AlignReplays(reference, run);
  ExpectWellFormed(j, reference, run);
  // The bends themselves line up.
  EXPECT_NEAR(j[LeadIn + 32], LeadIn + 32, 2);
  EXPECT_NEAR(j[LeadIn + 64 + Straight + 32], LeadIn + 64 + Slower + 32, 2);
  for (int u = 40; u < Straight - 40; u += 8) {
    const double even = LeadIn + 64 + u * double(Slower) / Straight;
    EXPECT_NEAR(j[LeadIn + 64 + u], even, 3) << u << " samples into the straight";
  }
}

// The measuring program and the table above rely on a varied pair being the same on every call
// and on every machine, and on its knobs reaching the runs.
TEST(DriverModelVaried, IsTheSameOnEveryCallAndDiffersFromThePlainPair) {
  const auto channels = [](const ReplayData& d) {
    return std::vector<std::vector<traxelo::SampleBlock>>{d.Steering, d.Acceleration, d.Brakes,
                                                          d.Buttons};
  };
  const Pair a = MakeVariedPair(57, 60, InputStyle::Keyboard, InputStyle::Wheel);
  const Pair b = MakeVariedPair(57, 60, InputStyle::Keyboard, InputStyle::Wheel);
  EXPECT_EQ(channels(a.Reference.Data), channels(b.Reference.Data));
  EXPECT_EQ(channels(a.Other.Data), channels(b.Other.Data));
  EXPECT_EQ(a.Reference.Position, b.Reference.Position);
  const Pair plain = MakePair(57, 60, InputStyle::Keyboard, InputStyle::Wheel);
  EXPECT_NE(channels(a.Reference.Data), channels(plain.Reference.Data));
}

TEST(AlignDelta, IsTheDistanceInSecondsPositiveWhenTheRunIsBehind) {
  const std::vector<std::int32_t> j = {0, 0, 5, 35, 100};
  const std::vector<double> expected = {0.0, -1.0 / 32, 3.0 / 32, 1.0, 96.0 / 32};
  EXPECT_EQ(TimeDelta(j), expected);
  EXPECT_EQ(traxelo::align::TimeDeltaAt(j, 3), 1.0);
}

// The delta ends where the correspondence first reaches the run's last sample, unless only the
// reference's last sample does; a run without samples has none.
TEST(AlignDelta, EndsWhereTheRunEnds) {
  const struct {
    std::vector<std::int32_t> Map;
    std::size_t RunSamples;
    std::size_t Expected;
  } cases[] = {
      {{0, 1, 2, 3}, 10, 4},   {{0, 1, 2, 9}, 10, 4}, {{0, 5, 9, 9, 9}, 10, 3},
      {{0, 0, 0}, 1, 1},       {{0, 1}, 0, 0},        {{}, 5, 0},
      {{0, 4, 4, 6, 7}, 5, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(traxelo::align::SamplesWithDelta(c.Map, c.RunSamples), c.Expected)
        << ::testing::PrintToString(c.Map) << " of " << c.RunSamples;
}

}  // namespace
