// Alignment of two runs by dynamic time warping over a pyramid of the inputs.
//
// The place on the track comes from the steering, which follows the shape of the track whoever
// drives; where each driver brakes, and how hard, is their own choice, so the pedals only steer
// the coarse levels towards the right lap and straight. Each finer level searches a narrow band
// around the coarser path, which keeps the cost linear in the length. Where a car stood still
// (a spin, an off) its stand is cut out before the search and put back after it. Where the
// reference's steering says nothing (a straight, the steady middle of a long corner) the path is
// replaced by an interpolation between the places on either side, bent where the first of the
// two cars brakes for the corner ahead (a braking both cars make for the same corner), averaged
// with a fill that gives both the same share of their own distance, estimated from each car's
// pedals (the more their paces differ, the more that fill counts), pinned where both cars let go
// of the brake for the same corner (its entry) close to where a first fill puts it, and anchored
// a little inside the stretches where the steering changes (a short change only where the run's
// changes too): the warp is surest there, once it has the slope of a turn-in or an unwind to hold
// on to, and its path is averaged over a few samples so that one noisy sample cannot pull an
// anchor. All this holds at the reference's changes of steering; found the other way round,
// held at the run's, the correspondence errs in its own way, and where the two agree their mean
// is closer to the place than either. The match says whether the two runs look like one circuit
// at all.

#include "align/Align.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "align/Dtw.h"
#include "align/Features.h"
#include "align/Match.h"
#include "align/Pace.h"
#include "align/Releases.h"
#include "align/Stops.h"

namespace traxelo::align {
namespace {

constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;

// The coarse search runs on half-second cells (2^4 samples), following its own best cell with
// this much room either side: the runs may drift apart by minutes over an hour, but within the
// room the track's corners differ, so the search cannot slip a lap.
constexpr int CoarseLevel = 4;
constexpr int FollowSeconds = 24;
constexpr int BandRadius = 10;

// Where the reference's steering changes markedly: there the warp knows the place. Elsewhere (a
// straight, the steady middle of a long corner, small corrections) it is only a guess.
std::vector<std::uint8_t> Informative(const RaceChannels& reference, int halfWidth) {
  std::vector<float> steer = Smooth(reference.Steer, halfWidth);
  for (float& v : steer) v *= 128;
  const int n = static_cast<int>(steer.size());
  std::vector<float> sorted;
  sorted.reserve(steer.size());
  for (float v : steer) sorted.push_back(std::fabs(v));
  const auto q = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 95 / 100);
  std::nth_element(sorted.begin(), q, sorted.end());
  // Never below what sets a kink apart from a driver's own corrections: a lone key tap leaves
  // about 8/128 after the keys' smoothing, a kink held with one tap in every few samples, or a
  // wheel's gentle arc, more than 14/128.
  const float threshold = std::max(14.0f, 0.25f * *q);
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
// Each neighbour's offset counts at most this far from the sample's own: where the run sets off
// from rest the offsets change by dozens of samples within the window, and the average must not
// carry that into the corner before.
constexpr int OffsetClip = 4;

std::vector<int> SmoothOffsets(const std::vector<int>& path) {
  const int n = static_cast<int>(path.size());
  std::vector<int> out(path.size());
  for (int k = 0; k < n; ++k) {
    const int h = std::min({PathSmoothing, k, n - 1 - k});
    const int own = path[k] - k;
    std::int64_t sum = 0;
    for (int m = k - h; m <= k + h; ++m)
      sum += std::clamp(path[m] - m, own - OffsetClip, own + OffsetClip);
    out[k] = k + static_cast<int>(std::nearbyint(static_cast<double>(sum) / (2 * h + 1)));
  }
  return out;
}

// Where the steering starts to change, the first samples are still nearly flat and the warp's
// place there is a guess much like on the straight before; a little further in it is held by the
// slope. The steady stretches therefore reach this far into each region of change (which keeps
// at least its middle).
constexpr int AnchorInset = 14;

// Calls `f(from, to)` for every run [from, to) of set samples of a mask, in order; `f` may
// clear samples of its own run.
template <typename F>
void ForEachSetRun(const std::vector<std::uint8_t>& mask, F f) {
  const int n = static_cast<int>(mask.size());
  for (int i = 0; i < n;) {
    if (!mask[i]) {
      ++i;
      continue;
    }
    int e = i;
    while (e < n && mask[e]) ++e;
    f(i, e);
    i = e;
  }
}

std::vector<std::uint8_t> Trimmed(std::vector<std::uint8_t> informative) {
  ForEachSetRun(informative, [&](int i, int e) {
    const int cut = std::min(AnchorInset, (e - i - 1) / 2);
    std::fill(informative.begin() + i, informative.begin() + i + cut, 0);
    std::fill(informative.begin() + (e - cut), informative.begin() + e, 0);
  });
  return informative;
}

// The first reference row at which the path reaches the run's sample j, searching rows before
// `upTo`.
int RowReaching(const std::vector<int>& path, int j, int upTo) {
  return static_cast<int>(std::lower_bound(path.begin(), path.begin() + upTo, j) - path.begin());
}

// The first reference row mapped to the run's last sample: where the run ends (the path's size
// when it never gets there).
int RowWhereRunEnds(const std::vector<int>& path, int runLast) {
  return static_cast<int>(std::find(path.begin(), path.end(), runLast) - path.begin());
}

// The first sample in (from, to) where the brake comes on firmly (by `firmBy`, `to` unless
// given), or `to`. A light touch says little: keys only press the brake once the driver wants a
// good part of it, a wheel's pedal shows the first of it, so only a braking that reaches half the
// pedal within half a second counts, from where it starts.
int BrakeOnset(const std::vector<float>& brake, int from, int to, int firmBy = -1) {
  constexpr float On = 4.0f / 255;
  constexpr float Firm = 0.5f;
  constexpr int Within = SamplesPerSecond / 2;
  for (int k = from + 1; k < to; ++k) {
    if (brake[k] <= On || brake[k - 1] > On) continue;
    const int end = std::min(firmBy < 0 ? to : firmBy, k + Within);
    if (std::any_of(brake.begin() + k, brake.begin() + end, [](float b) { return b >= Firm; }))
      return k;
  }
  return to;
}

// Where a steady stretch's straight line bends: both cars run at their own pace until the
// first of them brakes for the corner ahead, and the one that brakes earlier loses its time
// there, not evenly along the straight.
struct Braking {
  double From;  // reference sample of the bend (the stretch's end when nobody brakes)
  double At;    // the run's sample there
  double Pace;  // the run's samples per reference sample before it
};

// The two cars' brakings for the same place: the reference's first firm braking in (i0, i1)
// that the run matches with one of its own within `Pairing` of where an even pace would put it,
// as {iB, jB}; each car's first when none matches ({i1, j1} when either has none). A car may
// brake for a kink that the other takes flat out, so the first braking of each need not be for
// the same corner.
constexpr int Pairing = 3 * SamplesPerSecond / 2;

std::pair<int, int> SameBraking(const RaceChannels& r, const RaceChannels& s, int i0, int i1,
                                int j0, int j1) {
  const double even = static_cast<double>(j1 - j0) / (i1 - i0);
  for (int iB = BrakeOnset(r.Brake, i0, i1); iB < i1; iB = BrakeOnset(r.Brake, iB, i1)) {
    const double guess = j0 + even * (iB - i0);
    // Only the run's brakings near the guess: a stretch may be long and full of them.
    const int from = std::max(j0, static_cast<int>(guess) - Pairing - 1);
    const int to = std::min(j1, static_cast<int>(guess) + Pairing + 2);
    int jB = j1;
    for (int k = BrakeOnset(s.Brake, from, to, j1); k < to; k = BrakeOnset(s.Brake, k, to, j1)) {
      if (std::fabs(k - guess) <= Pairing &&
          (jB == j1 || std::fabs(k - guess) < std::fabs(jB - guess)))
        jB = k;
    }
    if (jB < j1) return {iB, jB};
  }
  // No braking of one matches one of the other's: each car's first, which bends the line where
  // the first of them starts to slow down (for a stand, say).
  return {BrakeOnset(r.Brake, i0, i1), BrakeOnset(s.Brake, j0, j1)};
}

// From the stretch (i0, i1) of the reference and (j0, j1) of the run between two places the
// warp knows. With both cruising at a pace ratio ρ and then braking for the same corner, each
// over the time its brake is on, to the corner's speed (which a pace scales like the
// straight's), the braking covers about h of the distance at the straight's speed, and the
// distances agree when ρ · ((iB − i0) + h · (i1 − iB)) = (jB − j0) + h · (j1 − jB).
Braking BrakingZone(const RaceChannels& r, const RaceChannels& s, int i0, int i1, int j0, int j1) {
  const double even = static_cast<double>(j1 - j0) / (i1 - i0);
  Braking none{static_cast<double>(i0), static_cast<double>(j0), even};
  if (j1 <= j0) return none;
  const auto [iB, jB] = SameBraking(r, s, i0, i1, j0, j1);
  if (iB >= i1 || jB >= j1) return none;
  constexpr double h = 0.7;
  const double pace = ((jB - j0) + h * (j1 - jB)) / ((iB - i0) + h * (i1 - iB));
  // The first to brake: the reference at iB, or the run when it reaches jB.
  const double from = std::min<double>(iB, i0 + (jB - j0) / pace);
  const double at = j0 + pace * (from - i0);
  if (!(pace > 0.5 * even && pace < 2 * even) || from <= i0 || from >= i1 || at >= j1) return none;
  return {from, at, pace};
}

// A car setting off from rest is slow for seconds after its stand and only gradually gets back
// to its pace: the run gains or loses on the reference most at first, then less and less, so a
// steady stretch just after a stand of either car is not filled evenly. The run keeps the pace
// it has after the stretch, plus a share of the rest that dies away at this rate from where
// the car set off.
constexpr double SettingOffSeconds = 3;
constexpr int AfterStand = 6 * SamplesPerSecond;
constexpr int PaceAfter = 10 * SamplesPerSecond;

struct SetOff {
  int At = -1;       // the reference sample; -1: none
  bool Run = false;  // the run's car set off (it gains at first), else the reference's
};

// The reference sample where the car of either run set off, if no longer than `AfterStand`
// before `from`; -1 if none. A stand inside the stretch does not count: where the warp does not
// hold the place, nothing says when the other car passed it.
SetOff SetOffBefore(const std::vector<int>& path, int from, const std::vector<int>& refStands,
                    const std::vector<int>& runStands) {
  SetOff ref, run;
  for (const int c : refStands)
    if (c >= from - AfterStand && c <= from) ref = {c, false};
  for (const int c : runStands) {
    if (c > path[from]) continue;
    const int k = RowReaching(path, c, from);
    if (k >= from - AfterStand) run = {k, true};
  }
  // Both cars getting going there (side by side, or identical runs): neither gains.
  if (ref.At >= 0 && run.At >= 0) return {};
  return ref.At >= 0 ? ref : run;
}

// The steady stretch (i0, e) after the car of either run set off at reference sample `off`.
bool FillAfterSetOff(std::vector<int>& path, int i0, int e, SetOff setOff) {
  const int off = setOff.At;
  const int n = static_cast<int>(path.size());
  const int span = std::min(PaceAfter, n - 1 - e);
  const double even = static_cast<double>(path[e] - path[i0]) / (e - i0);
  double pace =
      span >= 2 * SamplesPerSecond ? static_cast<double>(path[e + span] - path[e]) / span : even;
  pace = std::clamp(pace, 0.5 * even, 2.0 * even);
  const double tau = SettingOffSeconds * SamplesPerSecond;
  const auto left = [&](int k) { return std::exp(-std::max(0, k - off) / tau); };
  const double share = left(i0) - left(e);
  if (share < 0.3) return false;
  const double rest = (path[e] - path[i0] - pace * (e - i0)) / share;
  // The run's samples run ahead of an even pace while its car is the slow one, behind while the
  // reference's is; and a car gets going within seconds. Otherwise the pace after the stretch
  // was not the one on it (a slow corner, say), and nothing better than even is known.
  if ((rest > 0) != setOff.Run || std::fabs(rest) > tau * even) return false;
  for (int k = i0 + 1; k < e; ++k)
    path[k] =
        static_cast<int>(std::nearbyint(path[i0] + pace * (k - i0) + rest * (left(i0) - left(k))));
  return true;
}

// A steady stretch (i0, i1) in which the reference slows down to a stand at c and sets off
// again, while the run drives on at its own pace: the reference's seconds of braking and of
// getting going cover only part of the distance they would at speed. Braking at an even rate
// from the last braking onset before the stand covers half; the setting off makes up its speed
// at the rate of `FillAfterSetOff`, from where the kept samples resume.
bool FillAroundStand(std::vector<int>& path, const std::vector<float>& brake, int i0, int i1,
                     int c) {
  int iB = c;
  for (int k = BrakeOnset(brake, i0, c); k < c; k = BrakeOnset(brake, k, c)) iB = k;
  const double tau = SettingOffSeconds * SamplesPerSecond;
  const double stillSlow = std::exp(-1.5 * SamplesPerSecond / tau);
  const auto distance = [&](int k) {
    if (k <= iB) return static_cast<double>(k - i0);
    const double u = static_cast<double>(std::min(k, c) - iB) / std::max(1, c - iB);
    double x = (iB - i0) + (c - iB) * (u - u * u / 2);
    if (k > c) x += (k - c) - tau * stillSlow * (1 - std::exp(-(k - c) / tau));
    return x;
  };
  const double whole = distance(i1);
  const double even = static_cast<double>(path[i1] - path[i0]) / (i1 - i0);
  if (whole <= 0 || path[i1] <= path[i0]) return false;
  const double pace = (path[i1] - path[i0]) / whole;
  if (!(pace > 0.5 * even && pace < 2 * even)) return false;
  for (int k = i0 + 1; k < i1; ++k)
    path[k] = static_cast<int>(std::nearbyint(path[i0] + pace * distance(k)));
  return true;
}

// Where one car is slower over a stretch (by more than a few per cent), how it loses its time
// there matters: on the straight at its own speed, by braking earlier, by rolling through at
// corner speed. The single bend at the first braking and the pedals' estimate of each car's
// distance each see part of that and err in their own way (the bend knows nothing of how the
// speeds change, the estimate not what speed a car holds on part throttle); the estimate, which
// brakes the slower car as hard as the other, is the closer of the two and counts three
// quarters. Where both cars keep the same pace, the bend and the estimate err about as much,
// each in its own way (the estimate most with keys against a wheel): the estimate counts a
// quarter there, which averages out part of the bend's errors without adding many of its own.
constexpr double ByDistanceShare = 0.75;
constexpr double SamePaceByDistanceShare = 0.25;
// Where one car is much slower, by an estimate that lets part throttle hold the speed
// (`PartThrottleHolds`), which then counts for more. Not within seconds of a stand: a car
// getting going from rest on full throttle would gain its speed too soon in that car.
constexpr double HeldDistanceShare = 0.9;
constexpr int HeldAwayFromStand = 5 * SamplesPerSecond;
// What the fill of steady stretches reads of the two cars: worked out once for the first fill
// and the final one.
struct SteadyCars {
  const RaceChannels& Reference;
  const RaceChannels& Run;
  std::vector<int> ReferenceStands;
  std::vector<int> RunStands;
  std::vector<double> ReferenceDistance;
  std::vector<double> RunDistance;
  std::vector<double> ReferenceHeldDistance;  // by `PartThrottleHolds`
  std::vector<double> RunHeldDistance;
};

// The run's pace (samples per reference sample) over the last ten seconds of racing before
// reference sample `at`: a car slowing down to a stand or getting going after one is slower
// than it goes on, so those seconds do not count, and the span reaches further back for them.
// A driver's pace drifts from one part of the lap to the next: the seconds just before say
// more of the stretch ahead than the ten seconds before them.
constexpr int PaceSpan = 10 * SamplesPerSecond;
constexpr int SlowingToStand = 3 * SamplesPerSecond;
constexpr int GettingGoing = 15 * SamplesPerSecond;

double PaceUpTo(const std::vector<int>& path, int at, const std::vector<int>& refStands,
                const std::vector<int>& runStands) {
  std::vector<int> rows(refStands.begin(), refStands.end());
  for (const int c : runStands)
    if (c <= path[at]) rows.push_back(RowReaching(path, c, at));
  const auto aside = [&](int k) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](int c) { return k >= c - SlowingToStand && k < c + GettingGoing; });
  };
  double moved = 0;
  int counted = 0;
  for (int k = at - 1; k >= 0 && counted < PaceSpan; --k) {
    if (aside(k)) continue;
    moved += path[k + 1] - path[k];
    ++counted;
  }
  if (counted >= 2 * SamplesPerSecond) return moved / counted;
  // Nothing but setting off and stands before: the plain pace over the span.
  const int from = std::max(0, at - PaceSpan);
  return at > from ? static_cast<double>(path[at] - path[from]) / (at - from) : 1.0;
}

// After the last corner before either run's end where one car is much slower, the pace of the
// seconds before (corners, and the slower car's early braking) is not the pace on the straight
// that follows, where the slower car's top speed tells: the run goes on by each car's held
// estimate of its distance (`PartThrottleHolds`) at the ratio the two covered over those
// seconds. Not near a stand, where the estimate gains speed too soon.
bool GoOnByDistance(std::vector<int>& path, int i0, int e, int runLast, const SteadyCars& cars) {
  const int ib = i0 - PaceSpan;
  if (ib < 0 || !OneMuchSlower(ib, i0, path[ib], path[i0]) ||
      StandWithin(cars.ReferenceStands, ib - SlowingToStand, i0 + 1) ||
      StandWithin(cars.RunStands, path[ib] - SlowingToStand, path[i0] + 1))
    return false;
  const std::vector<double>& r = cars.ReferenceHeldDistance;
  const std::vector<double>& s = cars.RunHeldDistance;
  const double rSpan = r[i0] - r[ib];
  const double sSpan = s[path[i0]] - s[path[ib]];
  if (!(rSpan > 0 && sSpan > 0)) return false;
  const double ratio = sSpan / rSpan;
  const double pace = static_cast<double>(path[i0] - path[ib]) / (i0 - ib);
  const int nS = static_cast<int>(s.size());
  int j = path[i0];
  for (int k = i0 + 1; k < e; ++k) {
    const double target = s[path[i0]] + ratio * (r[k] - r[i0]);
    while (j + 1 < nS && s[j + 1] < target) ++j;
    // Beyond the run's last sample there is no distance to go by: on at the pace before.
    const double at = j + 1 < nS ? j + std::clamp((target - s[j]) / (s[j + 1] - s[j]), 0.0, 1.0)
                                 : path[i0] + pace * (k - i0);
    path[k] = static_cast<int>(std::nearbyint(std::min<double>(at, runLast)));
  }
  return true;
}

// Even interpolation where the reference's steering is steady: the warp has nothing to hold on
// to there and would bunch the whole difference at one end. A steady stretch up to the end of
// the reference, or up to where the run ended, has no place after it: it goes on at the pace
// of the last ten seconds of racing (`PaceUpTo`).
void FillSteady(std::vector<int>& path, std::vector<std::uint8_t> informative, int runLast,
                const SteadyCars& cars) {
  const RaceChannels& r = cars.Reference;
  const RaceChannels& sRun = cars.Run;
  const std::vector<int>& refStands = cars.ReferenceStands;
  const std::vector<int>& runStands = cars.RunStands;
  const std::vector<double>& rDist = cars.ReferenceDistance;
  const std::vector<double>& sDist = cars.RunDistance;
  const int n = static_cast<int>(path.size());
  constexpr int ShortestSteady = 12;
  informative[0] = 1;
  const int runEnd = RowWhereRunEnds(path, runLast);
  for (int i = 1; i < n;) {
    if (informative[i]) {
      ++i;
      continue;
    }
    int e = i;
    while (e < n && !informative[e]) ++e;
    // The last stretch before the run ends is the same as one at the reference's end: the
    // warp's place after it is only where the run stopped, not where the reference was then.
    int f = e;
    while (f < n && informative[f]) ++f;
    const bool pastRun = e < n && runEnd < f;
    const SetOff off =
        e < n && !pastRun ? SetOffBefore(path, i - 1, refStands, runStands) : SetOff{};
    const auto stand =
        std::find_if(refStands.begin(), refStands.end(), [&](int c) { return c > i - 1 && c < e; });
    const bool runStandsToo = StandWithin(runStands, path[i - 1], path[std::min(e, n - 1)]);
    if (e < n && !pastRun && stand != refStands.end() && !runStandsToo &&
        FillAroundStand(path, r.Brake, i - 1, e, *stand)) {
    } else if (off.At >= 0 && e - i >= ShortestSteady && FillAfterSetOff(path, i - 1, e, off)) {
    } else if (e < n && !pastRun && e - i >= ShortestSteady) {
      const double a = path[i - 1];
      const double b = path[e];
      const Braking zone = BrakingZone(r, sRun, i - 1, e, path[i - 1], path[e]);
      const bool held =
          OneMuchSlower(i - 1, e, path[i - 1], path[e]) &&
          !StandWithin(refStands, i - 1 - HeldAwayFromStand, e + HeldAwayFromStand) &&
          !StandWithin(runStands, path[i - 1] - HeldAwayFromStand, path[e] + HeldAwayFromStand);
      const std::vector<double> byDistance =
          held ? PlacesByDistance(cars.ReferenceHeldDistance, cars.RunHeldDistance, i - 1, e,
                                  path[i - 1], path[e])
               : PlacesByDistance(rDist, sDist, i - 1, e, path[i - 1], path[e]);
      const double share = held                                          ? HeldDistanceShare
                           : PacesDiffer(i - 1, e, path[i - 1], path[e]) ? ByDistanceShare
                                                                         : SamePaceByDistanceShare;
      for (int k = i; k < e; ++k) {
        double at = k < zone.From ? a + zone.Pace * (k - (i - 1))
                                  : zone.At + (b - zone.At) * (k - zone.From) / (e - zone.From);
        if (!byDistance.empty()) at += share * (byDistance[k - i] - at);
        path[k] = static_cast<int>(std::nearbyint(at));
      }
    } else if (e == n || (pastRun && e - i >= ShortestSteady)) {
      if (!GoOnByDistance(path, i - 1, e, runLast, cars)) {
        const double pace = PaceUpTo(path, i - 1, refStands, runStands);
        for (int k = i; k < e; ++k) {
          const double at = path[i - 1] + pace * (k - i + 1);
          path[k] = static_cast<int>(std::nearbyint(std::min<double>(at, runLast)));
        }
      }
    }
    i = e;
  }
}

// The pedals of a car slowing down to a stand and setting off from it: seconds of braking and
// of throttle from rest where the other car drives on at speed. They say nothing of the place,
// and matching them with the other car's own brakings pulls the path a corner off.
constexpr int PedalsAroundStand = 8 * SamplesPerSecond;

void DistrustPedalsAroundStands(Features& f, const WithoutStops& cut) {
  const int n = f.Size();
  for (int c = 0; c < static_cast<int>(cut.Kept.size()); ++c) {
    if (cut.End(c) <= cut.Sample(c) + 1) continue;
    if (f.PedalTrust.empty()) f.PedalTrust.assign(static_cast<std::size_t>(n), 1.0f);
    std::fill(f.PedalTrust.begin() + std::max(0, c - PedalsAroundStand),
              f.PedalTrust.begin() + std::min(n, c + PedalsAroundStand), 0.0f);
  }
}

// Where the run's car comes to a stand and sets off again, the reference drives through at
// speed: the run's last seconds of slowing down and first of getting going cover only metres,
// many of its samples to one of the reference's, steeper than the warp may follow. Around the
// place of the stand each car covers the same share of its own estimated distance between two
// places the warp holds on either side, where both cars are moving.
void PlaceAroundRunStands(std::vector<int>& path, const SteadyCars& cars) {
  constexpr int Around = 3 * SamplesPerSecond / 2;
  const int n = static_cast<int>(path.size());
  for (const int c : cars.RunStands) {
    const int at = RowReaching(path, c, n);
    const int a = at - Around;
    const int b = at + Around;
    if (a <= 0 || b >= n - 1 || path[b] <= path[a]) continue;
    if (StandWithin(cars.ReferenceStands, a, b)) continue;
    const std::vector<double> places =
        PlacesByDistance(cars.ReferenceDistance, cars.RunDistance, a, b, path[a], path[b]);
    if (places.empty()) continue;
    for (int k = a + 1; k < b; ++k) path[k] = static_cast<int>(std::nearbyint(places[k - a - 1]));
  }
}

// A short change of the reference's steering that the run does not show near the place the
// warp gives it is one driver's own (a blip of the wheel, a lone key tap, a correction), not a
// place: held there, the path would follow the warp's guess through the noise of a straight.
// Around a stand the warp's place is least sure, and there it is kept.
constexpr int LongestOwnChange = 2 * SamplesPerSecond;
constexpr int NearStand = 10 * SamplesPerSecond;
constexpr double SharedShare = 0.3;

std::vector<std::uint8_t> SharedWithRun(std::vector<std::uint8_t> informative,
                                        const std::vector<std::uint8_t>& runInformative,
                                        const std::vector<int>& path, const SteadyCars& cars) {
  const int nS = static_cast<int>(runInformative.size());
  const auto near = [](const std::vector<int>& stands, int lo, int hi) {
    return StandWithin(stands, lo - NearStand, hi + NearStand);
  };
  ForEachSetRun(informative, [&](int k, int e) {
    if (e - k >= LongestOwnChange || near(cars.ReferenceStands, k, e) ||
        near(cars.RunStands, path[k], path[e - 1]))
      return;
    int shared = 0;
    for (int m = k; m < e; ++m) shared += runInformative[std::clamp(path[m], 0, nS - 1)];
    if (shared < SharedShare * (e - k))
      std::fill(informative.begin() + k, informative.begin() + e, 0);
  });
  return informative;
}

// Where the path reaches the run's last sample before the reference's end, the warp may have
// hurried the run through its last seconds to wait there at the fixed cost a row, rather than
// match them with what the reference drove then. A run that ends early (it retired) reaches
// its end at its own pace; one that reaches it much faster than it drove just before is carried
// on at that pace instead.
constexpr int LastSeconds = 10 * SamplesPerSecond;
constexpr int PaceBefore = 50 * SamplesPerSecond;
constexpr double HurriedPace = 1.4;

void NoRushToTheEnd(std::vector<int>& path, int runLast) {
  const int n = static_cast<int>(path.size());
  const int end = RowWhereRunEnds(path, runLast);
  const int from = end - LastSeconds;
  if (end >= n - 1 || from - PaceBefore < 0) return;
  const double pace = static_cast<double>(path[from] - path[from - PaceBefore]) / PaceBefore;
  const double last = static_cast<double>(path[end] - path[from]) / LastSeconds;
  if (!(pace > 0 && last > HurriedPace * pace)) return;
  for (int k = from + 1; k < n; ++k)
    path[k] = std::min(runLast, static_cast<int>(std::lround(path[from] + pace * (k - from))));
}

// The run's samples for each of the reference's over the race, up to where the run ended (its
// stands cut out of both): how much slower its car goes all round.
double RacePace(const std::vector<int>& path, int runLast) {
  const int end = RowWhereRunEnds(path, runLast);
  return end > 1 ? static_cast<double>(path[end - 1]) / (end - 1) : 1.0;
}

struct RaceResult {
  std::vector<int> Path;  // the run's race sample for every race sample of the reference
  double Match = 0;
};

// Whether the match along the correspondence is wanted: the run's side of a pair is only
// averaged in, and the match is judged on the reference's.
enum class Judge { Match, PathOnly };

RaceResult WarpRace(const ReplayData& reference, const ReplayData& run, Judge judge) {
  const int halfWidth = HalfWidthFor(reference, run);
  WithoutStops rCut = CutStops(RaceChannelsOf(reference));
  WithoutStops sCut = CutStops(RaceChannelsOf(run));
  // Key taps to each driver's own rhythm: smoothing alone would leave a ripple of that rhythm
  // that differs between the drivers, and in the middle of a corner or through a kink the warp
  // would follow it.
  const int referenceTaps = TapPeriod(reference);
  const int runTaps = TapPeriod(run);
  rCut.Channels.Steer = Untapped(rCut.Channels.Steer, referenceTaps);
  sCut.Channels.Steer = Untapped(sCut.Channels.Steer, runTaps);
  // Built in place: a list initialiser would copy the finest level of both runs.
  std::vector<Features> r, s;
  r.reserve(CoarseLevel + 1);
  s.reserve(CoarseLevel + 1);
  r.push_back(BaseFeatures(rCut.Channels, halfWidth));
  s.push_back(BaseFeatures(sCut.Channels, halfWidth));
  DistrustPedalsAroundStands(r[0], rCut);
  DistrustPedalsAroundStands(s[0], sCut);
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
  RaceResult result;
  path = SmoothOffsets(path);
  NoRushToTheEnd(path, s[0].Size() - 1);
  const double racePace = RacePace(path, s[0].Size() - 1);
  const SteadyCars cars{rCut.Channels,
                        sCut.Channels,
                        StandsOf(rCut),
                        StandsOf(sCut),
                        PedalDistance(rCut.Channels),
                        PedalDistance(sCut.Channels, racePace),
                        PedalDistance(rCut.Channels, 1.0, PartThrottleHolds, referenceTaps),
                        PedalDistance(sCut.Channels, racePace, PartThrottleHolds, runTaps)};
  const int runLast = s[0].Size() - 1;
  const std::vector<int> referenceReleases = BrakeReleases(rCut.Channels.Brake);
  const std::vector<int> runReleases = BrakeReleases(sCut.Channels.Brake);
  // The places between the ones the warp holds, from a mask of those.
  const auto place = [&](std::vector<int> placed, std::vector<std::uint8_t> informative) {
    // The brake releases are looked for near the places a first fill gives: the warp's own path
    // through a steady stretch can be a second off.
    std::vector<int> guesses = placed;
    FillSteady(guesses, informative, runLast, cars);
    PinReleases(placed, guesses, informative, referenceReleases, runReleases, runLast,
                cars.ReferenceStands, cars.RunStands);
    FillSteady(placed, std::move(informative), runLast, cars);
    PlaceAroundRunStands(placed, cars);
    return placed;
  };
  std::vector<std::uint8_t> changes = Informative(rCut.Channels, halfWidth);
  std::vector<std::uint8_t> shared =
      SharedWithRun(changes, Informative(sCut.Channels, halfWidth), path, cars);
  // The match is judged on the path held at every change of the reference's steering: dropping
  // the reference's own corrections straightens the path, and a warp through runs of different
  // circuits would then look as plausible as one through the same circuit.
  // Only up to where the run ended: past it, the reference's own corrections can hold that
  // path on the run's last samples for seconds, as if the run crawled.
  if (judge == Judge::PathOnly || shared == changes) {
    path = place(std::move(path), Trimmed(std::move(shared)));
    if (judge == Judge::Match)
      result.Match = MatchAlong(path, r[0], s[0], rCut, sCut, RowWhereRunEnds(path, runLast));
  } else {
    std::vector<int> held = place(path, Trimmed(std::move(changes)));
    path = place(std::move(path), Trimmed(std::move(shared)));
    result.Match = MatchAlong(held, r[0], s[0], rCut, sCut, RowWhereRunEnds(path, runLast));
  }
  const int raceSamples = reference.Seconds * SamplesPerSecond - LeadInSamples;
  result.Path = Uncut(path, rCut, sCut, raceSamples);
  return result;
}

// Never backwards, never outside the run.
void KeepInRun(std::vector<std::int32_t>& j, int runSamples) {
  std::int32_t floor = 0;
  for (auto& v : j) {
    v = std::clamp(v, floor, static_cast<std::int32_t>(runSamples - 1));
    floor = v;
  }
}

// The correspondence as the warp finds it from the reference's side, held where the
// reference's steering changes, with the match along it if judged.
Alignment FromReference(const ReplayData& reference, const ReplayData& run, Judge judge) {
  Alignment out;
  const int nR = reference.Seconds * SamplesPerSecond;
  const int nS = run.Seconds * SamplesPerSecond;
  out.ReferenceSamples = static_cast<std::size_t>(std::max(nR, 0));
  if (nR <= 0 || nS <= 0) return out;
  std::vector<std::int32_t>& j = out.Correspondence;
  j.resize(static_cast<std::size_t>(nR));
  // Both runs start the race at the same sample; before it the cars stand still.
  for (int i = 0; i < std::min(nR, LeadInSamples); ++i) j[i] = std::min(i, nS - 1);
  if (nR > LeadInSamples) {
    if (nS <= LeadInSamples) {
      std::fill(j.begin() + LeadInSamples, j.end(), nS - 1);
    } else {
      const RaceResult race = WarpRace(reference, run, judge);
      for (std::size_t k = 0; k < race.Path.size(); ++k)
        j[LeadInSamples + k] = LeadInSamples + race.Path[k];
      out.Match = race.Match;
    }
  }
  KeepInRun(j, nS);
  return out;
}

// The run's side counts a little less than the reference's: the reference's samples are the
// ones placed, and its own side holds them at its changes of steering, where the run's side
// can only interpolate between the run's.
constexpr double RunSideShare = 0.4;

// Within this many samples of each other, the correspondences found from either side both
// follow the place within the noise of their anchors; twice as far apart, one of them has put
// a stand's jump or the run's end elsewhere, and only the reference's side counts. In between
// the other side's share fades out, so that the path takes no step.
constexpr double SidesAgree = 8;

// Averages `j` (found from the reference's side) with `back` (the reference's sample for every
// run sample, found from the run's side) up to reference sample `upTo`.
void AverageWithRunSide(std::vector<std::int32_t>& j, const std::vector<std::int32_t>& back,
                        int upTo) {
  const int nS = static_cast<int>(back.size());
  int k = 0;
  for (int i = LeadInSamples; i < upTo; ++i) {
    while (k < nS && back[k] < i) ++k;
    if (k >= nS) break;
    // The run's sample at reference sample i: the middle of those mapped onto it, or between
    // the two either side of it.
    double at;
    if (back[k] == i) {
      int e = k;
      while (e + 1 < nS && back[e + 1] == i) ++e;
      at = 0.5 * (k + e);
    } else if (k > 0) {
      at = (k - 1) + static_cast<double>(i - back[k - 1]) / (back[k] - back[k - 1]);
    } else {
      continue;
    }
    const double apart = std::fabs(at - j[i]);
    const double share = RunSideShare * std::clamp(2 - apart / SidesAgree, 0.0, 1.0);
    j[i] = static_cast<std::int32_t>(std::nearbyint(j[i] + share * (at - j[i])));
  }
}

}  // namespace

Alignment Align(const ReplayData& reference, const ReplayData& run) {
  Alignment out = FromReference(reference, run, Judge::Match);
  const int nR = static_cast<int>(out.Correspondence.size());
  const int nS = run.Seconds * SamplesPerSecond;
  if (nR == 0) return out;
  // The warp holds the places where the reference's steering changes and fills in between; the
  // run's own changes lie elsewhere, each driver's noise on them is their own, and found from
  // the run's side the correspondence errs in its own way. Where the two agree, their mean is
  // closer to the place than either.
  if (nR > LeadInSamples && nS > LeadInSamples) {
    const Alignment back = FromReference(run, reference, Judge::PathOnly);
    const auto upTo = static_cast<int>(SamplesWithDelta(out.Correspondence, nS));
    AverageWithRunSide(out.Correspondence, back.Correspondence, upTo);
    KeepInRun(out.Correspondence, nS);
  }
  out.DeltaSamples = SamplesWithDelta(out.Correspondence, static_cast<std::size_t>(nS));
  out.Confident = out.Match >= ConfidentMatch;
  return out;
}

Correspondence JudgedCorrespondence(const ReplayData& reference, const ReplayData& run) {
  Alignment a = Align(reference, run);
  return {std::move(a.Correspondence), a.Match, a.Confident};
}

std::vector<std::int32_t> AlignReplays(const ReplayData& reference, const ReplayData& run) {
  return Align(reference, run).Correspondence;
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
