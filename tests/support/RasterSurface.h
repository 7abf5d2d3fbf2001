#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graph/Raster.h"
#include "graph/RasterCanvas.h"
#include "graph/Surface.h"

namespace traxelo {

/// A surface on plain memory, without Qt: the graph's tests draw on it. Text is a
/// deterministic stand-in: 6 pixels per character, a 5 × 7 pattern that depends on the
/// character, so a wrong label or position changes the picture.
class RasterSurface : public Surface {
 public:
  RasterSurface(int width, int height);

  /// Pixel at (x, y), 0xFFRRGGBB.
  std::uint32_t pixel(int x, int y) const { return m_pixels[index(x, y)]; }
  /// Colour value at (x, y).
  PackedColor colorAt(int x, int y) const { return ColorFromPixel(pixel(x, y)); }
  const std::vector<std::uint32_t>& pixels() const { return m_pixels; }
  /// Makes canDraw() fail, as a surface whose memory was taken.
  void setLost(bool lost) { m_lost = lost; }
  int presentCount() const { return m_presents; }

  int width() const override { return m_width; }
  int height() const override { return m_height; }
  bool canDraw() override { return !m_lost; }
  void fillBlack() override;
  Canvas& canvas() override { return m_canvas; }
  void releaseCanvas() override {}
  void drawPattern(const PatternSheet& sheet, int pattern, int x, int y) override;
  void drawPatterns(const PatternSheet& sheet,
                    std::span<const PatternPlacement> placements) override {
    RasterPatterns(view(), m_patternLayer, sheet, placements);
  }
  void present() override { ++m_presents; }

 private:
  class BlockTextCanvas : public RasterCanvas {
   public:
    void textOut(int x, int y, const std::string& text) override;
    int textWidth(const std::string& text) override;
  };

  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
           static_cast<std::size_t>(x);
  }
  RasterView view() { return {m_pixels.data(), m_width, m_height, m_width}; }

  int m_width;
  int m_height;
  std::vector<std::uint32_t> m_pixels;
  BlockTextCanvas m_canvas;
  bool m_lost = false;
  int m_presents = 0;
  PatternLayer m_patternLayer;
};

}  // namespace traxelo
