#include "graph/Raster.h"

#include <algorithm>
#include <bit>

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

// The part of a line that lies inside the buffer, as the line's own steps: step i of the
// whole line (0 ≤ i < major) is pixel (X, Y) at i = First, and each further step moves one
// pixel along the major axis and, when the error term passes 2 major, one along the minor.
struct ClippedLine {
  std::int64_t First = 0;
  std::int64_t Last = 0;
  std::int64_t X = 0;
  std::int64_t Y = 0;
  std::int64_t Err = 0;
  std::int64_t TwoMajor = 0;
  std::int64_t TwoMinor = 0;
  int MajorX = 0;
  int MajorY = 0;
  int MinorX = 0;
  int MinorY = 0;
};

// False when no pixel of the line lies inside the buffer.
bool ClipLine(const RasterView& r, int x0, int y0, int x1, int y1, ClippedLine& c) {
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  if (dx == 0 && dy == 0) return false;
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
  c.TwoMajor = 2 * major;
  c.TwoMinor = 2 * minor;
  c.MajorX = xMajor ? static_cast<int>(sp) : 0;
  c.MajorY = xMajor ? 0 : static_cast<int>(sp);
  c.MinorX = xMajor ? 0 : static_cast<int>(sq);
  c.MinorY = xMajor ? static_cast<int>(sq) : 0;
  // Both ends inside: the whole line is, and its error term starts at the line's start.
  if (x0 >= 0 && x0 < r.Width && y0 >= 0 && y0 < r.Height && x1 >= 0 && x1 < r.Width && y1 >= 0 &&
      y1 < r.Height) {
    c.First = 0;
    c.Last = major - 1;
    c.X = x0;
    c.Y = y0;
    c.Err = major;
    return true;
  }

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
  if (lo > hi) return false;
  // The minor offset must lie in [tLo, tHi]; it never decreases with i.
  const Wide tLo = sq > 0 ? -q0 : q0 - (qSize - 1);
  const Wide tHi = sq > 0 ? qSize - 1 - q0 : q0;
  if (minor == 0) {
    if (tLo > 0 || tHi < 0) return false;
  } else {
    lo = std::max(lo, ceilDiv((2 * tLo - 1) * major, Wide{2} * minor));
    hi = std::min(hi, ceilDiv((2 * tHi + 1) * major, Wide{2} * minor) - 1);
  }
  if (lo > hi) return false;

  c.First = static_cast<std::int64_t>(lo);
  c.Last = static_cast<std::int64_t>(hi);
  const Wide num = Wide{2} * c.First * minor + major;
  const auto off = static_cast<std::int64_t>(floorDiv(num, c.TwoMajor));
  c.Err = static_cast<std::int64_t>(num - Wide{off} * c.TwoMajor);
  const std::int64_t p = p0 + sp * c.First;
  const std::int64_t q = q0 + sq * off;
  c.X = xMajor ? p : q;
  c.Y = xMajor ? q : p;
  return true;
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
  ClippedLine c;
  if (!ClipLine(r, x0, y0, x1, y1, c)) return;
  std::uint32_t* dst = r.Bits + r.Stride * c.Y + c.X;
  const std::ptrdiff_t majorStep = c.MajorX + c.MajorY * r.Stride;
  const std::ptrdiff_t minorStep = c.MinorX + c.MinorY * r.Stride;
  std::int64_t err = c.Err;
  for (std::int64_t i = c.First;; ++i) {
    if (!dotted || (i & 1) == 0) *dst = pixel;
    if (i == c.Last) break;  // the next step may lie outside the buffer
    dst += majorStep;
    err += c.TwoMinor;
    if (err >= c.TwoMajor) {
      err -= c.TwoMajor;
      dst += minorStep;
    }
  }
}

void ColumnCover::reset(int width, int height) {
  m_words = static_cast<std::size_t>(std::max(0, height) + 63) / 64;
  m_bits.assign(static_cast<std::size_t>(std::max(0, width)) * m_words, 0);
}

void ColumnCover::takeRun(int x, int top, int bottom, std::uint32_t* column, std::ptrdiff_t stride,
                          std::uint32_t pixel) {
  std::uint64_t* words = m_bits.data() + static_cast<std::size_t>(x) * m_words;
  for (int w = top >> 6; w <= bottom >> 6; ++w) {
    const int from = std::max(top, w * 64) - w * 64;
    const int to = std::min(bottom, w * 64 + 63) - w * 64;
    const std::uint64_t run = (~std::uint64_t{0} >> (63 - to)) & (~std::uint64_t{0} << from);
    std::uint64_t fresh = run & ~words[w];
    words[w] |= run;
    // The uncovered rows come in runs: each is one plain loop down the column.
    while (fresh != 0) {
      const int first = std::countr_zero(fresh);
      const int length = std::countr_one(fresh >> first);
      std::uint32_t* dst = column + stride * (w * 64 + first);
      for (int k = 0; k < length; ++k, dst += stride) *dst = pixel;
      fresh &= length + first >= 64 ? 0 : ~std::uint64_t{0} << (first + length);
    }
  }
}

void RasterLineUnder(const RasterView& r, ColumnCover& cover, int x0, int y0, int x1, int y1,
                     std::uint32_t pixel, bool dotted) {
  if (r.Width <= 0 || r.Height <= 0) return;
  if (x0 == x1 && !dotted) {
    if (y0 == y1 || x0 < 0 || x0 >= r.Width) return;
    // Rows y0 … y1 − 1 downward or y1 + 1 … y0 upward, as RasterLine draws them.
    const std::int64_t top = std::max<std::int64_t>(y1 > y0 ? y0 : std::int64_t{y1} + 1, 0);
    const std::int64_t bottom =
        std::min<std::int64_t>(y1 > y0 ? std::int64_t{y1} - 1 : y0, r.Height - 1);
    if (top <= bottom)
      cover.takeRun(x0, static_cast<int>(top), static_cast<int>(bottom), r.Bits + x0, r.Stride,
                    pixel);
    return;
  }
  ClippedLine c;
  if (!ClipLine(r, x0, y0, x1, y1, c)) return;
  std::int64_t x = c.X;
  std::int64_t y = c.Y;
  std::int64_t err = c.Err;
  for (std::int64_t i = c.First;; ++i) {
    if ((!dotted || (i & 1) == 0) && cover.take(static_cast<int>(x), static_cast<int>(y)))
      r.row(static_cast<int>(y))[x] = pixel;
    if (i == c.Last) break;
    x += c.MajorX;
    y += c.MajorY;
    err += c.TwoMinor;
    if (err >= c.TwoMajor) {
      err -= c.TwoMajor;
      x += c.MinorX;
      y += c.MinorY;
    }
  }
}

namespace {

// Bits start … start + count − 1 (count ≤ 64) of a run of words, bit 0 first.
std::uint64_t readBits(const std::uint64_t* words, int start, int count) {
  const int word = start >> 6;
  const int shift = start & 63;
  std::uint64_t bits = words[word] >> shift;
  if (shift + count > 64) bits |= words[word + 1] << (64 - shift);
  return count == 64 ? bits : bits & ((std::uint64_t{1} << count) - 1);
}

void setBits(std::uint64_t* words, int start, int count, std::uint64_t bits) {
  const int word = start >> 6;
  const int shift = start & 63;
  words[word] |= bits << shift;
  if (shift + count > 64) words[word + 1] |= bits >> (64 - shift);
}

}  // namespace

bool PatternLayer::reset(const PatternSheet& sheet, int width, int height) {
  m_count = sheet.PatternCount();
  if (sheet.PatternHeight > 64) return false;
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  m_patternWidth = sheet.PatternWidth;
  m_patternHeight = sheet.PatternHeight;
  const auto cells = static_cast<std::size_t>(m_count) * static_cast<std::size_t>(m_patternWidth);
  m_columns.assign(cells, 0);
  m_pixels.assign(cells * static_cast<std::size_t>(m_patternHeight), 0);
  m_anyRows = 0;
  const int across =
      m_count == 0
          ? 1
          : (sheet.Width - sheet.PatternWidth) / (sheet.PatternWidth + sheet.SkipWidth) + 1;
  for (int p = 0; p < m_count; ++p) {
    const int sx = (p % across) * (sheet.PatternWidth + sheet.SkipWidth);
    const int sy = (p / across) * (sheet.PatternHeight + sheet.SkipHeight);
    for (int c = 0; c < m_patternWidth; ++c) {
      const std::size_t cell = static_cast<std::size_t>(p) * m_patternWidth + c;
      for (int row = 0; row < m_patternHeight; ++row) {
        const PackedColor color =
            sheet.Pixels[static_cast<std::size_t>(sy + row) * sheet.Width + sx + c];
        if (color == sheet.TransparentColor) continue;
        m_columns[cell] |= std::uint64_t{1} << row;
        m_pixels[cell * m_patternHeight + row] = PixelFromColor(color);
      }
      m_anyRows |= m_columns[cell];
    }
  }
  m_coverWords = static_cast<std::size_t>(m_height + 63) / 64;
  m_cover.assign(static_cast<std::size_t>(m_width) * m_coverWords, 0);
  return true;
}

void PatternLayer::draw(const RasterView& r, int pattern, int x, int y) {
  if (pattern < 0 || pattern >= m_count || r.Width != m_width || r.Height != m_height) return;
  // The pattern's rows that lie inside the buffer, and where they start in a cover column.
  const int top = std::max(0, y);
  const int bottom =
      static_cast<int>(std::min<std::int64_t>(m_height, std::int64_t{y} + m_patternHeight));
  if (top >= bottom) return;
  const int skip = top - y;  // rows of the pattern above the buffer
  const int rows = bottom - top;
  const std::uint64_t inside = rows == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << rows) - 1);
  const std::uint64_t wanted = (m_anyRows >> skip) & inside;
  const int left = std::max(0, x);
  const int right =
      static_cast<int>(std::min<std::int64_t>(m_width, std::int64_t{x} + m_patternWidth));
  for (int column = left; column < right; ++column) {
    std::uint64_t* cover = m_cover.data() + static_cast<std::size_t>(column) * m_coverWords;
    const std::uint64_t covered = readBits(cover, top, rows);
    if ((wanted & ~covered) == 0) continue;  // settled: no pattern can add to it any more
    const std::size_t cell = static_cast<std::size_t>(pattern) * m_patternWidth + (column - x);
    const std::uint64_t mine = (m_columns[cell] >> skip) & inside;
    std::uint64_t fresh = mine & ~covered;
    setBits(cover, top, rows, mine);
    const std::uint32_t* src = m_pixels.data() + cell * m_patternHeight + skip;
    while (fresh != 0) {
      const int row = std::countr_zero(fresh);
      r.row(top + row)[column] = src[row];
      fresh &= fresh - 1;
    }
  }
}

void RasterPatterns(const RasterView& r, PatternLayer& layer, const PatternSheet& sheet,
                    std::span<const PatternPlacement> placements) {
  if (placements.size() > 1 && layer.reset(sheet, r.Width, r.Height)) {
    for (auto p = placements.rbegin(); p != placements.rend(); ++p)
      layer.draw(r, p->Pattern, p->X, p->Y);
  } else {
    for (const PatternPlacement& p : placements) RasterPattern(r, sheet, p.Pattern, p.X, p.Y);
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
