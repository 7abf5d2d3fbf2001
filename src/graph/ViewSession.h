#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/DrawGraph.h"
#include "graph/GraphGeometry.h"
#include "graph/Readout.h"
#include "graph/Surface.h"
#include "graph/Warp.h"

namespace traxelo {

/// How one replay is presented, kept parallel to the store.
struct ReplayPresentation {
  /// Shift of the replay on the time axis in whole samples: sample k of the axis shows the
  /// replay's sample k − OffsetSamples.
  long long OffsetSamples = 0;

  friend bool operator==(const ReplayPresentation&, const ReplayPresentation&) = default;
};

/// One correspondence the session lacks: the replays are named by their session ids, which
/// outlive removals of other entries.
struct AlignmentJob {
  long long ReferenceId = 0;
  long long RunId = 0;
  int Reference = 0;  ///< store index at the time of asking
  int Run = 0;        ///< store index at the time of asking
};

/// Largest time offset in samples either way (over a day): keeps axis arithmetic far from
/// overflow.
inline constexpr long long MaxOffsetSamples = 1LL << 22;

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

  /// Sets entry i's time offset, clamped to ±MaxOffsetSamples.
  void setOffset(int i, long long samples);
  /// Every offset back to 0.
  void resetOffsets();

  /// Store entry i's id, which no other entry ever has, even after removals; 0 before the session
  /// has seen the entry (any call that syncs the presentation makes it see it).
  long long replayId(int i) const { return idOf(i); }

  /// The reference of warp, delta and line-up: a store index, −1 for none.
  int reference() const;
  void setReference(int i);
  /// Every visible replay drawn on the reference's time axis through its correspondence.
  bool warp() const { return m_warp; }
  void setWarp(bool on) { m_warp = on; }
  /// With warp: the delta traces.
  bool timeDelta() const { return m_delta; }
  void setTimeDelta(bool on) { m_delta = on; }
  /// The correspondences that warp, delta and line-up need and the session lacks: the
  /// reference against every other visible replay.
  std::vector<AlignmentJob> missingAlignments();
  /// Keeps a correspondence found elsewhere; ignored when either replay is gone.
  void storeAlignment(long long referenceId, long long runId, std::vector<std::int32_t> map);
  /// Finds the missing correspondences on this thread.
  void alignMissing();
  /// The cached warp of store entry `run` onto the reference, or nullptr.
  const WarpedReplay* warped(int run) const;
  /// Lines every visible replay up with the reference at axis sample k: the offset that puts
  /// the place the reference shows at k at k too. Replays without a correspondence yet keep
  /// their offsets; false if there were any.
  bool lineUpAt(long long k);
  /// What the redraw adds: offsets, warped replays, delta traces.
  GraphExtras extras() const;
  /// Where each store entry's samples lie on the time axis.
  std::vector<AxisMapping> mappings() const;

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
  long long idOf(int i) const;
  int indexOf(long long id) const;

  TInput& m_store;
  GraphView m_view;
  int m_scrollMaximum = 0;
  int m_surfaceWidth = DefaultSurfaceWidth;
  int m_surfaceHeight = DefaultSurfaceHeight;
  std::vector<ReplayPresentation> m_presentation;
  std::vector<long long> m_ids;  ///< parallel to the store: who each entry is
  long long m_nextId = 1;
  long long m_referenceId = 0;  ///< 0: none
  bool m_warp = false;
  bool m_delta = false;
  std::map<std::pair<long long, long long>, std::shared_ptr<const WarpedReplay>> m_alignments;
  std::optional<long long> m_markerA;
  std::optional<long long> m_markerB;
  GraphLayout m_layout;
  DrawScratch m_scratch;
  long long m_renders = 0;
};

}  // namespace traxelo
