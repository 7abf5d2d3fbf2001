#pragma once

#include "data/ReplayStore.h"
#include "graph/GraphTypes.h"
#include "graph/Surface.h"

namespace traxelo {

/// Redraws the whole graph: time scale, the selected channels of every visible replay (shifted or
/// warped as `extras` says), their delta traces and the button glyphs, then presents. Fast path;
/// draws exactly what the plain reference renderer of the tests draws.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, const GraphExtras& extras, GraphLayout& layout,
               DrawScratch& scratch);

}  // namespace traxelo
