#pragma once

#include <QWidget>
#include <functional>

#include "platform/BackBuffer.h"

class QPainter;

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
  /// Paints over the back buffer on the screen only, never into it: the readout and markers.
  void setOverlayPainter(std::function<void(QPainter&)> painter) { m_overlay = std::move(painter); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  BackBuffer m_buffer;
  std::function<void(QPainter&)> m_overlay;
};

}  // namespace traxelo
