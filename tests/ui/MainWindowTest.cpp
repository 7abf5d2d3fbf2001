/*
 * Drives the main window the way a user would and checks that list, store, buttons, scroll bar and
 * graph stay in step. The tests create a fresh Forms, write replay files into its directory, load
 * them and then operate the controls; dialog answers are queued in the dialogs member, which also
 * records the errors shown. Drawing is checked through the pixels of the graph's buffer. Tests
 * with a _data function run once per row of its table.
 */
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

void MainWindowTest::startsAsDesigned() {
  Forms f;
  MainWindow& w = *f.form1;
  QCOMPARE(w.windowTitle(), QStringLiteral("Kavra Traxelo"));
  QCOMPARE(w.size(), QSize(792, 303));
  QCOMPARE(w.minimumWidth(), 632);
  QCOMPARE(w.maximumWidth(), 1592);
  QCOMPARE(w.graphSurface->geometry(), QRect(176, 8, 593, 249));
  // The drawing buffer has to match the surface's size, 593 by 249, from the start and not only
  // after a resize.
  QCOMPARE(w.graphSurface->buffer().width(), 593);
  QCOMPARE(w.graphSurface->buffer().height(), 249);
  QVERIFY(w.loadButton->isEnabled());
  QVERIFY(!w.statsButton->isEnabled());
  QVERIFY(!w.removeButton->isEnabled());
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 100%"));
  QCOMPARE(w.scrollBar->maximum(), 0);
  // Throttle and button glyphs are shown at the start, steering and brakes are not;
  // channelBoxesRedraw relies on this.
  QVERIFY(!w.steeringBox->isChecked() && w.accelerationBox->isChecked() &&
          !w.brakesBox->isChecked() && w.buttonsBox->isChecked());
  QVERIFY(w.waldoSpot->isVisible());
  QVERIFY(!w.waldoPicture->isVisible());
  QVERIFY(w.leftImage->toolTip().isEmpty());
  QCOMPARE(w.layout().Baseline, 229);
  QCOMPARE(w.layout().GraphHeight, 219);
}

void MainWindowTest::loadingEightDisablesAndRemovalReenables() {
  Forms f;
  MainWindow& w = *f.form1;
  for (int i = 0; i < 8; ++i) {
    // Checked before each load, so the button must stay usable up to and including the eighth
    // file.
    QVERIFY(w.loadButton->isEnabled());
    f.load(f.writeRun(i));
  }
  QCOMPARE(w.store().Count(), 8);
  QCOMPARE(w.replayList->count(), 8);
  QCOMPARE(w.replayList->item(7)->text(), QStringLiteral("run7.krx"));
  QCOMPARE(w.replayList->item(7)->checkState(), Qt::Checked);
  QVERIFY(!w.loadButton->isEnabled());
  QCOMPARE(w.loadButton->text(), QStringLiteral("8 files max"));

  // Loading makes no row current, so one has to be chosen before "Remove" can work.
  w.replayList->setCurrentRow(3);
  w.removeButton->click();
  QCOMPARE(w.store().Count(), 7);
  QVERIFY(w.loadButton->isEnabled());
  QCOMPARE(w.loadButton->text(), QStringLiteral("Load Replay File"));
  QVERIFY(f.dialogs.errors.isEmpty());
}

void MainWindowTest::cancelAddsNothing() {
  Forms f;
  // An empty optional in the queue is a cancelled file dialog. It must be queued before the click
  // that asks for it.
  f.dialogs.files.append(std::nullopt);
  f.form1->loadButton->click();
  QCOMPARE(f.dialogs.openCalls, 1);
  QCOMPARE(f.form1->store().Count(), 0);
  QCOMPARE(f.form1->replayList->count(), 0);
  QVERIFY(f.dialogs.errors.isEmpty());
}

void MainWindowTest::failedLoadLeavesNothing_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("error");
  // The empty name tells the test to use a path where no file was written.
  QTest::newRow("missing") << QString() << QByteArray() << QStringLiteral("File not found.");
  QTest::newRow("short") << QStringLiteral("short.krx") << QByteArray(5000, '\0')
                         << QStringLiteral("Read beyond end of file.");
  // The vector lives only in this function. QByteArray copies the bytes it is given, so the row
  // stays valid when the test runs later.
  const std::vector<std::uint8_t> corrupt = MakeReplayFile(std::vector<std::uint8_t>{40, 7});
  QTest::newRow("run across a block end")
      << QStringLiteral("corrupt.krx")
      << QByteArray(reinterpret_cast<const char*>(corrupt.data()),
                    static_cast<qsizetype>(corrupt.size()))
      << QStringLiteral("Invalid replay data at byte 6316.");
}

void MainWindowTest::failedLoadLeavesNothing() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, error);
  Forms f;
  MainWindow& w = *f.form1;
  // Seven good replays first: a failed eighth must not count towards the limit either.
  for (int i = 0; i < 7; ++i) f.load(f.writeRun(i));
  // Copied before the failing load, so that data and colours can be compared afterwards and not
  // just the count.
  const ReplayStore before = w.store();
  const QString path =
      name.isEmpty() ? f.dir.filePath(QStringLiteral("nowhere.krx")) : f.writeFile(name, bytes);
  f.load(path);
  // Exactly one error is shown, holding the bare message. The file name is added only when several
  // files were opened, as commandLineFilesLoadLikeTheButton expects.
  QCOMPARE(f.dialogs.errors, QStringList{error});
  QCOMPARE(w.replayList->count(), 7);
  QCOMPARE(w.store().Count(), 7);
  QVERIFY(w.store().Data() == before.Data());
  QVERIFY(w.store().Colors() == before.Colors());
  // With seven replays loaded the button has to stay enabled; had the failure taken a slot, the
  // limit of eight would be reached here.
  QVERIFY(w.loadButton->isEnabled());
  QCOMPARE(w.loadButton->text(), QStringLiteral("Load Replay File"));
}

void MainWindowTest::statsAndRemoveFollowTheSelection() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeRun(0));
  f.load(f.writeRun(1));
  // Loading selects nothing.
  QVERIFY(!w.statsButton->isEnabled());
  QVERIFY(!w.removeButton->isEnabled());
  // A key press is a real choice. Which row it lands on does not matter here, only that there is a
  // current one.
  QTest::keyClick(w.replayList, Qt::Key_Down);
  QVERIFY(w.replayList->currentRow() >= 0);
  QVERIFY(w.statsButton->isEnabled());
  QVERIFY(w.removeButton->isEnabled());
  w.removeButton->click();
  QCOMPARE(w.replayList->count(), 1);
  // One replay is left and becomes current, so the buttons stay enabled and the next click can
  // remove it. They go off only when the list is empty.
  QVERIFY(w.statsButton->isEnabled());
  QVERIFY(w.removeButton->isEnabled());
  w.removeButton->click();
  QCOMPARE(w.replayList->count(), 0);
  QCOMPARE(w.store().Count(), 0);
  QVERIFY(!w.statsButton->isEnabled());
  QVERIFY(!w.removeButton->isEnabled());
}

void MainWindowTest::removeAndStatsNeverActOnAMissingItem() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeRun(0));
  // No current item, yet the handlers are called (as a stray click would).
  w.replayList->setCurrentRow(-1);
  // Called directly, because the disabled buttons would swallow a click before the handlers' own
  // check for a missing row is reached.
  w.removeCurrentReplay();
  w.openInfoBox();
  QCOMPARE(w.store().Count(), 1);
  QCOMPARE(w.replayList->count(), 1);
  QVERIFY(!f.form2->isVisible());
}

void MainWindowTest::removingTheHighlightedItemMovesTheNextIntoPlace_data() {
  QTest::addColumn<int>("removed");
  QTest::addColumn<int>("current");
  QTest::addColumn<QString>("shown");
  QTest::newRow("middle of three") << 1 << 1 << QStringLiteral("run2.krx");
  QTest::newRow("first of three") << 0 << 0 << QStringLiteral("run1.krx");
  // Nothing follows the last item, so the current row steps back: removing 2 of 0, 1, 2 leaves row
  // 1, which is run1.
  QTest::newRow("last of three") << 2 << 1 << QStringLiteral("run1.krx");
}

void MainWindowTest::removingTheHighlightedItemMovesTheNextIntoPlace() {
  QFETCH(int, removed);
  QFETCH(int, current);
  QFETCH(QString, shown);
  Forms f;
  MainWindow& w = *f.form1;
  for (int i = 0; i < 3; ++i) f.load(f.writeRun(i));
  // The replay expected in the current row, copied before indices shift. Removing 1 brings up old
  // index 2; removing 0 brings up old index 1, and removing 2 falls back to it.
  const ReplayData expected = w.store().Data()[removed == 1 ? 2 : 1];
  w.replayList->setCurrentRow(removed);
  w.removeButton->click();
  QCOMPARE(w.replayList->currentRow(), current);
  QVERIFY(w.statsButton->isEnabled());
  // Opening the box proves that list row, store index and file name still mean the same replay
  // after the removal.
  w.statsButton->click();
  QVERIFY(f.form2->isVisible());
  QCOMPARE(f.form2->selectedReplay(), current);
  QCOMPARE(f.form2->fileNameLabel->text(), shown);
  QVERIFY(w.store().Data()[current] == expected);
}

void MainWindowTest::zoomSetsScrollRangeAndLabel_data() {
  QTest::addColumn<int>("zoom");
  QTest::addColumn<int>("maximum");
  QTest::addColumn<QString>("label");
  QTest::newRow("1") << 1 << 0 << QStringLiteral("Zoom: 100%");
  // The range is (zoom - 1) times the graph width: 4 * 593 = 2372, and for zoom 20 it is 19 * 593
  // = 11267. At zoom 1 there is nothing to scroll.
  QTest::newRow("5") << 5 << 2372 << QStringLiteral("Zoom: 500%");
  QTest::newRow("20") << 20 << 11267 << QStringLiteral("Zoom: 2000%");
}

void MainWindowTest::zoomSetsScrollRangeAndLabel() {
  QFETCH(int, zoom);
  QFETCH(int, maximum);
  QFETCH(QString, label);
  Forms f;
  // A slider signals only a change of value. Going through 7 first makes the step to 1 a real
  // change instead of a check of the starting state.
  f.form1->zoomBar->setValue(7);
  f.form1->zoomBar->setValue(zoom);
  QCOMPARE(f.form1->scrollBar->maximum(), maximum);
  QCOMPARE(f.form1->zoomLabel->text(), label);
}

void MainWindowTest::loweringZoomPullsScrollPositionBack() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeRun(0));
  w.zoomBar->setValue(5);
  // 2000 fits the range of 2372 at zoom 5 but not the 593 at zoom 2, so lowering the zoom has to
  // pull it back.
  w.scrollBar->setValue(2000);
  QCOMPARE(w.scrollBar->value(), 2000);
  QSignalSpy moved(w.scrollBar, &QScrollBar::valueChanged);
  w.zoomBar->setValue(2);
  QCOMPARE(w.scrollBar->maximum(), 593);
  QCOMPARE(w.scrollBar->value(), 593);
  // The position may be reported only once, without passing through some other value on the way to
  // 593.
  QCOMPARE(moved.count(), 1);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 200%"));
}

void MainWindowTest::resizeFollowsClientWidth() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeRun(0));
  w.zoomBar->setValue(5);
  w.resize(1000, 303);
  // The graph is 199 narrower than the window: 792 gives 593 and 1000 gives 801. The wait lets the
  // resize be processed before the other positions are read.
  QTRY_COMPARE(w.graphSurface->width(), 801);
  QCOMPARE(w.scrollBar->width(), 801);
  QCOMPARE(w.rightImage->x(), 977);
  QCOMPARE(w.quitButton->x(), 920);
  QCOMPARE(w.graphSurface->height(), 249);
  QCOMPARE(f.graph().width(), 801);
  QCOMPARE(f.graph().height(), 249);
  QCOMPARE(w.layout().GraphWidth, 801);
  // Only a zoom change sets the scroll range.
  QCOMPARE(w.scrollBar->maximum(), 4 * 593);
  // The new width enters the range only now: 3 * 801 = 2403, where the old width would give 1779.
  w.zoomBar->setValue(4);
  QCOMPARE(w.scrollBar->maximum(), 3 * 801);
}

void MainWindowTest::uncheckingAReplayHidesItAndMovesLaterRowsUp() {
  Forms f;
  MainWindow& w = *f.form1;
  for (int i = 0; i < 3; ++i)
    f.writeReplay(
        QStringLiteral("c%1.krx").arg(i), ConstantDrive(20, 40 + 20 * i),
        {static_cast<std::uint8_t>(i == 0 ? 200 : 0), static_cast<std::uint8_t>(i == 1 ? 200 : 0),
         static_cast<std::uint8_t>(i == 2 ? 200 : 0)});
  for (int i = 0; i < 3; ++i) f.load(f.dir.filePath(QStringLiteral("c%1.krx").arg(i)));
  // Taken from the store and not from the file's bytes, since loading can change a colour's
  // components.
  const PackedColor first = w.store().ColorValue(0);
  // Glyph rows at 10, 30 and 50, 16 pixels high; traces far below them.
  QVERIFY(HasColor(f.graph(), first));
  QVERIFY(RowsHaveInk(f.graph(), 10, 26));
  QVERIFY(RowsHaveInk(f.graph(), 30, 46));
  QVERIFY(RowsHaveInk(f.graph(), 50, 66));

  // Hiding the first replay leaves two, so their glyphs move up to rows 10 and 30, and the row at
  // 50 must be empty.
  w.replayList->item(0)->setCheckState(Qt::Unchecked);
  QCOMPARE(w.store().Visible()[0], 0);
  QCOMPARE(w.store().Visible()[1], 1);
  QVERIFY(!HasColor(f.graph(), first));
  QVERIFY(HasColor(f.graph(), w.store().ColorValue(1)));
  QVERIFY(RowsHaveInk(f.graph(), 10, 26));
  QVERIFY(RowsHaveInk(f.graph(), 30, 46));
  QVERIFY(!RowsHaveInk(f.graph(), 50, 66));
}

void MainWindowTest::channelBoxesRedraw() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 40), {200, 0, 0}));
  const PackedColor color = w.store().ColorValue(0);
  QVERIFY(HasColor(f.graph(), color));
  QVERIFY(RowsHaveInk(f.graph(), 10, 26));
  w.accelerationBox->click();
  // The glyphs are still on at this point, so this also shows that they contain no pixel of the
  // replay's colour.
  QVERIFY(!HasColor(f.graph(), color));
  w.buttonsBox->click();
  QVERIFY(!RowsHaveInk(f.graph(), 10, 26));
  w.buttonsBox->click();
  QVERIFY(RowsHaveInk(f.graph(), 10, 26));
}

void MainWindowTest::commandLineFilesLoadLikeTheButton() {
  Forms f;
  MainWindow& w = *f.form1;
  QStringList paths;
  for (int i = 0; i < 10; ++i) {
    paths.append(f.writeRun(i));
    // The missing file comes fourth, between run2 and run3, to show that a failure in the middle
    // does not stop the rest.
    if (i == 2) paths.append(f.dir.filePath(QStringLiteral("missing.krx")));
  }
  w.openFiles(paths);
  // One of several files failed, so its line names it; the box also names the files skipped.
  QCOMPARE(f.dialogs.errors,
           QStringList{QStringLiteral(
               "missing.krx: File not found.\n8 files max, not loaded: run8.krx, run9.krx.")});
  QCOMPARE(w.store().Count(), 8);
  QCOMPARE(w.replayList->count(), 8);
  // The missing file leaves no gap: run3 takes row 3, and the eight places go to run0 to run7.
  QCOMPARE(w.replayList->item(3)->text(), QStringLiteral("run3.krx"));
  QVERIFY(!w.loadButton->isEnabled());
  QCOMPARE(w.loadButton->text(), QStringLiteral("8 files max"));
  QCOMPARE(f.dialogs.openCalls, 0);
}

void MainWindowTest::aboutAndHelpOpenTheSameBox() {
  Forms f;
  f.writeFile(QStringLiteral("Readme.txt"), "first\r\nsecond");
  f.form1->helpButton->click();
  QVERIFY(f.form3->isVisible());
  // Read before the box closes, to be compared with the text shown when "About" opens it.
  const QString viaHelp = f.form3->readmeMemo->toPlainText();
  f.form3->closeButton->click();
  QVERIFY(!f.form3->isVisible());
  f.form1->aboutButton->click();
  QVERIFY(f.form3->isVisible());
  QCOMPARE(f.form3->readmeMemo->toPlainText(), viaHelp);
  // The file's "\r\n" must appear as one line break.
  QCOMPARE(viaHelp, QStringLiteral("first\nsecond"));
}

void MainWindowTest::waldoTogglesBetweenHotSpotAndPicture() {
  Forms f;
  MainWindow& w = *f.form1;
  QTest::mouseClick(w.waldoSpot, Qt::LeftButton);
  QVERIFY(!w.waldoSpot->isVisible());
  QVERIFY(w.waldoPicture->isVisible());
  // The picture's place is checked while it is shown; clicking it has to bring the hot spot back.
  QCOMPARE(w.waldoPicture->geometry(), QRect(160, 280, 17, 17));
  QTest::mouseClick(w.waldoPicture, Qt::LeftButton);
  QVERIFY(w.waldoSpot->isVisible());
  QVERIFY(!w.waldoPicture->isVisible());
}

void MainWindowTest::closingTheMainWindowEndsWhileDialogsAreOpen() {
  Forms f;
  f.load(f.writeRun(0));
  f.writeFile(QStringLiteral("Readme.txt"), "text");
  f.form1->replayList->setCurrentRow(0);
  f.form1->statsButton->click();
  f.form1->aboutButton->click();
  QVERIFY(f.form2->isVisible() && f.form3->isVisible());
  bool stuck = false;
  // The close is queued because exec() has not started yet; it runs as soon as the message loop
  // does.
  QTimer::singleShot(0, f.form1.get(), [&] { f.form1->close(); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    stuck = true;
    // Ends a loop that would otherwise hang the whole test run. Exit code 1 makes the comparison
    // with 0 below fail.
    QCoreApplication::exit(1);
  });
  guard.start(5000);
  // The message loop must end by itself once the main window is closed.
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!stuck);
}

}  // namespace traxelo::testing
