#pragma once

#include "data/ReplayStore.h"
#include "graph/GraphTypes.h"
#include "graph/Surface.h"

namespace traxelo {

/// Redraws the whole graph: time scale, the selected channels of every visible replay and the
/// button glyphs, then presents. Fast path; draws exactly what the plain reference renderer
/// of the tests draws.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout, DrawScratch& scratch);

/// The same with scratch memory of its own.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout);

/// The redraw with shifted or warped replays and delta traces.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, const GraphExtras& extras, GraphLayout& layout,
               DrawScratch& scratch);

}  // namespace traxelo
