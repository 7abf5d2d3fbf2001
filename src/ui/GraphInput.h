#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <memory>
#include <optional>
#include <vector>

#include "graph/Readout.h"
#include "graph/SessionChange.h"

class QKeyEvent;
class QMenu;
class QPainter;

namespace traxelo {

class Aligner;
class MainWindow;

/// The graph's own input: the readout under the pointer and the markers (painted over the
/// back buffer, never into it), wheel zoom at the pointer, drag to pan, the graph's keys and
/// its context menu. It turns each event into a session change through the main window.
class GraphInput : public QObject {
  Q_OBJECT

 public:
  explicit GraphInput(MainWindow& form);
  ~GraphInput() override;

  /// True while the cursor line and readout box show.
  bool readoutShown() const;
  /// What the readout lists, one row per visible replay.
  const std::vector<ReadoutRow>& rows() const { return m_rows; }
  /// The pointer's column while it is over the graph.
  std::optional<int> pointerX() const { return m_pointerX; }

  /// The context menu: "Save Picture As…", "Copy Picture", "Reset Zoom", then the time
  /// offsets, line-up, warp and delta.
  std::unique_ptr<QMenu> makeContextMenu();
  void savePictureAs();
  void copyPicture();
  void resetZoom();
  /// Zoom by `steps` (positive zooms in) with the time under column x kept in place.
  void zoomAtPointer(int x, int steps);
  /// Scroll by `pixels`, clamped to the scroll range.
  void scrollBy(int pixels);

  /// Moves the current replay by `samples` on the time axis.
  void nudgeCurrent(long long samples);
  /// Asks for the current replay's offset in seconds and sets it.
  void setTimeOffset();
  void resetOffsets();
  /// Every visible replay gets the offset that lines it up with the current one at the view's
  /// centre; replays still being aligned follow when their correspondence arrives.
  void lineUpHere();
  void setWarp(bool on);
  void setTimeDelta(bool on);
  /// Starts the correspondences that warp needs and the session lacks.
  void requestAlignments();
  /// True while a correspondence is being found ("Aligning…" shows on the graph).
  bool aligning() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void paintOverlay(QPainter& painter);
  void paintReadout(QPainter& painter, int x);
  void pointerAt(int x);
  void leave();
  void refreshMarkers();
  bool keyPress(const QKeyEvent& event);
  void useCurrentAsReference();
  void aligned(long long referenceId, long long runId, std::vector<std::int32_t> map);
  void sessionChanged(SessionChange changes);

  MainWindow& m_form;
  std::optional<int> m_pointerX;
  bool m_pressed = false;
  bool m_dragging = false;
  QPoint m_pressAt;
  int m_pressScroll = 0;
  int m_wheelRemainder = 0;
  std::vector<ReadoutRow> m_rows;
  std::optional<MarkerSummary> m_summary;
  long long m_summaryRender = -1;
  QPixmap m_glyphSheet;
  Aligner* m_aligner = nullptr;
  std::optional<long long> m_pendingLineUp;  ///< axis sample to line up at once aligned
  int m_sessionToken = 0;
};

}  // namespace traxelo
