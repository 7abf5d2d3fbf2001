#pragma once

#include <optional>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/DrawGraph.h"
#include "graph/GraphGeometry.h"
#include "graph/Readout.h"
#include "graph/Surface.h"

namespace traxelo {

/// How one replay is presented, kept parallel to the store.
struct ReplayPresentation {
  /// Shift of the replay on the time axis in whole samples: sample k of the axis shows the
  /// replay's sample k − OffsetSamples.
  long long OffsetSamples = 0;

  friend bool operator==(const ReplayPresentation&, const ReplayPresentation&) = default;
};

/// A zoom and the scroll position that goes with it.
struct ZoomScroll {
  int Zoom = MinZoom;
  int Scroll = 0;
};

/// Everything the graph shows, in one place: the store, zoom, scroll and its maximum, the
/// channels, the axis colour, the surface size, the per-replay presentation and the markers.
/// The window and `traxelo-cli render` both draw through it; the pointer geometry here is the
/// exact inverse of the drawing's.
class ViewSession {
 public:
  explicit ViewSession(TInput& store);

  TInput& store() { return m_store; }
  const TInput& store() const { return m_store; }

  int zoom() const { return m_view.Zoom; }
  /// Clamped to MinZoom…MaxZoom. Leaves the scroll range alone (see applyZoom).
  void setZoom(int zoom);
  /// The window's zoom change: the zoom, then the scroll maximum (zoom − 1) × the graph width
  /// of the last render, the position pulled back into it. Nothing else sets the maximum, so a
  /// resize leaves it as the last zoom change set it.
  void applyZoom(int zoom);
  int scroll() const { return m_view.Scroll; }
  /// Clamped to 0…scrollMaximum().
  void setScroll(int scroll);
  int scrollMaximum() const { return m_scrollMaximum; }
  void setScrollMaximum(int maximum);

  bool showsChannel(Channel c) const { return m_view.shows(c); }
  void setChannel(Channel c, bool shown);
  TColor axisColor() const { return m_view.AxisColor; }
  void setAxisColor(TColor color) { m_view.AxisColor = color; }
  const GraphView& view() const { return m_view; }

  int surfaceWidth() const { return m_surfaceWidth; }
  int surfaceHeight() const { return m_surfaceHeight; }
  void setSurfaceSize(int width, int height);

  /// Presentation of entry i; entries the store gained since the last call get the default.
  ReplayPresentation& presentation(int i);
  /// The presentation of every store entry, in store order.
  const std::vector<ReplayPresentation>& presentations();
  /// Removes store entry i and its presentation together. Out-of-range indices are ignored.
  void removeReplay(int i);

  /// Markers, as samples of the time axis.
  std::optional<long long> markerA() const { return m_markerA; }
  std::optional<long long> markerB() const { return m_markerB; }
  void setMarkerA(long long sample) { m_markerA = sample; }
  void setMarkerB(long long sample) { m_markerB = sample; }
  void clearMarkers();

  /// Redraws the whole graph onto `surface` (whose size becomes the session's) and keeps the
  /// layout it leaves.
  void render(Surface& surface, const PatternSheet& glyphs);
  /// The layout values of the last render (the designed surface's before the first).
  const GraphLayout& layout() const { return m_layout; }
  /// How many renders this session has done.
  long long renderCount() const { return m_renders; }

  /// The layout for the current surface size, zoom and store, without drawing.
  GraphLayout currentLayout() const;
  /// The sample whose trace segment covers pixel column x: sample k's segment runs from
  /// x(k) to x(k + 1) and, drawn with LineTo, covers the columns round(x(k)) … round(x(k + 1))
  /// − 1. Where several samples share a column (segments shorter than a pixel) it is the last
  /// of them, the one whose segment leaves the column. x is clamped to the surface.
  long long sampleAt(int x) const;
  /// The first column of sample k's segment, round(x(k)); sampleAt(sampleX(k)) = k whenever
  /// the segment covers a column at all.
  int sampleX(long long k) const;
  /// The zoom and scroll that show `zoom` with the time under column x kept at x (to the
  /// nearest pixel, clamped to the new scroll range).
  ZoomScroll zoomAt(int x, int zoom) const;

  /// The readout under pixel column x: every visible replay's values at sampleAt(x).
  void readout(int x, std::vector<ReadoutRow>& rows) const;
  /// The figures between the markers, once both are set.
  std::optional<MarkerSummary> markerSummary() const;

 private:
  void syncPresentation();

  TInput& m_store;
  GraphView m_view;
  int m_scrollMaximum = 0;
  int m_surfaceWidth = DefaultSurfaceWidth;
  int m_surfaceHeight = DefaultSurfaceHeight;
  std::vector<ReplayPresentation> m_presentation;
  std::optional<long long> m_markerA;
  std::optional<long long> m_markerB;
  GraphLayout m_layout;
  DrawScratch m_scratch;
  long long m_renders = 0;
};

}  // namespace traxelo
