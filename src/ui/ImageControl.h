#pragma once

#include <QLabel>

namespace traxelo {

/// A picture control that reports clicks; without a picture it is an invisible hot spot.
class ImageControl : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace traxelo
