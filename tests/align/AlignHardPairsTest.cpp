// The alignment on the pairs that players really compare: a car that stops and rejoins, a much
// slower driver, a circuit of gentle kinks, a run that retires, and runs of different circuits.
// Each is scored against the driver model's truth, with limits that answers ignoring the inputs
// fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DriverModel.h"
#include "align/Align.h"

namespace {

using traxelo::LeadInSeconds;
using traxelo::SamplesPerSecond;
using traxelo::align::Align;
using traxelo::drivermodel::KindName;
using traxelo::drivermodel::MakeKindPair;
using traxelo::drivermodel::Pair;
using traxelo::drivermodel::PairKind;
using traxelo::drivermodel::Score;
using traxelo::drivermodel::ScoreCorrespondence;

constexpr int LeadIn = LeadInSeconds * SamplesPerSecond;

struct Limits {
  double Median;
  double P95;
  double Share;  // of brake onsets and apexes within 3 samples
};

constexpr Limits Calm = {2, 8, 0.90};
constexpr Limits Slow = {4, 14, 0.75};

struct HardCase {
  PairKind Kind;
  std::uint32_t Seed;
  Limits Limit;
};

// Two minutes of racing each: long enough for a stand of up to a minute and a retirement.
constexpr double RaceSeconds = 120;

const HardCase Cases[] = {
    {PairKind::RunStops, 1, Calm},
    {PairKind::RunStops, 4, Calm},
    {PairKind::ReferenceStops, 1, Calm},
    {PairKind::ReferenceStops, 4, Calm},
    // Setting off from rest just before a corner's exit: an even pace over the straight after
    // it ran seconds behind the car that was getting back up to speed.
    {PairKind::RunStops, 17, Calm},
    // The long braking down to a stand was matched with the other car's braking a corner away.
    {PairKind::ReferenceStops, 2, Calm},
    {PairKind::ReferenceStops, 8, Calm},
    {PairKind::Slower, 2, Slow},
    {PairKind::Slower, 4, Slow},
    {PairKind::Kinks, 2, Calm},
    {PairKind::Kinks, 4, Calm},
    // A reference on keys, kinks: a lone key tap once held the path as if it marked a place.
    {PairKind::Kinks, 6, Calm},
    // A braking for a kink that the other car takes flat out once bent a whole straight.
    {PairKind::Kinks, 51, Calm},
    // Keys against a wheel through a string of kinks the steering hardly shows: the fill between
    // the kinks' brakings missed where both cars let go of the brake.
    {PairKind::Kinks, 22, Calm},
    {PairKind::Retires, 1, Calm},
    {PairKind::Retires, 3, Calm},
    // Keys on both sides, each hand to its own rhythm: the ripple that smoothing left of the two
    // rhythms pulled the path through corners (and, around a stand, a whole straight off).
    {PairKind::Varied, 27, Calm},
    {PairKind::ReferenceStops, 31, Calm},
    // A blip of one driver's wheel on a straight, which the other never made, held the path as
    // if it marked a place, and the straight around it drifted.
    {PairKind::Varied, 12, Calm},
    {PairKind::Kinks, 8, Calm},
    // Past where the run ended, the reference's own corrections held the path on the run's last
    // samples for half a minute: the match read that as a crawl and judged the pair unrelated.
    {PairKind::MissingLap, 66, Calm},
    // A driver a quarter slower brakes from a lower speed for a shorter time: taken for as fast
    // a car as the other, it came out of its braking too fast, and the reference's brake onsets
    // landed late in its straights.
    {PairKind::Slower, 18, Slow},
    // Kinks with keys on both sides, and keys against a wheel: the finest warp, free to leave the
    // diagonal at little cost, followed the noise of the two drivers' hands through the corners and
    // came 4 samples off at their apexes.
    {PairKind::Kinks, 31, Calm},
    {PairKind::Kinks, 21, Calm},
    // Two cars a few per cent apart in pace over long stretches: filled by the braking bend
    // alone, a straight drifted 11 samples off.
    {PairKind::MissingLap, 24, Calm},
    // After the reference's stand, the stretch up to the end went on at the run's pace of the
    // twenty seconds before and drifted (p95 12 and 9); its last ten seconds hold it.
    {PairKind::ReferenceStops, 24, Calm},
    {PairKind::ReferenceStops, 25, Calm},
    // Kinks where the two paces differ by a few per cent: the brake releases went unpinned there
    // as if one car were much slower.
    {PairKind::Kinks, 41, Calm},
    // The much slower driver's seconds at a corner's speed, through the corner and rolling up to
    // it after braking early, were taken for seconds of gaining speed on part throttle: the
    // straights after them ran up to 15 samples off. These two also fail when the slower car's
    // braking is taken for as hard as the other's (above), which slower 18 alone no longer shows.
    {PairKind::Slower, 29, Slow},
    {PairKind::Slower, 53, Slow},
    // Cars of one pace through stretches the steering says nothing of: the single bend at the
    // first braking alone drifted (kinks p95 10, a quarter of the events missed), where a share of
    // each car's own distance evens out part of its errors.
    {PairKind::Kinks, 73, Calm},
    {PairKind::MissingLap, 29, Calm},
    {PairKind::RunStops, 87, Calm},
    // Found from the reference's side alone, where the steering says nothing: a brake onset of a
    // retiring run came 4 samples late on a straight, and a much slower car's straights drifted to
    // a p95 of 15. Found from the run's side too, held at its own changes of steering, the two
    // estimates even out each other's errors.
    {PairKind::Retires, 83, Calm},
    {PairKind::Slower, 59, Slow},
    // The straight after the last corner up to the race's end, filled at the pace of the much
    // slower car through the corners before it, drifted 29 samples (p95 20).
    {PairKind::Slower, 62, Slow},
};

using Answer = std::function<std::vector<int>(const Pair&)>;

// Every case within its limits and every stand recovered from; the reasons otherwise.
std::string Faults(const Answer& answer) {
  std::string why;
  for (const HardCase& c : Cases) {
    const Pair pair = MakeKindPair(c.Kind, c.Seed, RaceSeconds);
    const Score s = ScoreCorrespondence(answer(pair), pair.Reference, pair.Other);
    if (s.Median > c.Limit.Median || s.P95 > c.Limit.P95 || s.EventShare < c.Limit.Share ||
        s.Recovered < s.Stops) {
      why += std::string(KindName(c.Kind)) + " " + std::to_string(c.Seed) + ": median " +
             std::to_string(s.Median) + ", p95 " + std::to_string(s.P95) + ", events " +
             std::to_string(s.EventShare) + ", recovered " + std::to_string(s.Recovered) + " of " +
             std::to_string(s.Stops) + "; ";
    }
  }
  return why;
}

TEST(AlignHardPairs, PlacesEveryPairAsTheTrackSaysItShould) {
  const std::string faults = Faults([](const Pair& pair) {
    const auto a = Align(pair.Reference.Data, pair.Other.Data);
    EXPECT_TRUE(a.Confident) << "match " << a.Match;
    return std::vector<int>(a.Correspondence.begin(), a.Correspondence.end());
  });
  EXPECT_EQ(faults, "");
}

// The limits must reject answers that ignore the inputs, or they prove nothing.
TEST(AlignHardPairs, RejectAnswersThatIgnoreTheInputs) {
  const Answer sameSample = [](const Pair& pair) {
    std::vector<int> j(static_cast<std::size_t>(pair.Reference.Samples()));
    for (std::size_t i = 0; i < j.size(); ++i)
      j[i] = std::min<int>(static_cast<int>(i), pair.Other.Samples() - 1);
    return j;
  };
  // Both runs spread evenly over each other from the race start to their ends.
  const Answer even = [](const Pair& pair) {
    const int nR = pair.Reference.Samples();
    const int nS = pair.Other.Samples();
    std::vector<int> j(static_cast<std::size_t>(nR));
    for (int i = 0; i < nR; ++i) {
      j[i] = i < LeadIn ? i
                        : LeadIn + static_cast<int>(std::lround(double(i - LeadIn) * (nS - LeadIn) /
                                                                (nR - LeadIn)));
      j[i] = std::min(j[i], nS - 1);
    }
    return j;
  };
  EXPECT_NE(Faults(sameSample), "");
  EXPECT_NE(Faults(even), "");
}

// A car that stops for good seconds in the braking zone or the turn-in of a corner, then sets
// off from rest into it, while the reference drives through at the corner's speed: the run's
// last and first seconds there hold several of its samples to each of the reference's. The
// corner where it rejoins must already be in place, not only the ones after it.
TEST(AlignHardPairs, RecoversByTheCornerWhereTheRunRejoins) {
  for (const std::uint32_t seed : {1u, 13u, 48u}) {
    const Pair pair = MakeKindPair(PairKind::RunStops, seed, 300);
    const auto a = Align(pair.Reference.Data, pair.Other.Data);
    const Score s =
        ScoreCorrespondence(std::vector<int>(a.Correspondence.begin(), a.Correspondence.end()),
                            pair.Reference, pair.Other);
    ASSERT_EQ(s.Recoveries.size(), 1u) << seed;
    EXPECT_LE(s.Recoveries[0].Error, 8) << seed << ", first apex after the rejoin";
    EXPECT_EQ(s.Recovered, 1) << seed;
  }
}

// Two runs that both finish: the warp once hurried the run through its last kinks to wait on
// its last sample for the reference's final seconds, up to 6 s ahead of the place.
TEST(AlignHardPairs, ReachesTheFinishNoFasterThanTheRunDrove) {
  const Pair pair = MakeKindPair(PairKind::Kinks, 67, RaceSeconds);
  const auto a = Align(pair.Reference.Data, pair.Other.Data);
  const auto truth = traxelo::drivermodel::TrueCorrespondence(pair.Reference, pair.Other);
  const int n = pair.Reference.Samples();
  int worst = 0;
  for (int i = n - 20 * SamplesPerSecond; i < n; ++i)
    worst = std::max(worst, std::abs(a.Correspondence[i] - truth[i]));
  EXPECT_LE(worst, 24);
  EXPECT_FALSE(a.runEndsEarly());
}

// A stand of a minute in a two-minute race, then the final straight: the pace to carry on at
// is the run's racing pace, not the seconds of either car getting going again (which once put
// the finish three seconds off).
TEST(AlignHardPairs, CarriesTheFinalStraightAtTheRacingPace) {
  for (const PairKind kind : {PairKind::RunStops, PairKind::ReferenceStops}) {
    const Pair pair = MakeKindPair(kind, 52, RaceSeconds);
    const auto a = Align(pair.Reference.Data, pair.Other.Data);
    const Score s =
        ScoreCorrespondence(std::vector<int>(a.Correspondence.begin(), a.Correspondence.end()),
                            pair.Reference, pair.Other);
    EXPECT_LE(s.P95, 32) << KindName(kind);
  }
}

// Where the run retired, the reference has no delta: the correspondence says where, within a
// second of the place the run last reached.
TEST(AlignHardPairs, FindsWhereARetiredRunEnds) {
  for (const std::uint32_t seed : {1u, 3u}) {
    const Pair pair = MakeKindPair(PairKind::Retires, seed, RaceSeconds);
    const auto a = Align(pair.Reference.Data, pair.Other.Data);
    ASSERT_TRUE(a.runEndsEarly()) << seed;
    const double reached = pair.Other.Position.back();
    const auto& place = pair.Reference.Position;
    const auto truth =
        std::lower_bound(place.begin() + LeadIn, place.end(), reached) - place.begin();
    EXPECT_NEAR(static_cast<double>(a.DeltaSamples), static_cast<double>(truth), SamplesPerSecond)
        << seed;
  }
}

// Runs of one circuit are confident, whatever the drivers; runs of different circuits are not,
// and the score keeps room between them.
TEST(AlignHardPairs, MatchSeparatesOneCircuitFromTwo) {
  double lowestSame = 1, highestOther = 0;
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    for (const PairKind kind : {PairKind::KeyboardWheel, PairKind::Slower, PairKind::RunStops}) {
      const Pair pair = MakeKindPair(kind, seed, RaceSeconds);
      lowestSame = std::min(lowestSame, Align(pair.Reference.Data, pair.Other.Data).Match);
    }
    const Pair other = MakeKindPair(PairKind::OtherCircuit, seed, RaceSeconds);
    const auto a = Align(other.Reference.Data, other.Other.Data);
    EXPECT_FALSE(a.Confident) << seed << " match " << a.Match;
    highestOther = std::max(highestOther, a.Match);
  }
  EXPECT_GE(lowestSame, traxelo::align::ConfidentMatch + 0.1);
  EXPECT_LE(highestOther, traxelo::align::ConfidentMatch - 0.2);
}

}  // namespace
