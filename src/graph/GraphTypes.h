#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/Surface.h"

namespace traxelo {

inline constexpr PackedColor clGray = 0x808080;
inline constexpr PackedColor clSilver = 0xC0C0C0;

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
  int Baseline = DefaultSurfaceHeight - BaselineMargin;
  int GraphWidth = DefaultSurfaceWidth;
  int GraphHeight = DefaultSurfaceHeight - GraphHeightMargin;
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

/// The rounded sample positions of one redraw. Every loop runs k = 0 … Last: it stops after the
/// first sample whose position x(k + 1) reaches the right edge, or after the first step at which
/// the running sum no longer grows (an absurdly long replay), since every later sample would
/// repeat the same position forever. Positions are kept from `First` on, the first sample
/// whose drawing can reach x ≥ −8 (everything before it lies wholly left of the surface).
struct SamplePositions {
  long long First = 0;
  long long Last = -1;
  std::vector<int> X;  ///< X[i − First] = x(i) rounded, for i = First … Last + 1

  int at(long long i) const { return X[static_cast<std::size_t>(i - First)]; }
};

/// Memory the fast renderer keeps from one redraw to the next: at zoom 1 the positions of a
/// long replay take hundreds of kilobytes, and fresh pages on every redraw cost more than
/// filling them.
struct DrawScratch {
  SamplePositions Positions;
  std::vector<long long> GroupEnds;
  std::vector<PatternPlacement> Glyphs;
};

}  // namespace traxelo
