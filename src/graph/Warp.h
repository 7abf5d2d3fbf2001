#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo {

/// A run laid along a reference's samples through their correspondence.
struct WarpedReplay {
  std::vector<std::int32_t> Map;  ///< reference sample i → the run's sample at the same place
  ReplayData Data;                ///< sample i is the run's sample Map[i], in every channel
};

/// The run's samples at the reference's: sample i of the result is `run`'s sample map[i]. The
/// result holds whole seconds; a last partial second repeats the last mapped sample.
ReplayData WarpThrough(const ReplayData& run, std::span<const std::int32_t> map);

/// The run warped through its correspondence to a reference, found by the caller.
WarpedReplay WarpReplay(const ReplayData& run, std::vector<std::int32_t> map);

}  // namespace traxelo
