// The graph's actions: the saved picture, the context menu, the window's shortcuts, time
// offsets, warp and line-up, with synthetic events on the offscreen platform.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cstdlib>

#include "DriverModel.h"
#include "UiFixture.h"
#include "UiTests.h"
#include "platform/Picture.h"
#include "platform/SurfaceWidget.h"
#include "ui/GraphActions.h"
#include "ui/GraphInput.h"
#include "ui/GraphOverlay.h"

namespace traxelo::testing {

void GraphInputTest::savedPictureIsTheRender() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("first run.krx"), RampDrive(68), {30, 200, 90}));
  f.load(f.writeReplay(QStringLiteral("second.krx"), ConstantDrive(40, 120)));
  w.steeringBox->click();
  w.zoomBar->setValue(3);
  // Scroll follows zoom, because the bar's range grows with it: at zoom 3 it ends at 2 × 593 =
  // 1186, so 400 lies inside. At zoom 1 the range is 0 and the value would be clamped away.
  w.scrollBar->setValue(400);
  // With the readout and a marker showing: neither is part of the picture.
  Move(w.graphSurface, {200, 100});
  Click(w.graphSurface, {250, 100});
  const QString out = f.dir.filePath(QStringLiteral("picture.png"));
  f.dialogs.savePath = out;
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.saveCalls, 1);
  // The suggestion is the first replay's file name with its extension swapped for png; the second
  // replay has no part in it.
  QCOMPARE(f.dialogs.saveSuggested, QStringLiteral("first run.png"));
  QVERIFY(f.dialogs.errors.isEmpty());
  QImage saved(out);
  QVERIFY(!saved.isNull());
  QCOMPARE(saved.size(), QSize(593, 249));
  // QImage equality also compares the pixel format, and a PNG may load in another one, so both
  // sides are brought to RGB32.
  QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), GraphBuffer(f));

  // Cancelled: nothing written, no error.
  f.dialogs.savePath.reset();
  // An empty savePath is the cancelled dialog. The call count still rises to 2, which shows that
  // the dialog was asked and that the cancel came from its answer.
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.saveCalls, 2);
  QVERIFY(f.dialogs.errors.isEmpty());
  // A folder that does not exist: an error box, no file.
  f.dialogs.savePath = f.dir.filePath(QStringLiteral("missing/picture.png"));
  // Saving an image creates no folders, so the write fails here. The single error must come from
  // this call, since the list was still empty after the cancel.
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.errors.size(), 1);
  QVERIFY(!QFile::exists(*f.dialogs.savePath));

  // The marker is still set, so the clipboard picture too must come from the render and not from
  // the screen.
  w.graphActions().copyPicture();
  QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
           GraphBuffer(f));
}

// The menu is built but never shown, and its actions are triggered directly. The caller owns it
// through the unique_ptr. The later at(2) and at(0) depend on the order compared here, so a new
// entry near the top means changing those indices as well.
void GraphInputTest::contextMenuOffersExportAndReset() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(60, 200)));
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  QStringList texts;
  // Separators are actions with an empty text, which is why the expected list has two empty
  // strings.
  for (QAction* a : menu->actions()) texts << a->text();
  QCOMPARE(texts,
           (QStringList{QStringLiteral("Save Picture As…"), QStringLiteral("Copy Picture"),
                        QStringLiteral("Reset Zoom"), QString(), QStringLiteral("Set Time Offset…"),
                        QStringLiteral("Reset Offsets"), QStringLiteral("Line Up Here"),
                        QStringLiteral("Warp to Reference"), QStringLiteral("Time Delta"),
                        QString(), QStringLiteral("Analysis Window")}));
  // Zoom is raised before scrolling, as a scroll of 900 needs the wider range; at zoom 1 it would
  // be clamped to 0 and the reset would have nothing to undo.
  w.zoomBar->setValue(6);
  w.scrollBar->setValue(900);
  menu->actions().at(2)->trigger();
  QCOMPARE(w.zoomBar->value(), 1);
  QCOMPARE(w.scrollBar->value(), 0);
  // At zoom 1 the whole drive fits the view, so the scroll range is (1 − 1) × 593 = 0.
  QCOMPARE(w.scrollBar->maximum(), 0);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 100%"));
  f.dialogs.savePath = f.dir.filePath(QStringLiteral("menu.png"));
  menu->actions().at(0)->trigger();
  QVERIFY(QFile::exists(*f.dialogs.savePath));
}

// Qt matches shortcuts against the active window, so the test waits for activation before it sends
// keys and again after each change of window. Without the waits a key could arrive too early and
// do nothing.
void GraphInputTest::windowShortcuts() {
  Forms f;
  MainWindow& w = *f.form1;
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  const QString a = f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 90));
  const QString b = f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(20, 120));
  // Each open request takes the next file in the list, so two presses of Ctrl+O load a and then b.
  f.dialogs.files = {a, b};
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(w.replayList->count(), 2);

  // Delete removes only while the list has focus.
  w.replayList->setCurrentRow(0);
  // Row 0 stays current while the focus moves away, so only the focus can account for the
  // different outcome of the two Delete presses.
  w.graphSurface->setFocus();
  QTest::keyClick(w.graphSurface, Qt::Key_Delete);
  QCOMPARE(w.replayList->count(), 2);
  w.replayList->setFocus();
  QTest::keyClick(w.replayList, Qt::Key_Delete);
  QCOMPARE(w.replayList->count(), 1);
  QCOMPARE(w.replayList->item(0)->text(), QStringLiteral("b.krx"));

  f.dialogs.savePath = f.dir.filePath(QStringLiteral("keys.png"));
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(QFile::exists(*f.dialogs.savePath));

  // Esc closes the Infobox (and redraws, as "Close" does) and the about box.
  w.statsButton->click();
  QVERIFY(f.form2->isVisible());
  f.form2->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.form2.get()));
  QTest::keyClick(f.form2.get(), Qt::Key_Escape);
  QVERIFY(!f.form2->isVisible());

  f.writeFile(QStringLiteral("Readme.txt"), "hello\n");
  // The Infobox was the active window until it closed; the main window has to be active again for
  // F1 to reach its shortcut.
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F1);
  QVERIFY(f.form3->isVisible());
  f.form3->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.form3.get()));
  QTest::keyClick(f.form3.get(), Qt::Key_Escape);
  QVERIFY(!f.form3->isVisible());
}

// The plain bracket keys move the current replay by one sample and the shifted ones by 32, which
// is one second. Replay 1 is checked along the way to stay at 0, and the plain picture is kept so
// that the reset can be compared pixel by pixel.
void GraphInputTest::offsetKeysMoveTheCurrentReplay() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), RampDrive(40), {200, 40, 40}));
  f.load(f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(30, 90)));
  w.steeringBox->setChecked(true);
  const QImage plain = GraphBuffer(f);
  SurfaceWidget* g = w.graphSurface;
  ViewSession& session = w.session();
  // Without a current item the keys move nothing.
  QTest::keyClick(g, Qt::Key_BracketRight);
  QCOMPARE(session.presentation(0).OffsetSamples, 0LL);
  QCOMPARE(session.presentation(1).OffsetSamples, 0LL);
  w.replayList->setCurrentRow(0);
  struct Step {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    long long Offset;
  };
  // Offsets add up from row to row: 0 + 1 = 1, + 32 = 33, + 32 = 65, − 1 = 64, − 32 = 32, − 32 =
  // 0, − 1 = −1. The brace keys are listed too because many keyboard layouts report Shift with a
  // bracket as a brace. The last row shows that an offset may go below zero.
  const Step steps[] = {
      {Qt::Key_BracketRight, Qt::NoModifier, 1},    {Qt::Key_BracketRight, Qt::ShiftModifier, 33},
      {Qt::Key_BraceRight, Qt::ShiftModifier, 65},  {Qt::Key_BracketLeft, Qt::NoModifier, 64},
      {Qt::Key_BracketLeft, Qt::ShiftModifier, 32}, {Qt::Key_BraceLeft, Qt::ShiftModifier, 0},
      {Qt::Key_BracketLeft, Qt::NoModifier, -1}};
  for (const Step& s : steps) {
    QTest::keyClick(g, s.Key, s.Modifiers);
    QCOMPARE(session.presentation(0).OffsetSamples, s.Offset);
  }
  QCOMPARE(session.presentation(1).OffsetSamples, 0LL);
  // One second later: the picture is the session's own render, and differs from the plain one.
  QTest::keyClick(g, Qt::Key_BracketRight, Qt::ShiftModifier);
  // The table ended at −1, so the shifted step leaves replay 0 at 31 samples.
  QVERIFY(GraphBuffer(f) != plain);
  // RenderPicture draws the session afresh, so equality shows that the key press also redrew the
  // graph and did not just store the offset.
  QCOMPARE(GraphBuffer(f),
           RenderPicture(session, w.glyphs()).convertToFormat(QImage::Format_RGB32));
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  // The action is found by its text, so this part does not depend on the menu's order.
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Reset Offsets")) a->trigger();
  QCOMPARE(session.presentation(0).OffsetSamples, 0LL);
  QCOMPARE(GraphBuffer(f), plain);
}

// The answer in seconds becomes an offset of whole samples at 32 per second, for the current
// replay only.
void GraphInputTest::timeOffsetDialogSetsWholeSamples() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), RampDrive(40)));
  f.load(f.writeReplay(QStringLiteral("b.krx"), RampDrive(40)));
  w.replayList->setCurrentRow(1);
  ViewSession& session = w.session();
  struct Case {
    std::optional<double> Answer;
    long long Offset;
  };
  // Seconds to the nearest sample; a cancel keeps the offset.
  const Case cases[] = {{1.5, 48}, {-0.03125, -1}, {2.01, 64}, {std::nullopt, 64}, {0.0, 0}};
  double shown = 0;
  for (const Case& c : cases) {
    f.dialogs.offset = c.Answer;
    const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Set Time Offset…")) a->trigger();
    // The dialog opens with the offset that is stored, not with the number last typed: after 2.01
    // it offers 64 / 32 = 2.0.
    QCOMPARE(f.dialogs.offsetInitial, shown);
    QCOMPARE(f.dialogs.offsetReplay, QStringLiteral("b.krx"));
    QCOMPARE(session.presentation(1).OffsetSamples, c.Offset);
    QCOMPARE(session.presentation(0).OffsetSamples, 0LL);
    shown = static_cast<double>(c.Offset) / 32;
  }
  // One call per case, the cancelled one included.
  QCOMPARE(f.dialogs.offsetCalls, 5);
}

void GraphInputTest::warpAndDeltaFromKeysAndMenu() {
  Forms f;
  MainWindow& w = *f.form1;
  // Two drivers of one circuit: the alignment trusts their correspondence.
  const drivermodel::Pair pair = drivermodel::MakePair(7, 40, drivermodel::InputStyle::Keyboard,
                                                       drivermodel::InputStyle::Wheel);
  f.load(f.writeReplay(QStringLiteral("a.krx"), pair.Other.Data, {200, 40, 40}));
  f.load(f.writeReplay(QStringLiteral("b.krx"), pair.Reference.Data, {40, 200, 40}));
  w.steeringBox->setChecked(true);
  const QImage plain = GraphBuffer(f);
  SurfaceWidget* g = w.graphSurface;
  ViewSession& session = w.session();
  w.replayList->setCurrentRow(1);
  // Builds a new menu on each call, so the check mark reflects the session at that moment. A text
  // that matches no action also gives false.
  const auto checked = [&](const QString& text) {
    const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
    for (QAction* a : menu->actions())
      if (a->text() == text) return a->isChecked();
    return false;
  };

  // The current row, 1, becomes the reference. The alignment finishes later, through the event
  // loop, so the checks below wait both for replay 0's warp and for the end of the work.
  QTest::keyClick(g, Qt::Key_W);
  QVERIFY(session.warp());
  QCOMPARE(session.reference(), 1);
  QVERIFY(checked(QStringLiteral("Warp to Reference")));
  QTRY_VERIFY(session.warped(0) != nullptr);
  QTRY_VERIFY(!w.graphActions().aligning());
  // Replay 0 now runs on replay 1's axis, as long as replay 1.
  QCOMPARE(w.layout().MaxSeconds, pair.Reference.Data.Seconds);
  QVERIFY(GraphBuffer(f) != plain);
  QCOMPARE(GraphBuffer(f),
           RenderPicture(session, w.glyphs()).convertToFormat(QImage::Format_RGB32));

  QTest::keyClick(g, Qt::Key_D);
  QVERIFY(session.timeDelta());
  QVERIFY(checked(QStringLiteral("Time Delta")));
  // Kept to compare with the picture that the menu route gives at the end.
  const QImage withDelta = GraphBuffer(f);
  QVERIFY(HasColor(withDelta, 0xC0C0C0));  // the scale's labels
  // The readout gives replay 0's delta at the pointer.
  Move(g, QPoint(300, 100));
  QCOMPARE(w.graphOverlay().rows().size(), std::size_t{2});
  // The reference is what the others are timed against, so its own row carries no delta.
  QVERIFY(w.graphOverlay().rows()[0].HasDelta);
  QVERIFY(!w.graphOverlay().rows()[1].HasDelta);
  Leave(g);

  QTest::keyClick(g, Qt::Key_W);  // off: the plain picture exactly, delta or not
  QVERIFY(!session.warp());
  QVERIFY(!checked(QStringLiteral("Time Delta")));
  QCOMPARE(GraphBuffer(f), plain);

  // From the menu, the delta brings warp along; the correspondence is not found again.
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Time Delta")) a->trigger();
  QVERIFY(session.warp());
  // Checked without waiting: right after the trigger no alignment may be running, which holds only
  // if the earlier result is reused.
  QVERIFY(!w.graphActions().aligning());
  QCOMPARE(GraphBuffer(f), withDelta);
}

// Both twins hold the same run, so they line up exactly when their offsets are equal. That gives
// the alignment a known answer.
void GraphInputTest::lineUpGivesTheTwinTheReferencesOffset() {
  Forms f;
  MainWindow& w = *f.form1;
  const ReplayData run = MakeSyntheticDrive(40, 9);
  f.load(f.writeReplay(QStringLiteral("a.krx"), run));
  f.load(f.writeReplay(QStringLiteral("twin.krx"), run));
  f.load(f.writeReplay(QStringLiteral("other.krx"), MakeSyntheticDrive(40, 10)));
  SurfaceWidget* g = w.graphSurface;
  ViewSession& session = w.session();
  w.replayList->setCurrentRow(0);
  QTest::keyClick(g, Qt::Key_BracketRight, Qt::ShiftModifier);
  QTest::keyClick(g, Qt::Key_BracketRight);
  // 32 + 1 = 33, a value that one step alone would not give.
  QCOMPARE(session.presentation(0).OffsetSamples, 33LL);
  w.replayList->item(2)->setCheckState(Qt::Unchecked);  // hidden: left where it is
  // Seven is neither 0 nor 33, so a reset or a line-up of the hidden replay would show.
  session.setOffset(2, 7);
  QTest::keyClick(g, Qt::Key_A);
  QTRY_COMPARE(session.presentation(1).OffsetSamples, 33LL);
  // The replays that must not move are checked only after the work has ended; an earlier check
  // could pass before a wrong change arrived.
  QTRY_VERIFY(!w.graphActions().aligning());
  QCOMPARE(session.presentation(0).OffsetSamples, 33LL);
  QCOMPARE(session.presentation(2).OffsetSamples, 7LL);
  QVERIFY(!session.warp());
}

}  // namespace traxelo::testing
