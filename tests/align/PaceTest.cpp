// Each car's distance estimated from its pedals, and the places between two known ones shared
// out by it.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "align/Pace.h"

namespace {

using traxelo::SamplesPerSecond;
using traxelo::align::EveryThrottleDrives;
using traxelo::align::PartThrottleHolds;
using traxelo::align::PedalDistance;
using traxelo::align::PlacesByDistance;
using traxelo::align::RaceChannels;

// `seconds` of driving: full throttle, except the brake (at `pressure`) from `brakeFrom` for
// `brakeFor` seconds.
RaceChannels Drive(int seconds, double brakeFrom, double brakeFor, float pressure) {
  RaceChannels c;
  for (int k = 0; k < seconds * SamplesPerSecond; ++k) {
    const double t = static_cast<double>(k) / SamplesPerSecond;
    const bool braking = t >= brakeFrom && t < brakeFrom + brakeFor;
    c.Steer.push_back(0);
    c.Throttle.push_back(braking ? 0.0f : 1.0f);
    c.Brake.push_back(braking ? pressure : 0.0f);
  }
  return c;
}

TEST(PedalDistance, GainsSpeedOnTheThrottleAndLosesItOnTheBrake) {
  const auto x = PedalDistance(Drive(30, 20, 4, 1.0f));
  const auto step = [&](double second) {
    const auto k = static_cast<std::size_t>(second * SamplesPerSecond);
    return x[k + 1] - x[k];
  };
  for (std::size_t k = 1; k < x.size(); ++k) ASSERT_GT(x[k], x[k - 1]) << k;
  EXPECT_GT(step(10), 2 * step(1));   // getting going from rest
  EXPECT_LT(step(23.9), step(19.9));  // braking
  EXPECT_GT(step(29.9), step(23.9));  // and on the throttle again
}

TEST(PedalDistance, CountsWhenTheBrakeIsOnNotHowHard) {
  // Keys press the brake fully, a wheel's pedal part way: the same braking for the estimate.
  EXPECT_EQ(PedalDistance(Drive(20, 10, 3, 1.0f)), PedalDistance(Drive(20, 10, 3, 0.35f)));
}

TEST(PedalDistance, ASlowerCarLosesTheSameShareOfItsSpeedInItsShorterBraking) {
  // The same brakes slow both cars down as hard; the one a quarter slower all round brakes from
  // a lower speed to a lower one, in a braking a quarter shorter. Each car's speed at the end of
  // its braking, as a share of its speed on the straight before it:
  const auto shareLeft = [](double brakeFor, double pace) {
    const auto x = PedalDistance(Drive(40, 30, brakeFor, 1.0f), pace);
    const auto speed = [&](double second) {
      const auto k = static_cast<std::size_t>(second * SamplesPerSecond);
      return x[k + 1] - x[k];
    };
    return speed(30 + brakeFor - 0.05) / speed(29.9);
  };
  const double reference = shareLeft(4, 1.0);
  EXPECT_LT(reference, 0.7);
  EXPECT_NEAR(shareLeft(4 / 1.25, 1.25), reference, 0.01);
  // Taken for the same car, the shorter braking would leave it much faster into the corner.
  EXPECT_GT(shareLeft(4 / 1.25, 1.0), reference + 0.05);
}

// `seconds` of driving without the brake, the throttle at each sample given by `throttle`.
template <typename F>
RaceChannels OnThrottle(int seconds, F throttle) {
  RaceChannels c;
  for (int k = 0; k < seconds * SamplesPerSecond; ++k) {
    c.Steer.push_back(0);
    c.Throttle.push_back(throttle(k));
    c.Brake.push_back(0);
  }
  return c;
}

// The car's speed around `second`, in its own units.
double SpeedAt(const std::vector<double>& x, double second) {
  const auto k = static_cast<std::size_t>(second * SamplesPerSecond);
  return (x[k + 1] - x[k]) * SamplesPerSecond;
}

TEST(PedalDistance, PartThrottleHoldsTheSpeedOnlyInTheCarMadeForIt) {
  // Twelve seconds of full throttle, then six at three quarters (a corner, say), then full.
  constexpr int Corner = 12 * SamplesPerSecond, Exit = 18 * SamplesPerSecond;
  const RaceChannels drive =
      OnThrottle(24, [&](int k) { return k >= Corner && k < Exit ? 0.75f : 1.0f; });
  const auto held = PedalDistance(drive, 1.0, PartThrottleHolds);
  EXPECT_NEAR(SpeedAt(held, 17.9), SpeedAt(held, 12.1), 0.05 * SpeedAt(held, 12.1));
  EXPECT_GT(SpeedAt(held, 23.9), SpeedAt(held, 18.1) + 0.02);  // full throttle drives it again
  const auto driven = PedalDistance(drive, 1.0, EveryThrottleDrives);
  EXPECT_GT(SpeedAt(driven, 17.9), SpeedAt(driven, 12.1) + 0.02);
}

TEST(PedalDistance, KeysReadAsTheShareOfTheirRhythmHeldDown) {
  // Three quarters of the throttle on a pedal, and on keys six samples held of every eight.
  constexpr int Period = 8;
  constexpr int From = 10 * SamplesPerSecond;
  const RaceChannels pedal = OnThrottle(20, [&](int k) { return k < From ? 1.0f : 0.75f; });
  const RaceChannels keys = OnThrottle(
      20, [&](int k) { return k < From || (k % Period >= 1 && k % Period <= 6) ? 1.0f : 0.0f; });
  const auto byPedal = PedalDistance(pedal, 1.0, PartThrottleHolds);
  const auto byKeys = PedalDistance(keys, 1.0, PartThrottleHolds, Period);
  for (const double second : {12.0, 15.0, 19.5})
    EXPECT_NEAR(SpeedAt(byKeys, second), SpeedAt(byPedal, second), 0.005) << second;
  // Read sample by sample, every tap would drive the car on.
  const auto tapByTap = PedalDistance(keys, 1.0, PartThrottleHolds);
  EXPECT_GT(SpeedAt(tapByTap, 19.5), SpeedAt(byPedal, 19.5) + 0.02);
}

TEST(PlacesByDistance, SharesTheStretchOutByEachCarsOwnDistance) {
  // The reference at an even speed; the run as fast for 50 samples, then at half the speed.
  std::vector<double> reference, run;
  for (int k = 0; k <= 100; ++k) reference.push_back(k);
  for (int j = 0; j <= 150; ++j) run.push_back(j <= 50 ? j : 50 + (j - 50) / 2.0);
  const auto places = PlacesByDistance(reference, run, 0, 100, 0, 150);
  ASSERT_EQ(places.size(), 99u);
  for (int k = 1; k < 100; ++k)
    ASSERT_NEAR(places[k - 1], k <= 50 ? k : 50 + 2 * (k - 50), 1e-9) << k;
}

TEST(PlacesByDistance, ScalesBothEstimatesToTheKnownEnds) {
  // The run's estimate says it went twice as far: only its shape counts, not its total.
  std::vector<double> reference, run;
  for (int k = 0; k <= 40; ++k) reference.push_back(k), run.push_back(2.0 * k);
  const auto places = PlacesByDistance(reference, run, 10, 30, 10, 30);
  ASSERT_EQ(places.size(), 19u);
  for (int k = 11; k < 30; ++k) ASSERT_NEAR(places[k - 11], k, 1e-9) << k;
}

TEST(PlacesByDistance, NothingWhereItCannotShare) {
  const std::vector<double> moving = {0, 1, 2, 3, 4, 5}, still = {0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(PlacesByDistance(moving, moving, 0, 5, 3, 3).empty());  // the run does not move
  EXPECT_TRUE(PlacesByDistance(moving, still, 0, 5, 0, 5).empty());
  EXPECT_TRUE(PlacesByDistance(still, moving, 0, 5, 0, 5).empty());
}

}  // namespace
