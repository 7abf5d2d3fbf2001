#pragma once

#include <QWidget>

#include "platform/BackBuffer.h"

namespace traxelo {

/// The graph's control: owns the back buffer, repaints the window from it by itself and keeps
/// the buffer at the control's size.
class SurfaceWidget : public QWidget {
  Q_OBJECT

 public:
  explicit SurfaceWidget(QWidget* parent = nullptr);

  /// The back buffer, first brought to the control's current size. A size change makes it anew
  /// and black, so the caller redraws after resizing.
  BackBuffer& surface();
  /// The back buffer as it is, for reading pixels.
  const BackBuffer& buffer() const { return m_buffer; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BackBuffer m_buffer;
};

}  // namespace traxelo
