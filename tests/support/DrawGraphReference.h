#pragma once

#include "data/ReplayStore.h"
#include "graph/GraphTypes.h"
#include "graph/Surface.h"

namespace traxelo {

/// The plain per-sample renderer: one move-to and at most one line-to (or one pattern) per
/// sample. Kept as the oracle that DrawGraph is tested against.
void DrawGraphReference(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, GraphLayout& layout);

/// The plain renderer with shifted or warped replays and delta traces.
void DrawGraphReference(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, const GraphExtras& extras, GraphLayout& layout);

}  // namespace traxelo
