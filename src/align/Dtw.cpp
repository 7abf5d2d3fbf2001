// Dynamic time warping of two runs' features inside a band, a row of the reference at a time.

#include "align/Dtw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace traxelo::align {

Weights WeightsAt(int level) {
  Weights w;
  w.Turn = 0.7f;
  w.Pedals = level >= 3 ? 0.6f : 0.0f;
  return w;
}

namespace {

// Cost of leaving the diagonal for one step (the run waits or hurries). The coarse search has
// to be free to drift by minutes over an hour. The finer levels, inside their band, follow the
// place better when a wander costs about as much as the inputs differing by their typical
// amplitude for a sample: the noise of two drivers' hands (a wheel's wander, keys tapped to each
// one's own rhythm) then no longer bends the path one way and the other through a corner, while
// a real difference of place, held over the many samples of a corner, still pays its way.
constexpr float FollowStepPenalty = 0.04f;
constexpr float StepPenalty = 1.25f;
// Cost per reference cell of lying beyond the run's last sample (the run ended earlier).
constexpr float BeyondEnd = 0.6f;
constexpr float Infinity = std::numeric_limits<float>::infinity();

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

}  // namespace

// Dynamic time warping inside a band, one run sample per reference sample: from row to row j
// stays (0), moves on by one (1), by two (2) or by three (3): a car that sets off from rest
// takes several times as long as one at speed over the same metres. Starts at (0, 0), ends anywhere
// in the last row. With `follow` > 0 the band is not given but follows the search: each row spans
// `follow` cells either side of the previous row's best cell, one further on. That finds the way
// through a long run without knowing in advance how far the two drift apart.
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
      const float trust = std::min(r.PedalTrust.empty() ? 1.0f : r.PedalTrust[i],
                                   s.PedalTrust.empty() ? 1.0f : s.PedalTrust[j]);
      c += w.Pedals * trust *
           (std::fabs(r.Throttle[i] - s.Throttle[j]) + std::fabs(r.Brake[i] - s.Brake[j]));
    }
    return c;
  };

  const float stepPenalty = follow > 0 ? FollowStepPenalty : StepPenalty;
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
        const float c = cost(i, j);
        float best = previous(j - 1) + c;
        unsigned how = 1;
        const float hurry = previous(j - 2) + stepPenalty + c;
        const float rush = previous(j - 3) + 2 * stepPenalty + c;
        if (hurry < best) best = hurry, how = 2;
        if (rush < best) best = rush, how = 3;
        // Waiting on the run's last sample is the reference going on where the run has ended:
        // it costs no more than a fixed amount a row, whatever the inputs say.
        const float stay = j == nS - 1 ? previous(j) + std::min(c + stepPenalty, BeyondEnd)
                                       : previous(j) + stepPenalty + c;
        if (stay < best) best = stay, how = 0;
        cur[j - lo] = best;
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

}  // namespace traxelo::align
