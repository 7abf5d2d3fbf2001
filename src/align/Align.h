#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo::align {

/// For every sample i of `reference`, the sample j(i) of `run` where the car was at the same
/// place on the track, found from the inputs alone. The result has one entry per reference
/// sample; it never decreases, stays within 0 ≤ j < the run's sample count, and maps the lead-in
/// to itself. Identical replays give j(i) = i. Empty when either replay holds no sample.
/// Time and memory grow linearly with the replays' length.
std::vector<std::int32_t> AlignReplays(const ReplayData& reference, const ReplayData& run);

/// How far the run is behind the reference at reference sample i, in seconds: (j(i) − i) / 32.
/// Positive where the run is slower.
double TimeDeltaAt(std::span<const std::int32_t> correspondence, std::size_t i);

/// `TimeDeltaAt` for every reference sample.
std::vector<double> TimeDelta(std::span<const std::int32_t> correspondence);

}  // namespace traxelo::align
