#include "coach/Corners.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "coach/Signals.h"

namespace traxelo::coach {
namespace {

// An arc is where the wheel stays beyond this share of lock on one side …
constexpr double ArcFloor = 0.10 * FullLock;
// … and a corner's arc reaches this share. Slightly under the 45 % promised, so that a corner
// right at it is not lost to the smoothing; gentler arcs join the next corner's stretch.
constexpr double CornerPeak = 0.40 * FullLock;
// The apex is the middle of the arc's top: where it stays within this share of its peak.
constexpr double ApexBand = 0.92;
// Turn-in: the arc reaches this share of its peak.
constexpr double TurnInShare = 0.25;
// A lap's corner matches the numbering lap's within this share of a lap.
constexpr double MatchWindow = 0.08;

bool Pressed(const Signals& s, int i) { return s.Brake[i] > 0 || s.Throttle[i] == 0; }

// Numbering: each arc of a lap paired with an arc of the numbering lap, in order, by where in
// the lap it falls and which way it turns. Returns, per arc, the numbering arc's index or −1.
std::vector<int> MatchToTemplate(const std::vector<double>& phase, const std::vector<int>& dir,
                                 const std::vector<double>& tPhase, const std::vector<int>& tDir) {
  const std::size_t a = phase.size(), b = tPhase.size();
  constexpr double Gap = MatchWindow;
  constexpr double Inf = std::numeric_limits<double>::infinity();
  std::vector<std::vector<double>> cost(a + 1, std::vector<double>(b + 1, Inf));
  cost[0][0] = 0;
  for (std::size_t i = 0; i <= a; ++i) {
    for (std::size_t k = 0; k <= b; ++k) {
      if (i > 0) cost[i][k] = std::min(cost[i][k], cost[i - 1][k] + Gap);
      if (k > 0) cost[i][k] = std::min(cost[i][k], cost[i][k - 1] + Gap);
      if (i > 0 && k > 0 && dir[i - 1] == tDir[k - 1]) {
        const double d = std::fabs(phase[i - 1] - tPhase[k - 1]);
        if (d < MatchWindow) cost[i][k] = std::min(cost[i][k], cost[i - 1][k - 1] + d);
      }
    }
  }
  std::vector<int> match(a, -1);
  std::size_t i = a, k = b;
  while (i > 0 && k > 0) {
    const double d = std::fabs(phase[i - 1] - tPhase[k - 1]);
    if (dir[i - 1] == tDir[k - 1] && d < MatchWindow && cost[i][k] == cost[i - 1][k - 1] + d) {
      match[i - 1] = static_cast<int>(k - 1);
      --i, --k;
    } else if (cost[i][k] == cost[i - 1][k] + Gap) {
      --i;
    } else {
      --k;
    }
  }
  return match;
}

}  // namespace

std::vector<Arc> FindArcs(const std::vector<double>& steering, int from, int to, double minPeak) {
  std::vector<Arc> arcs;
  int i = from;
  while (i < to) {
    const int sign = steering[i] > ArcFloor ? 1 : steering[i] < -ArcFloor ? -1 : 0;
    if (sign == 0) {
      ++i;
      continue;
    }
    Arc arc;
    arc.Direction = sign;
    arc.From = i;
    while (i < to && sign * steering[i] > ArcFloor) {
      arc.Peak = std::max(arc.Peak, sign * steering[i]);
      ++i;
    }
    arc.To = i;
    if (arc.Peak < minPeak) continue;
    int top0 = -1, top1 = -1;
    for (int k = arc.From; k < arc.To; ++k) {
      if (sign * steering[k] >= ApexBand * arc.Peak) {
        if (top0 < 0) top0 = k;
        top1 = k;
      }
    }
    arc.Apex = (top0 + top1) / 2;
    arc.TurnIn = arc.From;
    while (arc.TurnIn < arc.Apex && sign * steering[arc.TurnIn] < TurnInShare * arc.Peak)
      ++arc.TurnIn;
    int half = arc.Apex;
    while (half > arc.From && sign * steering[half - 1] >= arc.Peak / 2) --half;
    arc.HalfIn = half;
    if (half > arc.From) {
      const double lo = sign * steering[half - 1], hi = sign * steering[half];
      arc.HalfIn = half - 1 + (hi > lo ? (arc.Peak / 2 - lo) / (hi - lo) : 1.0);
    }
    arc.Unwound = arc.Apex;
    while (arc.Unwound < arc.To && sign * steering[arc.Unwound] > arc.Peak / 2) ++arc.Unwound;
    arcs.push_back(arc);
  }
  return arcs;
}

std::vector<Corner> FindCorners(const TInputData& reference, std::span<const Lap> laps) {
  const Signals s = Flatten(reference);
  return FindCorners(s, Smooth(s.Steering, CornerSmoothing), laps);
}

std::vector<Corner> FindCorners(const Signals& s, const std::vector<double>& steer,
                                std::span<const Lap> laps) {
  std::vector<const Lap*> complete;
  for (const Lap& lap : laps)
    if (lap.Complete && lap.End > lap.Start) complete.push_back(&lap);
  if (complete.empty()) return {};

  std::vector<std::vector<Arc>> arcs;
  for (const Lap* lap : complete) arcs.push_back(FindArcs(steer, lap->Start, lap->End, CornerPeak));
  const auto phaseOf = [&](std::size_t l) {
    std::vector<double> phase;
    std::vector<int> dir;
    for (const Arc& a : arcs[l]) {
      phase.push_back(static_cast<double>(a.Apex - complete[l]->Start) /
                      (complete[l]->End - complete[l]->Start));
      dir.push_back(a.Direction);
    }
    return std::pair{phase, dir};
  };
  // Numbered on a lap with the usual count of arcs, preferring a flying lap to the start's.
  std::vector<std::size_t> counts;
  for (const auto& a : arcs) counts.push_back(a.size());
  std::size_t mode = counts[0], modeVotes = 0;
  for (std::size_t c : counts) {
    const auto votes = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), c));
    if (votes > modeVotes || (votes == modeVotes && c > mode)) mode = c, modeVotes = votes;
  }
  std::size_t numbering = 0;
  for (std::size_t l = complete.size(); l-- > 0;)
    if (counts[l] == mode) numbering = l;
  if (complete.size() > 1 && numbering == 0 && counts.size() > 1) {
    for (std::size_t l = 1; l < complete.size(); ++l)
      if (counts[l] == mode) {
        numbering = l;
        break;
      }
  }
  const auto [tPhase, tDir] = phaseOf(numbering);
  std::vector<std::vector<int>> matches;
  std::vector<int> seen(tPhase.size(), 0);
  for (std::size_t l = 0; l < complete.size(); ++l) {
    const auto [phase, dir] = phaseOf(l);
    matches.push_back(MatchToTemplate(phase, dir, tPhase, tDir));
    for (int m : matches.back())
      if (m >= 0) ++seen[m];
  }
  // A corner the numbering lap alone shows is not one: the same place on most laps is.
  std::vector<int> number(tPhase.size(), 0);
  int next = 1;
  for (std::size_t k = 0; k < tPhase.size(); ++k)
    if (2 * seen[k] > static_cast<int>(complete.size())) number[k] = next++;

  std::vector<Corner> corners;
  for (std::size_t l = 0; l < complete.size(); ++l) {
    for (std::size_t a = 0; a < arcs[l].size(); ++a) {
      const int m = matches[l][a];
      if (m < 0 || number[m] == 0) continue;
      const Arc& arc = arcs[l][a];
      Corner c;
      c.Lap = complete[l]->Number;
      c.Number = number[m];
      c.Direction = arc.Direction;
      c.TurnIn = arc.TurnIn;
      c.Apex = arc.Apex;
      c.HalfIn = arc.HalfIn;
      c.End = arc.Unwound + 1;
      c.Peak = arc.Peak;
      corners.push_back(c);
    }
  }
  // The stretches: each from the previous end to its own, cut short before the next corner's
  // lift or brake, the last one carried to the end of the last complete lap.
  for (std::size_t k = 0; k < corners.size(); ++k) {
    Corner& c = corners[k];
    c.Start = k == 0 ? RaceStart : corners[k - 1].End;
    if (k + 1 < corners.size()) {
      const int limit = corners[k + 1].TurnIn;
      int lift = c.Apex + 1;
      while (lift < c.End && !(Pressed(s, lift) && !Pressed(s, lift - 1))) ++lift;
      // Only a lift that belongs to the next corner cuts: the pedals stay off into its turn-in.
      bool offToNext = true;
      for (int i = lift; i < limit && offToNext; ++i) offToNext = Pressed(s, i);
      if (lift < c.End && offToNext) c.End = lift;
      c.End = std::clamp(c.End, c.Apex + 1, std::max(c.Apex + 1, limit));
    } else {
      c.End = complete.back()->End;
    }
    c.TurnIn = std::clamp(c.TurnIn, c.Start, c.Apex);
  }
  return corners;
}

}  // namespace traxelo::coach
