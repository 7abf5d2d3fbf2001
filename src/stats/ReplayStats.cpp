#include "stats/ReplayStats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace traxelo {
namespace {

// Samples of the blocks lo…hi (inclusive) that satisfy pred; an empty window counts nothing.
template <class Pred>
std::int64_t CountInWindow(const std::vector<TSampleBlock>& blocks, std::int64_t lo,
                           std::int64_t hi, Pred pred) {
  std::int64_t n = 0;
  hi = std::min<std::int64_t>(hi, static_cast<std::int64_t>(blocks.size()) - 1);
  for (std::int64_t b = std::max<std::int64_t>(lo, 0); b <= hi; ++b)
    for (std::uint8_t v : blocks[b]) n += pred(v) ? 1 : 0;
  return n;
}

std::string SecondsText(std::int64_t samples) {
  const long double seconds = std::nearbyint(static_cast<long double>(samples) / SamplesPerSecond);
  return std::to_string(static_cast<std::int64_t>(seconds)) + " seconds";
}

}  // namespace

ReplayStatistics ComputeStatistics(const TInputData& replay) {
  const std::int64_t s = replay.Seconds;
  std::uint8_t m = 0;
  for (std::int64_t b = 0; b < s && b < static_cast<std::int64_t>(replay.Acceleration.size()); ++b)
    for (std::uint8_t v : replay.Acceleration[b]) m = std::max(m, v);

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
  // The race starts at block 8; braking counts from one second earlier. Both stop at the
  // sixth-last block, and full throttle means the replay's own highest throttle.
  stats.FullThrottleSamples =
      CountInWindow(replay.Acceleration, 8, s - 6, [m](std::uint8_t v) { return v >= m; });
  stats.BrakingSamples =
      CountInWindow(replay.Brakes, 7, s - 6, [](std::uint8_t v) { return v != 0; });
  stats.FullThrottleTime = SecondsText(stats.FullThrottleSamples);
  stats.BrakingTime = SecondsText(stats.BrakingSamples);
  return stats;
}

}  // namespace traxelo
