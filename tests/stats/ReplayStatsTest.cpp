/*
 * Checks the texts, colours and sample counts that ComputeStatistics derives from a replay.
 * Replay() builds each non-empty input in memory through MakeChannels, so no file or decoder takes
 * part. A block is one second of 32 samples, so an expected time is the sample count divided by
 * 32, with halves rounded to even. In a replay of S seconds, full throttle counts from block 8 and
 * braking from block 7, both up to block S - 6.
 */
#include <gtest/gtest.h>

#include "ReplayWriter.h"
#include "stats/ReplayStats.h"

namespace traxelo {
namespace {

// A replay of `seconds` seconds with throttle `base` and no braking; `marks` puts throttle or
// brake values on chosen samples: {channel, block, count, value} sets the first `count` samples
// of that block.
struct Mark {
  int channel;  // 1 throttle, 2 brakes
  int block;
  int count;
  int value;
};

// Marks are tried in order and the first match wins, so an earlier mark hides a later one on the
// same samples. Unmarked samples outside the throttle channel are 0.
ReplayData Replay(int seconds, int baseThrottle, std::initializer_list<Mark> marks) {
  return testing::MakeChannels(seconds, [&](int s, int k, int c) {
    for (const Mark& m : marks)
      if (m.channel == c && m.block == s && k < m.count) return m.value;
    return c == 1 ? baseThrottle : 0;
  });
}

TEST(ReplayStatistics, FailedOrEmptyReplayShowsNoThrottleAndZeroTimes) {
  const ReplayStatistics s = ComputeStatistics(ReplayData{});
  EXPECT_EQ(s.FullAcceleration, "No (00)");
  EXPECT_EQ(s.FullAccelerationColor, clRed);
  EXPECT_EQ(s.FullThrottleTime, "0 seconds");
  EXPECT_EQ(s.BrakingTime, "0 seconds");
}

TEST(ReplayStatistics, FullAccelerationTextAndColour) {
  // A single 255 in block 3 is enough for Yes, although that block lies before the throttle time
  // window.
  const ReplayStatistics yes = ComputeStatistics(Replay(20, 100, {{1, 3, 1, 255}}));
  EXPECT_EQ(yes.FullAcceleration, "Yes (FF)");
  EXPECT_EQ(yes.FullAccelerationColor, 0x008000u);
  const ReplayStatistics no =
      ComputeStatistics(Replay(20, 100, {{1, 9, 32, 230}, {1, 10, 16, 230}}));
  // The replay's peak is shown in hex: 230 is E6.
  EXPECT_EQ(no.FullAcceleration, "No (E6)");
  EXPECT_EQ(no.FullAccelerationColor, 0x0000FFu);
  // Full throttle means the replay's own highest value: 48 samples at 230 → 1.5 → 2.
  EXPECT_EQ(no.FullThrottleTime, "2 seconds");
}

TEST(ReplayStatistics, TimesRoundHalvesToEvenInsideTheirWindows) {
  struct Case {
    const char* name;
    ReplayData replay;
    const char* fullThrottle;
    const char* braking;
    std::int64_t fullThrottleSamples;
    std::int64_t brakingSamples;
  };
  // 80 samples are 2.5 seconds and must give 2, where rounding half up would give 3; 48 are 1.5
  // and give 2, where truncation would give 1. With S = 30 the throttle window has 17 blocks,
  // hence 544 samples.
  const Case cases[] = {
      {"48 samples at full throttle", Replay(30, 0, {{1, 8, 32, 255}, {1, 9, 16, 255}}),
       "2 seconds", "0 seconds", 48, 0},
      {"80 samples at full throttle",
       Replay(30, 0, {{1, 10, 32, 255}, {1, 11, 32, 255}, {1, 12, 16, 255}}), "2 seconds",
       "0 seconds", 80, 0},
      {"16 samples round down to 0", Replay(30, 0, {{1, 20, 16, 255}}), "0 seconds", "0 seconds",
       16, 0},
      {"one second reads 1 seconds", Replay(30, 0, {{1, 24, 32, 255}}), "1 seconds", "0 seconds",
       32, 0},
      {"throttle before the start and in the last five blocks is not counted",
       Replay(30, 0, {{1, 7, 32, 255}, {1, 25, 32, 255}, {1, 29, 32, 255}, {1, 24, 32, 255}}),
       "1 seconds", "0 seconds", 32, 0},
      // Without any throttle M is 0, so every sample of the window [8, 24] counts as full.
      {"braking from block 7 counts, block 6 does not",
       Replay(30, 0, {{2, 6, 32, 9}, {2, 7, 32, 9}}), "17 seconds", "1 seconds", 544, 32},
      {"braking in the last five blocks does not count",
       Replay(30, 0, {{2, 24, 32, 1}, {2, 25, 32, 1}, {2, 29, 32, 1}}), "17 seconds", "1 seconds",
       544, 32},
      {"S = 13: empty throttle window, braking only in block 7",
       Replay(13, 255, {{2, 7, 32, 1}, {2, 8, 32, 1}}), "0 seconds", "1 seconds", 0, 32},
      {"S = 12: both windows empty", Replay(12, 255, {{2, 7, 32, 1}}), "0 seconds", "0 seconds", 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplayStatistics s = ComputeStatistics(c.replay);
    EXPECT_EQ(s.FullThrottleTime, c.fullThrottle);
    EXPECT_EQ(s.BrakingTime, c.braking);
    EXPECT_EQ(s.FullThrottleSamples, c.fullThrottleSamples);
    EXPECT_EQ(s.BrakingSamples, c.brakingSamples);
  }
}

}  // namespace
}  // namespace traxelo
