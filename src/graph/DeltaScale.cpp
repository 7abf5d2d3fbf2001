/*
 * Draws the fixed parts of the delta scale. Rows come from the same DeltaY and RoundPixel calls
 * that place the traces, so line, labels and traces agree as long as the caller passes all of them
 * the same layout and scale.
 */
#include "graph/DeltaScale.h"

#include <string>

#include "data/TimeText.h"
#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

constexpr PackedColor kZeroLineColor = 0x606060;
constexpr int kLabelHeight = 13;  // the canvas font's line height, as the time labels assume
constexpr int kLabelMargin = 2;

}  // namespace

void DrawDeltaZeroLine(Canvas& canvas, const GraphLayout& layout, float scaleY) {
  const int y = RoundPixel(DeltaY(layout.Baseline, scaleY, 0, 1));
  canvas.setPenColor(kZeroLineColor);
  canvas.setPenStyle(PenStyle::Dotted);
  canvas.moveTo(layout.GraphLeft, y);
  canvas.lineTo(layout.GraphLeft + layout.GraphWidth, y);
  // The canvas keeps its pen style, and the delta traces drawn next set only a colour.
  canvas.setPenStyle(PenStyle::Solid);
}

// A scale of 8 samples gives "+0.25 s" and "-0.25 s". Both labels sit inside the bounds: with
// these at rows 10 and 110, the texts are placed at 11 and 97.
void DrawDeltaLabels(Canvas& canvas, const GraphLayout& layout, float scaleY, long long scale) {
  canvas.setBrushClear();
  canvas.setFontColor(clSilver);
  const int right = layout.GraphLeft + layout.GraphWidth - kLabelMargin;
  const std::string top = DeltaLabel(scale);
  const std::string bottom = DeltaLabel(-scale);
  const int topY = RoundPixel(DeltaY(layout.Baseline, scaleY, scale, scale));
  const int bottomY = RoundPixel(DeltaY(layout.Baseline, scaleY, -scale, scale));
  canvas.textOut(right - canvas.textWidth(top), topY + 1, top);
  canvas.textOut(right - canvas.textWidth(bottom), bottomY - kLabelHeight, bottom);
}

}  // namespace traxelo
