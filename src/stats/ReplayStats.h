#pragma once

#include <cstdint>
#include <string>

#include "data/ReplayStore.h"

namespace traxelo {

inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clRed = 0x0000FF;

/// The three figures the Infobox shows for one replay.
struct ReplayStatistics {
  std::string FullAcceleration;  ///< "Yes (FF)" or "No (E6)"
  TColor FullAccelerationColor = clRed;
  std::string FullThrottleTime;          ///< "2 seconds"
  std::string BrakingTime;               ///< "0 seconds"
  std::int64_t FullThrottleSamples = 0;  ///< what FullThrottleTime rounds to seconds
  std::int64_t BrakingSamples = 0;       ///< what BrakingTime rounds to seconds
};

/// Highest throttle, time at that throttle from the start to the sixth-last second, and time
/// braking from one second before the start to the sixth-last second.
ReplayStatistics ComputeStatistics(const TInputData& replay);

}  // namespace traxelo
