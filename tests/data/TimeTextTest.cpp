// The seconds texts: exact where a sample count is shown, halves to even where it is rounded.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "data/TimeText.h"

namespace traxelo {
namespace {

// Inputs are sample counts at 32 per second, so 3200 samples read 100.00. Exact ties occur at 4
// samples (0.125 goes down to 0.12) and 12 samples (0.375 goes up to 0.38), which tells
// half-to-even from half-up.
TEST(SecondsWithHundredths, TwoDecimalsHalvesToEven) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0.00"},   {-256, "-8.00"},  {1, "0.03"},  {2, "0.06"},     {4, "0.12"},  // 12.5
      {12, "0.38"},                                                                 // 37.5
      {-1, "-0.03"}, {3200, "100.00"}, {47, "1.47"}, {-255, "-7.97"},
  };
  for (const auto& [samples, text] : cases) EXPECT_EQ(SecondsWithHundredths(samples), text);
}

// 16, 48 and 80 samples are 0.5, 1.5 and 2.5 seconds and give 0, 2 and 2. At 17 samples, 0.53 is
// past the tie and gives 1.
TEST(RoundedSeconds, HalvesToEvenAndKeepsTheSignOfTheLeadIn) {
  const std::pair<long long, const char*> cases[] = {
      {0, "0"},    {16, "0"},    {48, "2"},           {80, "2"},
      {17, "1"},   {-1, "-0"},  // just before the race start, as align has always printed it
      {-48, "-2"}, {-256, "-8"}, {32 * 3600, "3600"},
  };
  for (const auto& [samples, text] : cases) EXPECT_EQ(RoundedSeconds(samples), text) << samples;
}

// One sample is 1/32 = 0.03125 seconds, so five decimals hold any count without rounding. The
// shortest form drops trailing zeros, and the point too when nothing follows it.
TEST(ExactSeconds, FiveDecimalsAndTheShortestForm) {
  struct Case {
    long long Samples;
    const char* Five;
    const char* Shortest;
  };
  const Case cases[] = {
      {0, "0.00000", "0"},
      {1, "0.03125", "0.03125"},
      {16, "0.50000", "0.5"},
      {32, "1.00000", "1"},
      {-255, "-7.96875", "-7.96875"},
      {-256, "-8.00000", "-8"},
      {3 * 32 + 8, "3.25000", "3.25"},
      {32LL * 86400 + 31, "86400.96875", "86400.96875"},
  };
  for (const Case& c : cases) {
    std::string out = "x,";  // appends, leaving what is there
    AppendExactSeconds(out, c.Samples);
    EXPECT_EQ(out, std::string("x,") + c.Five);
    EXPECT_EQ(ShortestSeconds(c.Samples), c.Shortest);
  }
}

// SignedSeconds writes a negative with U+2212, while FixedSeconds keeps the ASCII hyphen. Zero
// gets no plus even when one is asked for. Lap seconds are padded to two digits, minutes are not:
// 9.5 gives 0:09.500.
TEST(PlayerSeconds, SignsLapTimesAndFiveDecimals) {
  EXPECT_EQ(SignedSeconds(0.531, true), "+0.53 s");
  EXPECT_EQ(SignedSeconds(0.531, false), "0.53 s");
  EXPECT_EQ(SignedSeconds(-1.2, true), "\u22121.20 s");
  EXPECT_EQ(SignedSeconds(0, true), "0.00 s");
  EXPECT_EQ(FixedSeconds(-0.3125), "-0.31250");
  EXPECT_EQ(FixedSeconds(12.5), "12.50000");
  EXPECT_EQ(LapTimeText(62.375), "1:02.375");
  EXPECT_EQ(LapTimeText(9.5), "0:09.500");
  EXPECT_EQ(LapTimeText(600.0), "10:00.000");
}

}  // namespace
}  // namespace traxelo
