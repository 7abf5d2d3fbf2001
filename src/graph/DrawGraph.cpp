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

#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

int clampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// One trace channel of one replay as seen by the column drawing.
class TraceSamples {
 public:
  TraceSamples(const std::vector<TSampleBlock>& blocks, long long seconds,
               const ChannelYTable& table)
      // The blocks lie back to back, so the channel reads as one run of bytes.
      : m_bytes(reinterpret_cast<const std::uint8_t*>(blocks.data())),
        m_count(std::max<long long>(
                    0, std::min<long long>(seconds, static_cast<long long>(blocks.size()))) *
                SamplesPerSecond),
        m_table(table) {
    static_assert(sizeof(TSampleBlock) == SamplesPerSecond);
  }

  long long count() const { return m_count; }
  std::uint8_t raw(long long k) const { return m_bytes[k]; }
  // Rounded y of polyline point i: the start point, or the end of segment i − 1.
  int pointY(long long i) const { return i == 0 ? m_table.StartY : m_table.Y[m_bytes[i - 1]]; }
  const ChannelYTable& table() const { return m_table; }

  // Widens [lo, hi] by the rounded y of the points first … last (first ≤ last).
  void pointRange(long long first, long long last, int& lo, int& hi) const {
    if (first == 0) {
      lo = std::min(lo, m_table.StartY);
      hi = std::max(hi, m_table.StartY);
      first = 1;
    }
    if (first <= last) yRange(first - 1, last, lo, hi);
  }

  // Widens [lo, hi] by the rounded y of the samples [from, to), through the monotone key.
  void yRange(long long from, long long to, int& lo, int& hi) const {
    std::uint8_t kMin = 255;
    std::uint8_t kMax = 0;
    const std::uint8_t mask = m_table.KeyMask;
    const std::uint8_t* p = m_bytes + from;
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

  // The first sample index of the run of samples equal to sample k that ends at k.
  long long runStart(long long k, long long lowest) const {
    const std::uint8_t v = m_bytes[k];
    while (k > lowest && m_bytes[k - 1] == v) --k;
    return k;
  }

 private:
  const std::uint8_t* m_bytes;
  long long m_count;
  const ChannelYTable& m_table;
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
void drawTraceByColumns(Canvas& canvas, const SamplePositions& pos,
                        const std::vector<long long>& groupEnds, const TraceSamples& s) {
  const long long lastSegment = std::min(pos.Last, s.count() - 1);
  if (pos.First > lastSegment) return;
  const long long lastPoint = lastSegment + 1;
  long long a = pos.First;
  for (std::size_t g = 0; a <= lastPoint; ++g) {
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
        long long r = b - 1;
        if (r >= 1) r = s.runStart(r - 1, std::max(a, 1LL) - 1) + 1;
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
void drawTraceBySamples(Canvas& canvas, const SamplePositions& pos, const TraceSamples& s) {
  const long long lastSegment = std::min(pos.Last, s.count() - 1);
  if (pos.First > lastSegment) return;
  const ChannelYTable& t = s.table();
  int curX = pos.at(pos.First);
  int curY = s.pointY(pos.First);
  ColumnSpan span;
  span.reset(curX, curY);
  for (long long k = pos.First; k <= lastSegment; ++k) {
    const std::uint8_t raw = s.raw(k);
    const int xNext = pos.at(k + 1);
    const int yNext = t.Y[raw];
    if (!t.Drawable[raw]) {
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
bool isQuietBlock(const TSampleBlock& block) {
  std::uint64_t words[4];
  static_assert(sizeof(words) == sizeof(TSampleBlock));
  std::memcpy(words, block.data(), sizeof(words));
  return (words[0] | words[1] | words[2] | words[3]) == 0 && kPatterns[0] < 0;
}

}  // namespace

void DrawGraph(const TInput& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout) {
  DrawScratch scratch;
  DrawGraph(inputs, surface, glyphs, view, layout, scratch);
}

void DrawGraph(const TInput& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout, DrawScratch& scratch) {
  layout = ComputeLayout(inputs, surface.width(), surface.height(), view.Zoom);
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
      canvas.lineTo(tick.X, layout.Baseline + (tick.Long ? 9 : 3));
      if (view.Zoom >= 10) {
        canvas.moveTo(tick.X, layout.Baseline - 1);
        canvas.setPenStyle(PenStyle::Dotted);
        canvas.lineTo(tick.X, 0);
        canvas.setPenStyle(PenStyle::Solid);
      }
      canvas.setFontColor(clSilver);
      if (!tick.Label.empty())
        canvas.textOut(tick.X - canvas.textWidth(tick.Label) / 2, layout.GraphHeight + 15,
                       tick.Label);
    }
  }

  const float scaleY = ComputeScaleY(layout.GraphHeight);
  const auto drawTraces = [&](Channel channel) {
    const ChannelYTable table = MakeYTable(channel, layout.Baseline, scaleY);
    for (const int i : layout.VisibleRows) {
      const TInputData& data = inputs.Data()[i];
      const std::vector<TSampleBlock>& blocks = ChannelBlocks(data, channel);
      canvas.setPenColor(inputs.ColorValue(i));
      const TraceSamples samples(blocks, data.Seconds, table);
      if (table.AllDrawable)
        drawTraceByColumns(canvas, pos, groupEnds, samples);
      else
        drawTraceBySamples(canvas, pos, samples);
    }
  };
  for (const Channel c : {Channel::Steering, Channel::Acceleration, Channel::Brakes})
    if (view.shows(c)) drawTraces(c);

  canvas.setPenStyle(PenStyle::Solid);
  surface.releaseCanvas();

  if (view.Buttons) {
    for (std::size_t row = 0; row < layout.VisibleRows.size(); ++row) {
      const int y = GlyphRowY(static_cast<int>(row));
      if (y >= surface.height()) break;  // this row and all below it lie under the surface
      const TInputData& data = inputs.Data()[layout.VisibleRows[row]];
      const long long stored =
          std::min<long long>(data.Seconds, static_cast<long long>(data.Buttons.size()));
      const long long last = std::min(pos.Last, std::max<long long>(0, stored) * 32 - 1);
      for (long long k = pos.First; k <= last;) {
        const TSampleBlock& block = data.Buttons[static_cast<std::size_t>(k >> 5)];
        const long long blockEnd = std::min(last, k | 31);
        if (isQuietBlock(block)) {  // no code at all: most seconds of a race
          k = blockEnd + 1;
          continue;
        }
        for (; k <= blockEnd; ++k) {
          const int pattern = kPatterns[block[static_cast<std::size_t>(k & 31)]];
          if (pattern < 0) continue;
          const int x = pos.at(k + 1) - 8;
          if (x > -16 && x < surface.width()) surface.drawPattern(glyphs, pattern, x, y);
        }
      }
    }
  }

  surface.present();
}

}  // namespace traxelo
