#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "data/ByteSource.h"

namespace traxelo::testing {

/// Bytes in memory handed out as a file would hand them out, in pieces: each read gives at most
/// the next of `pieces` (taken in turn; none or 0 means as much as asked), so that readers meet
/// short reads at every offset.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes, std::vector<std::size_t> pieces = {})
      : m_bytes(bytes), m_pieces(std::move(pieces)) {}

  std::ptrdiff_t read(std::uint8_t* to, std::size_t n) override {
    if (!m_pieces.empty()) {
      const std::size_t piece = m_pieces[m_nextPiece++ % m_pieces.size()];
      if (piece != 0) n = std::min(n, piece);
    }
    n = std::min(n, m_bytes.size() - m_handed);
    if (n != 0) std::memcpy(to, m_bytes.data() + m_handed, n);
    m_handed += n;
    return static_cast<std::ptrdiff_t>(n);
  }

  /// How many bytes have been read so far.
  std::size_t handed() const { return m_handed; }

 private:
  std::span<const std::uint8_t> m_bytes;
  std::vector<std::size_t> m_pieces;
  std::size_t m_nextPiece = 0;
  std::size_t m_handed = 0;
};

}  // namespace traxelo::testing
