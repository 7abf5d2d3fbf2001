// The graph's geometry as pure functions, against the designed numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PositionsAt.h"
#include "graph/GraphGeometry.h"

namespace traxelo {
namespace {

// Checks the arithmetic behind the graph without drawing anything: step width, sample positions,
// time ticks, value rows, rounding and glyph codes. This helper fills a layout by hand with the
// margins of 20 and 30 rows, so height 249 gives 229 and 219, and the tick tests pass it on with a
// scroll. The running sum is tested against naiveAdvance, a plain loop of float additions. Those
// comparisons are exact, because positions are defined by the rounding of each addition and not by
// a product.
GraphLayout layoutFor(int width, int height, int maxSeconds, int zoom) {
  GraphLayout l;
  l.GraphWidth = width;
  l.Baseline = height - 20;
  l.GraphHeight = height - 30;
  l.MaxSeconds = maxSeconds;
  l.SampleStep = ComputeSampleStep(width, maxSeconds, zoom);
  return l;
}

// Drops ticks without a label, so the result lists only what would be written under the axis, from
// left to right.
std::vector<std::string> labels(const std::vector<TimeTick>& ticks) {
  std::vector<std::string> out;
  for (const TimeTick& t : ticks)
    if (!t.Label.empty()) out.push_back(t.Label);
  return out;
}

TEST(SampleStep, ExtendedPrecisionStoredSingle) {
  // Each expected value is worked out in long double and rounded to float once, at the end;
  // rounding after each operation could end on a neighbouring float. The divisor 256 is 8 seconds
  // × 32 samples.
  EXPECT_EQ(ComputeSampleStep(593, 8, 1), static_cast<float>(593.0L / 256));
  EXPECT_EQ(ComputeSampleStep(593, 68, 1), static_cast<float>(593.0L / 68 / 32));
  EXPECT_EQ(ComputeSampleStep(593, 68, 20), static_cast<float>(593.0L / 68 / 32 * 20));
  EXPECT_NEAR(ComputeSampleStep(593, 68, 1), 0.2725, 1e-4);
}

TEST(SamplePositionsTest, EightSecondsReachExactly593AfterSample255WithoutTick) {
  const float step = ComputeSampleStep(593, 8, 1);
  float x = 0;
  for (int k = 0; k < 256; ++k) x = x + step;
  // Exact equality holds because 593 / 256 = 2.31640625 is a short binary fraction, so none of the
  // 256 additions rounds.
  EXPECT_EQ(x, 593.0f);
  const SamplePositions p = testing::PositionsAt(0, step, 593);
  EXPECT_EQ(p.First, 0);
  // The loop goes on only while the next position is left of the edge. After sample 255 it is
  // exactly 593, so 255 is the last sample, and the position after it is still stored.
  EXPECT_EQ(p.Last, 255);
  EXPECT_EQ(p.at(256), 593);
  // The first tick belongs to sample 256, which this replay does not have.
  EXPECT_TRUE(testing::TimeScaleAt(layoutFor(593, 249, 8, 1), 0).empty());
}

TEST(TimeScaleTest, SixtyEightSecondsAtZoom1) {
  const std::vector<TimeTick> ticks = testing::TimeScaleAt(layoutFor(593, 249, 68, 1), 0);
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front().Sample, 256);
  // Sample 256 is drawn after 257 steps: 257 × 0.2725 = 70.04.
  EXPECT_EQ(ticks.front().X, 70);
  EXPECT_EQ(ticks.front().Label, "Start");
  std::vector<int> longTicks;
  for (const TimeTick& t : ticks)
    if (t.Long) longTicks.push_back(t.X);
  EXPECT_EQ(longTicks, (std::vector<int>{70, 157, 244, 332, 419, 506}));
  // One second is 8.7 pixels wide, so labels every third second are about 26 pixels apart.
  EXPECT_EQ(labels(ticks), (std::vector<std::string>{"Start", "3",  "6",  "9",  "12", "15", "18",
                                                     "21",    "24", "27", "30", "33", "36", "39",
                                                     "42",    "45", "48", "51", "54", "57"}));
  // Short ticks about 8.7 pixels apart, one per second up to the right edge.
  EXPECT_EQ(ticks.size(), 60u);
  EXPECT_EQ(ticks[1].X - ticks[0].X, 9);
}

TEST(TimeScaleTest, LabelsAreChosenAgainFromTheLeftEdgeWhenScrolled) {
  struct Case {
    int zoom, scroll;
    std::vector<std::string> firstLabels;
  };
  // At zoom 2 the start tick is at 140, and scroll 120 brings it to 20. It then has no label, and
  // the sequence continues from 1 instead of 2.
  const Case cases[] = {
      {2, 0, {"Start", "2", "4", "6", "8"}},
      {2, 120, {"1", "3", "5", "7", "9"}},
  };
  for (const Case& c : cases) {
    const auto got = labels(testing::TimeScaleAt(layoutFor(593, 249, 68, c.zoom), c.scroll));
    // Has to stop the test here, since the next line reads five labels without checking.
    ASSERT_GE(got.size(), c.firstLabels.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5), c.firstLabels)
        << "zoom " << c.zoom << " scroll " << c.scroll;
  }
  // Scrolling moves every tick left by the scroll distance.
  const auto plain = testing::TimeScaleAt(layoutFor(593, 249, 68, 2), 0);
  const auto scrolled = testing::TimeScaleAt(layoutFor(593, 249, 68, 2), 120);
  // Ticks are matched by sample, because a scrolled scale may begin at a later one.
  for (const TimeTick& t : scrolled)
    for (const TimeTick& u : plain)
      if (u.Sample == t.Sample) {
        // One pixel of tolerance, as both positions are rounded separately and their sums start
        // from different floats.
        EXPECT_NEAR(t.X, u.X - 120, 1);
      }
}

TEST(ValueYTest, DesignedSurfaceRows) {
  const float scaleY = ComputeScaleY(219);
  // 219 / 256 is exact in binary, so equality is justified.
  EXPECT_EQ(scaleY, 0.85546875f);
  struct Case {
    Channel channel;
    std::uint8_t raw;
    int row;
  };
  const Case cases[] = {
      {Channel::Acceleration, 255, 6},                               // 229 − 218.14 − 5 = 5.86
      {Channel::Acceleration, 0, 224},                               // 229 − 5
      {Channel::Brakes, 0, 224},       {Channel::Steering, 0, 114},  // 114.5, halves to even
      {Channel::Steering, 0x80, 5},    // −128 at the top: 229 − 256 × scaleY − 5
      {Channel::Steering, 0x7F, 223},  // 127 near the bottom: 229 − scaleY − 5
  };
  for (const Case& c : cases) {
    const ChannelYTable t = MakeYTable(c.channel, 229, scaleY);
    EXPECT_EQ(t.Y[c.raw], c.row) << static_cast<int>(c.channel) << " raw " << int(c.raw);
    // On a surface of this height every raw value has a row, in all three channels.
    EXPECT_TRUE(t.AllDrawable);
  }
  // 229 − 128 × 0.85546875 − 5 = 114.5, before rounding.
  EXPECT_EQ(SteeringY(229, scaleY, 0), 114.5f);
  // A steering curve starts from its centre row, while throttle and brakes start on the baseline.
  EXPECT_EQ(MakeYTable(Channel::Steering, 229, scaleY).StartY, 114);
  EXPECT_EQ(MakeYTable(Channel::Acceleration, 229, scaleY).StartY, 229);
  EXPECT_EQ(MakeYTable(Channel::Brakes, 229, scaleY).StartY, 229);
}

TEST(ValueYTest, TinySurfaceMakesSomeValuesUndrawable) {
  // Height 20: Baseline 0, GraphHeight −10, so every y is below zero except none.
  const ChannelYTable t = MakeYTable(Channel::Acceleration, 0, ComputeScaleY(-10));
  // One value off the surface is enough to clear the flag for the whole table; the others keep
  // their own flags.
  EXPECT_FALSE(t.AllDrawable);
  EXPECT_FALSE(t.Drawable[0]);   // y = −5
  EXPECT_TRUE(t.Drawable[255]);  // y = 255 × 10/256 − 5 ≈ 4.96
}

TEST(RoundPixelTest, HalvesToEven) {
  EXPECT_EQ(RoundPixel(0.5f), 0);
  EXPECT_EQ(RoundPixel(1.5f), 2);
  EXPECT_EQ(RoundPixel(2.5f), 2);
  EXPECT_EQ(RoundPixel(-0.5f), 0);
  EXPECT_EQ(RoundPixel(-1.5f), -2);
  // Values beyond the int range are clamped; a bare cast of them would be undefined behaviour.
  EXPECT_EQ(RoundPixel(1e30f), INT32_MAX);
  EXPECT_EQ(RoundPixel(-1e30f), INT32_MIN);
  // The single-precision shortcut agrees with nearbyint everywhere, halves included.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(-5e6f, 5e6f);
  for (int n = 0; n < 200000; ++n) {
    // Every second value is an exact half. Below 2^23 floats are at most 0.5 apart, so within ±5e6
    // the half survives the addition.
    const float v = n % 2 == 0 ? any(rng) : std::floor(any(rng)) + 0.5f;
    ASSERT_EQ(RoundPixel(v), static_cast<int>(std::nearbyint(v))) << v;
  }
}

TEST(GlyphsTest, RowsAndCodes) {
  for (int r = 0; r < 8; ++r) EXPECT_EQ(GlyphRowY(r), 10 + 20 * r);
  EXPECT_EQ(GlyphRowY(7), 150);
  // Tries each possible byte, so a code that newly gains a pattern fails here until it is listed.
  for (int code = 0; code < 256; ++code) {
    int want = -1;  // sums of codes (18 = 16 + 2) draw nothing either
    // Patterns do not follow the order of the codes: 32 gives 4 and 16 gives 5.
    switch (code) {
      case 2:
        want = 0;
        break;
      case 3:
        want = 1;
        break;
      case 4:
        want = 2;
        break;
      case 5:
        want = 3;
        break;
      case 32:
        want = 4;
        break;
      case 16:
        want = 5;
        break;
    }
    EXPECT_EQ(GlyphPattern(static_cast<std::uint8_t>(code)), want) << code;
  }
}

// The jump of the running sum against the plain loop.
RunningSum naiveAdvance(float x0, float step, float limit) {
  float x = x0;
  long long k = 0;
  for (;;) {
    const float next = x + step;
    // Stops before the step that would reach the limit, or when adding the step changes nothing.
    // From 0 with step 593 / 256 and limit 593 it returns K = 255 and X = 590.68, not 593.
    if (next >= limit || next == x) return {x, k};
    x = next;
    ++k;
  }
}

TEST(RunningSumTest, JumpEqualsThePlainLoop) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> logStep(-12, 7);
  for (int n = 0; n < 400; ++n) {
    // Steps range from 2^−12 to 2^7, spread evenly over the powers of two so that small ones are
    // as frequent as large ones.
    const auto step = static_cast<float>(std::exp2(logStep(rng)));
    float x0;
    switch (n % 4) {
      case 0:
        x0 = -static_cast<float>(rng() % 30000);
        break;  // −scroll
      case 1:
        x0 = -static_cast<float>(rng() % 30000) * 0.37f;
        break;
      case 2:
        x0 = static_cast<float>(rng() % 1000) * 0.013f;
        break;  // right of zero
      default:
        // Up to 2^26 from zero floats are as much as 4 apart, so small steps get rounded heavily
        // or leave the sum stuck.
        x0 = -static_cast<float>(rng() % (1u << 26));
        break;  // far, coarse floats
    }
    // Aim for at most ~200000 plain steps.
    const double span = std::min<double>(200000.0 * step, 1e6) * (0.2 + (rng() % 100) / 100.0);
    const auto limit = static_cast<float>(x0 + span);
    const RunningSum fast = AdvanceRunningSum(x0, step, limit);
    const RunningSum slow = naiveAdvance(x0, step, limit);
    // The count and the sum are both compared, since a jump could take the right number of steps
    // and still land on a neighbouring float.
    ASSERT_EQ(fast.K, slow.K) << "x0 " << x0 << " step " << step << " limit " << limit;
    ASSERT_EQ(fast.X, slow.X) << "x0 " << x0 << " step " << step << " limit " << limit;
  }
}

TEST(RunningSumTest, TiesToEvenAndStuckSums) {
  struct Case {
    float x0, step, limit;
  };
  const float u = std::ldexp(1.0f, -14);  // spacing of floats in [512, 1024)
  // 513 is an even multiple of u. Adding 1.5u lands halfway between 1u and 2u above it, and the
  // tie goes to the even one, so each increment is 2u. From 513 + u the first tie goes the other
  // way and adds only u; from then on it is 2u again. A jump that took the first increment as the
  // constant one would be wrong.
  const Case cases[] = {
      {513.0f, 1.5f * u, 1023.0f},  // tie: first increment 2u or u, then constant
      {513.0f + u, 1.5f * u, 1023.0f},
      {513.0f, 2.5f * u, 1023.0f},
      {513.0f + u, 2.5f * u, 1023.0f},
      {-1000.0f, 1.5f * u, -600.0f},
      {-1000.0f + u, 2.5f * u, -513.0f},
      {-1023.0f, 0.75f, 900.0f},  // across zero and many binades
      {-1e9f, 2.3f, 0.0f},        // stuck at once: the step is below half a spacing
      {1e8f, 1.0f, 2e8f},         // stuck on the positive side
      {0.0f, 593.0f / 256, 593.0f},
  };
  for (const Case& c : cases) {
    const RunningSum fast = AdvanceRunningSum(c.x0, c.step, c.limit);
    const RunningSum slow = naiveAdvance(c.x0, c.step, c.limit);
    EXPECT_EQ(fast.K, slow.K) << c.x0 << " " << c.step;
    EXPECT_EQ(fast.X, slow.X) << c.x0 << " " << c.step;
  }
  // A sum that is stuck from the start counts no steps.
  EXPECT_EQ(AdvanceRunningSum(-1e9f, 2.3f, 0.0f).K, 0);
}

// Every position of a redraw against the plain running sum, sample by sample: long runs of
// equal increments, ties, zoom 1 of a long race and far scrolls.
TEST(SamplePositionsTest, EveryPositionEqualsThePlainRunningSum) {
  struct Case {
    float x0, step;
    int right;
  };
  const float u = std::ldexp(1.0f, -14);
  std::vector<Case> cases = {
      {8.0f, ComputeSampleStep(1393, 3608, 1), 1401},
      {8.0f - 19.0f * 1393, ComputeSampleStep(1393, 3608, 20), 1401},
      {513.0f, 1.5f * u, 1023},  // a tie: the first increment differs
      {513.0f + u, 2.5f * u, 1023},
      {-1000.0f, 0.75f, 900},
      {-1e9f, 2.3f, 600},  // stuck at once
  };
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> logStep(-9, 3);
  for (int n = 0; n < 200; ++n)
    cases.push_back({-static_cast<float>(rng() % 400000) * (n % 2 == 0 ? 1.0f : 0.37f),
                     static_cast<float>(std::exp2(logStep(rng))),
                     static_cast<int>(1 + rng() % 2000)});
  // Reused for all cases, so positions left over from a longer run would show up in a shorter one.
  SamplePositions fast;
  for (const Case& c : cases) {
    ComputeSamplePositions(c.x0, c.step, c.right, fast);
    // The first position kept is the last sum before −9 is reached, or the start itself when its
    // next sum is already there.
    const RunningSum start = naiveAdvance(c.x0, c.step, -9.0f);
    float x = start.X;
    long long k = start.K;
    std::vector<int> plain{RoundPixel(x)};
    for (;;) {
      const float next = x + c.step;
      // Stored before the end is tested, so the list also holds the position after Last, where the
      // last segment ends. It has Last − First + 2 entries.
      plain.push_back(RoundPixel(next));
      if (!(static_cast<long double>(c.right) > next) || next == x) break;
      x = next;
      ++k;
    }
    ASSERT_EQ(fast.First, start.K) << c.x0 << " " << c.step << " " << c.right;
    ASSERT_EQ(fast.Last, k) << c.x0 << " " << c.step << " " << c.right;
    ASSERT_EQ(fast.X, plain) << c.x0 << " " << c.step << " " << c.right;
  }
}

TEST(SamplePositionsTest, KeepsOnlyWhatCanReachTheSurfaceAndEndsWhenTheSumIsStuck) {
  const float step = ComputeSampleStep(1393, 3608, 20);
  const SamplePositions far = testing::PositionsAt(-19.0f * 1393, step, 1393);
  EXPECT_GT(far.First, 0);
  // The step is 0.24 and the sum at First is the last one below −9, so the next lies between −9
  // and −8.76 and rounds to −9.
  EXPECT_LT(far.at(far.First + 1), -8);
  EXPECT_GE(far.at(far.First + 1), -10);
  EXPECT_GE(far.at(far.Last + 1), 1393);
  // Equality is allowed: a sum just below 1393 still rounds up to it.
  EXPECT_LE(far.at(far.Last), 1393);
  // Stuck: the step is below half the float spacing at −1e9, so the loop ends at once.
  const SamplePositions stuck = testing::PositionsAt(-1e9f, 2.3f, 593);
  EXPECT_EQ(stuck.First, 0);
  EXPECT_EQ(stuck.Last, 0);
}

}  // namespace
}  // namespace traxelo
