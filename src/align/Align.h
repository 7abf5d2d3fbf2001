#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/Correspondence.h"
#include "data/ReplayStore.h"

namespace traxelo::align {

/// A match below this is not trusted: the runs do not look like the same circuit. It sits
/// about midway between the lowest score of one circuit's runs and the highest of different
/// circuits' (0.64 and 0.40 over 2,200 pairs of two and five minutes of racing).
inline constexpr double ConfidentMatch = 0.55;

/// What the alignment of a run to a reference found.
struct Alignment {
  /// For every reference sample i, the run's sample j(i) at the same place (see `AlignReplays`).
  std::vector<std::int32_t> Correspondence;
  /// How many reference samples, from the first, have a delta: past the place where the run
  /// ended (it retired, or finished a lap short) the reference has nothing to compare with.
  /// `ReferenceSamples` when the run went as far; 0 when the run holds no sample.
  std::size_t DeltaSamples = 0;
  /// The reference's sample count (the correspondence's size, unless the run is empty).
  std::size_t ReferenceSamples = 0;
  /// How well the runs agree along the correspondence found from the reference's side (the
  /// run's side is averaged in after it is judged), 0 … 1: the share of the race where the run
  /// keeps a pace a driver on the same circuit could (0.6 … 1.6 s per second of the reference
  /// over four seconds) to the fourth power, times the mean correlation of the two runs'
  /// smoothed steering, its rate of change, throttle and brake, each sample of the reference
  /// against the run's at the same place (a negative correlation counts as 0). Up to where the
  /// run ends; the seconds around a stand are left out; less than two seconds of racing score
  /// 0. From two minutes of racing on, runs of one circuit score 0.64 or more however different
  /// the drivers (most 0.8 or more), and runs of different circuits 0.45 or less (most 0.2 or
  /// less).
  double Match = 0;
  /// Match ≥ `ConfidentMatch`: the correspondence can be trusted.
  bool Confident = false;

  /// Whether the run ends before the reference's place does.
  bool runEndsEarly() const { return DeltaSamples < ReferenceSamples; }
};

/// The alignment of `run` to `reference`, with its match and where the run ends.
Alignment Align(const ReplayData& reference, const ReplayData& run);

/// For every sample i of `reference`, the sample j(i) of `run` where the car was at the same
/// place on the track, found from the inputs alone. The result has one entry per reference
/// sample; it never decreases, stays within 0 ≤ j < the run's sample count, and maps the lead-in
/// to itself. Identical replays give j(i) = i. Empty when either replay holds no sample.
/// Time and memory grow linearly with the replays' length.
std::vector<std::int32_t> AlignReplays(const ReplayData& reference, const ReplayData& run);

using traxelo::SamplesWithDelta;

/// `Align` as the graph takes it: the correspondence with the match and its judgement.
Correspondence JudgedCorrespondence(const ReplayData& reference, const ReplayData& run);

/// How far the run is behind the reference at reference sample i, in seconds: (j(i) − i) / 32.
/// Positive where the run is slower.
double TimeDeltaAt(std::span<const std::int32_t> correspondence, std::size_t i);

/// `TimeDeltaAt` for every reference sample.
std::vector<double> TimeDelta(std::span<const std::int32_t> correspondence);

}  // namespace traxelo::align
