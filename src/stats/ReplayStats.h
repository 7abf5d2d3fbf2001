#pragma once

#include <cstdint>
#include <string>

#include "data/ReplayStore.h"

namespace traxelo {

inline constexpr PackedColor clGreen = 0x008000;
inline constexpr PackedColor clRed = 0x0000FF;

/// The three figures the Infobox shows for one replay.
struct ReplayStatistics {
  std::string FullAcceleration;  ///< "Yes (FF)" or "No (E6)"
  PackedColor FullAccelerationColor = clRed;
  std::string FullThrottleTime;          ///< "2 seconds"
  std::string BrakingTime;               ///< "0 seconds"
  std::int64_t FullThrottleSamples = 0;  ///< what FullThrottleTime rounds to seconds
  std::int64_t BrakingSamples = 0;       ///< what BrakingTime rounds to seconds
};

/// Figures over a range of one replay's samples.
struct RangeStatistics {
  long long Samples = 0;              ///< samples of the range that the replay holds
  long long FullThrottleSamples = 0;  ///< throttle at or above the full-throttle value
  long long BrakingSamples = 0;       ///< brake other than 0
  long long ThrottleSum = 0;
  std::uint8_t HighestThrottle = 0;

  friend bool operator==(const RangeStatistics&, const RangeStatistics&) = default;
};

/// The figures over the samples first … last (inclusive); samples outside the replay count
/// nothing, an empty range gives zeros. `fullThrottle` is the throttle that counts as full.
RangeStatistics ComputeRangeStatistics(const ReplayData& replay, long long first, long long last,
                                       std::uint8_t fullThrottle);

/// The replay's highest throttle over all of it, lead-in included.
std::uint8_t HighestThrottle(const ReplayData& replay);

/// Highest throttle, time at that throttle from the start to the sixth-last second, and time
/// braking from one second before the start to the sixth-last second.
ReplayStatistics ComputeStatistics(const ReplayData& replay);

}  // namespace traxelo
