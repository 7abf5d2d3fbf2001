#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/Surface.h"

namespace traxelo {

inline constexpr PackedColor clGray = 0x808080;
inline constexpr PackedColor clSilver = 0xC0C0C0;

/// The zoom range of the window's zoom bar and of a rendered picture.
inline constexpr int MinZoom = 1;
inline constexpr int MaxZoom = 20;
/// The graph surface's designed size.
inline constexpr int DefaultSurfaceWidth = 593;
inline constexpr int DefaultSurfaceHeight = 249;

/// What a redraw depends on besides the store and the surface: the window's zoom bar, scroll
/// bar and channel boxes, and the axis colour.
struct GraphView {
  int Zoom = MinZoom;  ///< MinZoom…MaxZoom
  int Scroll = 0;      ///< scroll position in pixels
  bool Steering = false;
  bool Acceleration = true;
  bool Brakes = false;
  bool Buttons = true;
  PackedColor AxisColor = clGray;

  bool shows(Channel c) const {
    return c == Channel::Steering       ? Steering
           : c == Channel::Acceleration ? Acceleration
           : c == Channel::Brakes       ? Brakes
                                        : Buttons;
  }
};

/// The layout values a redraw leaves behind (the window's zoom handler reads `GraphWidth`).
/// Start values are those of the designed surface.
struct GraphLayout {
  int GraphLeft = 0;
  int Baseline = DefaultSurfaceHeight - 20;
  int GraphWidth = DefaultSurfaceWidth;
  int GraphHeight = DefaultSurfaceHeight - 30;
  int MaxSeconds = LeadInSeconds;
  std::vector<int> VisibleRows;
  float SampleStep = 0;
};

/// How one store entry is drawn: which samples, and where on the time axis.
struct ReplaySource {
  const ReplayData* Data = nullptr;  ///< the samples drawn; nullptr draws the store's entry
  long long Offset = 0;              ///< sample k is drawn where axis sample k + Offset lies
};

/// A time-delta trace: axis sample From + i carries Map[i] − i samples of delta (how far the
/// run is behind the reference at the reference's sample i).
struct DeltaTrace {
  PackedColor Color = 0;
  long long From = 0;
  std::span<const std::int32_t> Map;
};

/// What a redraw adds to the plain picture. Empty draws the plain picture.
struct GraphExtras {
  std::vector<ReplaySource> Sources;  ///< by store index; entries past its end draw plainly
  std::vector<DeltaTrace> Deltas;     ///< drawn over the brake traces, in order

  /// The source of store entry i.
  ReplaySource source(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < Sources.size()
               ? Sources[static_cast<std::size_t>(i)]
               : ReplaySource{};
  }
};

struct DrawScratch;

/// Redraws the whole graph: time scale, the selected channels of every visible replay and the
/// button glyphs, then presents. Fast path; draws exactly what DrawGraphReference draws.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout, DrawScratch& scratch);

/// The same with scratch memory of its own.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, GraphLayout& layout);

/// The redraw with shifted or warped replays and delta traces.
void DrawGraph(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
               const GraphView& view, const GraphExtras& extras, GraphLayout& layout,
               DrawScratch& scratch);

/// The plain per-sample renderer: one move-to and at most one line-to (or one pattern) per
/// sample. Kept as the oracle that DrawGraph is tested against.
void DrawGraphReference(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, GraphLayout& layout);

/// The plain renderer with shifted or warped replays and delta traces.
void DrawGraphReference(const ReplayStore& inputs, Surface& surface, const PatternSheet& glyphs,
                        const GraphView& view, const GraphExtras& extras, GraphLayout& layout);

}  // namespace traxelo
