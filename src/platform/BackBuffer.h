#pragma once

#include <QFont>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "data/Design.h"
#include "graph/Raster.h"
#include "graph/Surface.h"

namespace traxelo {

/// The graph's back buffer on Qt: an RGB32 QImage with a GDI-exact canvas (our own line
/// rasteriser) and QPainter text in "DejaVu Sans" at 11 px.
class BackBuffer : public Surface {
 public:
  BackBuffer(int width = DefaultSurfaceWidth, int height = DefaultSurfaceHeight);
  ~BackBuffer() override;

  /// Makes the buffer anew, cleared to black, when the size changes; keeps it otherwise.
  void setSize(int width, int height);
  const QImage& image() const { return m_image; }
  /// Called by present(); the surface widget schedules a repaint from it.
  void setPresentHandler(std::function<void()> handler) { m_onPresent = std::move(handler); }

  int width() const override;
  int height() const override;
  bool canDraw() override;
  void fillBlack() override;
  Canvas& canvas() override;
  void releaseCanvas() override;
  void drawPattern(const PatternSheet& sheet, int pattern, int x, int y) override;
  void drawPatterns(const PatternSheet& sheet,
                    std::span<const PatternPlacement> placements) override;
  void present() override;

 private:
  class QtCanvas;
  QImage m_image;
  std::unique_ptr<QtCanvas> m_canvas;
  std::function<void()> m_onPresent;
  PatternLayer m_patternLayer;
};

/// The glyph sheet (image list item 0), compiled into the program as a resource.
PatternSheet LoadGlyphSheet();

/// Converts a picture to a pattern sheet of colour values; see-through pixels become the
/// sheet's transparent black.
PatternSheet PatternSheetFromImage(const QImage& image);

}  // namespace traxelo
