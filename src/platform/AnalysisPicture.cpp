#include "platform/AnalysisPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace traxelo {

namespace {

constexpr QRgb kLaneBackground = 0xFF0C0C0C;
constexpr QRgb kGrid = 0xFF262626;
constexpr QRgb kZeroLine = 0xFF505050;
constexpr QRgb kAxis = 0xFF808080;
constexpr QRgb kText = 0xFFC0C0C0;
constexpr QRgb kBand = 0xFF1A1F2A;  // a corner's stretch: a faint blue over the lane's grey
constexpr QRgb kBandText = 0xFF8090B0;
constexpr double kFontPixels = 11;
constexpr double kCaptionMargin = 4;

QRgb Rgb(PackedColor c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
              static_cast<int>((c >> 16) & 0xFF));
}

QRect BoxRect(const LaneLayout& l, const LaneBox& b) { return {0, b.Top, l.Width, b.Height}; }

// The extent's edges in the run's colour at 3/8 over the lane's background.
QRgb EdgeColor(QRgb color) {
  const auto mix = [](int a, int b) { return (3 * a + 5 * b) / 8; };
  return qRgb(mix(qRed(color), qRed(kLaneBackground)), mix(qGreen(color), qGreen(kLaneBackground)),
              mix(qBlue(color), qBlue(kLaneBackground)));
}

// Rows a … b of one column of the column-major index buffer, clipped to the lane.
void FillRows(std::uint16_t* column, int a, int b, const LaneBox& box, std::uint16_t index) {
  a = std::max(a, box.Top);
  b = std::min(b, box.bottom());
  if (a > b) return;
  std::fill(column + a, column + b + 1, index);
}

// A trace's spans as palette indices `line` (its colour) and `line` + 1 (its edges) into the
// column-major buffer: each span is then one contiguous run of memory instead of one store per
// image row, each on a page of its own.
void PaintColumns(const LaneTrace& t, const LaneBox& box, int lineWidth, int height,
                  std::uint16_t line, std::vector<std::uint16_t>& buffer) {
  const int width = static_cast<int>(
      std::min(t.Columns.size(), buffer.size() / static_cast<std::size_t>(std::max(1, height))));
  const auto edge = static_cast<std::uint16_t>(line + 1);
  for (int c = 0; c < width; ++c) {
    const ColumnSpan& s = t.Columns[static_cast<std::size_t>(c)];
    if (s.Top > s.Bottom) continue;
    std::uint16_t* column = buffer.data() + static_cast<std::size_t>(c) * height;
    FillRows(column, s.Top, s.Top + lineWidth - 1, box, edge);
    FillRows(column, s.Bottom - lineWidth + 1, s.Bottom, box, edge);
    FillRows(column, s.LineTop, s.LineBottom, box, line);
  }
}

void PaintLine(QPainter& painter, const LaneTrace& t, int lineWidth, int risingWidth,
               std::vector<QPointF>& points) {
  if (t.Points.size() < 2) return;
  points.clear();
  for (const TracePoint& p : t.Points) points.emplace_back(p.X, p.Y);
  // Antialiased hairlines take Qt's fast path; wider lines are the same hairline drawn again a
  // row lower, which costs a fraction of a stroked outline.
  QPen pen(QColor(Rgb(t.Color)), 1, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
  pen.setCosmetic(true);
  painter.setPen(pen);
  const auto stroke = [&](int width, auto draw) {
    for (int row = 0; row < width; ++row) {
      painter.translate(0, row == 0 ? -(width - 1) / 2.0 : 1.0);
      draw();
    }
    painter.resetTransform();
  };
  stroke(lineWidth, [&] { painter.drawPolyline(points.data(), static_cast<int>(points.size())); });
  if (t.Which != Lane::Delta) return;
  // The stretches where the run loses time, thicker on top.
  stroke(risingWidth, [&] {
    for (std::size_t i = 1; i < t.Points.size(); ++i)
      if (t.Points[i].Rising) painter.drawLine(points[i - 1], points[i]);
  });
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

void PaintAnalysisScene(const AnalysisScene& scene, QImage& image,
                        std::vector<std::uint16_t>& scratch) {
  const LaneLayout& l = scene.Layout;
  if (image.isNull()) return;
  const double s = l.Scale;
  // The background of every row: black, the lanes a shade lighter, the steering lane's middle
  // and the delta lane's ticks as lines.
  std::vector<QRgb> rowColor(static_cast<std::size_t>(image.height()), qRgb(0, 0, 0));
  const auto setRow = [&](int y, QRgb c) {
    if (y >= 0 && y < image.height()) rowColor[static_cast<std::size_t>(y)] = c;
  };
  for (const LaneBox& b : l.Lanes)
    for (int y = b.Top; y <= b.bottom(); ++y) setRow(y, kLaneBackground);
  if (const LaneBox* b = l.find(Lane::Steering))
    setRow(static_cast<int>(std::lround(ValueRow(*b, s, 0))), kZeroLine);
  if (const LaneBox* b = l.find(Lane::Delta); b != nullptr && scene.Delta)
    for (const double tick : scene.Delta->Ticks)
      setRow(static_cast<int>(std::lround(DeltaRow(*b, s, *scene.Delta, tick * SamplesPerSecond))),
             std::fabs(tick) < 1e-9 ? kZeroLine : kGrid);
  std::vector<int> gridColumns;
  for (const TimeAxisTick& t : scene.Ticks) {
    const auto x = static_cast<int>(std::floor(t.X));
    if (x >= 0 && x < image.width()) gridColumns.push_back(x);
  }
  // Envelopes into a column-major buffer of palette indices (0: background), then one pass
  // that writes every pixel once, row by row, from it and the background.
  const int width = image.width();
  const int height = image.height();
  const qsizetype stride = image.bytesPerLine() / 4;
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  // What a lane row holds column by column: its grey, corner bands, the time grid.
  std::vector<QRgb> laneColumns(static_cast<std::size_t>(width), kLaneBackground);
  for (const BandColumns& b : scene.Bands)
    for (int x = std::max(0, b.Left); x < std::min(width, b.Right); ++x)
      laneColumns[static_cast<std::size_t>(x)] = kBand;
  for (const int x : gridColumns) laneColumns[static_cast<std::size_t>(x)] = kGrid;
  bool envelopes = false;
  for (std::size_t i = 0; i < scene.TraceCount; ++i) envelopes |= scene.Traces[i].Envelope;
  if (!envelopes) {
    // Lines only (a narrow range): the background alone, row by row.
    for (int y = 0; y < height; ++y) {
      const QRgb background = rowColor[static_cast<std::size_t>(y)];
      QRgb* row = pixels + y * stride;
      if (background == kLaneBackground)
        std::copy(laneColumns.begin(), laneColumns.end(), row);
      else
        std::fill(row, row + width, background);
    }
  } else {
    std::vector<std::uint16_t>& buffer = scratch;
    buffer.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::vector<QRgb> palette(1, 0);
    for (std::size_t i = 0; i < scene.TraceCount; ++i) {
      const LaneTrace& t = scene.Traces[i];
      const LaneBox* b = l.find(t.Which);
      if (b == nullptr || !t.Envelope || palette.size() + 2 > 65536) continue;
      const auto line = static_cast<std::uint16_t>(palette.size());
      palette.push_back(Rgb(t.Color));
      palette.push_back(EdgeColor(Rgb(t.Color)));
      PaintColumns(t, *b, scene.LineWidth, height, line, buffer);
    }
    // Strips narrow enough that the buffer's columns are read as a few sequential streams.
    constexpr int kStrip = 16;
    for (int from = 0; from < width; from += kStrip) {
      const int to = std::min(width, from + kStrip);
      for (int y = 0; y < height; ++y) {
        const QRgb background = rowColor[static_cast<std::size_t>(y)];
        QRgb* row = pixels + y * stride;
        const std::uint16_t* index = buffer.data() + static_cast<std::size_t>(from) * height + y;
        for (int x = from; x < to; ++x, index += height) {
          if (*index != 0)
            row[x] = palette[*index];
          else
            row[x] = background == kLaneBackground ? laneColumns[static_cast<std::size_t>(x)]
                                                   : background;
        }
      }
    }
  }
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  std::vector<QPointF> points;
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b == nullptr || t.Envelope) continue;
    painter.setClipRect(BoxRect(l, *b));
    PaintLine(painter, t, scene.LineWidth, scene.RisingLineWidth, points);
  }
  painter.setClipping(false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (const LaneBox* b = l.find(Lane::Buttons)) {
    const int pad = DevicePixels(ButtonLanePadding, s);
    const int row = DevicePixels(ButtonRowHeight, s);
    const int kind = DevicePixels(ButtonKindHeight, s);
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
                        AnalysisScene& scene, QImage& image) {
  BuildAnalysisScene(session, view, cache, scene);
  const QSize size(std::max(0, view.Width), std::max(0, view.Height));
  if (image.size() != size || image.format() != QImage::Format_RGB32)
    image = QImage(size, QImage::Format_RGB32);
  image.setDevicePixelRatio(1);
  PaintAnalysisScene(scene, image, scene.PaintScratch);
  image.setDevicePixelRatio(view.Scale);
}

}  // namespace traxelo
