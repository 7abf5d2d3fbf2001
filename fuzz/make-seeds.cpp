// traxelo-fuzz-seeds DIR: writes the small seed inputs of fuzz/corpus. Each is a sample stream as
// the fuzz target reads it (the target puts the file header in front).

#include <cstdio>
#include <string>
#include <vector>

#include "ReplayWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Four encoded blocks of 32 bytes each; the two blocks that decoding adds at the end make six.
Bytes SixBlocks() {
  // A positive count repeats the next byte, so 0x20 0x07 is 32 sevens; a negative one announces
  // literals, so 0xE0 (-32) takes the 32 bytes pushed below.
  Bytes s = {0x20, 0x07, 0xE0};
  for (int k = 0; k < 32; ++k) s.push_back(static_cast<std::uint8_t>(k * 7));
  s.insert(s.end(), {0x20, 0x00, 0x20, 0x02, 0x00});
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: traxelo-fuzz-seeds DIR\n", stderr);
    return 2;
  }
  using traxelo::testing::EncodeBlocks;
  using traxelo::testing::InterleaveChannels;
  using traxelo::testing::MakeSyntheticDrive;

  Bytes cut = SixBlocks();
  // Keeps the repeat pair, the literal count and its 32 bytes, so the new terminator falls exactly
  // on a block boundary.
  cut.resize(3 + 32);
  cut.push_back(0x00);
  // 0xFD is -3: three literals and 29 nines fill one block from two runs.
  Bytes literalThenRepeat = {0xFD, 1, 2, 3, 29, 9, 0};
  const auto drive = InterleaveChannels(MakeSyntheticDrive(10, 3));
  Bytes oddBlocks = EncodeBlocks(std::span(drive).first(6));  // 4N + 2 blocks
  // 16 repeats and 8 literals stop at byte 24 of 32.
  Bytes midBlock = {0x10, 0x44, 0xF8, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  const struct {
    const char* Name;
    Bytes Stream;
  } seeds[] = {
      {"terminator-only", {0x00}},
      {"six-blocks", SixBlocks()},
      {"cut-after-two-blocks", cut},
      {"literal-3-repeat-29", literalThenRepeat},
      {"odd-block-count", oddBlocks},
      {"terminator-mid-block", midBlock},
      {"synthetic-10s", EncodeBlocks(drive)},
      {"run-past-block-end", {0x1F, 0x01, 0x02, 0x05, 0x00}},
  };
  try {
    for (const auto& seed : seeds)
      traxelo::testing::WriteBytes(std::string(argv[1]) + "/" + seed.Name, seed.Stream);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "traxelo-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
