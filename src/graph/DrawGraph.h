#pragma once

#include <vector>

#include "data/ReplayStore.h"
#include "graph/Surface.h"

namespace traxelo {

inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;

/// What a redraw depends on besides the store and the surface: the window's zoom bar, scroll
/// bar and channel boxes.
struct GraphView {
  int Zoom = 1;    ///< 1…20
  int Scroll = 0;  ///< scroll position in pixels
  bool Steering = false;
  bool Acceleration = true;
  bool Brakes = false;
  bool Buttons = true;
};

/// The layout values a redraw leaves behind (the window's zoom handler reads `GraphWidth`).
struct GraphLayout {
  int GraphLeft = 0;
  int Baseline = 229;
  int GraphWidth = 593;
  int GraphHeight = 219;
  int MaxSeconds = 8;
  TColor AxisColor = clGray;
  std::vector<int> VisibleRows;
  float SampleStep = 0;
};

/// Redraws the whole graph: time scale, the selected channels of every visible replay and the
/// button glyphs, then presents. Fast path; draws exactly what DrawGraphReference draws.
void DrawGraph(const TInput& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout);

/// The plain per-sample renderer: one move-to and at most one line-to (or one pattern) per
/// sample. Kept as the oracle that DrawGraph is tested against.
void DrawGraphReference(const TInput& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, GraphLayout& layout);

}  // namespace traxelo
