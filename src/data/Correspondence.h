#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace traxelo {

/// A correspondence found by the caller's alignment: for every reference sample the run's
/// sample at the same place, and how far the alignment trusts it.
struct Correspondence {
  Correspondence() = default;
  /// A map taken as right (a line-up's, a test's, one found elsewhere without a judgement).
  Correspondence(std::vector<std::int32_t> map) : Map(std::move(map)) {}  // NOLINT: implicit
  Correspondence(std::vector<std::int32_t> map, double match, bool confident)
      : Map(std::move(map)), Match(match), Confident(confident) {}

  std::vector<std::int32_t> Map;
  double Match = 1;       ///< how well the inputs agree along the map, 0 … 1
  bool Confident = true;  ///< false: the runs do not look like the same circuit
};

/// How many reference samples, from the first, have a delta in a correspondence to a run of
/// `runSamples` samples: up to the first that reaches the run's last sample, unless that is the
/// last reference sample (then all of them). 0 for a run without samples. The alignment that
/// finds a correspondence and the graph that draws its delta both read it here.
inline std::size_t SamplesWithDelta(std::span<const std::int32_t> correspondence,
                                    std::size_t runSamples) {
  if (runSamples == 0) return 0;
  // The run ends where the correspondence first reaches its last sample, unless that is the
  // reference's own end.
  const auto last = std::find(correspondence.begin(), correspondence.end(),
                              static_cast<std::int32_t>(runSamples - 1));
  return last == correspondence.end() || last + 1 == correspondence.end()
             ? correspondence.size()
             : static_cast<std::size_t>(last - correspondence.begin()) + 1;
}

}  // namespace traxelo
