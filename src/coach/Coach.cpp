#include "coach/Coach.h"

#include <algorithm>
#include <cmath>

#include "coach/Signals.h"

namespace traxelo::coach {
namespace {

constexpr double Dt = 1.0 / SamplesPerSecond;
// The delta at a stretch's end is the mean over this many samples either side: the alignment
// moves in whole samples, the car does not.
constexpr int DeltaHalfWindow = 6;
constexpr double DeltaQuantum = 1e5;
// Pedals: "off" is no brake and at most this much throttle; "picked up" is at least this much.
constexpr int ThrottleOff = 5;
constexpr int ThrottlePicked = 190;
// A reversal of the steering counts once the wheel has come back this far.
constexpr double ReversalSize = 5;
// A figure is a cause only beyond this many spreads of the reference's own scatter (two
// drivers' scatter, hence √2) and beyond a floor a player would notice.
constexpr double Spreads = 3.5;
// The onset's spread is measured against the turn-in, which adds the wheel's own jitter.
constexpr double BrakeSpreads = 2;
constexpr double BrakeFloor = 0.2, CoastFloor = 0.15, PickupFloor = 0.15;
constexpr double CorrectionsFloor = 3;
constexpr double MidFloor = 0.08;
// The noise floor never drops below a frame's worth of time.
constexpr double MinNoise = 0.02;
// A run matches the reference unless more than this share of its ten-second windows runs at a
// pace outside [MinRate, 1 / MinRate] of the reference's.
constexpr int MatchWindow = 10 * SamplesPerSecond;
constexpr double MinRate = 0.75;
constexpr double MaxWarpedShare = 0.2;

// Figures of one drive through one corner, in samples.
struct Figures {
  std::optional<int> BrakeOnset;  // sample
  int Coast = 0;
  std::optional<int> Pickup;  // samples after the apex
  int Reversals = 0;
  int Apex = 0;
};

Figures Measure(const Signals& s, const std::vector<double>& steer, int from, int turnIn, int apex,
                int end) {
  const int n = s.Samples();
  Figures f;
  f.Apex = apex;
  from = std::clamp(from, 1, n - 1);
  apex = std::clamp(apex, from, n - 1);
  // The corner's own braking: the last onset before the apex (a stretch may hold a straight
  // with another braking point, for a kink, before it).
  for (int i = apex; i >= from; --i) {
    if (s.Brake[i] > 0 && s.Brake[i - 1] == 0) {
      f.BrakeOnset = i;
      break;
    }
  }
  for (int i = from; i < apex; ++i)
    if (s.Brake[i] == 0 && s.Throttle[i] <= ThrottleOff) ++f.Coast;
  for (int i = apex; i < std::min(n, end + 2 * SamplesPerSecond); ++i) {
    if (s.Throttle[i] >= ThrottlePicked) {
      f.Pickup = i - apex;
      break;
    }
  }
  // Reversals: turning points of the wheel, each once it has come back `ReversalSize`.
  int dir = 0;
  double extreme = steer[std::clamp(turnIn, 0, n - 1)];
  for (int i = std::clamp(turnIn, 0, n - 1); i < std::min(n, end); ++i) {
    const double v = steer[i];
    if (dir >= 0 && v > extreme) {
      extreme = v, dir = 1;
    } else if (dir <= 0 && v < extreme) {
      extreme = v, dir = -1;
    } else if (std::fabs(v - extreme) >= ReversalSize) {
      if (dir != 0) ++f.Reversals;
      dir = v > extreme ? 1 : -1;
      extreme = v;
    }
  }
  return f;
}

// The robust spread of values around their own group's mean, over all groups of two or more;
// each deviation is scaled up for the mean it was taken from.
double PooledSpread(const std::vector<std::vector<double>>& groups) {
  std::vector<double> deviations;
  for (const auto& g : groups) {
    if (g.size() < 2) continue;
    double mean = 0;
    for (double x : g) mean += x;
    mean /= g.size();
    const double scale = std::sqrt(g.size() / (g.size() - 1.0));
    for (double x : g) deviations.push_back(std::fabs(x - mean) * scale);
  }
  if (deviations.empty()) return 0;
  std::sort(deviations.begin(), deviations.end());
  return 1.4826 * deviations[deviations.size() / 2];
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = a.size();
  if (n < 2) return 0;
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

}  // namespace

std::string_view ReasonName(Reason reason) {
  switch (reason) {
    case Reason::EarlyBraking:
      return "early-braking";
    case Reason::LateBraking:
      return "late-braking";
    case Reason::Coasting:
      return "coasting";
    case Reason::LateThrottle:
      return "late-throttle";
    case Reason::Corrections:
      return "corrections";
    case Reason::SlowerMidCorner:
      return "slower-mid-corner";
    case Reason::None:
      break;
  }
  return "none";
}

Reference ReadReference(const TInputData& reference, std::span<const TInputData* const> donors) {
  Reference ref;
  ref.Inputs = Flatten(reference);
  ref.Steering = Smooth(ref.Inputs.Steering, CornerSmoothing);
  const Signals& s = ref.Inputs;
  const std::vector<double>& steer = ref.Steering;
  ref.Laps = FindLaps(s, donors);
  ref.Corners = FindCorners(s, ref.Steering, ref.Laps);
  int numbers = 0;
  for (const Corner& c : ref.Corners) numbers = std::max(numbers, c.Number);
  std::vector<std::vector<double>> brake(numbers), coast(numbers), pickup(numbers), rev(numbers),
      time(numbers);
  for (const Corner& c : ref.Corners) {
    const Figures f = Measure(s, steer, c.Start, c.TurnIn, c.Apex, c.End);
    const auto k = static_cast<std::size_t>(c.Number - 1);
    if (f.BrakeOnset) brake[k].push_back((c.HalfIn - *f.BrakeOnset) * Dt);
    coast[k].push_back(f.Coast * Dt);
    if (f.Pickup) pickup[k].push_back(*f.Pickup * Dt);
    rev[k].push_back(f.Reversals);
    // The first lap's first stretch holds the standing start: not a lap-to-lap scatter.
    if (c.Start != RaceStart) time[k].push_back((c.End - c.Start) * Dt);
  }
  // One spread per figure, pooled over the corners: a corner sees only a few laps.
  const auto pooled = [&](const std::vector<std::vector<double>>& perCorner) {
    return std::vector<double>(static_cast<std::size_t>(numbers), PooledSpread(perCorner));
  };
  ref.BrakeSpread = pooled(brake);
  ref.CoastSpread = pooled(coast);
  ref.PickupSpread = pooled(pickup);
  ref.CorrectionsSpread = pooled(rev);
  for (int k = 0; k < numbers; ++k) ref.UsualCorrections.push_back(Median(rev[k]));
  ref.NoiseFloor = std::max(MinNoise, std::sqrt(2.0) * PooledSpread(time));
  return ref;
}

RunCoaching CoachRun(const Reference& ref, const TInputData& run, std::span<const std::int32_t> j) {
  RunCoaching out;
  const Signals& rs = ref.Inputs;
  const Signals os = Flatten(run);
  const int n = rs.Samples();
  const int m = os.Samples();
  if (n == 0 || m == 0 || static_cast<int>(j.size()) != n) {
    out.Matches = n == 0 || m == 0 ? false : out.Matches;
    return out;
  }
  const std::vector<double>& rSteer = ref.Steering;
  const std::vector<double> oSteer = Smooth(os.Steering, CornerSmoothing);
  const std::vector<double>& oArcSteer = oSteer;

  // The delta at a boundary, averaged over a few samples; zero at the race start by definition.
  const auto deltaAt = [&](int b) {
    if (b <= RaceStart) return 0.0;
    const int a = std::max(RaceStart, b - DeltaHalfWindow);
    const int e = std::min(n - 1, b + DeltaHalfWindow);
    double sum = 0;
    for (int i = a; i <= e; ++i) sum += j[i] - i;
    // Whole hundred-thousandths of a second: the losses then print exactly with five
    // decimals, and the printed ones add up to the printed total.
    return std::nearbyint(sum / (e - a + 1) * Dt * DeltaQuantum) / DeltaQuantum;
  };
  const auto at = [&](int i) { return j[std::clamp(i, 0, n - 1)]; };

  // Which of the run's arcs is the reference corner's: same way, near where the alignment puts
  // it. Empty when the run shows no such arc there.
  const auto runArc = [&](const Corner& c) -> std::optional<Arc> {
    const int lo = std::max(0, at(c.Start) - SamplesPerSecond);
    const int hi = std::min(m, at(c.End) + SamplesPerSecond);
    std::optional<Arc> best;
    for (const Arc& a : FindArcs(oArcSteer, lo, hi, 0.5 * c.Peak)) {
      if (a.Direction != c.Direction) continue;
      if (!best || std::abs(a.Apex - at(c.Apex)) < std::abs(best->Apex - at(c.Apex))) best = a;
    }
    return best;
  };

  // On the same circuit the run's clock runs at the reference's pace give or take a third;
  // a run elsewhere can only be fitted by warping it far beyond that over long stretches.
  int windows = 0, warped = 0;
  for (int i = RaceStart; i + MatchWindow < n; i += SamplesPerSecond) {
    if (j[i + MatchWindow] >= m - 2) break;
    const double rate = static_cast<double>(j[i + MatchWindow] - j[i]) / MatchWindow;
    ++windows;
    if (rate < MinRate || rate > 1 / MinRate) ++warped;
  }
  if (windows > 0 && warped > MaxWarpedShare * windows) {
    out.Matches = false;
    return out;
  }

  const double sq2 = std::sqrt(2.0);
  for (const Corner& c : ref.Corners) {
    // A stretch the run never finishes is not reported.
    if (at(c.End) >= m - 2) break;
    CornerLoss loss;
    loss.Ref = c;
    const double d0 = deltaAt(c.Start), d1 = deltaAt(c.TurnIn), d2 = deltaAt(c.Apex),
                 d3 = deltaAt(c.End);
    loss.EntryLost = d1 - d0;
    loss.MidLost = d2 - d1;
    loss.ExitLost = d3 - d2;
    loss.TimeLost = d3 - d0;

    const auto k = static_cast<std::size_t>(c.Number - 1);
    const Figures rf = Measure(rs, rSteer, c.Start, c.TurnIn, c.Apex, c.End);
    const auto arc = runArc(c);
    const int oApex = arc ? arc->Apex : at(c.Apex);
    const int oTurnIn = arc ? arc->TurnIn : at(c.TurnIn);
    const Figures of = Measure(os, oSteer, at(c.Start), oTurnIn, oApex, at(c.End));

    // Evidence for each cause: how many thresholds the figure is beyond.
    // Each figure beyond its threshold is evidence; the cause named is the first in the
    // corner's order (lift, brake, wheel, throttle): a late brake that slides the car wide also
    // delays the throttle, and coasting lets the car brake later.
    constexpr Reason Order[] = {Reason::Coasting, Reason::EarlyBraking, Reason::LateBraking,
                                Reason::Corrections, Reason::LateThrottle};
    double evidenceOf[7] = {};
    const auto consider = [&](Reason r, double evidence) {
      evidenceOf[static_cast<int>(r)] = evidence;
    };
    // The run's brake onset on the reference's clock: the reference sample at the same place.
    if (rf.BrakeOnset && of.BrakeOnset) {
      const int place =
          static_cast<int>(std::lower_bound(j.begin(), j.end(), *of.BrakeOnset) - j.begin());
      // The alignment matches pedal events too and can pull a late onset onto the reference's;
      // timed against the turn-in instead, a late brake shows. A slower corner stretches that
      // time, though, so earlier braking is judged on the place alone.
      const double oHalfIn = arc ? arc->HalfIn : at(static_cast<int>(c.HalfIn));
      const double againstTurnIn = ((c.HalfIn - *rf.BrakeOnset) - (oHalfIn - *of.BrakeOnset)) * Dt;
      const double atPlace = (place - *rf.BrakeOnset) * Dt;
      // A slower corner stretches the time to the turn-in as early braking does, but it also
      // costs after the turn-in; where nothing is lost there, the turn-in timing stands.
      const double later = std::max(atPlace, againstTurnIn);
      const bool keptPace = loss.MidLost + loss.ExitLost <= ref.NoiseFloor / 2;
      const double earlier = keptPace ? std::min(atPlace, againstTurnIn) : atPlace;
      const double onset = later > BrakeFloor / 2 ? later : earlier;
      loss.BrakeOnset = onset;
      const double evidence =
          std::fabs(onset) / std::max(BrakeFloor, BrakeSpreads * sq2 * ref.BrakeSpread[k]);
      // Early braking costs before the turn-in; late braking overshoots and costs after it.
      // Braking later because the car arrives slower costs nothing after the turn-in.
      if (onset < 0 && (evidence >= 2 || loss.EntryLost > 0))
        consider(Reason::EarlyBraking, evidence);
      // Braking later because a slow exit before brings the car in slower shifts the onset by
      // less than the floor; a late brake is a cause even where the brake's reserve saved it.
      if (onset > 0) consider(Reason::LateBraking, evidence);
    }
    loss.Coast = (of.Coast - rf.Coast) * Dt;
    consider(Reason::Coasting,
             *loss.Coast / std::max(CoastFloor, Spreads * sq2 * ref.CoastSpread[k]));
    if (rf.Pickup && of.Pickup) {
      loss.ThrottlePickup = (*of.Pickup - *rf.Pickup) * Dt;
      consider(Reason::LateThrottle,
               *loss.ThrottlePickup / std::max(PickupFloor, Spreads * sq2 * ref.PickupSpread[k]));
    }
    loss.Corrections = of.Reversals - rf.Reversals;
    consider(Reason::Corrections,
             (of.Reversals - ref.UsualCorrections[k]) /
                 std::max(CorrectionsFloor, Spreads * sq2 * ref.CorrectionsSpread[k]));
    double best = 1;
    Reason why = Reason::None;
    for (Reason r : Order) {
      if (evidenceOf[static_cast<int>(r)] > 1) {
        why = r, best = evidenceOf[static_cast<int>(r)];
        break;
      }
    }
    // A gain is only ever put down to a cause the inputs show plainly.
    if (why != Reason::None && why != Reason::LateBraking && loss.TimeLost < -ref.NoiseFloor &&
        best < 2)
      why = Reason::None, best = 1;
    // Slower through the corner with nothing else to show for it: time lost from the turn-in
    // on. A slow exit before only brings the car in slower, and both cars brake to the corner's
    // speed, so carried-over pace is gone by the turn-in; the alignment is exact there, where
    // the wheel moves, unlike on the straight before.
    const double cornerLost = loss.MidLost + loss.ExitLost;
    const double midLimit = std::max(MidFloor, ref.NoiseFloor);
    if (why == Reason::None && cornerLost > midLimit && loss.MidLost > midLimit / 3) {
      why = Reason::SlowerMidCorner;
      best = cornerLost / midLimit;
    }
    loss.Why = why;

    // Confidence: how well the steering lines up here, and how clear the figure and loss are.
    std::vector<double> a, b;
    for (int i = c.Start; i < c.End; ++i) {
      a.push_back(rSteer[i]);
      b.push_back(oSteer[std::clamp(static_cast<int>(j[i]), 0, m - 1)]);
    }
    const double quality = std::clamp(Correlation(a, b), 0.0, 1.0);
    const double size = std::min(1.0, std::fabs(loss.TimeLost) / (3 * ref.NoiseFloor));
    loss.Confidence = why == Reason::None
                          ? quality * (1 - 0.5 * size)
                          : quality * (0.5 + 0.25 * std::min(1.0, best - 1) + 0.25 * size);
    out.Corners.push_back(loss);
    out.TotalLost = d3;
  }
  return out;
}

}  // namespace traxelo::coach
