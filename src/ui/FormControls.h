#pragma once

#include <QGroupBox>
#include <QProxyStyle>
#include <QScrollBar>

class QCheckBox;
class QLabel;
class QPushButton;

namespace traxelo {

class ImageControl;

/// A push button at its designed place, with a tool tip when one is given.
QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& where,
                        const QString& hint = {});

/// A check box at its designed place.
QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, const QRect& where, bool checked);

/// A label sized to its text at its designed place.
QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint where);

/// A picture control at its designed place, with a tool tip when one is given.
ImageControl* MakeImage(QWidget* parent, const QString& picture, const QRect& where,
                        const QString& hint = {});

/// Shows a modeless box in front: restored if it was minimised, raised and activated.
void ShowInFront(QWidget* box);

/// A group box drawn as the designed layout assumes: the caption at the top left on the face
/// colour, the etched frame's top line through the caption's middle. The style's own frame
/// starts below the caption and would run under the first designed row of controls.
class CaptionFrameBox : public QGroupBox {
  Q_OBJECT

 public:
  using QGroupBox::QGroupBox;

  /// The row of the frame's dark top line: the caption's middle, one pixel up.
  int frameTop() const;
  /// Where the caption text is drawn, in the box's coordinates.
  QRect captionRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

/// A horizontal scroll bar whose Left and Right keys go the way they point. Qt's scroll bars
/// invert their controls so that Up, Page Up and the wheel move towards the start; the slider
/// key handling applies that inversion to Left and Right as well, which turns them round.
class KeyScrollBar : public QScrollBar {
  Q_OBJECT

 public:
  using QScrollBar::QScrollBar;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

/// The application style with the designed track bar thumb: 20 pixels across the groove.
class TrackBarStyle : public QProxyStyle {
  Q_OBJECT

 public:
  static constexpr int ThumbLength = 20;

  TrackBarStyle();
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
};

}  // namespace traxelo
