/*
 * Turns a session and a view into the finished analysis picture, in two layers on one image.
 * RenderAnalysisInto has the scene laid out, makes the image fit and hands both to
 * PaintAnalysisScene. There the lanes are written straight into the pixels, and QPainter then adds
 * button marks, axis, band labels and captions on top. Scene positions are device pixels, so the
 * image's pixel ratio has to be 1 while painting.
 */
#include "platform/AnalysisPicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/LanePainter.h"

namespace traxelo {

namespace {

constexpr QRgb kAxis = 0xFF808080;
constexpr QRgb kText = 0xFFC0C0C0;
constexpr QRgb kBandText = 0xFF8090B0;
constexpr double kFontPixels = 11;
constexpr double kCaptionMargin = 4;

// PackedColor keeps red in its lowest byte, QRgb in its third: 0x0000FF becomes 0xFFFF0000.
QRgb Rgb(PackedColor c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
              static_cast<int>((c >> 16) & 0xFF));
}

QRect BoxRect(const LaneLayout& l, const LaneBox& b) { return {0, b.Top, l.Width, b.Height}; }

// y is the top of the text; x is its left edge, or its right edge with AlignRight. A 40 pixel wide
// text right-aligned at 500 starts at 460, on a plate from 458 that is 44 wide.
void PaintCaption(QPainter& painter, const QFontMetrics& fm, const QString& text, int x, int y,
                  Qt::Alignment align) {
  const int w = fm.horizontalAdvance(text);
  const int h = fm.height();
  const int left = align & Qt::AlignRight ? x - w : x;
  // A dark plate keeps the caption readable over the traces.
  painter.fillRect(QRect(left - 2, y, w + 4, h), QColor(0, 0, 0, 170));
  painter.setPen(QColor(kText));
  painter.drawText(QPoint(left, y + fm.ascent()), text);
}

}  // namespace

QFont AnalysisFont(double scale) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(DevicePixels(kFontPixels, scale));
  font.setHintingPreference(QFont::PreferNoHinting);
  // Grey-level smoothing only: the screen's subpixel order would make the window's picture
  // differ from the command line's.
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  return font;
}

void PaintAnalysisScene(const AnalysisScene& scene, QImage& image, int workers) {
  const LaneLayout& l = scene.Layout;
  if (image.isNull()) return;
  const double s = l.Scale;
  // Has to precede the painter, since everything drawn below lies over the lanes. The stride is
  // passed in pixels, hence the division by 4.
  PaintLanes(scene,
             RasterView{reinterpret_cast<std::uint32_t*>(image.bits()), image.width(),
                        image.height(), image.bytesPerLine() / 4},
             workers);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (const LaneBox* b = l.find(Lane::Buttons)) {
    // Each height is turned into whole device pixels before it is multiplied, so all rows come out
    // equally high. With pad 4, row 10 and kind 3, a mark of row 2, kind 1 starts 4 + 20 + 3 = 27
    // pixels below the lane's top.
    const int pad = DevicePixels(ButtonLanePadding, s);
    const int row = DevicePixels(ButtonRowHeight, s);
    const int kind = DevicePixels(ButtonKindHeight, s);
    // Marks reaching past the lane are cut off here; the clip must be lifted again before the axis
    // and texts, which lie elsewhere.
    painter.setClipRect(BoxRect(l, *b));
    for (const ButtonMark& m : scene.Marks)
      painter.fillRect(
          QRect(m.Left, b->Top + pad + m.Row * row + m.Kind * kind, m.Right - m.Left, kind),
          QColor(Rgb(m.Color)));
    painter.setClipping(false);
  }
  // The time axis: a line, ticks and labels below it.
  painter.fillRect(QRect(0, l.AxisTop, l.Width, DevicePixels(1, s)), QColor(kAxis));
  const QFont font = AnalysisFont(s);
  painter.setFont(font);
  const QFontMetrics fm(font);
  const int tickLength = DevicePixels(4, s);
  for (const TimeAxisTick& t : scene.Ticks) {
    const int x = static_cast<int>(std::floor(t.X));
    painter.fillRect(QRect(x, l.AxisTop, DevicePixels(1, s), tickLength), QColor(kAxis));
    const QString label = QString::fromStdString(t.Label);
    const int w = fm.horizontalAdvance(label);
    // Centred on the tick but kept inside the picture: at width 800, a 40 pixel label for x = 790
    // moves from 770 to 760. The inner max keeps the clamp's bounds in order when the label is
    // wider than the picture.
    const int left = std::clamp(x - w / 2, 0, std::max(0, l.Width - w));
    painter.setPen(QColor(kText));
    painter.drawText(QPoint(left, l.AxisTop + tickLength + fm.ascent()), label);
  }
  // Band labels sit on the axis line, inside the lowest lane.
  painter.setPen(QColor(kBandText));
  for (const BandColumns& b : scene.Bands) {
    if (!b.Labelled) continue;
    const QString label = QString::fromStdString(b.Label);
    const int w = fm.horizontalAdvance(label);
    painter.drawText(QPoint(b.LabelX - w / 2, l.AxisTop - fm.descent() - DevicePixels(1, s)),
                     label);
  }
  const int margin = DevicePixels(kCaptionMargin, s);
  for (const LaneBox& b : l.Lanes) {
    QString caption = QString::fromUtf8(LaneName(b.Which));
    if (b.Which == Lane::Delta) caption += QStringLiteral(" (s)");
    PaintCaption(painter, fm, caption, margin, b.Top + DevicePixels(1, s), Qt::AlignLeft);
  }
  if (const LaneBox* b = l.find(Lane::Delta); b != nullptr && scene.Delta) {
    for (const double tick : scene.Delta->Ticks) {
      // Ticks are in seconds while DeltaRow takes samples, hence the factor.
      const auto y =
          static_cast<int>(std::lround(DeltaRow(*b, s, *scene.Delta, tick * SamplesPerSecond)));
      const QString label = QString::fromStdString(DeltaTickLabel(tick, scene.Delta->Step));
      // On a lane shorter than the text the label keeps to the lane's top.
      const int top = std::max(b->Top, std::min(y - fm.height() / 2, b->bottom() - fm.height()));
      PaintCaption(painter, fm, label, l.Width - margin, top, Qt::AlignRight);
    }
  }
}

QImage RenderAnalysisPicture(const ViewSession& session, const AnalysisView& view,
                             PyramidCache& cache, AnalysisScene& scene) {
  QImage image;
  RenderAnalysisInto(session, view, cache, scene, image);
  return image;
}

void RenderAnalysisInto(const ViewSession& session, const AnalysisView& view, PyramidCache& cache,
                        AnalysisScene& scene, QImage& image, int workers) {
  BuildAnalysisScene(session, view, cache, scene, workers);
  const QSize size(std::max(0, view.Width), std::max(0, view.Height));
  // A reused image must match in format as well as size, because the lanes are written as 32-bit
  // pixels.
  if (image.size() != size || image.format() != QImage::Format_RGB32)
    image = QImage(size, QImage::Format_RGB32);
  // A reused image still carries the last redraw's ratio, and QPainter would scale its coordinates
  // by it: at ratio 2 a tick at x = 100 would land at 200, away from its lane's traces. The view's
  // scale is set only once painting is done.
  image.setDevicePixelRatio(1);
  PaintAnalysisScene(scene, image, workers);
  image.setDevicePixelRatio(view.Scale);
}

}  // namespace traxelo
