/*
 * Draws one run's acceleration over the whole race as a strip and lays the lanes' time range over
 * it as a box. The range itself is not kept here: painting reads it from the lanes, the mouse
 * handlers change it through centreAt(), and the lanes' rangeChanged signal brings the repaint.
 * Only the drag state and the pyramid cache live between events.
 */
#include "ui/AnalysisOverview.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "analysis/AnalysisScene.h"
#include "ui/AnalysisLanes.h"
#include "ui/Dialogs.h"

namespace traxelo {

AnalysisOverview::AnalysisOverview(ViewSession& session, AnalysisLanes& lanes, QWidget* parent)
    : QWidget(parent), m_session(session), m_lanes(lanes) {
  setFixedHeight(36);
  setCursor(Qt::SizeHorCursor);
  // QWidget::update is overloaded; qOverload<>() picks the form without arguments, which matches
  // the signal.
  connect(&m_lanes, &AnalysisLanes::rangeChanged, this, qOverload<>(&QWidget::update));
}

void AnalysisOverview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const TimeRange whole = WholeRace(m_session);
  int run = m_session.reference();
  // Without a reference the loop takes the first visible run and stops there; with none visible,
  // run stays -1 and only the box is drawn.
  for (int i = 0; run < 0 && i < m_session.count(); ++i)
    if (m_session.visible(i)) run = i;
  m_cache.beginFrame();
  if (run >= 0 && whole.span() > 0) {
    const ReplayData& data = m_session.store().Data()[static_cast<std::size_t>(run)];
    const MinMaxPyramid& p = m_cache.replay(m_session.id(run), 0, data);
    const long long offset = m_session.offset(run);
    painter.setPen(ToQColor(RunDrawColor(m_session.color(run), run, m_lanes.palette())));
    const int w = width();
    const int h = height() - 4;
    for (int x = 0; x < w; ++x) {
      // Taking off the offset turns axis samples into the run's own: with an offset of 50, axis
      // sample 120 is the run's sample 70.
      const auto first = static_cast<long long>(AxisSampleAt(whole, w, x)) - offset;
      const auto last = static_cast<long long>(AxisSampleAt(whole, w, x + 1)) - offset;
      // When zoomed so that a column covers less than one sample, last - 1 falls below first; the
      // max still asks for that one sample.
      const ValueExtent e = p.extent(Channel::Acceleration, first, std::max(first, last - 1));
      if (e.empty()) continue;
      // At a height of 36, h is 32: value 255 lands on y 2 and value 0 on y 34.
      painter.drawLine(x, 2 + h - e.Max * h / 255, x, 2 + h - e.Min * h / 255);
    }
  }
  m_cache.endFrame();
  const TimeRange r = m_lanes.range();
  const double left = ColumnOf(whole, width(), r.From);
  const double right = ColumnOf(whole, width(), r.To);
  // A short range in a long race could be narrower than a pixel, so the box keeps a minimum width
  // of 2.
  const QRectF box(left, 0.5, std::max(3.0, right - left) - 1, height() - 1);
  painter.fillRect(box, QColor(255, 255, 255, 40));
  painter.setPen(QColor(0xE0, 0xE0, 0xE0));
  painter.drawRect(box);
}

void AnalysisOverview::centreAt(double x) {
  const TimeRange whole = WholeRace(m_session);
  const TimeRange r = m_lanes.range();
  const double middle = AxisSampleAt(whole, width(), x);
  m_lanes.setRange({middle - r.span() / 2, middle + r.span() / 2});
}

void AnalysisOverview::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const TimeRange whole = WholeRace(m_session);
  const TimeRange r = m_lanes.range();
  const double left = ColumnOf(whole, width(), r.From);
  const double right = ColumnOf(whole, width(), r.To);
  const double x = event->position().x();
  m_dragging = true;
  // Grabbed inside the box, it moves with the pointer; outside, it jumps there first.
  m_grabOffset = x >= left && x <= right ? x - (left + right) / 2 : 0;
  // A box from column 100 to 200 grabbed at 130 gives an offset of -20, so its middle stays at 150
  // and nothing jumps.
  centreAt(x - m_grabOffset);
}

void AnalysisOverview::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging) centreAt(event->position().x() - m_grabOffset);
}

void AnalysisOverview::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

}  // namespace traxelo
