#pragma once

#include <cstddef>
#include <cstdint>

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

/// Pixel offset along the minor axis of step i of a line whose major axis advances `major`
/// pixels while the minor axis advances `minor` (both ≥ 0, major ≥ minor, major > 0): i × minor
/// / major rounded, halves away from the start. The one rule RasterLine follows.
std::int64_t LineMinorOffset(std::int64_t i, std::int64_t major, std::int64_t minor);

/// One pattern of a sheet with its top-left corner at (x, y); transparent pixels leave the
/// buffer unchanged, the part outside the buffer is clipped, an invalid number draws nothing.
void RasterPattern(const RasterView& r, const PatternSheet& sheet, int pattern, int x, int y);

}  // namespace traxelo
