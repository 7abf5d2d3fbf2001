// The main window's controls on their own: focus and selection in the list, the scroll bar's
// keys, the group boxes' frames and the zoom bar's thumb.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include "UiFixture.h"
#include "UiTests.h"
#include "platform/SurfaceWidget.h"
#include "ui/ImageControl.h"

namespace traxelo::testing {

void MainWindowTest::takingFocusSelectsNothing_data() {
  QTest::addColumn<int>("reason");
  QTest::newRow("Tab") << int(Qt::TabFocusReason);
  QTest::newRow("Backtab") << int(Qt::BacktabFocusReason);
  QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason);
  QTest::newRow("other") << int(Qt::OtherFocusReason);
}

void MainWindowTest::takingFocusSelectsNothing() {
  QFETCH(int, reason);
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeRun(0));
  f.load(f.writeRun(1));
  QFocusEvent focusIn(QEvent::FocusIn, static_cast<Qt::FocusReason>(reason));
  QApplication::sendEvent(w.replayList, &focusIn);
  // Qt makes the first item current on focus-in; that is no choice of the user's.
  QCOMPARE(w.replayList->currentRow(), 0);
  QVERIFY(!w.statsButton->isEnabled());
  QVERIFY(!w.removeButton->isEnabled());
  // A key afterwards is a choice, and the buttons follow it.
  QTest::keyClick(w.replayList, Qt::Key_Down);
  QCOMPARE(w.replayList->currentRow(), 1);
  QVERIFY(w.statsButton->isEnabled());
  QVERIFY(w.removeButton->isEnabled());
}

void MainWindowTest::clickingAnEmptySpotOfTheListSelectsNothing() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeRun(0));
  QWidget* viewport = w.replayList->viewport();
  // Rows are 13 high: below the one item is empty list.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(60, viewport->height() - 4));
  QVERIFY(!w.statsButton->isEnabled());
  QVERIFY(!w.removeButton->isEnabled());
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(60, 6));
  QCOMPARE(w.replayList->currentRow(), 0);
  QVERIFY(w.statsButton->isEnabled());
  QVERIFY(w.removeButton->isEnabled());
}

void MainWindowTest::scrollBarKeysMoveTheWayTheyPoint_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("position");
  QTest::newRow("Left lowers") << int(Qt::Key_Left) << 99;
  QTest::newRow("Right raises") << int(Qt::Key_Right) << 101;
  QTest::newRow("Up lowers") << int(Qt::Key_Up) << 99;
  QTest::newRow("Down raises") << int(Qt::Key_Down) << 101;
  QTest::newRow("Page Up lowers a page") << int(Qt::Key_PageUp) << 90;
  QTest::newRow("Page Down raises a page") << int(Qt::Key_PageDown) << 110;
  QTest::newRow("Home") << int(Qt::Key_Home) << 0;
  QTest::newRow("End") << int(Qt::Key_End) << 2372;
}

void MainWindowTest::scrollBarKeysMoveTheWayTheyPoint() {
  QFETCH(int, key);
  QFETCH(int, position);
  Forms f;
  MainWindow& w = *f.form1;
  w.zoomBar->setValue(5);
  w.scrollBar->setValue(100);
  QTest::keyClick(w.scrollBar, static_cast<Qt::Key>(key));
  QCOMPARE(w.scrollBar->value(), position);
}

void MainWindowTest::removalLeavesNoItemHighlighted() {
  Forms f;
  MainWindow& w = *f.form1;
  for (int i = 0; i < 3; ++i) f.load(f.writeRun(i));
  QTest::mouseClick(w.replayList->viewport(), Qt::LeftButton, {},
                    w.replayList->visualItemRect(w.replayList->item(1)).center());
  QCOMPARE(w.replayList->selectedItems().size(), 1);
  w.removeButton->click();
  QVERIFY(w.replayList->selectedItems().isEmpty());
  QCOMPARE(w.replayList->currentRow(), 1);
  QVERIFY(w.statsButton->isEnabled());
  QVERIFY(w.removeButton->isEnabled());
  // "Remove" again acts on the unhighlighted current item.
  w.removeButton->click();
  QCOMPARE(w.replayList->count(), 1);
  QCOMPARE(w.replayList->item(0)->text(), QStringLiteral("run0.krx"));
  QVERIFY(w.replayList->selectedItems().isEmpty());
}

namespace {

/// The rows, from the top, where column x of the widget's picture has a pixel of this colour.
QList<int> RowsOfColor(const QImage& image, int x, QRgb color) {
  QList<int> rows;
  for (int y = 0; y < image.height(); ++y)
    if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) rows.append(y);
  return rows;
}

}  // namespace

void MainWindowTest::groupBoxFramesRunThroughTheirCaptions() {
  Forms f;
  MainWindow& w = *f.form1;
  struct Box {
    QGroupBox* box;
    QWidget* firstControl;
  };
  for (const Box& b : {Box{w.settingsBox, w.loadButton}, Box{w.channelBox, w.steeringBox}}) {
    const QImage picture = b.box->grab().toImage();
    const QRgb dark = b.box->palette().color(QPalette::Dark).rgb();
    // Right of the caption and of every control the top line is the frame's first dark row.
    const QList<int> rows = RowsOfColor(picture, b.box->width() - 4, dark);
    QVERIFY(!rows.isEmpty());
    const int top = rows.first();
    // The 11-pixel face is 13 high: the line lies in the caption's middle, row 5.
    QCOMPARE(top, 5);
    QVERIFY2(top < b.firstControl->y(), qPrintable(b.box->title()));
    // The caption is drawn over the line: along its text the line is interrupted.
    const int textWidth = b.box->fontMetrics().horizontalAdvance(b.box->title());
    int dashed = 0;
    for (int x = 8; x < 8 + textWidth; ++x)
      dashed += (picture.pixel(x, top) & 0xFFFFFF) == (dark & 0xFFFFFF) ? 1 : 0;
    QCOMPARE(dashed, 0);
    // The left edge runs down from the line to the bottom.
    QCOMPARE(picture.pixel(0, top + 20) & 0xFFFFFF, dark & 0xFFFFFF);
    QCOMPARE(picture.pixel(0, b.box->height() - 2) & 0xFFFFFF, dark & 0xFFFFFF);
  }
  // The designed positions are kept.
  QCOMPARE(w.settingsBox->geometry(), QRect(8, 0, 145, 297));
  QCOMPARE(w.channelBox->geometry(), QRect(8, 135, 129, 85));
}

void MainWindowTest::zoomThumbIsTwentyAcross() {
  Forms f;
  QSlider* bar = f.form1->zoomBar;
  QStyleOptionSlider option;
  option.initFrom(bar);
  option.orientation = bar->orientation();
  option.minimum = bar->minimum();
  option.maximum = bar->maximum();
  option.sliderPosition = bar->sliderPosition();
  option.sliderValue = bar->value();
  option.tickPosition = bar->tickPosition();
  option.tickInterval = bar->tickInterval();
  option.subControls = QStyle::SC_SliderHandle;
  const QRect thumb =
      bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
  QCOMPARE(thumb.height(), 20);
  QVERIFY(bar->rect().contains(thumb));
  QCOMPARE(bar->geometry(), QRect(8, 224, 129, 29));
}

}  // namespace traxelo::testing
