// The graph's keys anywhere in the window, the current replay they act on, the click that only
// focuses the graph, and line-up at the place asked for.

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "DriverModel.h"
#include "UiFixture.h"
#include "UiTests.h"
#include "graph/ReadableColor.h"
#include "graph/Warp.h"
#include "platform/SurfaceWidget.h"
#include "ui/GraphActions.h"
#include "ui/GraphInput.h"

namespace traxelo::testing {

namespace {

void FocusIn(QWidget* w, Qt::FocusReason reason) {
  QFocusEvent e(QEvent::FocusIn, reason);
  QApplication::sendEvent(w, &e);
}

void Trigger(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions())
    if (a->text() == text) a->trigger();
}

}  // namespace

void WindowKeysTest::graphKeysWorkWhereNoControlUsesThem() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), MakeSyntheticDrive(40, 3)));
  f.load(f.writeReplay(QStringLiteral("b.krx"), MakeSyntheticDrive(44, 4)));
  ViewSession& session = w.session();
  w.replayList->setCurrentRow(0);
  // The list: brackets move the selected replay, its arrows still move the selection.
  QTest::keyClick(w.replayList, Qt::Key_BracketRight);
  QCOMPARE(session.offset(0), 1LL);
  QTest::keyClick(w.replayList, Qt::Key_Down);
  QCOMPARE(w.replayList->currentRow(), 1);
  QCOMPARE(session.current(), 1);
  QTest::keyClick(w.replayList, Qt::Key_BracketLeft, Qt::ShiftModifier);
  QCOMPARE(session.offset(1), -32LL);
  QCOMPARE(session.offset(0), 1LL);
  // Controls without letter keys pass them on.
  QTest::keyClick(w.zoomBar, Qt::Key_W);
  QVERIFY(session.warp());
  QCOMPARE(session.reference(), 1);
  QTest::keyClick(w.steeringBox, Qt::Key_D);
  QVERIFY(session.timeDelta());
  QTest::keyClick(w.scrollBar, Qt::Key_Plus);
  QCOMPARE(session.zoom(), 2);
  QTest::keyClick(w.loadButton, Qt::Key_Minus);
  QCOMPARE(session.zoom(), 1);
  // The scroll bar keeps its own arrows.
  session.setZoomAndScroll(3, 100);
  QTest::keyClick(w.scrollBar, Qt::Key_Right);
  QCOMPARE(session.scroll(), 101);
  QTRY_VERIFY(!w.graphActions().aligning());
}

void WindowKeysTest::bracketsActOnTheSelectedReplayOnly() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 40)));
  f.load(f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(20, 90)));
  // Taking the focus makes the first item the list's current one, selected or not.
  FocusIn(w.replayList, Qt::TabFocusReason);
  QCOMPARE(w.replayList->currentRow(), 0);
  QVERIFY(w.replayList->selectedItems().isEmpty());
  for (const Qt::Key key : {Qt::Key_BracketRight, Qt::Key_BracketLeft})
    QTest::keyClick(w.replayList, key);
  QTest::keyClick(w.graphSurface, Qt::Key_BracketRight);
  QCOMPARE(w.session().offset(0), 0LL);
  QCOMPARE(w.session().offset(1), 0LL);
  // "Set Time Offset…" asks about no replay either.
  std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  Trigger(*menu, QStringLiteral("Set Time Offset…"));
  QCOMPARE(f.dialogs.offsetCalls, 0);
}

void WindowKeysTest::clickThatFocusesTheGraphMarksNothing() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(60, 255)));
  SurfaceWidget* g = w.graphSurface;
  // The focus arrives just before the press, as Qt gives it to a clicked control.
  FocusIn(g, Qt::MouseFocusReason);
  Click(g, {100, 100});
  QVERIFY(!w.session().markerA());
  Click(g, {200, 100});
  QCOMPARE(w.session().markerA(), std::optional<long long>(w.session().sampleAt(200)));
  // Focus from the keyboard leaves the next click its marker.
  FocusIn(g, Qt::TabFocusReason);
  Click(g, {300, 100}, Qt::ShiftModifier);
  QCOMPARE(w.session().markerB(), std::optional<long long>(w.session().sampleAt(300)));
}

void WindowKeysTest::lineUpHappensWhereAsked() {
  Forms f;
  MainWindow& w = *f.form1;
  // Two drivers of one circuit: the alignment trusts their correspondence.
  const drivermodel::Pair pair = drivermodel::MakePair(7, 40, drivermodel::InputStyle::Wheel,
                                                       drivermodel::InputStyle::Keyboard);
  f.load(f.writeReplay(QStringLiteral("a.krx"), pair.Reference.Data));
  f.load(f.writeReplay(QStringLiteral("b.krx"), pair.Other.Data));
  ViewSession& session = w.session();
  w.replayList->setCurrentRow(0);
  // Line-up at axis sample k puts the run's matching sample at k: offset k − map[k].
  const auto lineUpOffset = [&](int x) {
    const long long k = session.sampleAt(x);
    const WarpedReplay* warped = session.warped(1);
    return warped == nullptr ? -1 : k - warped->Map[static_cast<std::size_t>(k)];
  };
  struct Case {
    const char* How;
    int X;
  };
  for (const Case c : {Case{"menu", 60}, Case{"key", 480}, Case{"menu", 300}}) {
    session.resetOffsets();
    if (QByteArray(c.How) == "menu") {
      std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu(c.X);
      Trigger(*menu, QStringLiteral("Line Up Here"));
    } else {
      Move(w.graphSurface, {c.X, 100});
      QTest::keyClick(w.replayList, Qt::Key_A);
    }
    QTRY_VERIFY(!w.graphActions().aligning());
    QCOMPARE(session.offset(1), lineUpOffset(c.X));
  }
  QVERIFY(lineUpOffset(60) != lineUpOffset(480));
}

void WindowKeysTest::pictureAndReadoutFollowTheCurrentReplay() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 40)));
  f.load(f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(20, 90)));
  // "Save Picture As…" proposes the current replay's name.
  w.replayList->setCurrentRow(1);
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.saveSuggested, QStringLiteral("b.png"));
  // A navy run's name is written lightened to be read on black; its swatch stays navy.
  constexpr PackedColor navy = 0x800000;
  w.session().setColor(1, navy);
  w.drawGraph();
  Move(w.graphSurface, {200, 100});
  const QImage screen = w.graphSurface->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QVERIFY(HasColor(screen, navy));
  QVERIFY(HasColor(screen, ReadableOnBlack(navy)));
}

}  // namespace traxelo::testing
