#include "graph/GraphGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace traxelo {

int RoundPixel(long double v) {
  const long double r = std::nearbyint(v);
  if (!(r >= static_cast<long double>(INT_MIN))) return INT_MIN;
  if (r > static_cast<long double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(r);
}

float ComputeSampleStep(int graphWidth, int maxSeconds, int zoom) {
  return static_cast<float>(static_cast<long double>(graphWidth) / maxSeconds / SamplesPerSecond *
                            zoom);
}

float ComputeScaleY(int graphHeight) {
  return static_cast<float>(static_cast<long double>(graphHeight) / 256);
}

float ValueY(int baseline, float scaleY, int v) {
  return static_cast<float>(static_cast<long double>(baseline) -
                            static_cast<long double>(v) * scaleY - TraceLift);
}

float SteeringY(int baseline, float scaleY, int s) {
  return static_cast<float>(static_cast<long double>(baseline) -
                            static_cast<long double>(128 - s) * scaleY - TraceLift);
}

int GlyphPattern(std::uint8_t code) {
  switch (code) {
    case 2:
      return 0;
    case 3:
      return 1;
    case 4:
      return 2;
    case 5:
      return 3;
    case 32:
      return 4;
    case 16:
      return 5;
    default:
      return -1;
  }
}

GraphLayout ComputeLayout(const ReplayStore& inputs, int surfaceWidth, int surfaceHeight,
                          int zoom) {
  GraphLayout l;
  for (int i = 0; i < inputs.Count(); ++i)
    if (inputs.Visible()[i] != 0) l.VisibleRows.push_back(i);
  l.GraphLeft = 0;
  l.Baseline = surfaceHeight - BaselineMargin;
  l.GraphWidth = surfaceWidth;
  l.GraphHeight = surfaceHeight - GraphHeightMargin;
  l.MaxSeconds = LeadInSeconds;
  for (int i : l.VisibleRows) l.MaxSeconds = std::max(l.MaxSeconds, inputs.Data()[i].Seconds);
  l.SampleStep = ComputeSampleStep(l.GraphWidth, l.MaxSeconds, zoom);
  return l;
}

GraphLayout ComputeLayout(const ReplayStore& inputs, int surfaceWidth, int surfaceHeight, int zoom,
                          const GraphExtras& extras) {
  GraphLayout l = ComputeLayout(inputs, surfaceWidth, surfaceHeight, zoom);
  long long maxSeconds = LeadInSeconds;
  for (int i : l.VisibleRows) {
    const ReplaySource src = extras.source(i);
    const ReplayData& d = src.Data != nullptr ? *src.Data : inputs.Data()[i];
    // The last sample drawn lies at axis sample Seconds × 32 + Offset − 1.
    const long long end = static_cast<long long>(d.Seconds) * SamplesPerSecond + src.Offset;
    const long long seconds = end <= 0 ? 0 : (end + SamplesPerSecond - 1) / SamplesPerSecond;
    maxSeconds = std::max(maxSeconds, std::min<long long>(seconds, INT_MAX));
  }
  l.MaxSeconds = static_cast<int>(maxSeconds);
  l.SampleStep = ComputeSampleStep(l.GraphWidth, l.MaxSeconds, zoom);
  return l;
}

AxisRange VisibleAxisRange(float x0, float step, int right) {
  AxisRange r;
  // round(x(k + 1)) ≥ 0 exactly when x(k + 1) > −½ (halves to even: −½ rounds to 0, so ≥).
  r.First = AdvanceRunningSum(x0, step, -0.5f).K;
  r.Last = AdvanceRunningSum(x0, step, static_cast<float>(right)).K;
  return r;
}

long long DeltaScaleSamples(long long largest) {
  static constexpr long long kSteps[] = {SamplesPerSecond / 4, SamplesPerSecond / 2,
                                         SamplesPerSecond, 2 * SamplesPerSecond,
                                         5 * SamplesPerSecond};
  for (const long long s : kSteps)
    if (largest <= s) return s;
  // Then 10, 20, 50 seconds and on by tens.
  for (long long decade = 10 * SamplesPerSecond;; decade *= 10) {
    for (const long long f : {1, 2, 5})
      if (largest <= f * decade) return f * decade;
    if (decade > LLONG_MAX / 100) return LLONG_MAX;
  }
}

long long DeltaScaleSamples(std::span<const DeltaTrace> traces, AxisRange range) {
  long long largest = 0;
  for (const DeltaTrace& t : traces) {
    const long long from = std::max(range.First, t.From);
    const long long to = std::min(range.Last, t.From + static_cast<long long>(t.Map.size()) - 1);
    for (long long k = from; k <= to; ++k) {
      const long long i = k - t.From;
      largest = std::max(largest, std::llabs(t.Map[static_cast<std::size_t>(i)] - i));
    }
  }
  return DeltaScaleSamples(largest);
}

float DeltaY(int baseline, float scaleY, long long delta, long long scale) {
  // Far outside the scale a delta only needs to stay off the surface.
  const long long d = std::clamp(delta, -2 * scale, 2 * scale);
  const long double units = 128 + 128 * static_cast<long double>(d) / scale;
  return static_cast<float>(static_cast<long double>(baseline) - units * scaleY - TraceLift);
}

namespace {

// After one step of the running sum from x to next: how many further steps each add the very
// same increment, staying below `limit` and within `remaining` steps (0 when none can be
// promised), and the floats they reach: From + j × Increment for j = 1 … Count.
struct EqualSteps {
  long long Count = 0;
  double From = 0;
  double Increment = 0;
};

EqualSteps equalStepsAfter(float x, float next, float step, double limit, long long remaining) {
  // Inside one binade the sum's increment is the step rounded to the binade's spacing u,
  // the same for every step (in the tie case from the second step on, once the sum sits on
  // an even multiple of u). So after one step that stayed well inside the binade, further
  // steps add the same exact increment, as long as they stay inside too.
  if (x == 0 || !(step > 0)) return {};
  int e = 0;
  std::frexp(x, &e);  // |x| in [2^(e−1), 2^e)
  const double u = std::ldexp(1.0, e - 24);
  const double upper = x > 0 ? std::ldexp(1.0, e) : -std::ldexp(1.0, e - 1);
  const double xd = x;
  const double s = step;
  if (!(xd + s <= upper - 2 * u)) return {};
  const double nd = next;
  // The increment from `next` on (the step to `next` may differ by one u in a tie).
  const double d = static_cast<double>(next + step) - nd;
  // m further steps from `next`: each input stays ≤ upper − 2u − s and each result below the
  // limit. One step less than the bound keeps the double arithmetic safe.
  const double byBinade = std::floor((upper - 2 * u - s - nd) / d) + 1;
  const double byLimit = std::ceil((limit - nd) / d) - 1;
  const double byCount = static_cast<double>(remaining) - 1;
  const double m = std::min({byBinade, byLimit, byCount}) - 1;
  if (!(d > 0) || !(m >= 1)) return {};
  return {static_cast<long long>(m), nd, d};
}

}  // namespace

RunningSum AdvanceRunningSum(float x0, float step, float limit, long long maxSteps) {
  float x = x0;
  long long k = 0;
  for (;;) {
    if (k >= maxSteps) return {x, k};
    const float next = x + step;
    if (next >= limit || next == x) return {x, k};
    const EqualSteps run = equalStepsAfter(x, next, step, limit, maxSteps - k);
    if (run.Count > 0) {
      x = static_cast<float>(run.From + static_cast<double>(run.Count) * run.Increment);
      k += 1 + run.Count;
      continue;
    }
    x = next;
    ++k;
  }
}

void ComputeSamplePositions(float x0, float step, int right, SamplePositions& p) {
  // A glyph reaches x ≥ 0 when its sample lies at x(k + 1) > −8.5; a segment or tick needs
  // x(k + 1) ≥ −0.5. Starting a little earlier costs nothing.
  const RunningSum start = AdvanceRunningSum(x0, step, -9.0f);
  p.X.clear();
  p.First = start.K;
  float x = start.X;
  long long k = start.K;
  p.X.push_back(RoundPixel(x));
  const auto rightEdge = static_cast<long double>(right);
  for (;;) {
    const float next = x + step;
    p.X.push_back(RoundPixel(next));
    if (!(rightEdge > next) || next == x) break;
    // A run of equal increments needs no running sum: its positions are independent of each
    // other, which is what lets a long replay's hundred thousand of them go by quickly.
    const EqualSteps run = equalStepsAfter(x, next, step, right, LLONG_MAX);
    if (run.Count > 0) {
      const std::size_t at = p.X.size();
      p.X.resize(at + static_cast<std::size_t>(run.Count));
      int* out = p.X.data() + at;
      for (long long j = 1; j <= run.Count; ++j)
        out[j - 1] =
            RoundPixel(static_cast<float>(run.From + static_cast<double>(j) * run.Increment));
      x = static_cast<float>(run.From + static_cast<double>(run.Count) * run.Increment);
      k += 1 + run.Count;
      continue;
    }
    x = next;
    ++k;
  }
  p.Last = k;
}

std::vector<TimeTick> TimeScale(const SamplePositions& positions) {
  std::vector<TimeTick> ticks;
  constexpr long long kStart = LeadInSamples;
  long long j = std::max(kStart, positions.First);
  j = (j + SamplesPerSecond - 1) / SamplesPerSecond * SamplesPerSecond;
  int lastLabel = 0;
  for (; j <= positions.Last; j += SamplesPerSecond) {
    TimeTick t;
    t.Sample = j;
    t.X = positions.at(j + 1);
    if (t.X < 0) continue;
    t.Long = (j - kStart) % (LongTickSeconds * SamplesPerSecond) == 0;
    if (t.X > lastLabel + TickLabelGap) {
      lastLabel = t.X;
      t.Label =
          j == kStart ? std::string("Start") : std::to_string(j / SamplesPerSecond - LeadInSeconds);
    }
    ticks.push_back(std::move(t));
  }
  return ticks;
}

ChannelYTable MakeYTable(Channel channel, int baseline, float scaleY) {
  ChannelYTable t;
  const bool steering = channel == Channel::Steering;
  t.KeyMask = steering ? 0x80 : 0x00;
  for (int b = 0; b < 256; ++b) {
    const float y = steering ? SteeringY(baseline, scaleY, static_cast<std::int8_t>(b))
                             : ValueY(baseline, scaleY, b);
    t.Y[b] = RoundPixel(y);
    t.Drawable[b] = y >= 0;
    t.AllDrawable = t.AllDrawable && t.Drawable[b];
  }
  t.StartY = steering ? RoundPixel(SteeringY(baseline, scaleY, 0)) : baseline;
  return t;
}

}  // namespace traxelo
