#pragma once

#include <vector>

#include "graph/GraphGeometry.h"

// The geometry's positions and time scale as values, for tests that look at them directly.

namespace traxelo::testing {

/// The sample positions for origin x0, step and right edge.
inline SamplePositions PositionsAt(float x0, float step, int right) {
  SamplePositions p;
  ComputeSamplePositions(x0, step, right, p);
  return p;
}

/// The time scale a redraw with this layout and scroll draws.
inline std::vector<TimeTick> TimeScaleAt(const GraphLayout& layout, int scroll) {
  const auto x0 = static_cast<float>(static_cast<long long>(layout.GraphLeft) - scroll);
  return TimeScale(PositionsAt(x0, layout.SampleStep, layout.GraphLeft + layout.GraphWidth));
}

}  // namespace traxelo::testing
