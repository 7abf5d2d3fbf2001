#pragma once

#include "graph/GraphTypes.h"
#include "graph/Surface.h"

namespace traxelo {

/// The frame of the delta traces, shared by both renderers: a dotted zero line on the steering
/// middle line, drawn before the traces.
void DrawDeltaZeroLine(Canvas& canvas, const GraphLayout& layout, float scaleY);

/// The scale's bounds, "+0.25 s" at the top and "-0.25 s" at the bottom, right-aligned at the
/// right edge, drawn last: over the traces and the button glyphs.
void DrawDeltaLabels(Canvas& canvas, const GraphLayout& layout, float scaleY, long long scale);

}  // namespace traxelo
