/*
 * Reports a click when the left button is released inside the control's own area.
 */
#include "ui/ImageControl.h"

#include <QMouseEvent>

namespace traxelo {

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

}  // namespace traxelo
