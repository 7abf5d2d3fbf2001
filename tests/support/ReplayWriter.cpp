/*
 * Builds replay bytes for tests, the reverse of decoding. Channel data is interleaved into blocks,
 * the blocks are run-length coded, and the stream is placed behind a filled header that carries
 * the colour. MakeSyntheticDrive supplies varied channel data for this path, and WriteBytes puts
 * finished bytes on disk.
 */
#include "ReplayWriter.h"

#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

#include "data/ReplayDecoder.h"

namespace traxelo::testing {

std::vector<std::uint8_t> EncodeBlocks(std::span<const SampleBlock> blocks) {
  std::vector<std::uint8_t> out;
  // The 12 bytes per block are only an estimate; the vector grows if the blocks compress worse.
  out.reserve(blocks.size() * 12 + 1);
  for (const SampleBlock& block : blocks) {
    int i = 0;
    while (i < 32) {
      int run = 1;
      while (i + run < 32 && block[i + run] == block[i]) ++run;
      // A pair of equal bytes stays in a literal run. Since a run here is shorter than three, the
      // literal loop below takes at least one byte, so i always advances.
      if (run >= 3) {
        out.push_back(static_cast<std::uint8_t>(run));
        out.push_back(block[i]);
        i += run;
        continue;
      }
      // A literal run lasts until the next repeat of three or more.
      int n = 0;
      while (i + n < 32) {
        const int j = i + n;
        if (j + 2 < 32 && block[j] == block[j + 1] && block[j] == block[j + 2]) break;
        ++n;
      }
      // The count byte's sign tells the run kinds apart: 3 to 32 repeats one byte, while -1 to -32
      // (255 down to 224) announces that many literal bytes. Zero is left free for the terminator.
      out.push_back(static_cast<std::uint8_t>(-n));
      out.insert(out.end(), block.begin() + i, block.begin() + i + n);
      i += n;
    }
  }
  out.push_back(0);
  return out;
}

// Each channel must hold at least Seconds blocks, as they are indexed without a check.
std::vector<SampleBlock> InterleaveChannels(const ReplayData& data) {
  std::vector<SampleBlock> blocks;
  blocks.reserve(static_cast<std::size_t>(data.Seconds) * 4);
  for (int s = 0; s < data.Seconds; ++s) {
    blocks.push_back(data.Steering[s]);
    blocks.push_back(data.Acceleration[s]);
    blocks.push_back(data.Brakes[s]);
    blocks.push_back(data.Buttons[s]);
  }
  return blocks;
}

std::vector<std::uint8_t> MakeReplayFile(std::span<const std::uint8_t> stream,
                                         ReplayColor storedColor) {
  // The filler is never read; a recognisable pattern makes stray reads show in a failing test.
  std::vector<std::uint8_t> file;
  // Reserving first also keeps GCC 12's -Warray-bounds from misreading the insert below at -O3.
  file.reserve(StreamOffset + stream.size());
  file.resize(StreamOffset, 0xA5);
  file[ColorOffset] = storedColor.Red;
  file[ColorOffset + 1] = storedColor.Green;
  file[ColorOffset + 2] = storedColor.Blue;
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

std::vector<std::uint8_t> MakeReplayFile(const ReplayData& data, ReplayColor storedColor) {
  const auto blocks = InterleaveChannels(data);
  return MakeReplayFile(EncodeBlocks(blocks), storedColor);
}

// The seed sets the phase and the braking interval of 9 to 15 seconds; the rest follows from the
// sample's time.
ReplayData MakeSyntheticDrive(int seconds, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const double phase = std::uniform_real_distribution<double>(0, 6.28)(rng);
  const int brakeEvery = 9 + static_cast<int>(rng() % 7);
  static constexpr int kButtonCodes[] = {2, 3, 4, 5, 16, 32};
  return MakeChannels(seconds, [&](int s, int k, int c) -> int {
    const double t = s + k / 32.0;
    switch (c) {
      case 0:
        // Steering is signed, from -100 to 100; MakeChannels stores -100 as byte 156.
        return static_cast<std::int8_t>(std::lround(100 * std::sin(t * 0.7 + phase)));
      case 1: {
        const bool braking = s % brakeEvery == brakeEvery - 1;
        if (braking) return 0;
        // The curve spans 90 to 270, so its top is cut to 255 to fit a byte.
        const double v = 180 + 90 * std::sin(t * 0.31 + phase);
        return v > 255 ? 255 : static_cast<int>(v);
      }
      case 2:
        // Rises from 60 to 246 within the second, while throttle is 0 in that same second.
        return s % brakeEvery == brakeEvery - 1 ? 60 + 6 * k : 0;
      default:
        return (k == 5 && s % 3 == 0) ? kButtonCodes[(s / 3) % 6] : 0;
    }
  });
}

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace traxelo::testing
