/*
 * Draws lines from the current point into the raster, through the cover record while a
 * back-to-front layer is open, directly otherwise.
 */
#include "graph/RasterCanvas.h"

namespace traxelo {

void RasterCanvas::lineTo(int x, int y) {
  if (m_backToFront)
    RasterLineUnder(m_view, m_cover, m_x, m_y, x, y, m_pen, m_style == PenStyle::Dotted);
  else
    RasterLine(m_view, m_x, m_y, x, y, m_pen, m_style == PenStyle::Dotted);
  m_x = x;
  m_y = y;
}

bool RasterCanvas::beginBackToFront() {
  m_cover.reset(m_view.Width, m_view.Height);
  m_backToFront = true;
  return true;
}

}  // namespace traxelo
