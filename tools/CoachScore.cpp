/*
 * Drives cases whose truth is known from the car model, then measures how closely the found laps,
 * corners, time losses and reasons agree with it. MakeCase puts three differently seeded drivers
 * on one circuit. ScoreCase sends their data through lap finding, corner reading, alignment and
 * coaching, and hands each answer to the scorer for it. The scorers only add to the Tally they are
 * given, so one Tally can collect several cases. Corner and run scoring share TruthOf, which ties
 * a found corner to the model corner it stands for.
 */
#include "CoachScore.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "align/Align.h"
#include "coach/Signals.h"

namespace traxelo::coachscore {
namespace {

// A found corner is the model's when its apex is this close and it turns the same way.
constexpr int ApexTolerance = 16;
// This is 57.15 steering units, which a model corner's Lock() reaches from a severity of about
// 0.37.
constexpr double CornerLock = 0.45 * 127;

// The model corner a found corner stands for: index into reference.Corners, or −1.
int TruthOf(const carmodel::Run& reference, const coach::Corner& c) {
  int best = -1;
  for (std::size_t k = 0; k < reference.Corners.size(); ++k) {
    const auto& p = reference.Corners[k];
    if (p.Direction != c.Direction || std::abs(p.Apex - c.Apex) > ApexTolerance) continue;
    // The nearest apex wins, and the strict comparison keeps the earlier corner on a tie. Two
    // found corners may get the same model corner, so callers that count matches have to allow for
    // that.
    if (best < 0 || std::abs(p.Apex - c.Apex) < std::abs(reference.Corners[best].Apex - c.Apex))
      best = static_cast<int>(k);
  }
  return best;
}

}  // namespace

void Tally::Add(const Tally& o) {
  LapCountsChecked += o.LapCountsChecked;
  LapCountsRight += o.LapCountsRight;
  BoundaryError.insert(BoundaryError.end(), o.BoundaryError.begin(), o.BoundaryError.end());
  LapSecondsError.insert(LapSecondsError.end(), o.LapSecondsError.begin(), o.LapSecondsError.end());
  CornersTrue += o.CornersTrue;
  CornersFound += o.CornersFound;
  CornersDetected += o.CornersDetected;
  FalseCorners += o.FalseCorners;
  ApexError.insert(ApexError.end(), o.ApexError.begin(), o.ApexError.end());
  NumberedChecked += o.NumberedChecked;
  NumberedAlike += o.NumberedAlike;
  LostError.insert(LostError.end(), o.LostError.begin(), o.LostError.end());
  // The one figure that is a maximum and not a sum or a list, so merged tallies keep the worst gap
  // of any run.
  WorstSumGap = std::max(WorstSumGap, o.WorstSumGap);
  for (int i = 0; i < 7; ++i)
    for (int r = 0; r < 7; ++r) Confusion[i][r] += o.Confusion[i][r];
  Perturbed += o.Perturbed;
  Named += o.Named;
  Untouched += o.Untouched;
  NullClaims += o.NullClaims;
  LeaderChecked += o.LeaderChecked;
  LeaderRight += o.LeaderRight;
  NoiseFloors.insert(NoiseFloors.end(), o.NoiseFloors.begin(), o.NoiseFloors.end());
}

// The reference has to be driven first, because its braking decides where the cause may act.
// Driver seeds run in threes (seed 1 gives 4, 5 and 6, seed 2 gives 7, 8 and 9), so neighbouring
// cases share no scatter.
Case MakeCase(std::uint32_t seed, int laps, carmodel::Cause cause) {
  Case c;
  c.Track = carmodel::MakeCircuit(seed * 7919u + 3u, 8 + static_cast<int>(seed % 5));
  c.Injected = cause;
  // A cause is injected where it can act: corners of 45 % lock or more that the reference
  // brakes for (at least half a second on its second lap), no two in a row.
  c.Reference = carmodel::Drive(c.Track, {seed * 3u + 1u, 1.0, carmodel::Cause::None, {}}, laps);
  std::vector<int> eligible;
  for (const carmodel::CornerPass& p : c.Reference.Corners) {
    // The extra 8 units keep candidates clear of the scoring threshold: 65.15 is needed here, a
    // severity just above 0.45. With a single lap, lap 1 stands in for the second.
    if (p.Lap != std::min(2, laps) || c.Track.Corners[p.Index].Lock() < CornerLock + 8) continue;
    int braking = 0;
    // Counts braked samples in the six seconds before the apex, or from the start of the data if
    // that is nearer.
    for (int i = std::max(0, p.Apex - 6 * SamplesPerSecond); i < p.Apex; ++i)
      braking += c.Reference.Data.Brakes[i / SamplesPerSecond][i % SamplesPerSecond] > 0;
    if (braking >= SamplesPerSecond / 2) eligible.push_back(p.Index);
  }
  const int count = static_cast<int>(c.Track.Corners.size());
  // Each pick also strikes out both neighbours, wrapping over the line: with 10 corners, choosing
  // 9 removes 8, 9 and 0. The list may run dry before three picks, so a case can have fewer
  // perturbed corners.
  for (int pick = 0; pick < 3 && !eligible.empty(); ++pick) {
    const std::size_t at = (seed * 5u + static_cast<std::uint32_t>(pick) * 7u) % eligible.size();
    const int chosen = eligible[at];
    c.PerturbedCorners.push_back(chosen);
    std::erase_if(eligible, [&](int k) {
      return k == chosen || (k + 1) % count == chosen || (chosen + 1) % count == k;
    });
  }
  c.Null = carmodel::Drive(c.Track, {seed * 3u + 2u, 1.0, carmodel::Cause::None, {}}, laps);
  c.Perturbed = carmodel::Drive(c.Track, {seed * 3u + 3u, 1.0, cause, c.PerturbedCorners}, laps);
  return c;
}

void ScoreLaps(const carmodel::Run& run, const std::vector<coach::Lap>& laps, Tally& t) {
  int complete = 0;
  for (const coach::Lap& lap : laps) complete += lap.Complete ? 1 : 0;
  ++t.LapCountsChecked;
  // Every finished lap has one crossing, the finish included, so the two counts must be equal.
  if (complete == static_cast<int>(run.Crossings.size())) ++t.LapCountsRight;
  // Each true crossing against the nearest lap end found; each lap's length against the truth.
  int previous = coach::RaceStart;
  for (int crossing : run.Crossings) {
    int nearest = -1;
    for (const coach::Lap& lap : laps)
      if (lap.Complete &&
          (nearest < 0 || std::abs(lap.End - crossing) < std::abs(nearest - crossing)))
        nearest = lap.End;
    // With no complete lap found the error is made huge, so finding nothing cannot pass as
    // accurate. No lap length is scored then.
    const double error = nearest < 0 ? 1e9 : std::abs(nearest - crossing);
    t.BoundaryError.push_back(error);
    for (const coach::Lap& lap : laps) {
      if (lap.Complete && lap.End == nearest) {
        t.LapSecondsError.push_back(
            std::fabs(lap.Seconds() - static_cast<double>(crossing - previous) / SamplesPerSecond));
      }
    }
    // The next true length runs from the true crossing, not the found one, so errors do not carry
    // over into the truth.
    previous = crossing;
  }
}

void ScoreCorners(const carmodel::Run& reference, const std::vector<coach::Corner>& corners,
                  Tally& t) {
  const int lapsDone = static_cast<int>(reference.Crossings.size());
  std::vector<int> truthOf;
  // Found corners are matched against all model corners, gentle ones and those after the finish
  // too, so finding one of these is not counted as false.
  for (const coach::Corner& c : corners) {
    truthOf.push_back(TruthOf(reference, c));
    ++t.CornersDetected;
    if (truthOf.back() < 0) ++t.FalseCorners;
  }
  std::map<int, std::map<int, int>> numbersOf;  // model corner index → number → laps
  for (std::size_t k = 0; k < reference.Corners.size(); ++k) {
    const auto& p = reference.Corners[k];
    if (p.Lap > lapsDone || p.Lock < CornerLock) continue;
    ++t.CornersTrue;
    // Stops at the first match, so a corner found twice raises CornersFound once.
    for (std::size_t d = 0; d < corners.size(); ++d) {
      if (truthOf[d] == static_cast<int>(k)) {
        ++t.CornersFound;
        t.ApexError.push_back(std::abs(corners[d].Apex - p.Apex));
        ++numbersOf[p.Index][corners[d].Number];
        break;
      }
    }
  }
  // A corner should keep its number from lap to lap. One numbered 3, 3 and 4 on three laps adds 3
  // to the checked count and 2 to the alike count.
  for (const auto& [index, numbers] : numbersOf) {
    int total = 0, top = 0;
    for (const auto& [number, count] : numbers) total += count, top = std::max(top, count);
    t.NumberedChecked += total;
    t.NumberedAlike += top;
  }
}

void ScoreRun(const Case& c, const carmodel::Run& run, const coach::RunCoaching& coaching,
              carmodel::Cause injected, const std::vector<int>& perturbed, Tally& t) {
  const std::vector<double> truth = carmodel::TrueDelta(c.Reference, run);
  // Up to the race start no time can have been lost, so the delta is taken as zero there and the
  // array is not read.
  const auto truthAt = [&](int i) { return i <= coach::RaceStart ? 0.0 : truth[i]; };
  double sum = 0;
  std::map<int, std::pair<double, int>> trueLoss, ourLoss;  // number → (sum, laps)
  for (const coach::CornerLoss& loss : coaching.Corners) {
    sum += loss.TimeLost;
    // The loss in a corner is the growth of the delta across it: 0.30 s behind at its start and
    // 0.42 s at its end make 0.12 s.
    const double lost = truthAt(loss.Ref.End) - truthAt(loss.Ref.Start);
    // A place the run never reached gives NaN, which would spoil the sums. Such a corner still
    // counts in `sum` and in the reasons below.
    if (std::isfinite(lost)) {
      t.LostError.push_back(std::fabs(loss.TimeLost - lost));
      trueLoss[loss.Ref.Number].first += lost;
      ++trueLoss[loss.Ref.Number].second;
      ourLoss[loss.Ref.Number].first += loss.TimeLost;
      ++ourLoss[loss.Ref.Number].second;
    }
    const int k = TruthOf(c.Reference, loss.Ref);
    const bool touched = k >= 0 && std::find(perturbed.begin(), perturbed.end(),
                                             c.Reference.Corners[k].Index) != perturbed.end();
    // Reasons and causes are compared as plain numbers, so coach::Reason and carmodel::Cause must
    // keep the same order and stay within the table's seven values.
    const int claimed = static_cast<int>(loss.Why);
    if (touched) {
      ++t.Perturbed;
      ++t.Confusion[static_cast<int>(injected)][claimed];
      if (claimed == static_cast<int>(injected)) ++t.Named;
    } else {
      ++t.Untouched;
      if (loss.Why != coach::Reason::None) ++t.NullClaims;
    }
  }
  t.WorstSumGap = std::max(t.WorstSumGap, std::fabs(sum - coaching.TotalLost));
  // The corner with the biggest mean loss per lap, where the truth has a clear leader.
  const auto leader = [](const std::map<int, std::pair<double, int>>& m, double* lead) {
    int top = -1;
    double first = -1e9, second = -1e9;
    for (const auto& [number, s] : m) {
      const double mean = s.first / s.second;
      if (mean > first) {
        second = first, first = mean, top = number;
      } else if (mean > second) {
        second = mean;
      }
    }
    if (lead) *lead = first - second;
    return std::pair{top, std::pair{first, second}};
  };
  double lead = 0;
  const auto [truthTop, values] = leader(trueLoss, &lead);
  // The lead must pass both tests. Means of 0.80 and 0.74 differ by 0.06 s, but 0.80 is below 1.1
  // × 0.74 = 0.814, so that run is not checked.
  if (truthTop > 0 && lead > 0.05 && values.first > 1.1 * values.second && values.first > 0) {
    ++t.LeaderChecked;
    if (leader(ourLoss, nullptr).first == truthTop) ++t.LeaderRight;
  }
}

// The case needs at least two laps, since the shortened run ends halfway between the last two
// crossings: with crossings at 9000 and 12000 it is cut at 10500.
void ScoreCase(const Case& c, Tally& t) {
  const TInputData* donors[] = {&c.Reference.Data};
  ScoreLaps(c.Reference, coach::FindLaps(c.Reference.Data), t);
  ScoreLaps(c.Null, coach::FindLaps(c.Null.Data), t);
  ScoreLaps(c.Perturbed, coach::FindLaps(c.Perturbed.Data), t);
  // A run cut short borrows its crossings' pattern from the reference.
  const carmodel::Run cut =
      carmodel::Truncate(c.Null, (c.Null.Crossings.back() + c.Null.Crossings.end()[-2]) / 2);
  ScoreLaps(cut, coach::FindLaps(cut.Data, donors), t);

  const coach::Reference ref = coach::ReadReference(c.Reference.Data);
  t.NoiseFloors.push_back(ref.NoiseFloor);
  ScoreCorners(c.Reference, ref.Corners, t);
  for (const carmodel::Run* run : {&c.Null, &c.Perturbed}) {
    const auto j = align::AlignReplays(c.Reference.Data, run->Data);
    const coach::RunCoaching coaching = coach::CoachRun(ref, run->Data, j);
    // The runs are told apart by address. The null run gets no cause and an empty list, so any
    // reason claimed for it counts as a null claim.
    const bool perturbed = run == &c.Perturbed;
    ScoreRun(c, *run, coaching, perturbed ? c.Injected : carmodel::Cause::None,
             perturbed ? c.PerturbedCorners : std::vector<int>{}, t);
  }
}

}  // namespace traxelo::coachscore
