#include "ui/GraphInput.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/Picture.h"
#include "platform/SurfaceWidget.h"
#include "ui/Aligner.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

namespace traxelo {

namespace {

constexpr int kLineHeight = 14;
constexpr int kPadding = 4;
constexpr int kSwatch = 9;
constexpr int kWheelStep = 120;  // one notch of a mouse wheel, in eighths of a degree
const QColor kCursorColor(255, 255, 255);
const QColor kMarkerColor(255, 220, 0);

QFont ReadoutFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  return font;
}

}  // namespace

GraphInput::GraphInput(MainWindow& form)
    : QObject(&form), m_form(form), m_glyphSheet(QStringLiteral(":/glyphs.xpm")) {
  SurfaceWidget* surface = m_form.graphSurface;
  // Moves without a button pressed drive the readout; a click gives the graph the keys.
  surface->setMouseTracking(true);
  surface->setFocusPolicy(Qt::StrongFocus);
  surface->setContextMenuPolicy(Qt::DefaultContextMenu);
  surface->installEventFilter(this);
  surface->setOverlayPainter([this](QPainter& painter) { paintOverlay(painter); });
  m_aligner = new Aligner(
      this, [this](long long referenceId, long long runId, std::vector<std::int32_t> map) {
        aligned(referenceId, runId, std::move(map));
      });
  // The list's current item is the session's; while warping the reference follows it.
  connect(m_form.replayList, &QListWidget::currentRowChanged, this,
          [this](int row) { m_form.session().setCurrent(row); });
  m_sessionToken =
      m_form.session().subscribe([this](SessionChange changes) { sessionChanged(changes); });
}

GraphInput::~GraphInput() {
  m_form.session().unsubscribe(m_sessionToken);
  delete m_aligner;  // waits for the work under way before the session goes
  m_form.graphSurface->setOverlayPainter({});
  m_form.graphSurface->removeEventFilter(this);
}

bool GraphInput::readoutShown() const { return m_pointerX.has_value() && !m_rows.empty(); }

void GraphInput::pointerAt(int x) {
  m_pointerX = x;
  m_form.session().readout(x, m_rows);
  m_form.graphSurface->update();
  // The graph's hint would cover the readout; it keeps showing where there is none.
  if (readoutShown()) QToolTip::hideText();
}

void GraphInput::leave() {
  m_pointerX.reset();
  m_rows.clear();
  m_pressed = m_dragging = false;
  m_form.graphSurface->update();
}

void GraphInput::refreshMarkers() {
  m_summary = m_form.session().markerSummary();
  m_summaryRender = m_form.session().renderCount();
  m_form.graphSurface->update();
}

void GraphInput::zoomAtPointer(int x, int steps) {
  ViewSession& session = m_form.session();
  const ZoomScroll target = session.zoomAt(x, session.zoom() + steps);
  m_form.setZoomAndScroll(target.Zoom, target.Scroll);
  if (m_pointerX) pointerAt(*m_pointerX);
}

void GraphInput::scrollBy(int pixels) {
  const ViewSession& session = m_form.session();
  const long long target = static_cast<long long>(session.scroll()) + pixels;
  m_form.setZoomAndScroll(
      session.zoom(), static_cast<int>(std::clamp<long long>(target, 0, session.scrollMaximum())));
  if (m_pointerX) pointerAt(*m_pointerX);
}

void GraphInput::resetZoom() { m_form.setZoomAndScroll(MinZoom, 0); }

void GraphInput::sessionChanged(SessionChange changes) {
  // A replay loaded or shown while warping needs its correspondence; it arrives later.
  const SessionChange needs = SessionChange::Replays | SessionChange::Presentation |
                              SessionChange::Reference | SessionChange::Warp;
  if (Any(changes, needs)) requestAlignments();
  // The window has redrawn by now: the readout and the marker figures follow the picture.
  if (m_pointerX) pointerAt(*m_pointerX);
  refreshMarkers();
}

void GraphInput::nudgeCurrent(long long samples) {
  const int i = m_form.currentReplay();
  if (i < 0) return;
  ViewSession& session = m_form.session();
  session.setOffset(i, session.offset(i) + samples);
}

void GraphInput::setTimeOffset() {
  const int i = m_form.currentReplay();
  if (i < 0) return;
  ViewSession& session = m_form.session();
  const double now = static_cast<double>(session.offset(i)) / SamplesPerSecond;
  const std::optional<double> seconds = m_form.dialogs().timeOffset(&m_form, now);
  if (!seconds || !std::isfinite(*seconds)) return;
  session.setOffset(i, std::llround(std::nearbyint(*seconds * SamplesPerSecond)));
}

void GraphInput::resetOffsets() { m_form.session().resetOffsets(); }

void GraphInput::useCurrentAsReference() {
  ViewSession& session = m_form.session();
  const int current = m_form.currentReplay();
  // Without a current item the first replay serves.
  session.setReference(current >= 0 ? current : 0);
}

bool GraphInput::aligning() const { return m_aligner->busy(); }

void GraphInput::requestAlignments() {
  ViewSession& session = m_form.session();
  if (!session.warp() && !m_pendingLineUp) return;
  m_aligner->request(session);
}

void GraphInput::aligned(long long referenceId, long long runId, std::vector<std::int32_t> map) {
  ViewSession& session = m_form.session();
  // The correspondence and the line-up it completes, drawn once.
  const ViewSession::Batch oneChange(session);
  session.storeAlignment(referenceId, runId, std::move(map));
  if (m_pendingLineUp && session.lineUpAt(*m_pendingLineUp)) m_pendingLineUp.reset();
  if (m_pendingLineUp && !m_aligner->busy()) m_pendingLineUp.reset();  // a replay went away
  // "Aligning…" may have gone from the overlay.
  m_form.graphSurface->update();
}

void GraphInput::lineUpHere() {
  ViewSession& session = m_form.session();
  if (session.count() == 0) return;
  const ViewSession::Batch oneChange(session);
  useCurrentAsReference();
  const long long centre = session.sampleAt(session.surfaceWidth() / 2);
  m_pendingLineUp.reset();
  if (!session.lineUpAt(centre)) {
    m_pendingLineUp = centre;
    m_aligner->request(session);
  }
  m_form.graphSurface->update();
}

void GraphInput::setWarp(bool on) {
  ViewSession& session = m_form.session();
  const ViewSession::Batch oneChange(session);
  if (on) useCurrentAsReference();
  session.setWarp(on);
}

void GraphInput::setTimeDelta(bool on) {
  ViewSession& session = m_form.session();
  const ViewSession::Batch oneChange(session);
  session.setTimeDelta(on);
  // The delta is drawn on the reference's axis: it brings warp along.
  if (on) setWarp(true);
}

std::unique_ptr<QMenu> GraphInput::makeContextMenu() {
  auto menu = std::make_unique<QMenu>(m_form.graphSurface);
  menu->addAction(QStringLiteral("Save Picture As…"), this, &GraphInput::savePictureAs);
  menu->addAction(QStringLiteral("Copy Picture"), this, &GraphInput::copyPicture);
  menu->addAction(QStringLiteral("Reset Zoom"), this, &GraphInput::resetZoom);
  menu->addSeparator();
  menu->addAction(QStringLiteral("Set Time Offset…"), this, &GraphInput::setTimeOffset);
  menu->addAction(QStringLiteral("Reset Offsets"), this, &GraphInput::resetOffsets);
  menu->addAction(QStringLiteral("Line Up Here"), this, &GraphInput::lineUpHere);
  const ViewSession& session = m_form.session();
  QAction* warp = menu->addAction(QStringLiteral("Warp to Reference"));
  warp->setCheckable(true);
  warp->setChecked(session.warp());
  connect(warp, &QAction::toggled, this, &GraphInput::setWarp);
  QAction* delta = menu->addAction(QStringLiteral("Time Delta"));
  delta->setCheckable(true);
  delta->setChecked(session.warp() && session.timeDelta());
  connect(delta, &QAction::toggled, this, &GraphInput::setTimeDelta);
  return menu;
}

void GraphInput::savePictureAs() {
  // Named after the first replay in the list, as a PNG.
  QString suggested = QStringLiteral("traxelo.png");
  if (m_form.replayList->count() > 0)
    suggested =
        QFileInfo(m_form.replayList->item(0)->text()).completeBaseName() + QStringLiteral(".png");
  const std::optional<QString> path = m_form.dialogs().savePictureFile(&m_form, suggested);
  if (!path) return;
  QString error;
  const QImage picture = RenderPicture(m_form.session(), m_form.glyphs());
  if (!SavePicture(picture, *path, error))
    m_form.dialogs().showError(&m_form, QStringLiteral("Cannot save %1: %2.").arg(*path, error));
}

void GraphInput::copyPicture() {
  QGuiApplication::clipboard()->setImage(RenderPicture(m_form.session(), m_form.glyphs()));
}

bool GraphInput::keyPress(const QKeyEvent& event) {
  ViewSession& session = m_form.session();
  const int view = session.surfaceWidth();
  const int key = event.key();
  // Shift turns "[" into "{" on most layouts; either way it means a whole second.
  const bool shift = (event.modifiers() & Qt::ShiftModifier) != 0;
  const bool plain =
      (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  switch (key) {
    case Qt::Key_BracketLeft:
      nudgeCurrent(shift ? -SamplesPerSecond : -1);
      return true;
    case Qt::Key_BraceLeft:
      nudgeCurrent(-SamplesPerSecond);
      return true;
    case Qt::Key_BracketRight:
      nudgeCurrent(shift ? SamplesPerSecond : 1);
      return true;
    case Qt::Key_BraceRight:
      nudgeCurrent(SamplesPerSecond);
      return true;
    case Qt::Key_A:
      if (!plain) return false;
      lineUpHere();
      return true;
    case Qt::Key_W:
      if (!plain) return false;
      setWarp(!session.warp());
      return true;
    case Qt::Key_D:
      if (!plain) return false;
      setTimeDelta(!(session.warp() && session.timeDelta()));
      return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomAtPointer(view / 2, 1);
      return true;
    case Qt::Key_Minus:
      zoomAtPointer(view / 2, -1);
      return true;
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
      scrollBy(-session.scroll());
      return true;
    case Qt::Key_End:
      scrollBy(session.scrollMaximum() - session.scroll());
      return true;
    case Qt::Key_Escape:
      session.clearMarkers();
      return true;
    default:
      return false;
  }
}

bool GraphInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_form.graphSurface) return false;
  switch (event->type()) {
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      const QPoint at = e->position().toPoint();
      if (m_pressed && (e->buttons() & Qt::LeftButton)) {
        if (!m_dragging && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
          m_dragging = true;
        if (m_dragging) {
          const long long target = static_cast<long long>(m_pressScroll) - (at.x() - m_pressAt.x());
          const ViewSession& session = m_form.session();
          m_form.setZoomAndScroll(session.zoom(), static_cast<int>(std::clamp<long long>(
                                                      target, 0, session.scrollMaximum())));
        }
      }
      pointerAt(at.x());
      return false;
    }
    case QEvent::Leave:
      leave();
      return false;
    case QEvent::MouseButtonPress: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton) return false;
      m_pressed = true;
      m_dragging = false;
      m_pressAt = e->position().toPoint();
      m_pressScroll = m_form.session().scroll();
      return false;
    }
    case QEvent::MouseButtonRelease: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton || !m_pressed) return false;
      m_pressed = false;
      if (!m_dragging) {
        // A click without movement marks the sample under the pointer.
        ViewSession& session = m_form.session();
        const long long k = session.sampleAt(e->position().toPoint().x());
        if (e->modifiers() & Qt::ShiftModifier)
          session.setMarkerB(k);
        else
          session.setMarkerA(k);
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
        const int amount = delta.x() != 0 ? delta.x() : delta.y();
        // A tenth of the view per notch, rightwards for a downward or leftward turn.
        scrollBy(-amount * (m_form.session().surfaceWidth() / 10) / kWheelStep);
        return true;
      }
      m_wheelRemainder += delta.y();
      const int steps = m_wheelRemainder / kWheelStep;
      m_wheelRemainder -= steps * kWheelStep;
      if (steps != 0) zoomAtPointer(x, steps);
      return true;
    }
    case QEvent::KeyPress:
      return keyPress(*static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu: {
      const auto* e = static_cast<QContextMenuEvent*>(event);
      makeContextMenu()->exec(e->globalPos());
      return true;
    }
    case QEvent::ToolTip:
      // Swallowed while the readout shows, so the hint never covers it.
      return readoutShown();
    default:
      return false;
  }
}

void GraphInput::paintOverlay(QPainter& painter) {
  ViewSession& session = m_form.session();
  if ((session.markerA() || session.markerB()) && m_summaryRender != session.renderCount())
    m_summary = session.markerSummary();
  m_summaryRender = session.renderCount();
  const int height = m_form.graphSurface->height();
  painter.setFont(ReadoutFont());
  const auto drawMarker = [&](std::optional<long long> k, const QString& name) {
    if (!k) return;
    const int x = session.sampleX(*k);
    if (x < 0 || x >= m_form.graphSurface->width()) return;
    painter.setPen(QPen(kMarkerColor, 1, Qt::DashLine));
    painter.drawLine(x, 0, x, height - 1);
    painter.drawText(x + 3, 11, name);
  };
  drawMarker(session.markerA(), QStringLiteral("A"));
  drawMarker(session.markerB(), QStringLiteral("B"));
  // Read afresh: a redraw since the last move may have changed the store or the view.
  if (m_pointerX) session.readout(*m_pointerX, m_rows);
  if (readoutShown()) paintReadout(painter, *m_pointerX);
  if (aligning()) {
    const QString text = QStringLiteral("Aligning…");
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(text) + 2 * kPadding;
    const QRect box(m_form.graphSurface->width() - w - kPadding, height - kLineHeight - 24, w,
                    kLineHeight);
    painter.fillRect(box, QColor(16, 16, 16));
    painter.setPen(kMarkerColor);
    painter.drawText(box, Qt::AlignCenter, text);
  }
}

void GraphInput::paintReadout(QPainter& painter, int x) {
  const int width = m_form.graphSurface->width();
  const int height = m_form.graphSurface->height();
  painter.setPen(kCursorColor);
  painter.drawLine(x, 0, x, height - 1);

  struct Line {
    QColor Color;
    QString Text;
    int Glyph = -1;
    bool Swatch = true;
  };
  std::vector<Line> lines;
  for (const ReadoutRow& r : m_rows) {
    const QString name = r.Replay < m_form.replayList->count()
                             ? m_form.replayList->item(r.Replay)->text()
                             : QString();
    QString text = QStringLiteral("%1  %2 s").arg(name, QString::fromStdString(r.Time));
    if (r.InReplay)
      text += QStringLiteral("  steer %1  throttle %2  brake %3")
                  .arg(r.Steering)
                  .arg(r.Throttle)
                  .arg(r.Brake);
    if (r.HasDelta) text += QStringLiteral("  Δ %1").arg(QString::fromStdString(r.Delta));
    lines.push_back({ToQColor(r.Color), text, r.InReplay ? r.Glyph : -1});
  }
  if (m_summary) {
    lines.push_back({kMarkerColor,
                     QStringLiteral("A–B  Δt %1 s").arg(QString::fromStdString(m_summary->Delta)),
                     -1, false});
    for (const MarkerRow& r : m_summary->Rows)
      lines.push_back(
          {ToQColor(r.Color),
           QStringLiteral("full throttle %1 s  braking %2 s  mean throttle %3")
               .arg(QString::fromStdString(r.FullThrottle), QString::fromStdString(r.Braking),
                    QString::fromStdString(r.MeanThrottle))});
  }

  const QFontMetrics metrics(painter.font());
  int textWidth = 0;
  for (const Line& l : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(l.Text));
  const int boxWidth =
      kPadding + kSwatch + kPadding + textWidth + kPadding + kLineHeight + kPadding;
  const int boxHeight = kPadding * 2 + kLineHeight * static_cast<int>(lines.size());
  // Beside the cursor line; on its left where the right side has no room.
  int left = x + 8;
  if (left + boxWidth > width) left = x - 8 - boxWidth;
  left = std::max(0, left);
  const QRect box(left, kPadding, boxWidth, boxHeight);
  painter.fillRect(box, QColor(16, 16, 16));
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(box.adjusted(0, 0, -1, -1));

  int y = box.top() + kPadding;
  for (const Line& l : lines) {
    if (l.Swatch)
      painter.fillRect(left + kPadding, y + (kLineHeight - kSwatch) / 2, kSwatch, kSwatch, l.Color);
    painter.setPen(l.Color);
    const int textLeft = left + kPadding + kSwatch + kPadding;
    painter.drawText(QRect(textLeft, y, textWidth, kLineHeight), Qt::AlignVCenter, l.Text);
    if (l.Glyph >= 0 && !m_glyphSheet.isNull())
      painter.drawPixmap(QRect(textLeft + textWidth + kPadding, y, kLineHeight, kLineHeight),
                         m_glyphSheet, QRect(0, l.Glyph * 17, 16, 16));
    y += kLineHeight;
  }
}

}  // namespace traxelo
