/*
 * Shows a session's runs as lanes over a movable time range and turns mouse, wheel and key input
 * into zooming, panning and markers. Zooms, pans and fits end in setRange(), which clamps the
 * range and marks the picture stale; the next paint renders it once and keeps it. Markers, cursor
 * line and readout are drawn over that picture on each paint, so moving the pointer costs no new
 * render. The picture is in device pixels, while input and overlays are in logical ones, with
 * view() giving the scale between them.
 */
#include "ui/AnalysisLanes.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/AnalysisPicture.h"
#include "ui/Dialogs.h"

namespace traxelo {

namespace {

// One notch of the wheel or a key zooms by this much.
constexpr double kZoomStep = 1.25;
// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 4;
constexpr QRgb kCursor = 0xFFE0E0E0;
constexpr QRgb kMarker = 0xFFFFD040;

}  // namespace

AnalysisLanes::AnalysisLanes(ViewSession& session, QWidget* parent)
    : QWidget(parent), m_session(session) {
  // Without tracking, Qt sends move events only while a button is held, and the readout would not
  // follow a free pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(200, 120);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_range = WholeRace(m_session);
}

double AnalysisLanes::scale() const { return devicePixelRatioF(); }

AnalysisView AnalysisLanes::view() const {
  AnalysisView v;
  v.Range = m_range;
  v.Lanes = m_lanes;
  v.Palette = m_palette;
  v.Bands = m_bands;
  v.Scale = scale();
  // The command line's rounding of W × S, so that both give the same picture.
  v.Width = static_cast<int>(std::lround(width() * v.Scale));
  // The size is in device pixels: 401 logical pixels at scale 1.5 are 601.5, rounded to 602.
  v.Height = static_cast<int>(std::lround(height() * v.Scale));
  return v;
}

void AnalysisLanes::setRange(TimeRange range) {
  const TimeRange whole = WholeRace(m_session);
  const TimeRange clamped = ClampRange(range, whole);
  // Stored before the early return, so a call that leaves the range as it is still records whether
  // the view spans the whole race. sessionChanged() relies on it.
  m_fitted = clamped == whole;
  if (clamped == m_range) return;
  m_range = clamped;
  redraw();
  emit rangeChanged();
}

void AnalysisLanes::fit() { setRange(WholeRace(m_session)); }

void AnalysisLanes::setLanes(LaneSet lanes) {
  m_lanes = lanes;
  redraw();
}

void AnalysisLanes::setPalette(RunPalette palette) {
  m_palette = palette;
  redraw();
}

// A fitted view follows the race to its new length; a zoomed one keeps its range as far as that
// still fits, and stays unfitted even if it now spans everything. This does not go through
// setRange(), because new data needs a redraw even when the range is unchanged. The range must be
// stored before pointerAt(), which converts the pointer's position with it.
void AnalysisLanes::sessionChanged() {
  const TimeRange whole = WholeRace(m_session);
  const TimeRange next = m_fitted ? whole : ClampRange(m_range, whole);
  const bool moved = !(next == m_range);
  m_range = next;
  redraw();
  if (m_pointerX) pointerAt(*m_pointerX);
  if (moved) emit rangeChanged();
}

void AnalysisLanes::setBands(std::vector<AxisBand> bands) {
  m_bands = std::move(bands);
  redraw();
}

// For changes to the picture itself. Where only the overlay changes, a plain update() is enough
// and keeps the rendered image.
void AnalysisLanes::redraw() {
  m_dirty = true;
  update();
}

QImage AnalysisLanes::picture() {
  if (m_dirty || m_image.isNull()) {
    RenderAnalysisInto(m_session, view(), m_cache, m_scene, m_image);
    m_dirty = false;
  }
  return m_image;
}

long long AnalysisLanes::sampleAt(int x) const {
  const AnalysisView v = view();
  // Takes the middle of the logical pixel and converts it to device columns: x = 10 at scale 2
  // gives 21.0.
  return std::llround(AxisSampleAt(m_range, v.Width, (x + 0.5) * v.Scale));
}

void AnalysisLanes::zoomAt(int x, double factor) {
  // The anchor is the pointer's share of the width: x = 49 in a width of 200 gives 49.5 / 200 =
  // 0.2475. A control without width uses the middle, which avoids dividing by zero.
  const double anchor = width() > 0 ? std::clamp((x + 0.5) / width(), 0.0, 1.0) : 0.5;
  setRange(ZoomRange(m_range, WholeRace(m_session), anchor, factor));
}

// `share` is a part of the visible span, not of the race, so a step looks equally large at every
// zoom; negative goes towards the start.
void AnalysisLanes::panBy(double share) {
  setRange(PanRange(m_range, WholeRace(m_session), share * m_range.span()));
}

void AnalysisLanes::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // picture() has to come first: it hands m_scene to the renderer, and the markers and the readout
  // take the lanes' lower edge from that scene's layout.
  painter.drawImage(QPoint(0, 0), picture());
  paintMarkers(painter);
  if (m_pointerX) paintReadout(painter);
}

void AnalysisLanes::resizeEvent(QResizeEvent*) { redraw(); }

void AnalysisLanes::pointerAt(int x) {
  m_pointerX = x;
  AnalysisReadout(m_session, sampleAt(x), m_palette, m_rows);
  update();
}

void AnalysisLanes::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_pressed = true;
  m_dragging = false;
  m_pressAt = event->position().toPoint();
  // A drag pans from this range by the whole distance since the press, so rounding and clamping do
  // not add up over many move events.
  m_pressRange = m_range;
}

void AnalysisLanes::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Once begun, a drag stays one even if the pointer returns to where it started. Distance is the
  // sum of both axes, so 3 pixels across and 1 down already reach the threshold of 4.
  if (m_pressed && (m_dragging || (at - m_pressAt).manhattanLength() >= kDragThreshold)) {
    m_dragging = true;
    const double perPixel = width() > 0 ? m_pressRange.span() / width() : 0;
    // The range moves against the pointer, so the picture follows the hand: with a span of 2000
    // over 400 pixels, 20 pixels to the right shift the range by -20 × 5 = -100.
    setRange(PanRange(m_pressRange, WholeRace(m_session), (m_pressAt.x() - at.x()) * perPixel));
  }
  // Comes after the pan, so the sample under the pointer is worked out from the new range.
  pointerAt(at.x());
}

void AnalysisLanes::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_pressed) return;
  m_pressed = false;
  // Only a click sets a marker; the end of a drag leaves both as they are.
  if (m_dragging) return;
  const long long k = sampleAt(event->position().toPoint().x());
  if (event->modifiers() & Qt::ShiftModifier)
    m_session.setMarkerB(k);
  else
    m_session.setMarkerA(k);
}

void AnalysisLanes::leaveEvent(QEvent*) {
  // An empty position also keeps sessionChanged() from working out a readout nobody sees.
  m_pointerX.reset();
  update();
}

void AnalysisLanes::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  const bool sideways = delta.x() != 0 && delta.y() == 0;
  if (sideways || (event->modifiers() & Qt::ShiftModifier)) {
    const int notches = sideways ? -delta.x() : -delta.y();
    // Qt counts 120 per wheel notch, so one notch pans a tenth of the view. The sign was turned
    // above: a positive delta moves towards the start.
    panBy(notches / 120.0 / 10);
  } else {
    // Part notches from fine wheels and touchpads zoom in proportion: 240 gives 1.25² = 1.5625,
    // -120 gives 0.8, and 0 gives 1.
    zoomAt(static_cast<int>(event->position().x()), std::pow(kZoomStep, delta.y() / 120.0));
  }
  event->accept();
}

void AnalysisLanes::keyPressEvent(QKeyEvent* event) {
  const int centre = width() / 2;
  switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with this key, so it also works without Shift.
    case Qt::Key_Equal:
      zoomAt(centre, kZoomStep);
      break;
    case Qt::Key_Minus:
      zoomAt(centre, 1 / kZoomStep);
      break;
    case Qt::Key_Left:
      panBy(-0.1);
      break;
    case Qt::Key_Right:
      panBy(0.1);
      break;
    case Qt::Key_PageUp:
      panBy(-1);
      break;
    case Qt::Key_PageDown:
      panBy(1);
      break;
    case Qt::Key_Home:
      // A shift far beyond any race; clamping to the whole race stops it at the start, and End
      // does the same the other way.
      panBy(-1e9);
      break;
    case Qt::Key_End:
      panBy(1e9);
      break;
    case Qt::Key_F:
      fit();
      break;
    case Qt::Key_Escape:
      m_session.clearMarkers();
      break;
    default:
      // The base class ignores the event, so keys not used here go on to the parent widget.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void AnalysisLanes::contextMenuEvent(QContextMenuEvent* event) {
  emit contextMenuAt(event->globalPos());
}

void AnalysisLanes::paintMarkers(QPainter& painter) {
  const AnalysisView v = view();
  // The layout is in device pixels and the painter in logical ones: 600 at scale 2 becomes 300.
  const int bottom = static_cast<int>(m_scene.Layout.AxisTop / v.Scale);
  painter.setPen(QPen(QColor(kMarker), 1, Qt::DashLine));
  const auto line = [&](std::optional<long long> k, const char* name) {
    if (!k) return;
    const double x = ColumnOf(m_range, v.Width, static_cast<double>(*k)) / v.Scale;
    if (x < 0 || x > width()) return;
    painter.drawLine(QPointF(x, 0), QPointF(x, bottom));
    painter.drawText(QPointF(x + 3, bottom - 4), QString::fromLatin1(name));
  };
  line(m_session.markerA(), "A");
  line(m_session.markerB(), "B");
}

QStringList AnalysisLanes::readoutLines() const {
  // The name column as wide as the longest name shown, up to a width past which a name ends
  // in an ellipsis: a player tells runs apart by their names' ends as often as their starts,
  // so they are not cut at a fixed, short width.
  constexpr int MaxNameChars = 28;
  std::vector<QString> names;
  names.reserve(m_rows.size());
  int nameChars = 3;  // "run"
  for (const ReadoutRow& r : m_rows) {
    names.push_back(QString::fromStdString(m_session.name(r.Replay)));
    nameChars = std::max(nameChars, std::min(MaxNameChars, static_cast<int>(names.back().size())));
  }
  // The summary's names count towards the column width too, since its rows are a separate list
  // from the readout's.
  const std::optional<MarkerSummary> summary = m_session.markerSummary();
  if (summary)
    for (const MarkerRow& r : summary->Rows)
      nameChars = std::max(
          nameChars,
          std::min(MaxNameChars,
                   static_cast<int>(QString::fromStdString(m_session.name(r.Replay)).size())));
  // Keeps the cut name exactly as wide as the column: at 28, a name of 40 characters becomes its
  // first 27 and the ellipsis.
  const auto fitted = [nameChars](const QString& name) {
    return name.size() > nameChars ? name.left(nameChars - 1) + QChar(0x2026) : name;
  };
  // One box: a row per visible run, then the figures between the markers.
  QStringList lines;
  lines << QStringLiteral("%1  %2  %3  %4  %5  %6")
               .arg(QStringLiteral("run"), -nameChars)
               .arg(QStringLiteral("time"), 8)
               .arg(QStringLiteral("steer"), 5)
               .arg(QStringLiteral("thr"), 4)
               .arg(QStringLiteral("brk"), 4)
               .arg(QStringLiteral("delta"), 8);
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    const ReadoutRow& r = m_rows[i];
    const QString name = fitted(names[i]);
    // A run with no sample here keeps its line, with a dash under the time, so that lines and
    // m_rows stay in step for the colour swatches.
    if (!r.InReplay) {
      lines << QStringLiteral("%1  %2").arg(name, -nameChars).arg(QStringLiteral("-"), 8);
      continue;
    }
    lines << QStringLiteral("%1  %2  %3  %4  %5  %6")
                 .arg(name, -nameChars)
                 .arg(QString::fromStdString(r.Time), 8)
                 .arg(r.Steering, 5)
                 .arg(r.Throttle, 4)
                 .arg(r.Brake, 4)
                 .arg(r.HasDelta  ? QString::fromStdString(r.Delta)
                      : r.NoMatch ? QStringLiteral("no match")
                                  : QString(),
                      8);
  }
  if (summary) {
    lines << QStringLiteral("A-B %1 s   full thr   braking   mean thr")
                 .arg(QString::fromStdString(summary->Delta));
    for (const MarkerRow& r : summary->Rows)
      lines << QStringLiteral("%1  %2 s  %3 s  %4")
                   .arg(fitted(QString::fromStdString(m_session.name(r.Replay))), -nameChars)
                   .arg(QString::fromStdString(r.FullThrottle), 7)
                   .arg(QString::fromStdString(r.Braking), 7)
                   .arg(QString::fromStdString(r.MeanThrottle), 8);
  }
  return lines;
}

void AnalysisLanes::paintReadout(QPainter& painter) {
  // Needs a pointer position; paintEvent() calls this only when there is one.
  const int x = *m_pointerX;
  const int bottom = static_cast<int>(m_scene.Layout.AxisTop / scale());
  painter.setPen(QColor(kCursor));
  painter.drawLine(x, 0, x, bottom);
  const QStringList lines = readoutLines();
  // The columns are padded with spaces, so they line up only in a fixed-width font.
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetrics fm(font);
  int w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  const int swatch = 10;
  const int h = fm.height() * static_cast<int>(lines.size()) + 6;
  QRect box(0, 8, w + swatch + 14, h);
  box.moveLeft(ReadoutBoxLeft(x, box.width(), width(), 4, 12));
  painter.fillRect(box, QColor(0, 0, 0, 190));
  painter.setPen(QColor(0x60, 0x60, 0x60));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
  // shrinking by 1.
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  for (int i = 0; i < lines.size(); ++i) {
    const int y = box.top() + 3 + i * fm.height();
    if (i >= 1 && i <= static_cast<int>(m_rows.size()))
      painter.fillRect(QRect(box.left() + 4, y + 2, swatch - 2, fm.height() - 4),
                       ToQColor(m_rows[static_cast<std::size_t>(i - 1)].Color));
    painter.setPen(QColor(0xD0, 0xD0, 0xD0));
    // drawText() takes the baseline, so the ascent is added to the line's top.
    painter.drawText(QPoint(box.left() + swatch + 8, y + fm.ascent()), lines[i]);
  }
}

}  // namespace traxelo
