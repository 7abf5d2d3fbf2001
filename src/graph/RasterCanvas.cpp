#include "graph/RasterCanvas.h"

namespace traxelo {

void RasterCanvas::lineTo(int x, int y) {
  RasterLine(m_view, m_x, m_y, x, y, m_pen, m_style == PenStyle::Dotted);
  m_x = x;
  m_y = y;
}

}  // namespace traxelo
