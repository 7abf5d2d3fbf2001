#pragma once

#include <vector>

#include "data/ReplayStore.h"

namespace traxelo::coach {

/// The channels of a replay as one flat series each, sample by sample.
struct Signals {
  std::vector<int> Steering;  ///< signed, full lock ±127
  std::vector<int> Throttle;  ///< 0 … 255
  std::vector<int> Brake;     ///< 0 … 255
  int Samples() const { return static_cast<int>(Steering.size()); }
};

/// The channels of `data`, flattened.
Signals Flatten(const ReplayData& data);

/// A centred moving average over 2 × `half` + 1 samples (shorter at the ends).
std::vector<double> Smooth(const std::vector<int>& values, int half);

/// The sample where the race starts, after the lead-in.
inline constexpr int RaceStart = LeadInSamples;

}  // namespace traxelo::coach
