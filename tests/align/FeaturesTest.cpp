// Key taps turned back into the driver's intent before the alignment smooths and compares them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "align/Features.h"

namespace {

using traxelo::ReplayData;
using traxelo::SamplesPerSecond;
using traxelo::align::TapPeriod;
using traxelo::align::Untapped;

// `periods` periods of keys: `held` samples of each held down, starting `shift(p)` samples from
// the middle (clamped into the period), as an uneven hand taps.
template <typename Shift>
std::vector<float> Taps(int period, int held, int periods, Shift shift) {
  // The clamp keeps the whole press inside its period, so each period has exactly `held` samples
  // down whatever the shift. With period 8 and held 3 the press starts at 5 / 2 = 2, and a shift
  // can move it only between 0 and 5.
  std::vector<float> x;
  for (int p = 0; p < periods; ++p) {
    const int from = std::clamp((period - held) / 2 + shift(p), 0, period - held);
    for (int k = 0; k < period; ++k) x.push_back(k >= from && k < from + held ? 1.0f : 0.0f);
  }
  return x;
}

TEST(Untapped, LeavesEachPeriodsShareWithoutRipple) {
  for (int period = 2; period <= 11; ++period) {
    for (int held = 1; held < period; ++held) {
      const auto x = Taps(period, held, 12, [](int) { return 0; });
      const auto y = Untapped(x, period);
      ASSERT_EQ(y.size(), x.size());
      // The first and last periods are left out, since a window around a sample there would reach
      // past the ends of the taps.
      for (int k = period; k + period < static_cast<int>(y.size()); ++k)
        ASSERT_NEAR(y[k], static_cast<float>(held) / period, 1e-6)
            << "period " << period << ", held " << held << ", at " << k;
    }
  }
}

TEST(Untapped, StaysCentredForEvenAndOddPeriods) {
  // One press, symmetric about sample 40: a window leaning to one side would move it.
  std::vector<float> x(81, 0.0f);
  for (int k = 37; k <= 43; ++k) x[k] = 1.0f;
  for (int period : {4, 5, 8, 9}) {
    const auto y = Untapped(x, period);
    for (int d = 1; d <= 20; ++d)
      ASSERT_FLOAT_EQ(y[40 - d], y[40 + d]) << "period " << period << ", " << d << " off";
    // A result of all zeros would be symmetric too; this makes sure the press is still there.
    EXPECT_GT(y[40], y[30]) << "period " << period;
  }
}

TEST(Untapped, LeavesAWheelsSteeringAsItIs) {
  const std::vector<float> x = {0.1f, -0.3f, 0.25f, 0.9f, -1.0f};
  EXPECT_EQ(Untapped(x, 0), x);
}

ReplayData WithSteering(const std::vector<float>& steer) {
  ReplayData d;
  // Only whole seconds are kept: the 1680 samples of period 7 make 52 seconds, and the last 16 are
  // dropped.
  d.Seconds = static_cast<std::int32_t>(steer.size() / SamplesPerSecond);
  d.Steering.resize(static_cast<std::size_t>(d.Seconds));
  for (std::size_t k = 0; k < static_cast<std::size_t>(d.Seconds) * SamplesPerSecond; ++k) {
    // Full lock is 127, and the signed value is stored in an unsigned byte, so -1.0 becomes -127
    // and is kept as 0x81.
    const int v = static_cast<int>(std::lround(steer[k] * 127));
    d.Steering[k / SamplesPerSecond][k % SamplesPerSecond] =
        static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(v, -128, 127)));
  }
  return d;
}

TEST(TapPeriod, FindsTheRhythmOfAnUnevenHand) {
  for (int period : {6, 7, 8, 10}) {
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(period);
    const auto jitter = [&](int) {
      // A fixed seed for each period makes the same taps on every run. The upper bits are taken
      // because the low ones of such a generator repeat quickly; the result is a shift from -2 to
      // 2.
      state = state * 1664525u + 1013904223u;
      return static_cast<int>((state >> 16) % 5) - 2;
    };
    std::vector<float> steer;
    // Every share from one sample held to all but one, 40 periods of each, so that only the rhythm
    // is common to the whole drive.
    for (int held = 1; held < period; ++held) {
      const auto part = Taps(period, held, 40, jitter);
      steer.insert(steer.end(), part.begin(), part.end());
    }
    EXPECT_EQ(TapPeriod(WithSteering(steer)), period);
  }
}

TEST(TapPeriod, IsZeroForAWheel) {
  std::vector<float> steer;
  // One swing takes about 126 samples, some four seconds: smooth steering with no quick taps in
  // it.
  for (int k = 0; k < 40 * SamplesPerSecond; ++k) steer.push_back(0.6f * std::sin(k * 0.05f));
  EXPECT_EQ(TapPeriod(WithSteering(steer)), 0);
}

}  // namespace
