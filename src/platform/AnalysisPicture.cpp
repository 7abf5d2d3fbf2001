#include "platform/AnalysisPicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/SmoothLine.h"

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

// Columns of a lane painted at a time.
constexpr int kStrip = 16;

// Columns Left … Left + kStrip − 1 of rows Top … Bottom, column by column: small enough for the
// first-level cache, and a span, a run of rows of one column, is then a run of adjacent pixels
// the compiler fills a vector at a time, where in the picture each of its pixels would be a
// trip to memory. StoreTile turns it the picture's way round.
struct Tile {
  std::uint32_t* Bits = nullptr;
  int Left = 0;
  int Top = 0;
  int Bottom = -1;

  int rows() const { return Bottom - Top + 1; }
  std::uint32_t* column(int x) const {
    return Bits + static_cast<std::ptrdiff_t>(x - Left) * rows();
  }
  std::uint32_t* at(int x, int y) const { return column(x) + (y - Top); }
};

// Rows a … b of column x, clipped to the tile's rows (the lane's).
void FillColumn(const Tile& t, int x, int a, int b, std::uint32_t pixel) {
  a = std::max(a, t.Top);
  b = std::min(b, t.Bottom);
  if (a <= b) std::fill(t.at(x, a), t.at(x, b) + 1, pixel);
}

// Four columns of four rows each, from column-major to row-major: out[i] gets row i.
#if defined(__SSE2__)
void Transpose4(const std::uint32_t* const column[4], std::ptrdiff_t y,
                std::uint32_t* const out[4]) {
  const auto load = [&](int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(column[i] + y));
  };
  const __m128i ab01 = _mm_unpacklo_epi32(load(0), load(1));
  const __m128i cd01 = _mm_unpacklo_epi32(load(2), load(3));
  const __m128i ab23 = _mm_unpackhi_epi32(load(0), load(1));
  const __m128i cd23 = _mm_unpackhi_epi32(load(2), load(3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0]), _mm_unpacklo_epi64(ab01, cd01));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1]), _mm_unpackhi_epi64(ab01, cd01));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2]), _mm_unpacklo_epi64(ab23, cd23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3]), _mm_unpackhi_epi64(ab23, cd23));
}
#endif

// The tile's columns from … to − 1 into the picture's rows, four rows and four columns at a
// time where the processor has the shuffles for it.
void StoreTile(const Tile& t, int from, int to, const RasterView& r) {
  int y = t.Top;
#if defined(__SSE2__)
  const int quads = (to - from) / 4 * 4;
  for (; y + 3 <= t.Bottom; y += 4) {
    std::uint32_t* out[4] = {r.row(y) + from, r.row(y + 1) + from, r.row(y + 2) + from,
                             r.row(y + 3) + from};
    for (int c = 0; c < quads; c += 4) {
      const std::uint32_t* column[4] = {t.column(from + c), t.column(from + c + 1),
                                        t.column(from + c + 2), t.column(from + c + 3)};
      Transpose4(column, y - t.Top, out);
      for (std::uint32_t*& o : out) o += 4;
    }
    for (int c = from + quads; c < to; ++c)
      for (int i = 0; i < 4; ++i) r.row(y + i)[c] = *t.at(c, y + i);
  }
#endif
  for (; y <= t.Bottom; ++y) {
    std::uint32_t* out = r.row(y);
    for (int c = from; c < to; ++c) out[c] = *t.at(c, y);
  }
}

struct EnvelopePaint {
  const LaneTrace* Trace = nullptr;
  const LaneBox* Box = nullptr;
  std::uint32_t Line = 0;
  std::uint32_t Edge = 0;
};

// One envelope's spans in columns from … to − 1: its edges, then the solid line over them.
void PaintColumns(const Tile& tile, const EnvelopePaint& e, int lineWidth, int from, int to) {
  to = std::min(to, static_cast<int>(e.Trace->Columns.size()));
  for (int c = from; c < to; ++c) {
    const ColumnSpan& s = e.Trace->Columns[static_cast<std::size_t>(c)];
    if (s.Top > s.Bottom) continue;
    FillColumn(tile, c, s.Top, s.Top + lineWidth - 1, e.Edge);
    FillColumn(tile, c, s.Bottom - lineWidth + 1, s.Bottom, e.Edge);
    FillColumn(tile, c, s.LineTop, s.LineBottom, e.Line);
  }
}

// A trace of a range narrower than its samples: antialiased segments from sample to sample, the
// delta lane's rising stretches thicker over them.
void PaintLine(const RasterView& r, const PixelClip& clip, const LaneTrace& t, int lineWidth,
               int risingWidth) {
  const std::uint32_t pixel = Rgb(t.Color);
  const std::vector<TracePoint>& p = t.Points;
  for (std::size_t i = 1; i < p.size(); ++i)
    BlendLine(r, clip, p[i - 1].X, p[i - 1].Y, p[i].X, p[i].Y, lineWidth, pixel);
  if (t.Which != Lane::Delta) return;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i].Rising) BlendLine(r, clip, p[i - 1].X, p[i - 1].Y, p[i].X, p[i].Y, risingWidth, pixel);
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
  const int width = image.width();
  const int height = image.height();
  const RasterView raster{reinterpret_cast<std::uint32_t*>(image.bits()), width, height,
                          image.bytesPerLine() / 4};
  // What a lane row holds column by column: its grey, corner bands, the time grid.
  std::vector<QRgb> laneColumns(static_cast<std::size_t>(width), kLaneBackground);
  for (const BandColumns& b : scene.Bands)
    for (int x = std::max(0, b.Left); x < std::min(width, b.Right); ++x)
      laneColumns[static_cast<std::size_t>(x)] = kBand;
  for (const int x : gridColumns) laneColumns[static_cast<std::size_t>(x)] = kGrid;
  // Row y's background across the picture.
  const auto background = [&](int y, std::uint32_t* out) {
    const QRgb c = rowColor[static_cast<std::size_t>(y)];
    if (c == kLaneBackground)
      std::copy(laneColumns.begin(), laneColumns.end(), out);
    else
      std::fill(out, out + width, c);
  };
  std::vector<EnvelopePaint> envelopes;
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b != nullptr && t.Envelope)
      envelopes.push_back({&t, b, Rgb(t.Color), EdgeColor(Rgb(t.Color))});
  }
  std::vector<std::uint32_t> tileBits;
  // A lane column's background top to bottom for each kind of column (grey, band, grid):
  // copied whole into the tile's columns.
  std::vector<std::pair<QRgb, std::vector<std::uint32_t>>> columnBackgrounds;
  const auto columnBackground = [&](QRgb kind, int top, int bottom) -> const std::uint32_t* {
    for (const auto& [k, rows] : columnBackgrounds)
      if (k == kind) return rows.data();
    std::vector<std::uint32_t> rows;
    for (int y = top; y <= bottom; ++y) {
      const QRgb c = rowColor[static_cast<std::size_t>(y)];
      rows.push_back(c == kLaneBackground ? kind : c);
    }
    return columnBackgrounds.emplace_back(kind, std::move(rows)).second.data();
  };
  // Rows top … bottom; a lane's with its envelopes, tile by tile.
  const auto paintBand = [&](int top, int bottom, const LaneBox* box) {
    top = std::max(top, 0);
    bottom = std::min(bottom, height - 1);
    if (top > bottom) return;
    const bool spans =
        box != nullptr && std::any_of(envelopes.begin(), envelopes.end(),
                                      [&](const EnvelopePaint& e) { return e.Box == box; });
    if (!spans) {
      for (int y = top; y <= bottom; ++y) background(y, raster.row(y));
      return;
    }
    const auto rows = static_cast<std::size_t>(bottom - top + 1);
    tileBits.resize(rows * kStrip);
    columnBackgrounds.clear();
    for (int from = 0; from < width; from += kStrip) {
      const int to = std::min(width, from + kStrip);
      const Tile tile{tileBits.data(), from, top, bottom};
      for (int x = from; x < to; ++x) {
        const std::uint32_t* column =
            columnBackground(laneColumns[static_cast<std::size_t>(x)], top, bottom);
        std::copy(column, column + rows, tile.column(x));
      }
      for (const EnvelopePaint& e : envelopes)
        if (e.Box == box) PaintColumns(tile, e, scene.LineWidth, from, to);
      StoreTile(tile, from, to, raster);
    }
  };
  int painted = 0;  // rows above are done
  for (const LaneBox& b : l.Lanes) {
    paintBand(painted, b.Top - 1, nullptr);
    paintBand(b.Top, b.bottom(), &b);
    painted = std::max(painted, b.bottom() + 1);
  }
  paintBand(painted, height - 1, nullptr);
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b == nullptr || t.Envelope) continue;
    PaintLine(raster, PixelClip{0, b->Top, width - 1, b->bottom()}, t, scene.LineWidth,
              scene.RisingLineWidth);
  }
  QPainter painter(&image);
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
  PaintAnalysisScene(scene, image);
  image.setDevicePixelRatio(view.Scale);
}

}  // namespace traxelo
