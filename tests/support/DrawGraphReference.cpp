// The plain renderer, one move-to and at most one line-to (or one pattern) per sample from
// sample 0 to the right edge. It is deliberately naive: DrawGraph is tested against it.
//
// Every loop continues while the running position is left of the right edge, and also ends
// after the first step at which the running sum did not grow: from there on every sample
// would land on the same position and the loop would never end.

#include "DrawGraphReference.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "graph/DeltaScale.h"
#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

int clampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// A sample that is not stored counts as past the replay's end.
long long storedSeconds(const ReplayData& d, const std::vector<SampleBlock>& blocks) {
  return std::min<long long>(d.Seconds, static_cast<long long>(blocks.size()));
}

// One polyline, sample by sample from axis sample 0 to the right edge: source sample m
// (0 ≤ m < count) is the segment of axis sample m + offset, from the point before it (the start
// point for m = 0) to its own. Axis samples before the source's start draw nothing.
template <class YOf>
void referencePolyline(Canvas& canvas, float x0, float step, long double right, long long offset,
                       long long count, float startY, YOf yOf) {
  float xPrev = x0;
  float yPrev = offset >= 0 ? startY : (-offset - 1 < count ? yOf(-offset - 1) : -1.0f);
  for (long long k = 0;; ++k) {
    const float xNext = xPrev + step;
    const long long m = k - offset;
    float yNext = -1;
    if (m >= 0 && m < count) yNext = yOf(m);
    if (m >= 0) {
      canvas.moveTo(RoundPixel(xPrev), RoundPixel(yPrev));
      if (yNext >= 0) canvas.lineTo(RoundPixel(xNext), RoundPixel(yNext));
    }
    const bool grew = xNext != xPrev;
    xPrev = xNext;
    yPrev = m + 1 == 0 ? startY : yNext;
    if (!(right > xNext) || !grew) break;
  }
}

}  // namespace

void DrawGraphReference(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, GraphLayout& layout) {
  DrawGraphReference(inputs, surface, glyphs, view, GraphExtras{}, layout);
}

void DrawGraphReference(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, const GraphExtras& extras, GraphLayout& layout) {
  layout = ComputeLayout(inputs, surface.width(), surface.height(), view.Zoom, extras);
  if (!surface.canDraw()) return;
  surface.fillBlack();
  Canvas& canvas = surface.canvas();

  const long long origin = static_cast<long long>(layout.GraphLeft) - view.Scroll;
  const auto x0 = static_cast<float>(origin);
  const long double right = static_cast<long double>(layout.GraphLeft) + layout.GraphWidth;
  const int rightPixel = clampToInt(static_cast<long long>(layout.GraphLeft) + layout.GraphWidth);

  canvas.setPenColor(view.AxisColor);
  canvas.setPenStyle(PenStyle::Solid);
  canvas.moveTo(clampToInt(origin), layout.Baseline);
  canvas.lineTo(rightPixel, layout.Baseline);

  const float step = ComputeSampleStep(layout.GraphWidth, layout.MaxSeconds, view.Zoom);
  layout.SampleStep = step;

  if (!layout.VisibleRows.empty()) {
    canvas.setPenColor(clGray);
    canvas.setPenStyle(PenStyle::Solid);
    canvas.setBrushClear();
    int lastLabel = 0;
    float x = x0;
    for (long long j = 0;; ++j) {
      const float previous = x;
      x = x + step;
      const int m = RoundPixel(x);
      if (j % SamplesPerSecond == 0 && j >= LeadInSamples) {
        canvas.moveTo(m, layout.Baseline);
        const bool tenth = (j - LeadInSamples) % (LongTickSeconds * SamplesPerSecond) == 0;
        canvas.lineTo(m, layout.Baseline + (tenth ? LongTickLength : ShortTickLength));
        if (view.Zoom >= GridMinZoom) {
          canvas.moveTo(m, layout.Baseline - 1);
          canvas.setPenStyle(PenStyle::Dotted);
          canvas.lineTo(m, 0);
          canvas.setPenStyle(PenStyle::Solid);
        }
        canvas.setFontColor(clSilver);
        if (m > lastLabel + TickLabelGap) {
          lastLabel = m;
          const std::string text = j == LeadInSamples
                                       ? std::string("Start")
                                       : std::to_string(j / SamplesPerSecond - LeadInSeconds);
          canvas.textOut(m - canvas.textWidth(text) / 2, layout.GraphHeight + TickLabelTop, text);
        }
      }
      if (!(right > x) || x == previous) break;
    }
  }

  const float scaleY = ComputeScaleY(layout.GraphHeight);
  const float middleY = static_cast<float>(static_cast<long double>(layout.Baseline) -
                                           128 * static_cast<long double>(scaleY) - TraceLift);
  const auto dataOf = [&](int i) -> const ReplayData& {
    const ReplaySource src = extras.source(i);
    return src.Data != nullptr ? *src.Data : inputs.Data()[i];
  };
  const auto drawTraces = [&](Channel kind) {
    for (const int i : layout.VisibleRows) {
      const ReplayData& data = dataOf(i);
      const std::vector<SampleBlock>& blocks = ChannelBlocks(data, kind);
      const long long count = std::max(0LL, storedSeconds(data, blocks)) * SamplesPerSecond;
      canvas.setPenColor(inputs.ColorValue(i));
      const float startY =
          kind == Channel::Steering ? middleY : static_cast<float>(layout.Baseline);
      referencePolyline(
          canvas, x0, step, right, extras.source(i).Offset, count, startY, [&](long long m) {
            const std::uint8_t raw =
                blocks[static_cast<std::size_t>(m / SamplesPerSecond)][m % SamplesPerSecond];
            return kind == Channel::Steering
                       ? SteeringY(layout.Baseline, scaleY, static_cast<std::int8_t>(raw))
                       : ValueY(layout.Baseline, scaleY, raw);
          });
    }
  };
  if (view.Steering) drawTraces(Channel::Steering);
  if (view.Acceleration) drawTraces(Channel::Acceleration);
  if (view.Brakes) drawTraces(Channel::Brakes);

  // The delta scale's labels go over everything else, the button glyphs too, so that a run's
  // presses along the top never hide them.
  long long deltaScale = 0;
  if (!extras.Deltas.empty()) {
    const AxisRange range = VisibleAxisRange(x0, step, rightPixel);
    const long long scale = DeltaScaleSamples(extras.Deltas, range);
    deltaScale = scale;
    DrawDeltaZeroLine(canvas, layout, scaleY);
    for (const DeltaTrace& t : extras.Deltas) {
      canvas.setPenColor(t.Color);
      referencePolyline(canvas, x0, step, right, t.From, static_cast<long long>(t.Map.size()),
                        DeltaY(layout.Baseline, scaleY, 0, scale), [&](long long m) {
                          return DeltaY(layout.Baseline, scaleY,
                                        t.Map[static_cast<std::size_t>(m)] - m, scale);
                        });
    }
  }

  canvas.setPenStyle(PenStyle::Solid);
  surface.releaseCanvas();

  if (view.Buttons) {
    for (std::size_t row = 0; row < layout.VisibleRows.size(); ++row) {
      const int i = layout.VisibleRows[row];
      const ReplayData& data = dataOf(i);
      const long long count = std::max(0LL, storedSeconds(data, data.Buttons)) * SamplesPerSecond;
      const long long offset = extras.source(i).Offset;
      const int y = GlyphRowY(static_cast<int>(row));
      float x = x0;
      for (long long k = 0;; ++k) {
        const float previous = x;
        x = x + step;
        const long long m = k - offset;
        const std::uint8_t code =
            m >= 0 && m < count
                ? data.Buttons[static_cast<std::size_t>(m / SamplesPerSecond)][m % SamplesPerSecond]
                : 255;
        const int pattern = GlyphPattern(code);
        if (pattern >= 0)
          surface.drawPattern(glyphs, pattern,
                              RoundPixel(static_cast<long double>(x) - GlyphSize / 2), y);
        if (!(right > x) || x == previous) break;
      }
    }
  }

  if (!extras.Deltas.empty()) {
    DrawDeltaLabels(surface.canvas(), layout, scaleY, deltaScale);
    surface.releaseCanvas();
  }

  surface.present();
}

}  // namespace traxelo
