#include "graph/Raster.h"

#include <algorithm>

namespace traxelo {

namespace {

// Coordinates may be anywhere in int's range, so the products in the line's closed form need
// more than 64 bits.
__extension__ typedef __int128 Wide;

Wide floorDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

Wide ceilDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

}  // namespace

void RasterFill(const RasterView& r, std::uint32_t pixel) {
  for (int y = 0; y < r.Height; ++y) std::fill_n(r.row(y), r.Width, pixel);
}

std::int64_t LineMinorOffset(std::int64_t i, std::int64_t major, std::int64_t minor) {
  return static_cast<std::int64_t>(floorDiv(Wide{2} * i * minor + major, Wide{2} * major));
}

namespace {

// Horizontal and vertical lines: the clipped run is plain.
void axisLine(const RasterView& r, int x0, int y0, int x1, int y1, std::uint32_t pixel,
              bool dotted) {
  if (y0 == y1) {
    if (y0 < 0 || y0 >= r.Height) return;
    // Pixels x0 … x1 − 1 (rightward) or x1 + 1 … x0 (leftward); the start keeps the dot phase.
    const std::int64_t first = x1 > x0 ? x0 : std::int64_t{x1} + 1;
    const std::int64_t last = x1 > x0 ? std::int64_t{x1} - 1 : x0;
    const std::int64_t lo = std::max<std::int64_t>(first, 0);
    const std::int64_t hi = std::min<std::int64_t>(last, r.Width - 1);
    std::uint32_t* row = r.row(y0);
    for (std::int64_t x = lo; x <= hi; ++x)
      if (!dotted || ((x - x0) & 1) == 0) row[x] = pixel;
  } else {
    if (x0 < 0 || x0 >= r.Width) return;
    const std::int64_t first = y1 > y0 ? y0 : std::int64_t{y1} + 1;
    const std::int64_t last = y1 > y0 ? std::int64_t{y1} - 1 : y0;
    std::int64_t lo = std::max<std::int64_t>(first, 0);
    const std::int64_t hi = std::min<std::int64_t>(last, r.Height - 1);
    std::ptrdiff_t step = r.Stride;
    if (dotted) {
      if (((lo - y0) & 1) != 0) ++lo;  // keep the phase of the line's start
      step *= 2;
    }
    std::uint32_t* dst = r.Bits + r.Stride * lo + x0;
    for (std::int64_t y = lo; y <= hi; y += dotted ? 2 : 1, dst += step) *dst = pixel;
  }
}

}  // namespace

void RasterLine(const RasterView& r, int x0, int y0, int x1, int y1, std::uint32_t pixel,
                bool dotted) {
  if (r.Width <= 0 || r.Height <= 0) return;
  if (x0 == x1 && y0 == y1) return;
  if (x0 == x1 || y0 == y1) {
    axisLine(r, x0, y0, x1, y1, pixel, dotted);
    return;
  }
  // Both ends inside: nothing to clip, and the error term starts at the line's start.
  if (x0 >= 0 && x0 < r.Width && y0 >= 0 && y0 < r.Height && x1 >= 0 && x1 < r.Width && y1 >= 0 &&
      y1 < r.Height) {
    const int adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool xMajor = adx >= ady;
    const int major = xMajor ? adx : ady;
    const int minor = xMajor ? ady : adx;
    const std::ptrdiff_t stepX = x1 > x0 ? 1 : -1;
    const std::ptrdiff_t stepY = y1 > y0 ? r.Stride : -r.Stride;
    const std::ptrdiff_t majorStep = xMajor ? stepX : stepY;
    const std::ptrdiff_t minorStep = xMajor ? stepY : stepX;
    std::uint32_t* dst = r.Bits + r.Stride * y0 + x0;
    // err = (2 i minor + major) mod 2 major, as in the clipped loop below.
    int err = major;
    for (int i = 0; i < major; ++i) {
      if (!dotted || (i & 1) == 0) *dst = pixel;
      dst += majorStep;
      err += 2 * minor;
      if (err >= 2 * major) {
        err -= 2 * major;
        dst += minorStep;
      }
    }
    return;
  }
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  if (dx == 0 && dy == 0) return;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // p is the major coordinate, q the minor one.
  const std::int64_t dp = xMajor ? dx : dy;
  const std::int64_t dq = xMajor ? dy : dx;
  const std::int64_t p0 = xMajor ? x0 : y0;
  const std::int64_t q0 = xMajor ? y0 : x0;
  const std::int64_t pSize = xMajor ? r.Width : r.Height;
  const std::int64_t qSize = xMajor ? r.Height : r.Width;
  const std::int64_t sp = dp < 0 ? -1 : 1;
  const std::int64_t sq = dq < 0 ? -1 : 1;
  const std::int64_t major = dp < 0 ? -dp : dp;
  const std::int64_t minor = dq < 0 ? -dq : dq;

  // Steps i in [0, major) whose major coordinate lies inside the buffer.
  Wide lo = 0;
  Wide hi = major - 1;
  if (sp > 0) {
    lo = std::max<Wide>(lo, -p0);
    hi = std::min<Wide>(hi, pSize - 1 - p0);
  } else {
    lo = std::max<Wide>(lo, p0 - (pSize - 1));
    hi = std::min<Wide>(hi, p0);
  }
  if (lo > hi) return;
  // The minor offset must lie in [tLo, tHi]; it never decreases with i.
  const Wide tLo = sq > 0 ? -q0 : q0 - (qSize - 1);
  const Wide tHi = sq > 0 ? qSize - 1 - q0 : q0;
  if (minor == 0) {
    if (tLo > 0 || tHi < 0) return;
  } else {
    lo = std::max(lo, ceilDiv((2 * tLo - 1) * major, Wide{2} * minor));
    hi = std::min(hi, ceilDiv((2 * tHi + 1) * major, Wide{2} * minor) - 1);
  }
  if (lo > hi) return;

  const auto first = static_cast<std::int64_t>(lo);
  const auto last = static_cast<std::int64_t>(hi);
  const Wide num = Wide{2} * first * minor + major;
  const std::int64_t twoMajor = 2 * major;
  const std::int64_t twoMinor = 2 * minor;
  std::int64_t off = static_cast<std::int64_t>(floorDiv(num, twoMajor));
  std::int64_t err = static_cast<std::int64_t>(num - Wide{off} * twoMajor);

  const std::int64_t p = p0 + sp * first;
  const std::int64_t q = q0 + sq * off;
  const std::int64_t px = xMajor ? p : q;
  const std::int64_t py = xMajor ? q : p;
  std::uint32_t* dst = r.Bits + r.Stride * py + px;
  const std::ptrdiff_t majorStep = xMajor ? sp : sp * r.Stride;
  const std::ptrdiff_t minorStep = xMajor ? sq * r.Stride : sq;
  for (std::int64_t i = first;; ++i) {
    if (!dotted || (i & 1) == 0) *dst = pixel;
    if (i == last) break;  // the next step may lie outside the buffer
    dst += majorStep;
    err += twoMinor;
    if (err >= twoMajor) {
      err -= twoMajor;
      dst += minorStep;
    }
  }
}

int PatternSheet::PatternCount() const {
  if (PatternWidth <= 0 || PatternHeight <= 0 || SkipWidth < 0 || SkipHeight < 0) return 0;
  if (Width < PatternWidth || Height < PatternHeight) return 0;
  if (Pixels.size() < static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height)) return 0;
  const int across = (Width - PatternWidth) / (PatternWidth + SkipWidth) + 1;
  const int down = (Height - PatternHeight) / (PatternHeight + SkipHeight) + 1;
  return across * down;
}

void RasterPattern(const RasterView& r, const PatternSheet& sheet, int pattern, int x, int y) {
  if (pattern < 0 || pattern >= sheet.PatternCount()) return;
  const int across =
      (sheet.Width - sheet.PatternWidth) / (sheet.PatternWidth + sheet.SkipWidth) + 1;
  // A one-column sheet (the glyph sheet) needs no division to find the pattern.
  const int column = across == 1 ? 0 : pattern % across;
  const int row = across == 1 ? pattern : pattern / across;
  const int sx = column * (sheet.PatternWidth + sheet.SkipWidth);
  const int sy = row * (sheet.PatternHeight + sheet.SkipHeight);
  const std::int64_t left = std::max<std::int64_t>(0, x);
  const std::int64_t right = std::min<std::int64_t>(r.Width, std::int64_t{x} + sheet.PatternWidth);
  const std::int64_t top = std::max<std::int64_t>(0, y);
  const std::int64_t bottom =
      std::min<std::int64_t>(r.Height, std::int64_t{y} + sheet.PatternHeight);
  if (left >= right) return;
  const auto n = static_cast<std::size_t>(right - left);
  const PackedColor transparent = sheet.TransparentColor;
  // Branch-free select, so the compiler can blend several pixels at once.
  const auto blend = [transparent](std::uint32_t* __restrict dst, const PackedColor* __restrict src,
                                   std::size_t count) {
    for (std::size_t q = 0; q < count; ++q) {
      const PackedColor c = src[q];
      const std::uint32_t keep = c == transparent ? 0xFFFFFFFFu : 0u;
      dst[q] = (dst[q] & keep) | (PixelFromColor(c) & ~keep);
    }
  };
  for (std::int64_t by = top; by < bottom; ++by) {
    const PackedColor* src = sheet.Pixels.data() +
                             static_cast<std::size_t>(sy + (by - y)) * sheet.Width + sx +
                             (left - x);
    std::uint32_t* dst = r.row(static_cast<int>(by)) + left;
    if (n == 16)
      blend(dst, src, 16);  // a whole glyph row: a fixed count, fully unrolled
    else
      blend(dst, src, n);
  }
}

}  // namespace traxelo
