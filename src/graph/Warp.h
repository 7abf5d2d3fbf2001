#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "data/Correspondence.h"
#include "data/ReplayStore.h"

namespace traxelo {

/// A run laid along a reference's samples through their correspondence.
struct WarpedReplay {
  std::vector<std::int32_t> Map;  ///< reference sample i → the run's sample at the same place
  /// Sample i is the run's sample Map[i], in every channel, up to where the run ended (whole
  /// seconds: a last partial second repeats the run's last sample).
  ReplayData Data;
  /// How many of Map's first entries have a delta: past the place where the run ended there
  /// is none, and its trace (and the delta scale) stops there.
  std::size_t DeltaSamples = 0;
  /// The alignment's match, and whether it is trusted: a run that does not match is not warped
  /// and has no delta, its readout says "no match".
  double Match = 1;
  bool Confident = true;

  /// The part of the map that carries a delta, for the run's delta trace.
  std::span<const std::int32_t> deltaMap() const {
    return std::span<const std::int32_t>(Map).first(DeltaSamples);
  }
};

/// The run's samples at the reference's: sample i of the result is `run`'s sample map[i]. The
/// result holds whole seconds; a last partial second repeats the last mapped sample.
ReplayData WarpThrough(const ReplayData& run, std::span<const std::int32_t> map);

/// The run warped through its correspondence to a reference, found by the caller.
WarpedReplay WarpReplay(const ReplayData& run, Correspondence correspondence);

}  // namespace traxelo
