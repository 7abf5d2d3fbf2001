#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "data/ReplayStore.h"

// Pieces of a run-length coded sample stream, for decoder and reader fixtures.

namespace traxelo::testing {

using Bytes = std::vector<std::uint8_t>;

/// A block of one value.
inline SampleBlock Filled(std::uint8_t v) {
  SampleBlock b;
  b.fill(v);
  return b;
}

/// A block of 32 values counting up from `first`.
inline SampleBlock Counting(std::uint8_t first) {
  SampleBlock b;
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = static_cast<std::uint8_t>(first + k);
  return b;
}

/// The parts one after the other.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

/// A literal run of a whole block counting up from `first`.
inline Bytes Literal32(std::uint8_t first) {
  const SampleBlock b = Counting(first);
  Bytes out;
  // Reserving first keeps GCC 12's -Warray-bounds from misreading the insert at -O3.
  out.reserve(1 + b.size());
  out.push_back(0xE0);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace traxelo::testing
