#pragma once
// The replay decoder written as plainly as it can be, for the fuzz targets to check the real one
// against.

#include <cstdint>
#include <span>
#include <string>

#include "data/ReplayDecoder.h"

namespace traxelo::fuzzing {

// The decoding loop as plainly as it can be written, one logical byte read at a time, with the
// reader's error precedence: a repeat run reads its value before the block end is checked, a
// literal run is checked against the block end before its bytes are read.
//
// `priorBlocks` whole blocks of `prior` may be taken as decoded before the stream starts: they
// count towards the length limit and leave `prior` in the work buffer, but are not in the result.
inline Expected<BlockList> ReferenceDecode(std::span<const std::uint8_t> file,
                                           std::size_t priorBlocks = 0,
                                           const SampleBlock& prior = {}) {
  std::size_t pos = StreamOffset;
  const auto readByte = [&](std::uint8_t& v) {
    if (pos >= file.size()) return false;
    v = file[pos++];
    return true;
  };
  const auto invalid = [](std::size_t at) {
    return ReplayError{0, "Invalid replay data at byte " + std::to_string(at)};
  };
  // The prior blocks came from runs too, and the limit was checked after each.
  const auto tooLong = [](std::size_t wholeBlocks) {
    return (wholeBlocks + 2) / 4 > std::size_t{LeadInSeconds} + MaxReplaySeconds;
  };
  if (priorBlocks != 0 && tooLong(priorBlocks)) return ReplayTooLong();
  BlockList result(1);
  SampleBlock work = prior;
  std::size_t b = 0;
  for (;;) {
    int i = 0;
    std::int8_t c = 0;
    do {
      const std::size_t header = pos;
      std::uint8_t byte = 0;
      if (!readByte(byte)) return IoError(IoCode::ReadBeyondEnd);
      c = static_cast<std::int8_t>(byte);
      if (c > 0) {
        std::uint8_t value = 0;
        if (!readByte(value)) return IoError(IoCode::ReadBeyondEnd);
        if (i + c > 32) return invalid(header);
        for (int n = 0; n < c; ++n) work.at(static_cast<std::size_t>(i++)) = value;
      } else if (c < 0) {
        if (i - c > 32) return invalid(header);
        for (int n = 0; n < -c; ++n) {
          std::uint8_t v = 0;
          if (!readByte(v)) return IoError(IoCode::ReadBeyondEnd);
          work.at(static_cast<std::size_t>(i++)) = v;
        }
      }
      // Were the stream to end here, the replay would last (whole blocks + 2) div 4 seconds.
      const std::size_t wholeBlocks = priorBlocks + b + static_cast<std::size_t>(i) / 32;
      if (c != 0 && tooLong(wholeBlocks)) return ReplayTooLong();
    } while (i != 32 && c != 0);
    result.at(b) = work;
    result.emplace_back();
    ++b;
    if (c == 0) return result;
  }
}

}  // namespace traxelo::fuzzing
