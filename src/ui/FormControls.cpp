/*
 * Small helpers for forms laid out at fixed pixel positions: factories for child controls, a
 * self-painted group box, a scroll bar with corrected arrow keys and a style with a fixed slider
 * thickness. The factories hand each control to the parent passed in, which then deletes it. The
 * group box derives its painting from the font's metrics, so frame and caption move together when
 * the font changes.
 */
#include "ui/FormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleFactory>

#include "ui/ImageControl.h"

namespace traxelo {

namespace {

// The caption starts this far from the box's left edge, with this much face colour either side.
constexpr int CaptionLeft = 8;
constexpr int CaptionPad = 2;

}  // namespace

void ShowInFront(QWidget* box) {
  // show() alone leaves a minimised window minimised, and raise() does not restore it.
  box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
  box->show();
  box->raise();
  // Comes after show(), since a hidden window cannot become the active one.
  box->activateWindow();
}

// Integer division: a font height of 15 gives row 6, and 16 gives row 7.
int CaptionFrameBox::frameTop() const { return fontMetrics().height() / 2 - 1; }

QRect CaptionFrameBox::captionRect() const {
  const QFontMetrics metrics = fontMetrics();
  return {CaptionLeft, 0, metrics.horizontalAdvance(title()), metrics.height()};
}

// The base class is not called, so nothing of the style's own group box appears.
void CaptionFrameBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // An etched frame: a dark rectangle with a light one one pixel down and right.
  const QRect frame(0, frameTop(), width() - 1, height() - frameTop() - 1);
  // The light rectangle goes first so that the dark one wins where they cross. A one-pixel outline
  // covers one pixel more than its rectangle's size, hence the extra -1: in a 100 by 60 box with
  // the top line at row 6, dark spans columns 0 to 98 and rows 6 to 58, light 1 to 99 and 7 to 59.
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.translated(1, 1).adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  if (title().isEmpty()) return;
  const QRect caption = captionRect();
  // Wipes the top line behind the caption, so it must follow the frame and precede the text.
  painter.fillRect(caption.adjusted(-CaptionPad, 0, CaptionPad, 0),
                   palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title());
}

void KeyScrollBar::keyPressEvent(QKeyEvent* event) {
  if (orientation() == Qt::Horizontal && event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    // In a right-to-left layout the bar's start is on the right, so the Right key then steps
    // towards the start.
    const bool towardsEnd = (event->key() == Qt::Key_Right) != isRightToLeft();
    triggerAction(towardsEnd ? SliderSingleStepAdd : SliderSingleStepSub);
    event->accept();
    return;
  }
  QScrollBar::keyPressEvent(event);
}

// QProxyStyle takes ownership of its base, so it gets a fresh instance of the same style rather
// than the application's own object. The application must exist by then.
TrackBarStyle::TrackBarStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

int TrackBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
  if (metric == PM_SliderThickness || metric == PM_SliderControlThickness) return ThumbLength;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& where,
                        const QString& hint) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(where);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, const QRect& where, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(where);
  box->setChecked(checked);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint where) {
  auto* label = new QLabel(text, parent);
  label->move(where);
  // Labels do not grow by themselves outside a layout; without this the text could be cut off.
  label->adjustSize();
  return label;
}

ImageControl* MakeImage(QWidget* parent, const QString& picture, const QRect& where,
                        const QString& hint) {
  auto* image = new ImageControl(parent);
  image->setGeometry(where);
  if (!picture.isEmpty()) image->setPixmap(QPixmap(picture));
  if (!hint.isEmpty()) image->setToolTip(hint);
  return image;
}

}  // namespace traxelo
