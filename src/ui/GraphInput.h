#pragma once

#include <QObject>
#include <QPoint>
#include <memory>
#include <optional>

#include "graph/SessionChange.h"

class QKeyEvent;
class QMenu;

namespace traxelo {

class GraphActions;
class GraphOverlay;
class SurfaceWidget;
class ViewSession;

/// The graph's pointer, wheel, keys and context menu, turned into session changes and actions:
/// the pointer moves the readout, a click sets a marker, the wheel zooms at the pointer, a drag
/// pans. It owns no state of the view.
class GraphInput : public QObject {
  Q_OBJECT

 public:
  GraphInput(SurfaceWidget& surface, ViewSession& session, GraphActions& actions,
             GraphOverlay& overlay);
  ~GraphInput() override;

  /// The context menu: "Save Picture As…", "Copy Picture", "Reset Zoom", then the time
  /// offsets, line-up, warp and delta. "Line Up Here" lines up at column x, else the middle.
  std::unique_ptr<QMenu> makeContextMenu(std::optional<int> x = std::nullopt);
  void resetZoom();
  /// Zoom by `steps` (positive zooms in) with the time under column x kept in place.
  void zoomAtPointer(int x, int steps);
  /// Scroll by `pixels`, clamped to the scroll range.
  void scrollBy(int pixels);
  /// "Line Up Here" at column x.
  void lineUpAtColumn(int x);

  /// The keys that work anywhere in the window (A, W, D, [ ], + and −); true when `event`
  /// was one of them.
  bool windowKey(const QKeyEvent& event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The keys of the focused graph: scrolling and Esc.
  bool graphKey(const QKeyEvent& event);
  void sessionChanged(SessionChange changes);

  SurfaceWidget& m_surface;
  ViewSession& m_session;
  GraphActions& m_actions;
  GraphOverlay& m_overlay;
  int m_sessionToken = 0;
  bool m_pressed = false;
  bool m_dragging = false;
  bool m_focusClick = false;  ///< the press under way gave the graph the focus
  QPoint m_pressAt;
  int m_pressScroll = 0;
  int m_wheelRemainder = 0;
};

}  // namespace traxelo
