#include "stats/ReplayStats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "data/TimeText.h"

namespace traxelo {
namespace {

// Samples of a channel that the replay holds: `Seconds` blocks, or fewer if fewer are stored.
long long StoredSamples(const ReplayData& replay, const std::vector<SampleBlock>& blocks) {
  const long long seconds = std::clamp<long long>(replay.Seconds, 0, std::ssize(blocks));
  return seconds * SamplesPerSecond;
}

const std::uint8_t* Bytes(const std::vector<SampleBlock>& blocks) {
  static_assert(sizeof(SampleBlock) == SamplesPerSecond);
  return reinterpret_cast<const std::uint8_t*>(blocks.data());
}

}  // namespace

RangeStatistics ComputeRangeStatistics(const ReplayData& replay, long long first, long long last,
                                       std::uint8_t fullThrottle) {
  RangeStatistics r;
  first = std::max(first, 0LL);
  // The blocks lie back to back, so a channel reads as one run of bytes.
  const long long throttleEnd = std::min(last + 1, StoredSamples(replay, replay.Acceleration));
  const std::uint8_t* throttle = Bytes(replay.Acceleration);
  for (long long k = first; k < throttleEnd; ++k) {
    const std::uint8_t v = throttle[k];
    r.FullThrottleSamples += v >= fullThrottle ? 1 : 0;
    r.ThrottleSum += v;
    r.HighestThrottle = std::max(r.HighestThrottle, v);
  }
  r.Samples = std::max(0LL, throttleEnd - first);
  const long long brakeEnd = std::min(last + 1, StoredSamples(replay, replay.Brakes));
  const std::uint8_t* brakes = Bytes(replay.Brakes);
  for (long long k = first; k < brakeEnd; ++k) r.BrakingSamples += brakes[k] != 0 ? 1 : 0;
  return r;
}

std::uint8_t HighestThrottle(const ReplayData& replay) {
  return ComputeRangeStatistics(replay, 0, StoredSamples(replay, replay.Acceleration) - 1, 255)
      .HighestThrottle;
}

ReplayStatistics ComputeStatistics(const ReplayData& replay) {
  const long long s = replay.Seconds;
  const std::uint8_t m = HighestThrottle(replay);
  ReplayStatistics stats;
  if (m == 255) {
    stats.FullAcceleration = "Yes (FF)";
    stats.FullAccelerationColor = clGreen;
  } else {
    char text[16];
    std::snprintf(text, sizeof text, "No (%02X)", m);
    stats.FullAcceleration = text;
    stats.FullAccelerationColor = clRed;
  }
  // The race starts at block 8; braking counts from one second earlier. Both stop at the end
  // of the sixth-last block, and full throttle means the replay's own highest throttle.
  const long long windowEnd = (s - 5) * SamplesPerSecond - 1;
  stats.FullThrottleSamples =
      ComputeRangeStatistics(replay, LeadInSamples, windowEnd, m).FullThrottleSamples;
  stats.BrakingSamples =
      ComputeRangeStatistics(replay, LeadInSamples - SamplesPerSecond, windowEnd, m).BrakingSamples;
  stats.FullThrottleTime = RoundedSeconds(stats.FullThrottleSamples) + " seconds";
  stats.BrakingTime = RoundedSeconds(stats.BrakingSamples) + " seconds";
  return stats;
}

}  // namespace traxelo
