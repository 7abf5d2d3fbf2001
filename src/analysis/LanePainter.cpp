// The lanes' pixels written straight into the picture: three million of them in a redraw of
// eight long replays, each lane in column tiles that fit the first-level cache.

#include "analysis/LanePainter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analysis/SmoothLine.h"
#include "analysis/Workers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace traxelo {

namespace {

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

// Rows a … b of column x, clipped to the tile's rows (the lane's). Most spans are an edge a
// pixel or two long, for which the set-up of a vector fill would cost more than the stores.
void FillColumn(const Tile& t, int x, int a, int b, std::uint32_t pixel) {
  a = std::max(a, t.Top);
  b = std::min(b, t.Bottom);
  const int n = b - a + 1;
  if (n <= 0) return;
  std::uint32_t* p = t.at(x, a);
  if (n > 4) {
    std::fill(p, p + n, pixel);
    return;
  }
  for (int i = 0; i < n; ++i) p[i] = pixel;
}

#if defined(__SSE2__)
// Rows y … y + 3 of the tile's columns from … from + quads − 1, four columns at a time turned
// into four rows.
void StoreQuads(const Tile& t, int from, int quads, int y, const RasterView& r) {
  std::uint32_t* out[4] = {r.row(y) + from, r.row(y + 1) + from, r.row(y + 2) + from,
                           r.row(y + 3) + from};
  for (int c = 0; c < quads; c += 4) {
    const auto load = [&](int i) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.at(from + c + i, y)));
    };
    const __m128i ab01 = _mm_unpacklo_epi32(load(0), load(1));
    const __m128i cd01 = _mm_unpacklo_epi32(load(2), load(3));
    const __m128i ab23 = _mm_unpackhi_epi32(load(0), load(1));
    const __m128i cd23 = _mm_unpackhi_epi32(load(2), load(3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + c), _mm_unpacklo_epi64(ab01, cd01));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + c), _mm_unpackhi_epi64(ab01, cd01));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + c), _mm_unpacklo_epi64(ab23, cd23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + c), _mm_unpackhi_epi64(ab23, cd23));
  }
}
#endif

// The tile's columns from … to − 1 into the picture's rows, four rows and four columns at a
// time where the processor has the shuffles for it.
void StoreTile(const Tile& t, int from, int to, const RasterView& r) {
  int y = t.Top;
#if defined(__SSE2__)
  const int quads = (to - from) / 4 * 4;
  for (; y + 3 <= t.Bottom; y += 4) {
    StoreQuads(t, from, quads, y, r);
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
  const std::uint32_t pixel = PixelFromColor(t.Color);
  const std::vector<TracePoint>& p = t.Points;
  for (std::size_t i = 1; i < p.size(); ++i)
    BlendLine(r, clip, p[i - 1].X, p[i - 1].Y, p[i].X, p[i].Y, lineWidth, pixel);
  if (t.Which != Lane::Delta) return;
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i].Rising) BlendLine(r, clip, p[i - 1].X, p[i - 1].Y, p[i].X, p[i].Y, risingWidth, pixel);
}

// Rows of the picture painted as one job: a lane with its traces, or the rows between lanes.
struct Band {
  int Top = 0;
  int Bottom = -1;
  const LaneBox* Box = nullptr;
};

class LanePainter {
 public:
  LanePainter(const AnalysisScene& scene, const RasterView& r);
  /// Its rows with their envelopes.
  void paint(const Band& band, std::vector<std::uint32_t>& tileBits) const;
  /// The traces drawn as lines, of lane `only` or, when null, of every lane.
  void paintLines(const LaneBox* only) const;

  std::vector<Band> Bands;
  bool Apart = true;  ///< no two bands share a row

 private:
  void paintRows(int top, int bottom) const;
  void paintTiles(const Band& band, std::vector<std::uint32_t>& tileBits) const;

  const AnalysisScene& m_scene;
  RasterView m_raster;
  std::vector<std::uint32_t> m_rowColor;     ///< each row's background
  std::vector<std::uint32_t> m_laneColumns;  ///< a lane row column by column
  std::vector<EnvelopePaint> m_envelopes;
};

LanePainter::LanePainter(const AnalysisScene& scene, const RasterView& r)
    : m_scene(scene), m_raster(r) {
  const LaneLayout& l = scene.Layout;
  const double s = l.Scale;
  // The background of every row: black, the lanes a shade lighter, the steering lane's middle
  // and the delta lane's ticks as lines.
  m_rowColor.assign(static_cast<std::size_t>(r.Height), 0xFF000000u);
  const auto setRow = [&](int y, std::uint32_t c) {
    if (y >= 0 && y < r.Height) m_rowColor[static_cast<std::size_t>(y)] = c;
  };
  for (const LaneBox& b : l.Lanes)
    for (int y = b.Top; y <= b.bottom(); ++y) setRow(y, LaneBackgroundPixel);
  if (const LaneBox* b = l.find(Lane::Steering))
    setRow(static_cast<int>(std::lround(ValueRow(*b, s, 0))), LaneZeroLinePixel);
  if (const LaneBox* b = l.find(Lane::Delta); b != nullptr && scene.Delta)
    for (const double tick : scene.Delta->Ticks)
      setRow(static_cast<int>(std::lround(DeltaRow(*b, s, *scene.Delta, tick * SamplesPerSecond))),
             std::fabs(tick) < 1e-9 ? LaneZeroLinePixel : LaneGridPixel);
  // What a lane row holds column by column: its grey, corner bands, the time grid.
  m_laneColumns.assign(static_cast<std::size_t>(r.Width), LaneBackgroundPixel);
  for (const BandColumns& b : scene.Bands)
    for (int x = std::max(0, b.Left); x < std::min(r.Width, b.Right); ++x)
      m_laneColumns[static_cast<std::size_t>(x)] = LaneBandPixel;
  for (const TimeAxisTick& t : scene.Ticks) {
    const auto x = static_cast<int>(std::floor(t.X));
    if (x >= 0 && x < r.Width) m_laneColumns[static_cast<std::size_t>(x)] = LaneGridPixel;
  }
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    if (t.Envelope && l.find(t.Which) != nullptr)
      m_envelopes.push_back(
          {&t, PixelFromColor(t.Color), EnvelopeEdgePixel(PixelFromColor(t.Color))});
  }
  const auto addBand = [&](int top, int bottom, const LaneBox* box) {
    top = std::max(top, 0);
    bottom = std::min(bottom, r.Height - 1);
    if (top <= bottom) Bands.push_back({top, bottom, box});
  };
  int painted = 0;  // rows above are done
  for (const LaneBox& b : l.Lanes) {
    addBand(painted, b.Top - 1, nullptr);
    Apart = Apart && b.Top >= painted;
    addBand(b.Top, b.bottom(), &b);
    painted = std::max(painted, b.bottom() + 1);
  }
  addBand(painted, r.Height - 1, nullptr);
}

void LanePainter::paint(const Band& band, std::vector<std::uint32_t>& tileBits) const {
  const bool spans = band.Box != nullptr && std::any_of(m_envelopes.begin(), m_envelopes.end(),
                                                        [&](const EnvelopePaint& e) {
                                                          return e.Trace->Which == band.Box->Which;
                                                        });
  if (spans)
    paintTiles(band, tileBits);
  else
    paintRows(band.Top, band.Bottom);
}

void LanePainter::paintLines(const LaneBox* only) const {
  const LaneLayout& l = m_scene.Layout;
  for (std::size_t i = 0; i < m_scene.TraceCount; ++i) {
    const LaneTrace& t = m_scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b == nullptr || t.Envelope || (only != nullptr && b != only)) continue;
    PaintLine(m_raster, PixelClip{0, b->Top, m_raster.Width - 1, b->bottom()}, t, m_scene.LineWidth,
              m_scene.RisingLineWidth);
  }
}

void LanePainter::paintRows(int top, int bottom) const {
  for (int y = top; y <= bottom; ++y) {
    const std::uint32_t c = m_rowColor[static_cast<std::size_t>(y)];
    std::uint32_t* out = m_raster.row(y);
    if (c == LaneBackgroundPixel)
      std::copy(m_laneColumns.begin(), m_laneColumns.end(), out);
    else
      std::fill(out, out + m_raster.Width, c);
  }
}

void LanePainter::paintTiles(const Band& band, std::vector<std::uint32_t>& tileBits) const {
  const auto rows = static_cast<std::size_t>(band.Bottom - band.Top + 1);
  // A lane column's background top to bottom for each kind of column (grey, band, grid):
  // copied whole into the tile's columns.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> kinds;
  const auto columnBackground = [&](std::uint32_t kind) -> const std::uint32_t* {
    for (const auto& [k, column] : kinds)
      if (k == kind) return column.data();
    std::vector<std::uint32_t> column(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const std::uint32_t c = m_rowColor[static_cast<std::size_t>(band.Top) + i];
      column[i] = c == LaneBackgroundPixel ? kind : c;
    }
    return kinds.emplace_back(kind, std::move(column)).second.data();
  };
  tileBits.resize(rows * kStrip);
  const int width = m_raster.Width;
  for (int from = 0; from < width; from += kStrip) {
    const int to = std::min(width, from + kStrip);
    const Tile tile{tileBits.data(), from, band.Top, band.Bottom};
    for (int x = from; x < to; ++x) {
      const std::uint32_t* column = columnBackground(m_laneColumns[static_cast<std::size_t>(x)]);
      std::copy(column, column + rows, tile.column(x));
    }
    for (const EnvelopePaint& e : m_envelopes)
      if (e.Trace->Which == band.Box->Which) PaintColumns(tile, e, m_scene.LineWidth, from, to);
    StoreTile(tile, from, to, m_raster);
  }
}

}  // namespace

std::uint32_t EnvelopeEdgePixel(std::uint32_t line) {
  const auto mix = [&](int shift) {
    const std::uint32_t a = (line >> shift) & 0xFF;
    const std::uint32_t b = (LaneBackgroundPixel >> shift) & 0xFF;
    return ((3 * a + 5 * b) / 8) << shift;
  };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

void PaintLanes(const AnalysisScene& scene, const RasterView& r, int workers) {
  if (r.Width <= 0 || r.Height <= 0) return;
  const LanePainter painter(scene, r);
  std::vector<std::vector<std::uint32_t>> tiles(static_cast<std::size_t>(std::max(workers, 1)));
  if (!painter.Apart) {
    // Lanes that share rows: in the order they overlap, one thread.
    for (const Band& b : painter.Bands) painter.paint(b, tiles[0]);
    painter.paintLines(nullptr);
    return;
  }
  // A lane's lines keep to its rows, so each lane is a job of its own.
  RunJobs(painter.Bands.size(), workers, [&](std::size_t i, int worker) {
    const Band& b = painter.Bands[i];
    painter.paint(b, tiles[static_cast<std::size_t>(worker)]);
    if (b.Box != nullptr) painter.paintLines(b.Box);
  });
}

}  // namespace traxelo
