#pragma once

#include <cstdint>

#include "graph/Raster.h"

namespace traxelo {

/// The pixels a drawing may change: columns Left … Right and rows Top … Bottom, all included.
struct PixelClip {
  int Left = 0;
  int Top = 0;
  int Right = -1;
  int Bottom = -1;
};

/// An antialiased line `width` device pixels thick from (x0, y0) to (x1, y1), blended into `r`
/// inside `clip` in the colour `pixel`. Column c spans x ∈ [c, c + 1) and row r spans
/// y ∈ [r − 0.5, r + 0.5), as the envelopes count them. Along its longer axis the line takes
/// the pixels from the start point's up to the one before the end point's, so the segments of a
/// polyline meet without drawing their shared point twice and each point's own pixel is drawn;
/// its thickness is measured along the shorter axis and a pixel's share of it is its coverage.
void BlendLine(const RasterView& r, const PixelClip& clip, double x0, double y0, double x1,
               double y1, int width, std::uint32_t pixel);

}  // namespace traxelo
