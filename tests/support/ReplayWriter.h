#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo::testing {

/// Run-length codes blocks the way the game writes them: repeat runs for three or more equal
/// bytes, literal runs otherwise, no run crossing a block end, then the zero terminator.
std::vector<std::uint8_t> EncodeBlocks(std::span<const SampleBlock> blocks);

/// The four channels interleaved per second (steering, throttle, brakes, buttons).
std::vector<SampleBlock> InterleaveChannels(const ReplayData& data);

/// A whole replay file: filler up to the stream, the colour bytes at their offset, then stream.
std::vector<std::uint8_t> MakeReplayFile(std::span<const std::uint8_t> stream,
                                         ReplayColor storedColor = {});

/// A whole replay file holding the given channels.
std::vector<std::uint8_t> MakeReplayFile(const ReplayData& data, ReplayColor storedColor = {});

/// Channels of `seconds` seconds, every sample from gen(second, sample-in-second, channel).
template <class Gen>
ReplayData MakeChannels(int seconds, Gen gen) {
  ReplayData d;
  d.Seconds = seconds;
  std::vector<SampleBlock>* channels[4] = {&d.Steering, &d.Acceleration, &d.Brakes, &d.Buttons};
  for (int c = 0; c < 4; ++c) {
    channels[c]->resize(seconds);
    for (int s = 0; s < seconds; ++s)
      for (int k = 0; k < 32; ++k) (*channels[c])[s][k] = static_cast<std::uint8_t>(gen(s, k, c));
  }
  return d;
}

/// A synthetic replay with varied driving, for benchmarks and random tests.
ReplayData MakeSyntheticDrive(int seconds, std::uint32_t seed);

/// Writes bytes to a file; throws std::runtime_error on failure.
void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace traxelo::testing
