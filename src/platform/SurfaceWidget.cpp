#include "platform/SurfaceWidget.h"

#include <QPainter>
#include <QResizeEvent>

namespace traxelo {

SurfaceWidget::SurfaceWidget(QWidget* parent) : QWidget(parent) {
  // The buffer covers the whole control, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_buffer.setSize(width(), height());
  // A present only schedules a repaint: Qt merges repeated updates into one paint per frame.
  m_buffer.setPresentHandler([this] { update(); });
}

BackBuffer& SurfaceWidget::surface() {
  // A hidden control gets its resize event only when shown; a redraw before that must already
  // see the new size.
  if (m_buffer.width() != width() || m_buffer.height() != height())
    m_buffer.setSize(width(), height());
  return m_buffer;
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QImage& image = m_buffer.image();
  if (image.size() != size()) painter.fillRect(rect(), Qt::black);
  // A buffer of another size than the control is shown centred.
  const QPoint origin((width() - image.width()) / 2, (height() - image.height()) / 2);
  painter.drawImage(event->rect(), image, event->rect().translated(-origin));
  if (m_overlay) m_overlay(painter);
}

void SurfaceWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  surface();
}

}  // namespace traxelo
