#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/GraphGeometry.h"
#include "graph/GraphTypes.h"
#include "graph/Readout.h"
#include "graph/SessionChange.h"
#include "graph/Surface.h"
#include "graph/Warp.h"

namespace traxelo {

/// How one replay is presented.
struct ReplayPresentation {
  bool Visible = true;
  PackedColor Color = 0;
  /// Shift of the replay on the time axis in whole samples: sample k of the axis shows the
  /// replay's sample k − OffsetSamples.
  long long OffsetSamples = 0;
  /// The name the lists and the readout show (the file's name for a loaded replay).
  std::string Name;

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

/// Everything the graph shows, in one place, and the one owner of every replay's state: an
/// ordered list of entries, each its data, its presentation and a stable id; then the current
/// replay, the reference, warp, markers and correspondences, and the main graph's zoom, scroll,
/// channels and surface. Every change goes through here and is told to the observers (see
/// `subscribe`), so several views can show one session. The window and `traxelo-cli render`
/// both draw through it; the pointer geometry here is the exact inverse of the drawing's.
class ViewSession {
 public:
  ViewSession() = default;
  /// A session over the entries of `store`, each visible as the store says, unnamed.
  explicit ViewSession(ReplayStore store);
  ViewSession(const ViewSession&) = delete;
  ViewSession& operator=(const ViewSession&) = delete;

  /// Calls `observer` after every change with what changed; returns the token for
  /// `unsubscribe`. Changes made inside an observer reach every observer afterwards.
  int subscribe(std::function<void(SessionChange)> observer);
  void unsubscribe(int token);
  /// Gathers the changes made during its lifetime into one notification.
  class Batch {
   public:
    explicit Batch(ViewSession& session) : m_session(session) { m_session.m_notifier.beginBatch(); }
    ~Batch() { m_session.m_notifier.endBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ViewSession& m_session;
  };

  /// The entries' data, visibility and colour in the layout the drawing reads.
  const ReplayStore& store() const { return m_store; }
  int count() const { return m_store.Count(); }
  bool isIndex(int i) const { return m_store.IsIndex(i); }

  /// Appends an entry, visible; returns its index, or −1 when the session holds
  /// `ReplayStore::MaxCount` entries already.
  int addReplay(ReplayData data, ReplayColor color, std::string name);
  /// Removes entry i with everything that refers to it. Out-of-range indices are ignored.
  void removeReplay(int i);
  /// Entry i's stable id (0 for none); ids are never reused within a session.
  long long id(int i) const;
  /// The entry of `id`, or −1.
  int indexOf(long long id) const;
  /// Entry i's presentation; a default one for an index that names no entry.
  ReplayPresentation presentation(int i) const;
  const std::string& name(int i) const;
  bool visible(int i) const {
    return isIndex(i) && m_store.Visible()[static_cast<std::size_t>(i)] != 0;
  }
  void setVisible(int i, bool visible);
  PackedColor color(int i) const { return m_store.ColorValue(i); }
  void setColor(int i, PackedColor color);
  long long offset(int i) const;

  /// Sets entry i's time offset, clamped to ±MaxOffsetSamples.
  void setOffset(int i, long long samples);
  /// Every offset back to 0.
  void resetOffsets();

  /// The entry the user works on (the list's current item), −1 for none. While warping, the
  /// reference follows it.
  int current() const { return indexOf(m_currentId); }
  void setCurrent(int i);
  /// The reference of warp, delta and line-up: an entry index, −1 for none.
  int reference() const { return indexOf(m_referenceId); }
  void setReference(int i);
  /// Every visible replay drawn on the reference's time axis through its correspondence.
  bool warp() const { return m_warp; }
  void setWarp(bool on);
  /// With warp: the delta traces.
  bool timeDelta() const { return m_delta; }
  void setTimeDelta(bool on);
  /// The correspondences that warp, delta and line-up need and the session lacks: the
  /// reference against every other visible replay.
  std::vector<AlignmentJob> missingAlignments() const;
  /// Keeps a correspondence found elsewhere; ignored when either replay is gone.
  void storeAlignment(long long referenceId, long long runId, Correspondence correspondence);
  /// Finds the missing correspondences on this thread through `align` (reference, run → the
  /// run's sample for each of the reference's); computing them is the caller's business.
  void alignMissing(
      const std::function<Correspondence(const ReplayData&, const ReplayData&)>& align);
  /// Whether the alignment of entry `run` to the reference found them on different circuits:
  /// the run is then drawn on its own axis, and its readout says "no match".
  bool noMatch(int run) const;
  /// The cached warp of entry `run` onto the reference (one the alignment trusts), or nullptr.
  const WarpedReplay* warped(int run) const;
  /// Lines every visible replay up with the reference at axis sample k: the offset that puts
  /// the place the reference shows at k at k too. Replays without a correspondence yet keep
  /// their offsets; false if there were any.
  bool lineUpAt(long long k);
  /// What the redraw adds: offsets, warped replays, delta traces.
  GraphExtras extras() const;
  /// Where each entry's samples lie on the time axis.
  std::vector<AxisMapping> mappings() const;

  /// Markers, as samples of the time axis.
  std::optional<long long> markerA() const { return m_markerA; }
  std::optional<long long> markerB() const { return m_markerB; }
  void setMarkerA(long long sample);
  void setMarkerB(long long sample);
  void clearMarkers();

  // The main graph's own view. Another window keeps its own time range and ignores `View`.
  int zoom() const { return m_view.Zoom; }
  /// Clamped to MinZoom…MaxZoom. Leaves the scroll range alone (see applyZoom).
  void setZoom(int zoom);
  /// The window's zoom change: the zoom, then the scroll maximum (zoom − 1) × the graph width
  /// of the last render, the position pulled back into it. Nothing else sets the maximum, so a
  /// resize leaves it as the last zoom change set it.
  void applyZoom(int zoom);
  /// A zoom change (as applyZoom, only when the zoom differs) and a scroll position together.
  void setZoomAndScroll(int zoom, int scroll);
  int scroll() const { return m_view.Scroll; }
  /// Clamped to 0…scrollMaximum().
  void setScroll(int scroll);
  int scrollMaximum() const { return m_scrollMaximum; }
  void setScrollMaximum(int maximum);
  bool showsChannel(Channel c) const { return m_view.shows(c); }
  void setChannel(Channel c, bool shown);
  PackedColor axisColor() const { return m_view.AxisColor; }
  void setAxisColor(PackedColor color);
  const GraphView& view() const { return m_view; }
  int surfaceWidth() const { return m_surfaceWidth; }
  int surfaceHeight() const { return m_surfaceHeight; }
  void setSurfaceSize(int width, int height);

  /// Redraws the whole graph onto `surface` (whose size becomes the session's) and keeps the
  /// layout it leaves.
  void render(Surface& surface, const PatternSheet& glyphs);
  /// The layout values of the last render (the designed surface's before the first).
  const GraphLayout& layout() const { return m_layout; }
  /// How many renders this session has done.
  long long renderCount() const { return m_renders; }

  /// The layout for the current surface size, zoom and entries, without drawing.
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
  void notify(SessionChange changes) { m_notifier.notify(changes); }
  /// Drops the correspondences the current reference does not use, but the last few.
  void trimAlignments();

  // Entry i is entry i of the store and of the two lists below.
  ReplayStore m_store;
  std::vector<long long> m_ids;
  std::vector<ReplayPresentation> m_presentation;  ///< offset and name; the store has the rest
  long long m_nextId = 1;
  long long m_currentId = 0;    ///< 0: none
  long long m_referenceId = 0;  ///< 0: none
  bool m_warp = false;
  bool m_delta = false;
  struct Alignment {
    std::shared_ptr<const WarpedReplay> Warped;
    long long LastUse = 0;  ///< when its reference was last the reference
  };
  std::map<std::pair<long long, long long>, Alignment> m_alignments;
  long long m_uses = 0;
  std::optional<long long> m_markerA;
  std::optional<long long> m_markerB;
  GraphView m_view;
  int m_scrollMaximum = 0;
  int m_surfaceWidth = DefaultSurfaceWidth;
  int m_surfaceHeight = DefaultSurfaceHeight;
  GraphLayout m_layout;
  DrawScratch m_scratch;
  long long m_renders = 0;
  ChangeNotifier m_notifier;
};

}  // namespace traxelo
