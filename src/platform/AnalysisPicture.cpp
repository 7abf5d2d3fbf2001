#include "platform/AnalysisPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace traxelo {

namespace {

constexpr QRgb kLaneBackground = 0xFF0C0C0C;
constexpr QRgb kGrid = 0xFF262626;
constexpr QRgb kZeroLine = 0xFF505050;
constexpr QRgb kAxis = 0xFF808080;
constexpr QRgb kText = 0xFFC0C0C0;
constexpr double kFontPixels = 11;
constexpr double kCaptionMargin = 4;

QRgb Rgb(TColor c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
              static_cast<int>((c >> 16) & 0xFF));
}

QRect BoxRect(const LaneLayout& l, const LaneBox& b) { return {0, b.Top, l.Width, b.Height}; }

// A band pixel: 3/8 of the run's colour over what lies below.
QRgb Band(QRgb color, QRgb below) {
  const auto mix = [](int a, int b) { return (3 * a + 5 * b) / 8; };
  return qRgb(mix(qRed(color), qRed(below)), mix(qGreen(color), qGreen(below)),
              mix(qBlue(color), qBlue(below)));
}

// Spans straight into the pixels: at a whole race there are tens of thousands of them, and
// each is a plain run of rows in one column.
void PaintColumns(const LaneTrace& t, const LaneBox& box, QImage& image) {
  const QRgb color = Rgb(t.Color);
  const int width = std::min(image.width(), static_cast<int>(t.Columns.size()));
  const qsizetype stride = image.bytesPerLine() / 4;
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  for (int c = 0; c < width; ++c) {
    const ColumnSpan& s = t.Columns[static_cast<std::size_t>(c)];
    const int top = std::max(s.Top, box.Top);
    const int bottom = std::min(s.Bottom, box.bottom());
    if (top > bottom) continue;
    const int lineTop = std::max(s.LineTop, top);
    const int lineBottom = std::min(s.LineBottom, bottom);
    QRgb* p = pixels + top * stride + c;
    for (int y = top; y <= bottom; ++y, p += stride)
      *p = y >= lineTop && y <= lineBottom ? color : Band(color, *p);
  }
}

void PaintLine(QPainter& painter, const LaneTrace& t, int lineWidth, int risingWidth) {
  if (t.Points.size() < 2) return;
  QPen pen(QColor(Rgb(t.Color)), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  QPainterPath path(QPointF(t.Points[0].X, t.Points[0].Y));
  for (std::size_t i = 1; i < t.Points.size(); ++i) path.lineTo(t.Points[i].X, t.Points[i].Y);
  painter.drawPath(path);
  if (t.Which != Lane::Delta) return;
  // The stretches where the run loses time, thicker on top.
  pen.setWidth(risingWidth);
  painter.setPen(pen);
  for (std::size_t i = 1; i < t.Points.size(); ++i)
    if (t.Points[i].Rising)
      painter.drawLine(QPointF(t.Points[i - 1].X, t.Points[i - 1].Y),
                       QPointF(t.Points[i].X, t.Points[i].Y));
}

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

void PaintAnalysisScene(const AnalysisScene& scene, QImage& image) {
  const LaneLayout& l = scene.Layout;
  image.fill(Qt::black);
  if (image.isNull()) return;
  const double s = l.Scale;
  {
    QPainter painter(&image);
    for (const LaneBox& b : l.Lanes) painter.fillRect(BoxRect(l, b), QColor(kLaneBackground));
    // Grid at every tick through every lane.
    for (const TimeAxisTick& t : scene.Ticks) {
      const int x = static_cast<int>(std::floor(t.X));
      for (const LaneBox& b : l.Lanes) painter.fillRect(QRect(x, b.Top, 1, b.Height), QColor(kGrid));
    }
    if (const LaneBox* b = l.find(Lane::Steering)) {
      const auto y = static_cast<int>(std::lround(ValueRow(*b, s, 0)));
      painter.fillRect(QRect(0, y, l.Width, 1), QColor(kZeroLine));
    }
    if (const LaneBox* b = l.find(Lane::Delta); b != nullptr && scene.Delta) {
      for (const double tick : scene.Delta->Ticks) {
        const auto y = static_cast<int>(std::lround(
            DeltaRow(*b, s, *scene.Delta, tick * SamplesPerSecond)));
        painter.fillRect(QRect(0, y, l.Width, 1),
                         QColor(std::fabs(tick) < 1e-9 ? kZeroLine : kGrid));
      }
    }
  }
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b != nullptr && t.Envelope) PaintColumns(t, *b, image);
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b == nullptr || t.Envelope) continue;
    painter.setClipRect(BoxRect(l, *b));
    PaintLine(painter, t, scene.LineWidth, scene.RisingLineWidth);
  }
  painter.setClipping(false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (const LaneBox* b = l.find(Lane::Buttons)) {
    const int pad = DevicePixels(ButtonLanePadding, s);
    const int row = DevicePixels(ButtonRowHeight, s);
    const int kind = DevicePixels(ButtonKindHeight, s);
    painter.setClipRect(BoxRect(l, *b));
    for (const ButtonMark& m : scene.Marks)
      painter.fillRect(QRect(m.Left, b->Top + pad + m.Row * row + m.Kind * kind, m.Right - m.Left,
                             kind),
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
    const int left = std::clamp(x - w / 2, 0, std::max(0, l.Width - w));
    painter.setPen(QColor(kText));
    painter.drawText(QPoint(left, l.AxisTop + tickLength + fm.ascent()), label);
  }
  const int margin = DevicePixels(kCaptionMargin, s);
  for (const LaneBox& b : l.Lanes) {
    QString caption = QString::fromUtf8(LaneName(b.Which));
    if (b.Which == Lane::Delta) caption += QStringLiteral(" (s)");
    PaintCaption(painter, fm, caption, margin, b.Top + DevicePixels(1, s), Qt::AlignLeft);
  }
  if (const LaneBox* b = l.find(Lane::Delta); b != nullptr && scene.Delta) {
    for (const double tick : scene.Delta->Ticks) {
      const auto y = static_cast<int>(
          std::lround(DeltaRow(*b, s, *scene.Delta, tick * SamplesPerSecond)));
      const QString label = QString::fromStdString(DeltaTickLabel(tick, scene.Delta->Step));
      const int top = std::clamp(y - fm.height() / 2, b->Top, b->bottom() - fm.height());
      PaintCaption(painter, fm, label, l.Width - margin, top, Qt::AlignRight);
    }
  }
}

QImage RenderAnalysisPicture(const ViewSession& session, const AnalysisView& view,
                             PyramidCache& cache, AnalysisScene& scene) {
  BuildAnalysisScene(session, view, cache, scene);
  QImage image(std::max(0, view.Width), std::max(0, view.Height), QImage::Format_RGB32);
  PaintAnalysisScene(scene, image);
  image.setDevicePixelRatio(view.Scale);
  return image;
}

}  // namespace traxelo
