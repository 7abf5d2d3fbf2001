// Brake releases found in keys' and pedals' channels, and pinned across steady stretches only
// where the run's release is the one plainly meant.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "align/Releases.h"

namespace {

using traxelo::align::BrakeReleases;
using traxelo::align::PinReleases;

TEST(BrakeReleases, WhereTheFootComesOffForKeysAndPedals) {
  struct Case {
    const char* Name;
    std::vector<float> Brake;
    std::vector<int> Releases;
  };
  const Case cases[] = {
      {"keys let go at once", {0, 0, 1, 1, 1, 0, 0}, {5}},
      // The pedal's slow fall starts where the driver lifted, not where it reaches zero.
      {"a pedal falls off", {0, 0.5f, 0.8f, 0.8f, 0.56f, 0.39f, 0.27f, 0, 0}, {4}},
      {"a pedal eased and pressed again", {0, 0.8f, 0.6f, 0.8f, 0.8f, 0.5f, 0.3f, 0}, {5}},
      {"two brakings", {0, 1, 1, 0, 0, 0.6f, 0.3f, 0}, {3, 6}},
      {"still braking at the end", {0, 0, 1, 1}, {}},
      {"never braking", {0, 0, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(BrakeReleases(c.Brake), c.Releases) << c.Name;
}

// A race of 200 samples whose steering holds the place in the first and last 20: the run 10
// samples behind throughout, steady in between, where the reference releases its brake at 100.
struct Stretch {
  std::vector<int> Path;
  std::vector<std::uint8_t> Informative;
  Stretch() : Path(200), Informative(200, 0) {
    for (int i = 0; i < 200; ++i) Path[i] = i + 10;
    for (int i = 0; i < 20; ++i) Informative[i] = Informative[199 - i] = 1;
  }
};

TEST(PinReleases, OnlyTheRunsOwnReleaseNearTheFillIsPinned) {
  struct Case {
    const char* Name;
    std::vector<int> RunReleases;
    std::vector<int> RefStands;
    std::vector<int> RunStands;
    int Pinned;  // the path at 100 afterwards; 110 (the fill's) when nothing is pinned
  };
  const Case cases[] = {
      {"a release just after the fill's place", {113}, {}, {}, 113},
      {"a release just before it", {106}, {}, {}, 106},
      // Another braking altogether: a driver who brakes early lets go well before the corner.
      {"a release well away", {125}, {}, {}, 110},
      {"two releases within reach", {107, 113}, {}, {}, 110},
      {"a stand of the reference in the stretch", {113}, {60}, {}, 110},
      {"a stand of the run in the stretch", {113}, {}, {150}, 110},
  };
  for (const Case& c : cases) {
    Stretch s;
    const std::vector<int> guesses = s.Path;
    PinReleases(s.Path, guesses, s.Informative, {100}, c.RunReleases, 208, c.RefStands,
                c.RunStands);
    EXPECT_EQ(s.Path[100], c.Pinned) << c.Name;
    EXPECT_EQ(s.Informative[100], c.Pinned != 110) << c.Name;
    // Nothing else moves: the fill between the pins comes after.
    for (int i = 0; i < 200; ++i) {
      if (i == 100) continue;
      ASSERT_EQ(s.Path[i], i + 10) << c.Name << " at " << i;
    }
  }
}

TEST(PinReleases, NoPinWhereOneCarIsMuchSlower) {
  // The run takes half as long again over the stretch: its driver may roll up to the corner.
  Stretch s;
  for (int i = 0; i < 200; ++i) s.Path[i] = i + i / 2;
  const std::vector<int> guesses = s.Path;
  PinReleases(s.Path, guesses, s.Informative, {100}, {152}, 298, {}, {});
  EXPECT_EQ(s.Path[100], 150);
  EXPECT_EQ(s.Informative[100], 0);
}

TEST(PinReleases, ReleasesInsideInformativeStretchesOrPastTheRunAreLeftAlone) {
  Stretch s;
  const std::vector<int> guesses = s.Path;
  // 10 lies where the steering holds the place; 150 is past the run's last sample.
  PinReleases(s.Path, guesses, s.Informative, {10, 150}, {22, 162}, 155, {}, {});
  EXPECT_EQ(s.Path[10], 20);
  EXPECT_EQ(s.Path[150], 160);
}

}  // namespace
