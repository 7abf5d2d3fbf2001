#include "platform/BackBuffer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>

#include "graph/Raster.h"
#include "graph/RasterCanvas.h"

namespace traxelo {

namespace {

RasterView viewOf(QImage& image) {
  if (image.isNull()) return {};
  // bits() detaches the image first if someone holds a copy, so a copy is never drawn into.
  return {reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
          static_cast<std::ptrdiff_t>(image.bytesPerLine() / 4)};
}

}  // namespace

// Lines go through our own rasteriser (QPainter's line rules differ from LineTo's); text goes
// through QPainter on the same image.
class BackBuffer::QtCanvas : public RasterCanvas {
 public:
  explicit QtCanvas(QImage& image) : m_image(image) {
    // Named explicitly: an empty family with a style hint resolves to a serif face here.
    m_font.setFamily(QStringLiteral("DejaVu Sans"));
    m_font.setPixelSize(11);
    // Like a bitmap font: no smoothing, so text is plain pixels in the font colour.
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_metrics = std::make_unique<QFontMetrics>(m_font);
  }

  void lineTo(int x, int y) override {
    // Someone took a copy since the target was set: draw into our own pixels, not theirs.
    if (!m_image.isDetached()) setTarget(viewOf(m_image));
    RasterCanvas::lineTo(x, y);
  }

  void textOut(int x, int y, const std::string& text) override {
    if (m_image.isNull()) return;
    if (!m_painter.isActive()) {
      viewOf(m_image);  // detach before painting
      m_painter.begin(&m_image);
      m_painter.setFont(m_font);
      m_painter.setBackgroundMode(Qt::TransparentMode);
    }
    const PackedColor c = fontColor();
    m_painter.setPen(QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                            static_cast<int>((c >> 16) & 0xFF)));
    m_painter.drawText(QPoint(x, y + m_metrics->ascent()), QString::fromStdString(text));
  }

  int textWidth(const std::string& text) override {
    return m_metrics->horizontalAdvance(QString::fromStdString(text));
  }

  /// Ends text drawing so that the pixels can be used directly again.
  void endText() {
    if (m_painter.isActive()) m_painter.end();
  }

 private:
  QImage& m_image;
  QFont m_font;
  std::unique_ptr<QFontMetrics> m_metrics;
  QPainter m_painter;
};

BackBuffer::BackBuffer(int width, int height) : m_canvas(std::make_unique<QtCanvas>(m_image)) {
  setSize(width, height);
}

BackBuffer::~BackBuffer() { m_canvas->endText(); }

void BackBuffer::setSize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (!m_image.isNull() && m_image.width() == width && m_image.height() == height) return;
  if (m_image.isNull() && (width == 0 || height == 0)) return;
  m_canvas->endText();
  if (width == 0 || height == 0) {
    m_image = QImage();
  } else {
    m_image = QImage(width, height, QImage::Format_RGB32);
    m_image.fill(0xFF000000u);
  }
  m_canvas->setTarget(viewOf(m_image));
}

int BackBuffer::width() const { return m_image.width(); }

int BackBuffer::height() const { return m_image.height(); }

bool BackBuffer::canDraw() { return !m_image.isNull(); }

void BackBuffer::fillBlack() {
  m_canvas->endText();
  RasterFill(viewOf(m_image), PixelFromColor(0));
}

Canvas& BackBuffer::canvas() {
  m_canvas->setTarget(viewOf(m_image));
  return *m_canvas;
}

void BackBuffer::releaseCanvas() { m_canvas->endText(); }

void BackBuffer::drawPattern(const PatternSheet& sheet, int pattern, int x, int y) {
  m_canvas->endText();
  RasterPattern(viewOf(m_image), sheet, pattern, x, y);
}

void BackBuffer::drawPatterns(const PatternSheet& sheet,
                              std::span<const PatternPlacement> placements) {
  m_canvas->endText();
  RasterPatterns(viewOf(m_image), m_patternLayer, sheet, placements);
}

void BackBuffer::present() {
  m_canvas->endText();
  if (m_onPresent) m_onPresent();
}

PatternSheet PatternSheetFromImage(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  PatternSheet sheet;
  sheet.Width = argb.width();
  sheet.Height = argb.height();
  sheet.Pixels.reserve(static_cast<std::size_t>(sheet.Width) * sheet.Height);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    // A see-through pixel of the picture ("None" in XPM) is the sheet's transparent black.
    for (int x = 0; x < argb.width(); ++x)
      sheet.Pixels.push_back(qAlpha(line[x]) == 0 ? sheet.TransparentColor
                                                  : ColorFromPixel(line[x]));
  }
  return sheet;
}

PatternSheet LoadGlyphSheet() {
  return PatternSheetFromImage(QImage(QStringLiteral(":/glyphs.xpm")));
}

}  // namespace traxelo
