#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "graph/Surface.h"

namespace traxelo {

/// A plain 32-bit pixel buffer (0xFFRRGGBB per pixel, as QImage::Format_RGB32), not owned.
struct RasterView {
  std::uint32_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  std::ptrdiff_t Stride = 0;  ///< pixels from one row to the next

  std::uint32_t* row(int y) const { return Bits + Stride * y; }
};

/// Pixel of a colour value (red + 256 green + 65536 blue).
constexpr std::uint32_t PixelFromColor(PackedColor c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

/// Colour value of a pixel.
constexpr PackedColor ColorFromPixel(std::uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

/// Every pixel becomes `pixel`.
void RasterFill(const RasterView& r, std::uint32_t pixel);

/// A line with the window system's LineTo rule: the pixel at (x0, y0) is drawn, the one at
/// (x1, y1) is not, a zero-length line draws nothing. Dotted draws every other pixel, starting
/// with the first. Clipped to the buffer: exactly the pixels of the whole line that lie inside,
/// found without walking the part outside.
void RasterLine(const RasterView& r, int x0, int y0, int x1, int y1, std::uint32_t pixel,
                bool dotted = false);

/// The pixels of a buffer that a layer drawn back to front has already given their colour, a
/// bit per pixel, column by column (a column's rows are neighbouring bits: a vertical run is a
/// few word operations).
class ColumnCover {
 public:
  /// Every pixel of a width × height buffer uncovered.
  void reset(int width, int height);
  /// Covers (x, y), which lies inside the buffer; true when it was not covered before.
  bool take(int x, int y) {
    std::uint64_t& word = m_bits[static_cast<std::size_t>(x) * m_words + (y >> 6)];
    const std::uint64_t bit = std::uint64_t{1} << (y & 63);
    const bool was = (word & bit) != 0;
    word |= bit;
    return !was;
  }
  /// Covers rows top … bottom of column x (inside the buffer) and writes `pixel` to the rows
  /// of `column` (that column's pixel in row 0, rows `stride` apart) that were not covered.
  void takeRun(int x, int top, int bottom, std::uint32_t* column, std::ptrdiff_t stride,
               std::uint32_t pixel);

 private:
  std::vector<std::uint64_t> m_bits;
  std::size_t m_words = 0;
};

/// Patterns of one sheet drawn back to front: each pixel keeps the first colour a pattern gives
/// it, so drawing patterns in the reverse order gives the picture of RasterPattern in order.
/// Where many patterns lie over each other (a run's button presses at zoom 1, a glyph on nearly
/// every column), each column of a pattern whose rows are all settled costs one word operation.
class PatternLayer {
 public:
  /// Starts a layer on a width × height buffer, nothing covered. False for a sheet whose
  /// patterns are more than 64 pixels high (a column of a pattern is one word here).
  bool reset(const PatternSheet& sheet, int width, int height);
  /// What RasterPattern would draw of the pattern there, less the pixels covered already.
  void draw(const RasterView& r, int pattern, int x, int y);

 private:
  int m_width = 0;
  int m_height = 0;
  int m_patternWidth = 0;
  int m_patternHeight = 0;
  int m_count = 0;
  /// Per pattern and column, its non-transparent rows as bits.
  std::vector<std::uint64_t> m_columns;
  /// Every row any pattern paints in any column: a column whose such rows are all covered is
  /// settled for every pattern.
  std::uint64_t m_anyRows = 0;
  /// Per pattern and column, its pixels top to bottom in the buffer's format.
  std::vector<std::uint32_t> m_pixels;
  std::size_t m_coverWords = 0;        ///< words per column of m_cover
  std::vector<std::uint64_t> m_cover;  ///< the buffer's covered pixels, a bit each, by column
};

/// Patterns drawn in order, each over the ones before it: as RasterPattern one by one, but back
/// to front through `layer` where the sheet allows it.
void RasterPatterns(const RasterView& r, PatternLayer& layer, const PatternSheet& sheet,
                    std::span<const PatternPlacement> placements);

/// RasterLine in a layer drawn back to front: draws only the line's pixels that `cover` has not
/// covered yet, and covers them. Drawing lines this way in the reverse order gives the picture
/// of drawing them with RasterLine in order, where a later line paints over an earlier one.
void RasterLineUnder(const RasterView& r, ColumnCover& cover, int x0, int y0, int x1, int y1,
                     std::uint32_t pixel, bool dotted = false);

/// Pixel offset along the minor axis of step i of a line whose major axis advances `major`
/// pixels while the minor axis advances `minor` (both ≥ 0, major ≥ minor, major > 0): i × minor
/// / major rounded, halves away from the start. The one rule RasterLine follows.
std::int64_t LineMinorOffset(std::int64_t i, std::int64_t major, std::int64_t minor);

/// One pattern of a sheet with its top-left corner at (x, y); transparent pixels leave the
/// buffer unchanged, the part outside the buffer is clipped, an invalid number draws nothing.
void RasterPattern(const RasterView& r, const PatternSheet& sheet, int pattern, int x, int y);

}  // namespace traxelo
