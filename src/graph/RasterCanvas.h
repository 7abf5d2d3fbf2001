#pragma once

#include <cstdint>

#include "graph/Raster.h"
#include "graph/Surface.h"

namespace traxelo {

/// The GDI-style canvas on a raster: pen, current point and LineTo; text is left to the
/// surface that owns the pixels.
class RasterCanvas : public Canvas {
 public:
  void setTarget(const RasterView& view) {
    // A layer's record of covered pixels fits only the buffer it was started on.
    if (view.Width != m_view.Width || view.Height != m_view.Height) m_backToFront = false;
    m_view = view;
  }
  const RasterView& target() const { return m_view; }

  void setPenColor(PackedColor color) override { m_pen = PixelFromColor(color); }
  void setPenStyle(PenStyle style) override { m_style = style; }
  void setBrushClear() override {}
  void setFontColor(PackedColor color) override { m_fontColor = color; }
  void moveTo(int x, int y) override {
    m_x = x;
    m_y = y;
  }
  void lineTo(int x, int y) override;
  bool beginBackToFront() override;
  void endBackToFront() override { m_backToFront = false; }

 protected:
  PackedColor fontColor() const { return m_fontColor; }

 private:
  RasterView m_view;
  std::uint32_t m_pen = PixelFromColor(0);
  PenStyle m_style = PenStyle::Solid;
  PackedColor m_fontColor = 0;
  int m_x = 0;
  int m_y = 0;
  bool m_backToFront = false;
  ColumnCover m_cover;
};

}  // namespace traxelo
