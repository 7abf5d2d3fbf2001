// The product renderer. It draws exactly the picture of DrawGraphReference, with less work:
// - one sequence of rounded sample positions per redraw, shared by every loop, starting at the
//   first sample whose drawing can reach the surface (the running sum jumps there exactly);
// - a value's y depends only on the value, so each trace channel has a 256-entry table;
// - all segments inside one pixel column are vertical and one polyline is one colour, so only
//   the union of a column's segments matters: it is drawn as one span, and only the segments
//   that cross to the next column go through the line routine.

#include "graph/DrawGraph.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/DeltaScale.h"
#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

int clampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// One trace channel of one replay as seen by the column drawing, in axis samples: the replay's
// sample m is axis sample m + shift, and polyline point i (the start point for i = shift, else
// the end of axis segment i − 1) exists from i = max(shift, 0) on. Unshifted, the shift is the
// constant 0: the plain picture, the common one, pays nothing per sample for offsets and warps.
template <bool Shifted>
class TraceSamples {
 public:
  TraceSamples(const std::vector<SampleBlock>& blocks, long long seconds, long long shift,
               const ChannelYTable& table)
      // The blocks lie back to back, so the channel reads as one run of bytes.
      : m_bytes(reinterpret_cast<const std::uint8_t*>(blocks.data())),
        m_count(std::max<long long>(
                    0, std::min<long long>(seconds, static_cast<long long>(blocks.size()))) *
                SamplesPerSecond),
        m_shift(Shifted ? shift : 0),
        m_table(table) {
    static_assert(sizeof(SampleBlock) == SamplesPerSecond);
  }

  long long shift() const {
    if constexpr (Shifted)
      return m_shift;
    else
      return 0;
  }
  // Axis segments that the replay holds: firstSegment() … lastSegment().
  long long firstSegment() const { return std::max(0LL, shift()); }
  long long lastSegment() const { return shift() + m_count - 1; }
  std::uint8_t raw(long long k) const { return m_bytes[k - shift()]; }
  // Rounded y of polyline point i.
  int pointY(long long i) const { return i == shift() ? m_table.StartY : m_table.Y[raw(i - 1)]; }
  int segmentY(long long k) const { return m_table.Y[raw(k)]; }
  bool drawable(long long k) const { return m_table.Drawable[raw(k)]; }

  // Widens [lo, hi] by the rounded y of the points first … last (first ≤ last).
  void pointRange(long long first, long long last, int& lo, int& hi) const {
    if (first == shift()) {
      lo = std::min(lo, m_table.StartY);
      hi = std::max(hi, m_table.StartY);
      ++first;
    }
    if (first <= last) yRange(first - 1, last, lo, hi);
  }

  // Widens [lo, hi] by the rounded y of the axis samples [from, to), through the monotone key.
  void yRange(long long from, long long to, int& lo, int& hi) const {
    std::uint8_t kMin = 255;
    std::uint8_t kMax = 0;
    const std::uint8_t mask = m_table.KeyMask;
    const std::uint8_t* p = m_bytes + (from - shift());
    const std::size_t n = static_cast<std::size_t>(to - from);
    for (std::size_t q = 0; q < n; ++q) {
      const auto key = static_cast<std::uint8_t>(p[q] ^ mask);
      kMin = key < kMin ? key : kMin;
      kMax = key > kMax ? key : kMax;
    }
    const int a = m_table.Y[kMin ^ mask];
    const int b = m_table.Y[kMax ^ mask];
    lo = std::min({lo, a, b});
    hi = std::max({hi, a, b});
  }

  // The first axis sample of the run of samples equal to sample k that ends at k.
  long long runStart(long long k, long long lowest) const {
    const std::uint8_t v = raw(k);
    while (k > lowest && raw(k - 1) == v) --k;
    return k;
  }

 private:
  const std::uint8_t* m_bytes;
  long long m_count;
  long long m_shift;
  const ChannelYTable& m_table;
};

// A delta trace as seen by the sample drawing: y is worked out per sample, as few samples of
// it lie in view that a table would not pay.
class DeltaSamples {
 public:
  DeltaSamples(const DeltaTrace& trace, int baseline, float scaleY, long long scale)
      : m_trace(trace), m_baseline(baseline), m_scaleY(scaleY), m_scale(scale) {}

  long long firstSegment() const { return std::max(0LL, m_trace.From); }
  long long lastSegment() const {
    return m_trace.From + static_cast<long long>(m_trace.Map.size()) - 1;
  }
  int pointY(long long i) const { return i == m_trace.From ? RoundPixel(y(0)) : segmentY(i - 1); }
  int segmentY(long long k) const { return RoundPixel(y(deltaAt(k))); }
  bool drawable(long long k) const { return y(deltaAt(k)) >= 0; }

 private:
  long long deltaAt(long long k) const {
    const long long i = k - m_trace.From;
    return m_trace.Map[static_cast<std::size_t>(i)] - i;
  }
  // Neighbouring samples mostly share their delta: the last y is kept.
  float y(long long delta) const {
    if (delta != m_lastDelta) {
      m_lastDelta = delta;
      m_lastY = DeltaY(m_baseline, m_scaleY, delta, m_scale);
    }
    return m_lastY;
  }

  const DeltaTrace& m_trace;
  int m_baseline;
  float m_scaleY;
  long long m_scale;
  mutable long long m_lastDelta = LLONG_MIN;
  mutable float m_lastY = 0;
};

// The pixels of a chain of vertical half-open segments in one column: [Lo, Hi], without the
// current point when the last move extended the range (a segment's end is not drawn).
struct ColumnSpan {
  int Column = 0;
  int Lo = 0;
  int Hi = 0;
  int Current = 0;
  bool CurrentExcluded = true;

  void reset(int column, int y) {
    Column = column;
    Lo = Hi = Current = y;
    CurrentExcluded = true;
  }
  void add(int y) {
    if (y == Current) return;
    if (y < Lo) {
      Lo = y;
      CurrentExcluded = true;
    } else if (y > Hi) {
      Hi = y;
      CurrentExcluded = true;
    } else {
      CurrentExcluded = false;
    }
    Current = y;
  }
  void draw(Canvas& canvas) const {
    int top = Lo;
    int bottom = Hi;
    if (CurrentExcluded) {
      if (Current == Lo)
        ++top;
      else
        --bottom;
    }
    if (top > bottom) return;
    canvas.moveTo(Column, top);
    canvas.lineTo(Column, bottom + 1);
  }
};

// Point indices where the rounded position changes: groupEnds[g] is the last point of group g.
void columnGroups(const SamplePositions& pos, std::vector<long long>& ends) {
  ends.clear();
  const long long lastPoint = pos.Last + 1;
  for (long long i = pos.First; i <= lastPoint; ++i)
    if (i == lastPoint || pos.at(i + 1) != pos.at(i)) ends.push_back(i);
}

// Common case: every value draws a segment, so the polyline is one unbroken chain from the
// first visible point to the replay's end (or the right edge).
template <class Samples>
void drawTraceByColumns(Canvas& canvas, const SamplePositions& pos,
                        const std::vector<long long>& groupEnds, const Samples& s) {
  const long long lastSegment = std::min(pos.Last, s.lastSegment());
  long long a = std::max(pos.First, s.firstSegment());
  if (a > lastSegment) return;
  const long long lastPoint = lastSegment + 1;
  // The column group that holds the first point; a chain may start inside one.
  auto g = static_cast<std::size_t>(std::lower_bound(groupEnds.begin(), groupEnds.end(), a) -
                                    groupEnds.begin());
  for (; a <= lastPoint; ++g) {
    const long long b = std::min(groupEnds[g], lastPoint);
    const int column = pos.at(a);
    // A segment to the neighbouring column that rises or falls at most one row draws one
    // pixel, its start (the rule draws one pixel per step of the longer axis, end excluded):
    // the column's last point. That pixel joins the column's span instead of costing a line.
    const bool stepToNeighbour = b < lastPoint && pos.at(b + 1) == column + 1 &&
                                 std::abs(s.pointY(b + 1) - s.pointY(b)) <= 1;
    if (b > a) {
      // The chain a … b. With P the rows of the points before the last one: a last point
      // outside P is a new extreme, so its pixel (a segment's end) is not drawn; one strictly
      // inside P, or on P's edge but reached earlier than the final run of equal points, is
      // covered. Only a last point on P's edge that ends a run needs the run walked back.
      int lo = INT_MAX;
      int hi = INT_MIN;
      s.pointRange(a, b - 1, lo, hi);
      const int last = s.pointY(b);
      ColumnSpan span;
      span.Column = column;
      span.Lo = std::min(lo, last);
      span.Hi = std::max(hi, last);
      span.Current = last;
      span.CurrentExcluded = last < lo || last > hi;
      if (lo == hi && last == lo) {
        // Every point on one row: every segment has zero length.
        span.CurrentExcluded = true;
      } else if ((last == lo || last == hi) && s.pointY(b - 1) == last) {
        // Walk back over the final run: equal bytes first (cheap), then equal rows.
        const long long firstValuePoint = s.firstSegment() + 1;
        long long r = b - 1;
        if (r >= firstValuePoint) r = s.runStart(r - 1, std::max(a, firstValuePoint) - 1) + 1;
        while (r > a && s.pointY(r - 1) == last) --r;
        int priorLo = INT_MAX;
        int priorHi = INT_MIN;
        if (r > a) s.pointRange(a, r - 1, priorLo, priorHi);
        // With no earlier point every segment had zero length: nothing is drawn.
        span.CurrentExcluded = r == a || last < priorLo || last > priorHi;
      }
      if (stepToNeighbour) span.CurrentExcluded = false;
      span.draw(canvas);
    }
    if (b < lastPoint && !(stepToNeighbour && b > a)) {
      canvas.moveTo(column, s.pointY(b));
      canvas.lineTo(pos.at(b + 1), s.pointY(b + 1));
    }
    a = b + 1;
  }
}

// Any surface: sample by sample, breaking the chain where a value draws no segment.
template <class Samples>
void drawTraceBySamples(Canvas& canvas, const SamplePositions& pos, const Samples& s) {
  const long long lastSegment = std::min(pos.Last, s.lastSegment());
  const long long first = std::max(pos.First, s.firstSegment());
  if (first > lastSegment) return;
  int curX = pos.at(first);
  int curY = s.pointY(first);
  ColumnSpan span;
  span.reset(curX, curY);
  for (long long k = first; k <= lastSegment; ++k) {
    const int xNext = pos.at(k + 1);
    const int yNext = s.segmentY(k);
    if (!s.drawable(k)) {
      span.draw(canvas);
      span.reset(xNext, yNext);
    } else if (xNext == curX) {
      span.add(yNext);
    } else {
      span.draw(canvas);
      canvas.moveTo(curX, curY);
      canvas.lineTo(xNext, yNext);
      span.reset(xNext, yNext);
    }
    curX = xNext;
    curY = yNext;
  }
  span.draw(canvas);
}

// Glyph pattern of every button code.
const std::array<int, 256> kPatterns = [] {
  std::array<int, 256> t{};
  for (int code = 0; code < 256; ++code) t[code] = GlyphPattern(static_cast<std::uint8_t>(code));
  return t;
}();

// A second without any code (code 0 draws nothing).
bool isQuietBlock(const SampleBlock& block) {
  std::uint64_t words[4];
  static_assert(sizeof(words) == sizeof(SampleBlock));
  std::memcpy(words, block.data(), sizeof(words));
  return (words[0] | words[1] | words[2] | words[3]) == 0 && kPatterns[0] < 0;
}

}  // namespace

void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, const GraphExtras& extras, GraphLayout& layout,
               DrawScratch& scratch) {
  layout = ComputeLayout(inputs, surface.width(), surface.height(), view.Zoom, extras);
  if (!surface.canDraw()) return;
  surface.fillBlack();
  Canvas& canvas = surface.canvas();

  const long long origin = static_cast<long long>(layout.GraphLeft) - view.Scroll;
  const long long right = static_cast<long long>(layout.GraphLeft) + layout.GraphWidth;
  canvas.setPenColor(view.AxisColor);
  canvas.setPenStyle(PenStyle::Solid);
  canvas.moveTo(clampToInt(origin), layout.Baseline);
  canvas.lineTo(clampToInt(right), layout.Baseline);

  SamplePositions& pos = scratch.Positions;
  std::vector<long long>& groupEnds = scratch.GroupEnds;
  ComputeSamplePositions(static_cast<float>(origin), layout.SampleStep, clampToInt(right), pos);
  columnGroups(pos, groupEnds);

  if (!layout.VisibleRows.empty()) {
    canvas.setPenColor(clGray);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setBrushClear();
    for (const TimeTick& tick : TimeScale(pos)) {
      canvas.moveTo(tick.X, layout.Baseline);
      canvas.lineTo(tick.X, layout.Baseline + (tick.Long ? LongTickLength : ShortTickLength));
      if (view.Zoom >= GridMinZoom) {
        canvas.moveTo(tick.X, layout.Baseline - 1);
        canvas.setPenStyle(PenStyle::Dotted);
        canvas.lineTo(tick.X, 0);
        canvas.setPenStyle(PenStyle::Solid);
      }
      canvas.setFontColor(clSilver);
      if (!tick.Label.empty())
        canvas.textOut(tick.X - canvas.textWidth(tick.Label) / 2, layout.GraphHeight + TickLabelTop,
                       tick.Label);
    }
  }

  const float scaleY = ComputeScaleY(layout.GraphHeight);
  const auto dataOf = [&](int i) -> const ReplayData& {
    const ReplaySource src = extras.source(i);
    return src.Data != nullptr ? *src.Data : inputs.Data()[i];
  };
  const auto drawTrace = [&](Channel channel, const ChannelYTable& table, int i) {
    const ReplayData& data = dataOf(i);
    const std::vector<SampleBlock>& blocks = ChannelBlocks(data, channel);
    canvas.setPenColor(inputs.ColorValue(i));
    const auto draw = [&](const auto& samples) {
      if (table.AllDrawable)
        drawTraceByColumns(canvas, pos, groupEnds, samples);
      else
        drawTraceBySamples(canvas, pos, samples);
    };
    const long long shift = extras.source(i).Offset;
    if (shift == 0)
      draw(TraceSamples<false>(blocks, data.Seconds, 0, table));
    else
      draw(TraceSamples<true>(blocks, data.Seconds, shift, table));
  };
  // Each channel's traces paint over the previous ones, and each run over the runs above it in
  // the list. Where a pixel column holds a second of samples or more, the runs of one circuit
  // cover nearly the same long spans in every column: drawn topmost first, each pixel is written
  // once. With fewer samples a column's spans are short, and the bookkeeping would cost more
  // than the writes it saves.
  const bool backToFront = layout.SampleStep * SamplesPerSecond <= 1 && canvas.beginBackToFront();
  std::array<Channel, 3> channels = {Channel::Steering, Channel::Acceleration, Channel::Brakes};
  if (backToFront) std::reverse(channels.begin(), channels.end());
  for (const Channel c : channels) {
    if (!view.shows(c)) continue;
    const ChannelYTable table = MakeYTable(c, layout.Baseline, scaleY);
    if (backToFront)
      for (auto i = layout.VisibleRows.rbegin(); i != layout.VisibleRows.rend(); ++i)
        drawTrace(c, table, *i);
    else
      for (const int i : layout.VisibleRows) drawTrace(c, table, i);
  }
  canvas.endBackToFront();

  // The delta scale's labels go over everything else, the button glyphs too, so that a run's
  // presses along the top never hide them.
  long long deltaScale = 0;
  if (!extras.Deltas.empty()) {
    const AxisRange range =
        VisibleAxisRange(static_cast<float>(origin), layout.SampleStep, clampToInt(right));
    const long long scale = DeltaScaleSamples(extras.Deltas, range);
    deltaScale = scale;
    DrawDeltaZeroLine(canvas, layout, scaleY);
    for (const DeltaTrace& t : extras.Deltas) {
      canvas.setPenColor(t.Color);
      drawTraceBySamples(canvas, pos, DeltaSamples(t, layout.Baseline, scaleY, scale));
    }
  }

  canvas.setPenStyle(PenStyle::Solid);
  surface.releaseCanvas();

  if (view.Buttons) {
    // A row's glyphs at a time: rows lie apart, and one row's list is all the memory it takes.
    std::vector<PatternPlacement>& glyphsInOrder = scratch.Glyphs;
    for (std::size_t row = 0; row < layout.VisibleRows.size(); ++row) {
      glyphsInOrder.clear();
      const int y = GlyphRowY(static_cast<int>(row));
      if (y >= surface.height()) break;  // this row and all below it lie under the surface
      const int i = layout.VisibleRows[row];
      const ReplayData& data = dataOf(i);
      const long long shift = extras.source(i).Offset;
      const long long stored =
          std::min<long long>(data.Seconds, static_cast<long long>(data.Buttons.size()));
      // In the replay's own samples: m is drawn at axis sample m + shift.
      const long long last =
          std::min(pos.Last - shift, std::max<long long>(0, stored) * SamplesPerSecond - 1);
      for (long long k = std::max(0LL, pos.First - shift); k <= last;) {
        const SampleBlock& block = data.Buttons[static_cast<std::size_t>(k >> 5)];
        const long long blockEnd = std::min(last, k | 31);
        if (isQuietBlock(block)) {  // no code at all: most seconds of a race
          k = blockEnd + 1;
          continue;
        }
        for (; k <= blockEnd; ++k) {
          const int pattern = kPatterns[block[static_cast<std::size_t>(k & 31)]];
          if (pattern < 0) continue;
          const int x = pos.at(k + shift + 1) - GlyphSize / 2;
          if (x > -GlyphSize && x < surface.width()) glyphsInOrder.push_back({pattern, x, y});
        }
      }
      surface.drawPatterns(glyphs, glyphsInOrder);
    }
  }

  if (!extras.Deltas.empty()) {
    DrawDeltaLabels(surface.canvas(), layout, scaleY, deltaScale);
    surface.releaseCanvas();
  }

  surface.present();
}

}  // namespace traxelo
