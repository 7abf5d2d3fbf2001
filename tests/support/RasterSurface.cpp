/*
 * Draws into a pixel vector by handing a view of it to the shared raster routines, while the
 * canvas keeps its own view of the same pixels. Text is drawn here as hashed blocks, so no font is
 * needed.
 */
#include "RasterSurface.h"

#include <algorithm>

namespace traxelo {

// Negative sizes become 0. The pixel vector is sized from the clamped members, which must
// therefore be initialised before it.
RasterSurface::RasterSurface(int width, int height)
    : m_width(std::max(0, width)),
      m_height(std::max(0, height)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height),
               PixelFromColor(0)) {
  m_canvas.setTarget(view());
}

void RasterSurface::fillBlack() { RasterFill(view(), PixelFromColor(0)); }

void RasterSurface::drawPattern(const PatternSheet& sheet, int pattern, int x, int y) {
  RasterPattern(view(), sheet, pattern, x, y);
}

void RasterSurface::BlockTextCanvas::textOut(int x, int y, const std::string& text) {
  const RasterView& v = target();
  const std::uint32_t ink = PixelFromColor(fontColor());
  long long left = x;
  for (const char ch : text) {
    // 35 bits of a multiplicative hash of the character pick the 5 × 7 pattern.
    const std::uint64_t bits =
        (static_cast<std::uint64_t>(static_cast<unsigned char>(ch)) + 1) * 0x9E3779B97F4A7C15ull;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col) {
        // Uses bits 20 to 54 of the hash, one per cell.
        if (((bits >> (20 + row * 5 + col)) & 1) == 0) continue;
        const long long px = left + col;
        const long long py = static_cast<long long>(y) + row;
        if (px >= 0 && px < v.Width && py >= 0 && py < v.Height)
          v.row(static_cast<int>(py))[px] = ink;
      }
    // Five columns plus a blank one; textWidth must use the same 6.
    left += 6;
  }
}

int RasterSurface::BlockTextCanvas::textWidth(const std::string& text) {
  return static_cast<int>(text.size()) * 6;
}

}  // namespace traxelo
