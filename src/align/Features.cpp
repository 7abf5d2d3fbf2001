// The features the alignment compares: the steering, its rate of change and the pedals, smoothed
// so that keyboard taps and a wheel's curve say the same, at every level of a pyramid.

#include "align/Features.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace traxelo::align {
namespace {
constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;
}  // namespace

RaceChannels RaceChannelsOf(const ReplayData& d) {
  RaceChannels out;
  const std::size_t n = static_cast<std::size_t>(d.Seconds) * SamplesPerSecond;
  if (n <= LeadInSamples) return out;
  const auto part = [&](const std::vector<SampleBlock>& blocks, bool isSigned, float scale) {
    std::vector<float> x;
    x.reserve(n - LeadInSamples);
    for (std::size_t k = LeadInSamples; k < n; ++k) {
      const std::uint8_t b = blocks[k / SamplesPerSecond][k % SamplesPerSecond];
      x.push_back((isSigned ? static_cast<float>(static_cast<std::int8_t>(b)) : float(b)) * scale);
    }
    return x;
  };
  out.Steer = part(d.Steering, true, 1.0f / 128);
  out.Throttle = part(d.Acceleration, false, 1.0f / 255);
  out.Brake = part(d.Brakes, false, 1.0f / 255);
  return out;
}

namespace {

// A moving average over 2h + 1 samples, the ends held. The running sums are kept in double and
// only the last 2h + 2 of them are held: an hour's channel would otherwise pass through memory
// three times over.
std::vector<float> Box(const std::vector<float>& x, int h) {
  const int n = static_cast<int>(x.size());
  std::size_t ring = 1;
  while (ring < static_cast<std::size_t>(2 * h + 2)) ring *= 2;
  const std::size_t mask = ring - 1;
  std::vector<double> prefix(ring, 0.0);  // prefix[k & mask] = x[0] + … + x[k − 1]
  for (int k = 0; k < std::min(h, n); ++k) prefix[(k + 1) & mask] = prefix[k & mask] + x[k];
  std::vector<float> out;
  out.reserve(x.size());
  const auto mean = [&](int i) {
    const int a = std::max(0, i - h);
    const int b = std::min(n - 1, i + h);
    return static_cast<float>((prefix[(b + 1) & mask] - prefix[a & mask]) / (b - a + 1));
  };
  // The full window in the middle needs no clamping.
  const int middleFrom = std::min(h, n);
  const int middleTo = std::max(middleFrom, n - h);
  for (int i = 0; i < middleFrom; ++i) {
    if (i + h < n) prefix[(i + h + 1) & mask] = prefix[(i + h) & mask] + x[i + h];
    out.push_back(mean(i));
  }
  const double width = 2 * h + 1;
  for (int i = middleFrom; i < middleTo; ++i) {
    prefix[(i + h + 1) & mask] = prefix[(i + h) & mask] + x[i + h];
    out.push_back(
        static_cast<float>((prefix[(i + h + 1) & mask] - prefix[(i - h) & mask]) / width));
  }
  for (int i = middleTo; i < n; ++i) out.push_back(mean(i));
  return out;
}

std::vector<float> HalveChannel(const std::vector<float>& x) {
  std::vector<float> out((x.size() + 1) / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t a = 2 * i;
    out[i] = a + 1 < x.size() ? 0.5f * (x[a] + x[a + 1]) : x[a];
  }
  return out;
}

float Rms(const std::vector<float>& x) {
  double sum = 0;
  for (float v : x) sum += double(v) * v;
  const double rms = x.empty() ? 0.0 : std::sqrt(sum / x.size());
  return rms > 1e-6 ? static_cast<float>(rms) : 1.0f;
}

// Smoothing for analog steering; keys that are only ever fully on or off need a wider window to
// turn their taps into the driver's intent.
constexpr int SmoothHalfWidth = 4;
constexpr int DigitalHalfWidth = 8;

// Whether the steering comes from keys: nearly every sample off the centre is at full lock.
bool IsDigital(const std::vector<SampleBlock>& steering) {
  std::int64_t off = 0, full = 0;
  for (const SampleBlock& b : steering) {
    for (std::uint8_t v : b) {
      const int x = static_cast<std::int8_t>(v);
      if (x != 0) ++off;
      if (x <= -127 || x >= 127) ++full;
    }
  }
  return off > 0 && full * 10 >= off * 9;
}

constexpr int TurnSpan = 3;

// Keys tap to a rhythm: a gentle input is a share of every period held down. Presses further
// apart than this are separate presses, not a rhythm.
constexpr int LongestTapPeriod = 16;

}  // namespace

// Two boxes make a triangle: it turns keyboard taps into their average and keeps a wheel's curve.
std::vector<float> Smooth(const std::vector<float>& x, int h) { return Box(Box(x, h), h); }

int TapPeriod(const ReplayData& d) {
  if (!IsDigital(d.Steering)) return 0;
  std::array<std::int64_t, LongestTapPeriod + 1> spacing{};
  std::int64_t last = -1;
  bool down = false;
  std::int64_t k = 0;
  for (const SampleBlock& b : d.Steering) {
    for (std::uint8_t v : b) {
      const bool now = v != 0;
      if (now && !down) {
        const std::int64_t gap = last < 0 ? 0 : k - last;
        if (gap >= 2 && gap <= LongestTapPeriod) ++spacing[static_cast<std::size_t>(gap)];
        last = k;
      }
      down = now;
      ++k;
    }
  }
  // The most common spacing from one tap's start to the next: an uneven hand spreads the starts
  // evenly either side of the rhythm.
  const auto most = std::max_element(spacing.begin(), spacing.end());
  return *most > 0 ? static_cast<int>(most - spacing.begin()) : 0;
}

std::vector<float> Untapped(const std::vector<float>& x, int period) {
  if (period < 2) return x;
  // A moving average over exactly one period holds each period's share and none of the ripple
  // that a window of any other width leaves; for an even period the two end samples count half,
  // which keeps the window centred.
  const int n = static_cast<int>(x.size());
  const int h = period / 2;
  const bool even = period % 2 == 0;
  std::vector<double> prefix(x.size() + 1, 0.0);
  for (int k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + x[k];
  std::vector<float> out(x.size());
  for (int k = 0; k < n; ++k) {
    const int a = std::max(0, k - h);
    const int b = std::min(n - 1, k + h);
    double sum = prefix[b + 1] - prefix[a];
    double width = b - a + 1;
    if (even && a == k - h) sum -= 0.5 * x[a], width -= 0.5;
    if (even && b == k + h) sum -= 0.5 * x[b], width -= 0.5;
    out[k] = static_cast<float>(sum / width);
  }
  return out;
}

int HalfWidthFor(const ReplayData& a, const ReplayData& b) {
  return IsDigital(a.Steering) || IsDigital(b.Steering) ? DigitalHalfWidth : SmoothHalfWidth;
}

Features BaseFeatures(const RaceChannels& d, int halfWidth) {
  Features f;
  f.Steer = Smooth(d.Steer, halfWidth);
  const float steerScale = Rms(f.Steer);
  for (float& v : f.Steer) v /= steerScale;
  const int n = f.Size();
  f.Turn.resize(f.Steer.size());
  for (int i = 0; i < n; ++i) {
    const int a = std::max(0, i - TurnSpan);
    const int b = std::min(n - 1, i + TurnSpan);
    f.Turn[i] = (f.Steer[b] - f.Steer[a]) / static_cast<float>(std::max(1, b - a));
  }
  const float turnScale = Rms(f.Turn);
  for (float& v : f.Turn) v /= turnScale;
  f.Throttle = Smooth(d.Throttle, halfWidth);
  f.Brake = Smooth(d.Brake, halfWidth);
  return f;
}

Features Halve(const Features& f) {
  Features out{HalveChannel(f.Steer),
               HalveChannel(f.Turn),
               HalveChannel(f.Throttle),
               HalveChannel(f.Brake),
               {}};
  // A cell that holds any untrusted sample is untrusted.
  if (!f.PedalTrust.empty()) {
    out.PedalTrust.resize((f.PedalTrust.size() + 1) / 2);
    for (std::size_t i = 0; i < out.PedalTrust.size(); ++i) {
      const std::size_t a = 2 * i;
      out.PedalTrust[i] = a + 1 < f.PedalTrust.size()
                              ? std::min(f.PedalTrust[a], f.PedalTrust[a + 1])
                              : f.PedalTrust[a];
    }
  }
  return out;
}

}  // namespace traxelo::align
