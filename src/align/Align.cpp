// Alignment of two runs by dynamic time warping over a pyramid of the inputs.
//
// The place on the track comes from the steering, which follows the shape of the track whoever
// drives; where each driver brakes, and how hard, is their own choice, so the pedals only steer
// the coarse levels towards the right lap and straight. Each finer level searches a narrow band
// around the coarser path, which keeps the cost linear in the length. Where the reference's
// steering says nothing (a straight, the steady middle of a long corner) the path is replaced by
// an even interpolation between the places on either side, anchored a little inside the stretches
// where the steering changes: the warp is surest there, once it has the slope of a turn-in or an
// unwind to hold on to, and its path is averaged over a few samples so that one noisy sample
// cannot pull an anchor.

#include "align/Align.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace traxelo::align {
namespace {

constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;

// The features of one run at one level of the pyramid.
struct Features {
  std::vector<float> Steer;     // smoothed steering, in units of the run's own typical amplitude
  std::vector<float> Turn;      // its rate of change, likewise normalised
  std::vector<float> Throttle;  // 0 … 1, smoothed
  std::vector<float> Brake;     // 0 … 1, smoothed
  int Size() const { return static_cast<int>(Steer.size()); }
};

// One channel of the race part (from the race start on) as floats.
std::vector<float> RacePart(const std::vector<SampleBlock>& blocks, bool isSigned, float scale) {
  std::vector<float> out;
  const std::size_t n = blocks.size() * SamplesPerSecond;
  if (n <= LeadInSamples) return out;
  out.reserve(n - LeadInSamples);
  for (std::size_t k = LeadInSamples; k < n; ++k) {
    const std::uint8_t b = blocks[k / SamplesPerSecond][k % SamplesPerSecond];
    out.push_back((isSigned ? static_cast<float>(static_cast<std::int8_t>(b)) : float(b)) * scale);
  }
  return out;
}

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

// Two boxes make a triangle: it turns keyboard taps into their average and keeps a wheel's curve.
std::vector<float> Smooth(const std::vector<float>& x, int h) { return Box(Box(x, h), h); }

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

int HalfWidthFor(const ReplayData& a, const ReplayData& b) {
  return IsDigital(a.Steering) || IsDigital(b.Steering) ? DigitalHalfWidth : SmoothHalfWidth;
}
constexpr int TurnSpan = 3;

Features BaseFeatures(const ReplayData& d, int halfWidth) {
  Features f;
  f.Steer = Smooth(RacePart(d.Steering, true, 1.0f / 128), halfWidth);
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
  f.Throttle = Smooth(RacePart(d.Acceleration, false, 1.0f / 255), halfWidth);
  f.Brake = Smooth(RacePart(d.Brakes, false, 1.0f / 255), halfWidth);
  return f;
}

std::vector<float> Halve(const std::vector<float>& x) {
  std::vector<float> out((x.size() + 1) / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::size_t a = 2 * i;
    out[i] = a + 1 < x.size() ? 0.5f * (x[a] + x[a + 1]) : x[a];
  }
  return out;
}

Features Halve(const Features& f) {
  return {Halve(f.Steer), Halve(f.Turn), Halve(f.Throttle), Halve(f.Brake)};
}

// How much each feature counts at a level. The pedals only guide the coarse levels.
struct Weights {
  float Steer = 1;
  float Turn = 1;
  float Pedals = 0;
};

Weights WeightsAt(int level) {
  Weights w;
  w.Turn = 0.7f;
  w.Pedals = level >= 3 ? 0.6f : 0.0f;
  return w;
}

// Cost of leaving the diagonal for one step (the run waits or hurries).
constexpr float StepPenalty = 0.04f;
// Cost per reference cell of lying beyond the run's last sample (the run ended earlier).
constexpr float BeyondEnd = 0.6f;
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The cells of row i that the search may use: lo[i] … hi[i] of the run's samples.
struct Band {
  std::vector<int> Lo;
  std::vector<int> Hi;
};

// Which step led into each cell of the search, two bits a cell, every row starting on a byte of
// its own. At a quarter of a byte a cell, written once and read once, an hour's finest level
// stays close to the processor instead of streaming megabytes through memory.
class Steps {
 public:
  static std::size_t BytesFor(int width) { return (static_cast<std::size_t>(width) + 3) / 4; }

  explicit Steps(std::size_t bytes) : Bits(std::make_unique_for_overwrite<std::uint8_t[]>(bytes)) {}

  std::uint8_t* Row(std::size_t at) { return Bits.get() + at; }
  std::uint8_t At(std::size_t row, int k) const {
    return (Bits[row + static_cast<std::size_t>(k) / 4] >> (2 * (k % 4))) & 3;
  }

 private:
  std::unique_ptr<std::uint8_t[]> Bits;
};

// Collects a row's steps four to a byte.
class StepWriter {
 public:
  explicit StepWriter(std::uint8_t* row) : Out(row) {}
  void Put(unsigned how) {
    Pending |= how << Shift;
    Shift += 2;
    if (Shift == 8) Flush();
  }
  void Finish() {
    if (Shift > 0) Flush();
  }

 private:
  void Flush() {
    *Out++ = static_cast<std::uint8_t>(Pending);
    Pending = 0;
    Shift = 0;
  }
  std::uint8_t* Out;
  unsigned Pending = 0;
  int Shift = 0;
};

// Dynamic time warping inside a band, one run sample per reference sample: from row to row j
// stays (0), moves on by one (1) or by two (2). Starts at (0, 0), ends anywhere in the last row.
// With `follow` > 0 the band is not given but follows the search: each row spans `follow` cells
// either side of the previous row's best cell, one further on. That finds the way through a long
// run without knowing in advance how far the two drift apart.
std::vector<int> Warp(const Features& r, const Features& s, Band& band, Weights w, int follow) {
  const int nR = r.Size();
  const int nS = s.Size();
  std::size_t bytes = 0;
  if (follow > 0) {
    band.Lo.assign(static_cast<std::size_t>(nR), 0);
    band.Hi.assign(static_cast<std::size_t>(nR), 0);
    bytes = static_cast<std::size_t>(nR) * Steps::BytesFor(2 * follow + 1);
  } else {
    for (int i = 0; i < nR; ++i) bytes += Steps::BytesFor(band.Hi[i] - band.Lo[i] + 1);
  }
  Steps steps(bytes);
  std::size_t rowAt = 0;
  std::vector<float> prev, cur;

  const auto cost = [&](int i, int j) {
    float c =
        w.Steer * std::fabs(r.Steer[i] - s.Steer[j]) + w.Turn * std::fabs(r.Turn[i] - s.Turn[j]);
    if (w.Pedals > 0) {
      c += w.Pedals *
           (std::fabs(r.Throttle[i] - s.Throttle[j]) + std::fabs(r.Brake[i] - s.Brake[j]));
    }
    return c;
  };

  int bestJ = 0;
  for (int i = 0; i < nR; ++i) {
    if (follow > 0) {
      const int centre = std::min(bestJ + 1, nS - 1);
      band.Lo[i] = std::max(0, centre - follow);
      band.Hi[i] = std::min(nS - 1, centre + follow);
    }
    const int lo = band.Lo[i];
    const int hi = band.Hi[i];
    cur.assign(static_cast<std::size_t>(hi - lo + 1), Infinity);
    StepWriter st(steps.Row(rowAt));
    rowAt += Steps::BytesFor(hi - lo + 1);
    if (i == 0) {
      if (lo == 0) cur[0] = cost(0, 0);
      for (int j = lo; j <= hi; ++j) st.Put(j == 0 ? 1 : 0);
    } else {
      const int plo = band.Lo[i - 1];
      const int phi = band.Hi[i - 1];
      const auto previous = [&](int j) { return j < plo || j > phi ? Infinity : prev[j - plo]; };
      for (int j = lo; j <= hi; ++j) {
        // The diagonal first, and only a strictly better other step replaces it: identical runs
        // then warp onto the diagonal exactly.
        float best = previous(j - 1);
        unsigned how = 1;
        const bool last = j == nS - 1;
        const float stay = previous(j) + (last ? 0.0f : StepPenalty);
        const float hurry = previous(j - 2) + StepPenalty;
        if (hurry < best) best = hurry, how = 2;
        if (stay < best) best = stay, how = 0;
        float c = cost(i, j);
        if (last && how == 0) c = std::min(c + StepPenalty, BeyondEnd);
        cur[j - lo] = best + c;
        st.Put(how);
      }
    }
    st.Finish();
    float rowBest = Infinity;
    for (int j = lo; j <= hi; ++j) {
      if (cur[j - lo] < rowBest) rowBest = cur[j - lo], bestJ = j;
    }
    prev.swap(cur);
  }

  // The best end in the last row, then back along the steps.
  std::vector<int> path(static_cast<std::size_t>(nR), 0);
  int j = -1;
  float best = Infinity;
  for (int k = band.Lo[nR - 1]; k <= band.Hi[nR - 1]; ++k) {
    if (prev[k - band.Lo[nR - 1]] < best) best = prev[k - band.Lo[nR - 1]], j = k;
  }
  if (j < 0) {
    // Nothing reachable (the bands built here always connect); fall back to the band's middle.
    for (int i = 0; i < nR; ++i) path[i] = (band.Lo[i] + band.Hi[i]) / 2;
    return path;
  }
  for (int i = nR - 1; i >= 0; --i) {
    rowAt -= Steps::BytesFor(band.Hi[i] - band.Lo[i] + 1);
    path[i] = j;
    j -= steps.At(rowAt, j - band.Lo[i]);
    if (i > 0) j = std::clamp(j, band.Lo[i - 1], band.Hi[i - 1]);
  }
  return path;
}

// A finer level's band around a coarser level's path, `radius` cells either side.
Band BandAround(const std::vector<int>& coarse, int nR, int nS, int radius) {
  Band band;
  band.Lo.resize(nR);
  band.Hi.resize(nR);
  const int nC = static_cast<int>(coarse.size());
  for (int i = 0; i < nR; ++i) {
    const int c = std::min(i / 2, nC - 1);
    int a = 2 * coarse[c];
    int b = 2 * coarse[c] + 1;
    if (c + 1 < nC) b = std::max(b, 2 * coarse[c + 1]);
    if (c > 0) a = std::min(a, 2 * coarse[c - 1] + 1);
    band.Lo[i] = std::clamp(a - radius, 0, nS - 1);
    band.Hi[i] = std::clamp(b + radius, 0, nS - 1);
  }
  band.Lo[0] = 0;
  return band;
}

// The coarse search runs on half-second cells (2^4 samples), following its own best cell with
// this much room either side: the runs may drift apart by minutes over an hour, but within the
// room the track's corners differ, so the search cannot slip a lap.
constexpr int CoarseLevel = 4;
constexpr int FollowSeconds = 24;
constexpr int BandRadius = 10;

// Where the reference's steering changes markedly: there the warp knows the place. Elsewhere (a
// straight, the steady middle of a long corner, small corrections) it is only a guess.
std::vector<std::uint8_t> Informative(const ReplayData& reference, int halfWidth) {
  const std::vector<float> steer = Smooth(RacePart(reference.Steering, true, 1.0f), halfWidth);
  const int n = static_cast<int>(steer.size());
  std::vector<float> sorted;
  sorted.reserve(steer.size());
  for (float v : steer) sorted.push_back(std::fabs(v));
  const auto q = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 95 / 100);
  std::nth_element(sorted.begin(), q, sorted.end());
  const float threshold = std::max(4.0f, 0.25f * *q);
  constexpr int Reach = 10;
  std::vector<std::uint8_t> informative(steer.size(), 0);
  // The range of the steering over a window, from running minima and maxima of blocks.
  for (int i = 0; i < n; ++i) {
    const int a = std::max(0, i - Reach);
    const int b = std::min(n - 1, i + Reach);
    const auto [mn, mx] = std::minmax_element(steer.begin() + a, steer.begin() + b + 1);
    informative[i] = *mx - *mn >= threshold;
  }
  return informative;
}

// The offsets j − i of a path averaged over a symmetric window of up to 2·PathSmoothing + 1
// samples (narrower near the ends, so that a path of equal offsets, identical runs above all,
// stays exactly as it is). The warp's path steps through the noise of both runs' inputs; its
// average follows the place more closely.
constexpr int PathSmoothing = 16;

std::vector<int> SmoothOffsets(const std::vector<int>& path) {
  const int n = static_cast<int>(path.size());
  std::vector<std::int64_t> prefix(static_cast<std::size_t>(n) + 1, 0);
  for (int k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + (path[k] - k);
  std::vector<int> out(path.size());
  for (int k = 0; k < n; ++k) {
    const int h = std::min({PathSmoothing, k, n - 1 - k});
    const double mean = static_cast<double>(prefix[k + h + 1] - prefix[k - h]) / (2 * h + 1);
    out[k] = k + static_cast<int>(std::nearbyint(mean));
  }
  return out;
}

// Where the steering starts to change, the first samples are still nearly flat and the warp's
// place there is a guess much like on the straight before; a little further in it is held by the
// slope. The steady stretches therefore reach this far into each region of change (which keeps
// at least its middle).
constexpr int AnchorInset = 14;

std::vector<std::uint8_t> Trimmed(std::vector<std::uint8_t> informative) {
  const int n = static_cast<int>(informative.size());
  for (int i = 0; i < n;) {
    if (!informative[i]) {
      ++i;
      continue;
    }
    int e = i;
    while (e < n && informative[e]) ++e;
    const int cut = std::min(AnchorInset, (e - i - 1) / 2);
    std::fill(informative.begin() + i, informative.begin() + i + cut, 0);
    std::fill(informative.begin() + (e - cut), informative.begin() + e, 0);
    i = e;
  }
  return informative;
}

std::vector<int> WarpRace(const ReplayData& reference, const ReplayData& run) {
  const int halfWidth = HalfWidthFor(reference, run);
  // Built in place: a list initialiser would copy the finest level of both runs.
  std::vector<Features> r, s;
  r.reserve(CoarseLevel + 1);
  s.reserve(CoarseLevel + 1);
  r.push_back(BaseFeatures(reference, halfWidth));
  s.push_back(BaseFeatures(run, halfWidth));
  while (static_cast<int>(r.size()) <= CoarseLevel) {
    r.push_back(Halve(r.back()));
    s.push_back(Halve(s.back()));
  }
  const int top = CoarseLevel;
  Band band;
  std::vector<int> path =
      Warp(r[top], s[top], band, WeightsAt(top), FollowSeconds * SamplesPerSecond >> CoarseLevel);
  for (int level = top - 1; level >= 0; --level) {
    band = BandAround(path, r[level].Size(), s[level].Size(), BandRadius);
    path = Warp(r[level], s[level], band, WeightsAt(level), 0);
  }

  path = SmoothOffsets(path);

  // Even interpolation where the reference's steering is steady: the warp has nothing to hold
  // on to there and would bunch the whole difference at one end.
  std::vector<std::uint8_t> informative = Trimmed(Informative(reference, halfWidth));
  const int n = static_cast<int>(path.size());
  constexpr int ShortestSteady = 12;
  informative[0] = 1;
  for (int i = 1; i < n;) {
    if (informative[i]) {
      ++i;
      continue;
    }
    int e = i;
    while (e < n && !informative[e]) ++e;
    // [i, e) is steady; interpolate between the places on either side. A steady stretch up to
    // the end of the reference has no place after it: it goes on at the pace of the last
    // twenty seconds.
    if (e < n && e - i >= ShortestSteady) {
      const double a = path[i - 1];
      const double b = path[e];
      for (int k = i; k < e; ++k)
        path[k] = static_cast<int>(std::nearbyint(a + (b - a) * (k - i + 1) / (e - i + 1)));
    } else if (e == n) {
      constexpr int PaceSpan = 20 * SamplesPerSecond;
      const int from = std::max(0, i - 1 - PaceSpan);
      const double pace =
          i - 1 > from ? static_cast<double>(path[i - 1] - path[from]) / (i - 1 - from) : 1.0;
      const int last = s[0].Size() - 1;
      for (int k = i; k < e; ++k) {
        const double at = path[i - 1] + pace * (k - i + 1);
        path[k] = static_cast<int>(std::nearbyint(std::min<double>(at, last)));
      }
    }
    i = e;
  }
  return path;
}

}  // namespace

std::vector<std::int32_t> AlignReplays(const ReplayData& reference, const ReplayData& run) {
  const int nR = reference.Seconds * SamplesPerSecond;
  const int nS = run.Seconds * SamplesPerSecond;
  if (nR <= 0 || nS <= 0) return {};
  std::vector<std::int32_t> j(static_cast<std::size_t>(nR));
  // Both runs start the race at the same sample; before it the cars stand still.
  for (int i = 0; i < std::min(nR, LeadInSamples); ++i) j[i] = std::min(i, nS - 1);
  if (nR > LeadInSamples) {
    if (nS <= LeadInSamples) {
      std::fill(j.begin() + LeadInSamples, j.end(), nS - 1);
    } else {
      const std::vector<int> race = WarpRace(reference, run);
      for (std::size_t k = 0; k < race.size(); ++k) j[LeadInSamples + k] = LeadInSamples + race[k];
    }
  }
  // Never backwards, never outside the run.
  std::int32_t floor = 0;
  for (auto& v : j) {
    v = std::clamp(v, floor, static_cast<std::int32_t>(nS - 1));
    floor = v;
  }
  return j;
}

double TimeDeltaAt(std::span<const std::int32_t> correspondence, std::size_t i) {
  return (static_cast<double>(correspondence[i]) - static_cast<double>(i)) / SamplesPerSecond;
}

std::vector<double> TimeDelta(std::span<const std::int32_t> correspondence) {
  std::vector<double> delta(correspondence.size());
  for (std::size_t i = 0; i < delta.size(); ++i) delta[i] = TimeDeltaAt(correspondence, i);
  return delta;
}

}  // namespace traxelo::align
