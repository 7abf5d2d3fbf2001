/*
 * Turns the graph surface's mouse, wheel, key and menu events into calls on the session, the
 * actions and the overlay. They arrive through an event filter; key presses go to graphKey(),
 * which hands those it does not use to windowKey(), and the main window calls windowKey() directly
 * as well. The session holds the view, so zooms and pans are requested from it, and its notice
 * comes back through sessionChanged() to refresh the readout. Press, move and release share flags
 * that tell a pan, a marker click and a focus click apart.
 */
#include "ui/GraphInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "graph/ViewSession.h"
#include "platform/SurfaceWidget.h"
#include "ui/GraphActions.h"
#include "ui/GraphOverlay.h"

namespace traxelo {

namespace {

constexpr int kWheelStep = 120;  // one notch of a mouse wheel, in eighths of a degree

}  // namespace

GraphInput::GraphInput(SurfaceWidget& surface, ViewSession& session, GraphActions& actions,
                       GraphOverlay& overlay)
    : QObject(&surface),
      m_surface(surface),
      m_session(session),
      m_actions(actions),
      m_overlay(overlay) {
  // Moves without a button pressed drive the readout; a click gives the graph the keys.
  m_surface.setMouseTracking(true);
  m_surface.setFocusPolicy(Qt::StrongFocus);
  m_surface.setContextMenuPolicy(Qt::DefaultContextMenu);
  m_surface.installEventFilter(this);
  m_sessionToken = m_session.subscribe([this](SessionChange changes) { sessionChanged(changes); });
}

GraphInput::~GraphInput() {
  // The subscribed callback captures this, so leaving it registered would call into a destroyed
  // object.
  m_session.unsubscribe(m_sessionToken);
  m_surface.removeEventFilter(this);
}

void GraphInput::sessionChanged(SessionChange) {
  // The readout follows the picture the window has just drawn; markers are overlay only.
  if (m_overlay.pointerX())
    m_overlay.setPointer(m_overlay.pointerX());
  else
    m_surface.update();
}

void GraphInput::zoomAtPointer(int x, int steps) {
  // The sum may fall outside MinZoom to MaxZoom; what gets set is the zoom zoomAt() returns.
  // Scroll goes with it in one call because it only keeps column x in place at that zoom.
  const ZoomScroll target = m_session.zoomAt(x, m_session.zoom() + steps);
  m_session.setZoomAndScroll(target.Zoom, target.Scroll);
}

void GraphInput::scrollBy(int pixels) {
  // Added in 64 bits so a large distance cannot overflow before the clamp. Scroll 50 with pixels
  // -80 gives -30, which becomes 0.
  const long long target = static_cast<long long>(m_session.scroll()) + pixels;
  m_session.setScroll(
      static_cast<int>(std::clamp<long long>(target, 0, m_session.scrollMaximum())));
}

void GraphInput::resetZoom() { m_session.setZoomAndScroll(MinZoom, 0); }

void GraphInput::lineUpAtColumn(int x) { m_actions.lineUpAt(m_session.sampleAt(x)); }

// The caller owns the menu through the pointer; destroying it also detaches it from its parent, so
// it is not deleted twice.
std::unique_ptr<QMenu> GraphInput::makeContextMenu(std::optional<int> x) {
  auto menu = std::make_unique<QMenu>(&m_surface);
  menu->addAction(QStringLiteral("Save Picture As…"), &m_actions, &GraphActions::savePictureAs);
  menu->addAction(QStringLiteral("Copy Picture"), &m_actions, &GraphActions::copyPicture);
  menu->addAction(QStringLiteral("Reset Zoom"), this, &GraphInput::resetZoom);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Set Time Offset…"), &m_actions, &GraphActions::setTimeOffset);
  menu->addAction(QStringLiteral("Reset Offsets"), &m_actions, &GraphActions::resetOffsets);
  const int at = x.value_or(m_session.surfaceWidth() / 2);
  // The entry keeps the column, which becomes a sample only when the entry is chosen.
  menu->addAction(QStringLiteral("Line Up Here"), this, [this, at] { lineUpAtColumn(at); });
  QAction* warp = menu->addAction(QStringLiteral("Warp to Reference"));
  warp->setCheckable(true);
  // Set before connecting, so showing the present state does not fire toggled and call setWarp().
  warp->setChecked(m_session.warp());
  connect(warp, &QAction::toggled, &m_actions, &GraphActions::setWarp);
  QAction* delta = menu->addAction(QStringLiteral("Time Delta"));
  delta->setCheckable(true);
  delta->setChecked(m_session.warp() && m_session.timeDelta());
  connect(delta, &QAction::toggled, &m_actions, &GraphActions::setTimeDelta);
  menu->addSeparator();
  QAction* analysis = menu->addAction(QStringLiteral("Analysis Window"), &m_actions,
                                      &GraphActions::analysisWindowRequested);
  analysis->setShortcut(QKeySequence(Qt::Key_F3));
  return menu;
}

bool GraphInput::windowKey(const QKeyEvent& event) {
  const int view = m_session.surfaceWidth();
  // Shift turns "[" into "{" on most layouts; either way it means a whole second.
  const bool shift = (event.modifiers() & Qt::ShiftModifier) != 0;
  // With Ctrl, Alt or Meta held the letter keys return false, which leaves combinations such as
  // Ctrl+A to others. Shift does not count, so Shift+A still lines up.
  const bool plain =
      (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  switch (event.key()) {
    case Qt::Key_BracketLeft:
      m_actions.nudgeCurrent(shift ? -SamplesPerSecond : -1);
      return true;
    case Qt::Key_BraceLeft:
      m_actions.nudgeCurrent(-SamplesPerSecond);
      return true;
    case Qt::Key_BracketRight:
      m_actions.nudgeCurrent(shift ? SamplesPerSecond : 1);
      return true;
    case Qt::Key_BraceRight:
      m_actions.nudgeCurrent(SamplesPerSecond);
      return true;
    case Qt::Key_A:
      if (!plain) return false;
      // At the pointer while it is over the graph, else in the middle.
      lineUpAtColumn(m_overlay.pointerX().value_or(view / 2));
      return true;
    case Qt::Key_W:
      if (!plain) return false;
      m_actions.setWarp(!m_session.warp());
      return true;
    case Qt::Key_D:
      if (!plain) return false;
      // Toggles what is in effect: with warp off the delta counts as off, so D asks for it on even
      // when timeDelta() is still true.
      m_actions.setTimeDelta(!(m_session.warp() && m_session.timeDelta()));
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomAtPointer(view / 2, 1);
      return true;
    case Qt::Key_Minus:
      zoomAtPointer(view / 2, -1);
      return true;
    default:
      return false;
  }
}

// These keys act only while the graph has the focus, so the list and the bars keep their own
// arrows.
bool GraphInput::graphKey(const QKeyEvent& event) {
  const int view = m_session.surfaceWidth();
  switch (event.key()) {
    case Qt::Key_Left:
      scrollBy(-view / 10);
      return true;
    case Qt::Key_Right:
      scrollBy(view / 10);
      return true;
    case Qt::Key_PageUp:
      scrollBy(-view);
      return true;
    case Qt::Key_PageDown:
      scrollBy(view);
      return true;
    case Qt::Key_Home:
      scrollBy(-m_session.scroll());
      return true;
    case Qt::Key_End:
      scrollBy(m_session.scrollMaximum() - m_session.scroll());
      return true;
    case Qt::Key_Escape:
      m_session.clearMarkers();
      return true;
    default:
      return windowKey(event);
  }
}

bool GraphInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &m_surface) return false;
  switch (event->type()) {
    case QEvent::FocusIn:
      // Qt moves the focus before it delivers the press, so the flag is already set when the press
      // arrives and must not be cleared there.
      m_focusClick = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
      return false;
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      const QPoint at = e->position().toPoint();
      if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        // Once set, dragging stays on until release or leave, even if the pointer returns to its
        // start; such a gesture marks nothing.
        if (!m_dragging && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
          m_dragging = true;
        if (m_dragging) {
          // Measured from where the press began, not from the last move, so clamping adds no
          // drift. Pressed at column 100 with scroll 200, a pointer at 130 gives 170.
          const long long target = static_cast<long long>(m_pressScroll) - (at.x() - m_pressAt.x());
          m_session.setScroll(
              static_cast<int>(std::clamp<long long>(target, 0, m_session.scrollMaximum())));
        }
      }
      // After the pan, so the rows are read at the new scroll.
      m_overlay.setPointer(at.x());
      // The graph's hint would cover the readout; it keeps showing where there is none.
      if (m_overlay.readoutShown()) QToolTip::hideText();
      return false;
    }
    case QEvent::Leave:
      // A release that follows finds no press and sets no marker.
      m_pressed = m_dragging = false;
      m_overlay.setPointer(std::nullopt);
      return false;
    case QEvent::MouseButtonPress: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      m_pressed = true;
      m_dragging = false;
      m_pressAt = e->position().toPoint();
      m_pressScroll = m_session.scroll();
      return false;
    }
    case QEvent::MouseButtonRelease: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton || !m_pressed) return false;
      m_pressed = false;
      // A click that only gave the graph the focus marks nothing.
      const bool focusOnly = m_focusClick;
      m_focusClick = false;
      if (!m_dragging && !focusOnly) {
        // A click without movement marks the sample under the pointer.
        const long long k = m_session.sampleAt(e->position().toPoint().x());
        if (e->modifiers() & Qt::ShiftModifier)
          m_session.setMarkerB(k);
        else
          m_session.setMarkerA(k);
      }
      m_dragging = false;
      return false;
    }
    case QEvent::Wheel: {
      const auto* e = static_cast<QWheelEvent*>(event);
      const QPoint delta = e->angleDelta();
      const int x = e->position().toPoint().x();
      // Touchpads scroll sideways; Shift turns the wheel into scrolling (some systems also
      // report it as sideways already).
      if (delta.x() != 0 || (e->modifiers() & Qt::ShiftModifier)) {
        // Multiplying before dividing by the notch keeps small turns: with a surface 600 wide, a
        // delta of 120 scrolls by -60 and one of 30 by -15.
        const int amount = delta.x() != 0 ? delta.x() : delta.y();
        // A tenth of the view per notch, rightwards for a downward or leftward turn.
        scrollBy(-amount * (m_session.surfaceWidth() / 10) / kWheelStep);
        return true;
      }
      // Fine wheels and touchpads send less than a notch at a time, so the rest is carried over.
      // Three deltas of 50 give no step, no step, then one step with 30 left.
      m_wheelRemainder += delta.y();
      const int steps = m_wheelRemainder / kWheelStep;
      m_wheelRemainder -= steps * kWheelStep;
      if (steps != 0) zoomAtPointer(x, steps);
      return true;
    }
    case QEvent::KeyPress:
      return graphKey(*static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu: {
      const auto* e = static_cast<QContextMenuEvent*>(event);
      // From the keyboard the menu has no place of its own: the middle serves.
      const std::optional<int> x =
          e->reason() == QContextMenuEvent::Mouse ? std::optional<int>(e->pos().x()) : std::nullopt;
      makeContextMenu(x)->exec(e->globalPos());
      return true;
    }
    case QEvent::ToolTip:
      // Swallowed while the readout shows, so the hint never covers it.
      return m_overlay.readoutShown();
    default:
      return false;
  }
}

}  // namespace traxelo
