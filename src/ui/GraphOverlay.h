#pragma once

#include <QPixmap>
#include <functional>
#include <optional>
#include <vector>

#include "graph/Readout.h"

class QPainter;

namespace traxelo {

class SurfaceWidget;
class ViewSession;

/// What the graph shows over its back buffer, never in it: the markers, the cursor line with
/// the readout box, and "Aligning…" while a correspondence is being found.
class GraphOverlay {
 public:
  /// Paints over `surface` from now on; `aligning` says whether "Aligning…" shows.
  GraphOverlay(SurfaceWidget& surface, const ViewSession& session, std::function<bool()> aligning);
  ~GraphOverlay();
  GraphOverlay(const GraphOverlay&) = delete;
  GraphOverlay& operator=(const GraphOverlay&) = delete;

  /// The pointer's column while it is over the graph, nothing once it has left.
  void setPointer(std::optional<int> x);
  std::optional<int> pointerX() const { return m_pointerX; }
  /// True while the cursor line and readout box show.
  bool readoutShown() const;
  /// What the readout lists, one row per visible replay, as of the last paint or move.
  const std::vector<ReadoutRow>& rows() const { return m_rows; }

  /// Paints the overlay; the readout and the marker figures are read once per paint.
  void paint(QPainter& painter);

 private:
  void paintReadout(QPainter& painter, int x);
  /// The marker figures, worked out again only when the picture or the markers changed.
  const std::optional<MarkerSummary>& summary();

  SurfaceWidget& m_surface;
  const ViewSession& m_session;
  std::function<bool()> m_aligning;
  std::optional<int> m_pointerX;
  std::vector<ReadoutRow> m_rows;
  std::optional<MarkerSummary> m_summary;
  struct SummaryKey {
    long long Render = -1;
    std::optional<long long> A, B;
    bool operator==(const SummaryKey&) const = default;
  } m_summaryKey;
  QPixmap m_glyphSheet;
};

}  // namespace traxelo
