// How well two runs agree along a correspondence: the judgement whether they are one circuit.

#include "align/Match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace traxelo::align {
namespace {

// The correlation of one feature of the two runs along the path, up to where the run ends; none
// over less than two seconds.
double Correlation(const std::vector<int>& path, const std::vector<float>& rx,
                   const std::vector<float>& sx, int runLast, int rows,
                   const std::vector<std::uint8_t>& aside) {
  double n = 0, sr = 0, ss = 0, srr = 0, sss = 0, srs = 0;
  for (int c = 0; c < rows && path[c] < runLast; ++c) {
    if (aside[c]) continue;
    const double a = rx[c];
    const double b = sx[static_cast<std::size_t>(path[c])];
    n += 1, sr += a, ss += b, srr += a * a, sss += b * b, srs += a * b;
  }
  if (n < 2 * SamplesPerSecond) return 0;
  const double vr = srr - sr * sr / n;
  const double vs = sss - ss * ss / n;
  if (vr <= 0 || vs <= 0) return 0;
  return (srs - sr * ss / n) / std::sqrt(vr * vs);
}

// Where a car slows down for a stand and gets going again from rest, the other drives on: the
// inputs cannot agree there, however right the place.
constexpr int AroundStand = 8 * SamplesPerSecond;

std::vector<std::uint8_t> NearStands(const std::vector<int>& path, const WithoutStops& r,
                                     const WithoutStops& s) {
  std::vector<std::uint8_t> aside(path.size(), 0);
  const int n = static_cast<int>(path.size());
  for (const int c : StandsOf(r))
    std::fill(aside.begin() + std::max(0, c - AroundStand),
              aside.begin() + std::min(n, c + AroundStand), 1);
  const std::vector<int> runStands = StandsOf(s);
  for (int c = 0; c < n && !runStands.empty(); ++c) {
    const auto it = std::lower_bound(runStands.begin(), runStands.end(), path[c] - AroundStand);
    if (it != runStands.end() && *it < path[c] + AroundStand) aside[c] = 1;
  }
  return aside;
}

// How far apart the places may be taken to measure the pace, and the pace (the run's seconds
// per second of the reference) that two drivers on one circuit keep over such a stretch: a
// quarter slower or faster with room to spare. A warp through runs of different circuits bends
// far outside it to fit one corner onto another.
constexpr int PaceHalfSpan = 2 * SamplesPerSecond;
constexpr double SlowestPace = 1.6;
constexpr double FastestPace = 0.6;

}  // namespace

double MatchAlong(const std::vector<int>& path, const Features& r, const Features& s,
                  const WithoutStops& rCut, const WithoutStops& sCut, int rows) {
  const std::vector<std::uint8_t> aside = NearStands(path, rCut, sCut);
  const int runLast = s.Size() - 1;
  const int n = std::min(static_cast<int>(path.size()), rows);
  double plausible = 0, spans = 0;
  for (int c = PaceHalfSpan; c + PaceHalfSpan < n && path[c + PaceHalfSpan] < runLast; ++c) {
    if (aside[c]) continue;
    const double pace = (path[c + PaceHalfSpan] - path[c - PaceHalfSpan]) / (2.0 * PaceHalfSpan);
    spans += 1;
    plausible += pace > FastestPace && pace < SlowestPace;
  }
  if (spans == 0) return 0;
  double agreement = 0;
  for (const auto channel :
       {&Features::Steer, &Features::Turn, &Features::Throttle, &Features::Brake})
    agreement += std::max(0.0, Correlation(path, r.*channel, s.*channel, runLast, n, aside)) / 4;
  const double share = plausible / spans;
  // The pace is what runs of different circuits cannot fake: a warp bends their corners onto
  // each other well enough for the inputs to correlate, but only by driving at paces no driver
  // keeps. Its share weighs in to the fourth power, so a few such stretches sink the score
  // while two real drivers, who keep a plausible pace nearly everywhere, lose next to nothing.
  const double squared = share * share;
  return squared * squared * agreement;
}

}  // namespace traxelo::align
