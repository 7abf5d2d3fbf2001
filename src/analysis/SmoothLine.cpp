// Antialiased lines written straight into the picture: a trace of a narrow range is a few
// thousand short segments, and the general path stroker's cost per pixel is many times this.

#include "analysis/SmoothLine.h"

#include <algorithm>
#include <cmath>

namespace traxelo {

namespace {

// `pixel` over `dst` at a coverage of a / 256.
std::uint32_t Blend(std::uint32_t dst, std::uint32_t pixel, std::uint32_t a) {
  if (a >= 256) return pixel;
  const std::uint32_t b = 256 - a;
  const std::uint32_t rb = ((pixel & 0xFF00FFu) * a + (dst & 0xFF00FFu) * b) >> 8;
  const std::uint32_t g = ((pixel & 0x00FF00u) * a + (dst & 0x00FF00u) * b) >> 8;
  return 0xFF000000u | (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// floor(v) for v well inside int's range, without a call into the maths library: a line
// takes this once per pixel.
int FloorInt(double v) {
  const auto i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}

// The cells i ∈ [first, last] (cell i spans [i, i + 1)) that [lo, lo + width] covers, with
// their share in 256ths: the first and the last in part, those between whole.
template <class Cell>
void Cover(double lo, int width, int first, int last, Cell cell) {
  // Kept near the clip and counted from below it, so that truncation is floor.
  const double base = first - width - 2.0;
  lo = std::clamp<double>(lo, base + 1, last + 1.0);
  const auto fixed = static_cast<long long>((lo - base) * 256);
  const int from = static_cast<int>(fixed >> 8) + static_cast<int>(base);
  const auto part = static_cast<std::uint32_t>(fixed & 255);
  if (from >= first && from <= last) cell(from, 256 - part);
  const int whole = std::min(last, from + width - 1);
  for (int i = std::max(first, from + 1); i <= whole; ++i) cell(i, 256u);
  if (part != 0 && from + width >= first && from + width <= last) cell(from + width, part);
}

// The cells of the longer axis from the one holding `from` up to the one before the cell
// holding `to` (cell i spans [i, i + 1)), either way round, clipped to [low, high].
void MajorSteps(double from, double to, int low, int high, int& first, int& last) {
  const int a = FloorInt(std::clamp<double>(from, low - 2.0, high + 2.0));
  const int b = FloorInt(std::clamp<double>(to, low - 2.0, high + 2.0));
  first = std::max(from <= to ? a : b + 1, low);
  last = std::min(from <= to ? b - 1 : a, high);
}

}  // namespace

void BlendLine(const RasterView& r, const PixelClip& clip, double x0, double y0, double x1,
               double y1, int width, std::uint32_t pixel) {
  const int left = std::max(0, clip.Left);
  const int right = std::min(r.Width - 1, clip.Right);
  const int top = std::max(0, clip.Top);
  const int bottom = std::min(r.Height - 1, clip.Bottom);
  if (left > right || top > bottom || width <= 0) return;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  const double half = width / 2.0;
  int first = 0;
  int last = -1;
  // The line's cross position is taken at a step's centre, kept on the segment: the cell of
  // the start point is drawn (a sample's own pixel, also where the trace turns back) and the
  // cell of the end point is left to the next segment.
  if (std::fabs(dx) >= std::fabs(dy)) {
    MajorSteps(x0, x1, left, right, first, last);
    const double slope = dx != 0 ? dy / dx : 0;
    const double low = std::min(x0, x1);
    const double high = std::max(x0, x1);
    for (int c = first; c <= last; ++c) {
      const double y = y0 + (std::clamp(c + 0.5, low, high) - x0) * slope;
      // Row r spans [r − 0.5, r + 0.5): shifted by a half, rows are cells.
      Cover(y - half + 0.5, width, top, bottom,
            [&](int row, std::uint32_t a) { r.row(row)[c] = Blend(r.row(row)[c], pixel, a); });
    }
    return;
  }
  MajorSteps(y0 + 0.5, y1 + 0.5, top, bottom, first, last);
  const double slope = dx / dy;
  const double low = std::min(y0, y1);
  const double high = std::max(y0, y1);
  for (int row = first; row <= last; ++row) {
    const double x = x0 + (std::clamp<double>(row, low, high) - y0) * slope;
    std::uint32_t* line = r.row(row);
    Cover(x - half, width, left, right,
          [&](int c, std::uint32_t a) { line[c] = Blend(line[c], pixel, a); });
  }
}

}  // namespace traxelo
