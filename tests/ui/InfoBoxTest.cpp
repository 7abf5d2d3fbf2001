/*
 * Checks the box that opens for a replay picked in the main window's list: the figures and colours
 * it shows, and how a colour chosen there reaches the store and then the graph. The tests build
 * their own Forms, load small synthetic replays, open the box through the list row and its button,
 * and read back labels, store or drawn pixels. The colour dialog's answer comes from the dialogs
 * member, so it has to be set before the colour button is clicked. A last test covers restoring
 * minimised boxes.
 */
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "UiFixture.h"
#include "UiTests.h"
#include "stats/ReplayStats.h"

namespace traxelo::testing {

namespace {

// 20 seconds: throttle 100 with full throttle in blocks 8 and 9, brakes on in blocks 6 and 7.
ReplayData StatsDrive(int top) {
  // The middle argument is ignored, so a value holds for the whole of block s. Channels other than
  // 1 and 2 stay at 0.
  return MakeChannels(20, [=](int s, int, int channel) {
    if (channel == 1) return s == 8 || s == 9 ? top : 100;
    if (channel == 2) return s == 6 || s == 7 ? 90 : 0;
    return 0;
  });
}

// Picks replay i in the list and presses "Stats / Color".
void OpenInfobox(Forms& f, int i) {
  // The row comes first: without a current row the button is disabled, and click() on a disabled
  // button does nothing.
  f.form1->replayList->setCurrentRow(i);
  f.form1->statsButton->click();
}

PackedColor TextColor(const QLabel* label) {
  return FromQColor(label->palette().color(QPalette::WindowText));
}

}  // namespace

void InfoBoxTest::showsStatisticsAndColour_data() {
  QTest::addColumn<int>("top");
  QTest::addColumn<QColor>("stored");
  QTest::addColumn<QString>("full");
  QTest::addColumn<PackedColor>("fullColor");
  QTest::addColumn<QString>("throttleTime");
  QTest::addColumn<PackedColor>("swatch");
  // PackedColor keeps red in its lowest byte. The stored 200, 10, 0 is expected as 201, 11, 1, one
  // higher in each component, which packs to 0x010BC9.
  QTest::newRow("full throttle") << 255 << QColor(200, 10, 0) << QStringLiteral("Yes (FF)")
                                 << clGreen << QStringLiteral("2 seconds") << PackedColor{0x010BC9};
  // 230 is E6 in hexadecimal, short of FF, so the answer is "No", yet blocks 8 and 9 still count
  // as 2 seconds. Stored black is expected as the grey 97, 97, 97 and not as 1, 1, 1.
  QTest::newRow("never full, black stored colour")
      << 230 << QColor(0, 0, 0) << QStringLiteral("No (E6)") << clRed << QStringLiteral("2 seconds")
      << PackedColor{97 + 97 * 256 + 97 * 65536};
}

void InfoBoxTest::showsStatisticsAndColour() {
  QFETCH(int, top);
  QFETCH(QColor, stored);
  QFETCH(QString, full);
  QFETCH(PackedColor, fullColor);
  QFETCH(QString, throttleTime);
  QFETCH(PackedColor, swatch);
  Forms f;
  f.load(f.writeReplay(QStringLiteral("other.krx"), ConstantDrive(20, 40)));
  f.load(f.writeReplay(
      QStringLiteral("lap.krx"), StatsDrive(top),
      {static_cast<std::uint8_t>(stored.red()), static_cast<std::uint8_t>(stored.green()),
       static_cast<std::uint8_t>(stored.blue())}));
  // Row 1 is lap.krx. The replay in row 0 has another name and drive, so a box filled from the
  // wrong row fails below.
  OpenInfobox(f, 1);
  InfoBox& box = *f.form2;
  QVERIFY(box.isVisible());
  QCOMPARE(box.fileNameLabel->text(), QStringLiteral("lap.krx"));
  QCOMPARE(box.fullAccelerationLabel->text(), full);
  QCOMPARE(TextColor(box.fullAccelerationLabel), fullColor);
  QCOMPARE(box.fullThrottleLabel->text(), throttleTime);
  // Braking counts from block 7: block 6 is before the window.
  QCOMPARE(box.brakingLabel->text(), QStringLiteral("1 seconds"));
  QCOMPARE(box.colorShape->brushColor(), swatch);
  QCOMPARE(box.dialogColor(), swatch);
  QCOMPARE(box.selectedReplay(), 1);
}

void InfoBoxTest::pureRedIsDrawnAfterClose() {
  Forms f;
  f.load(f.writeReplay(QStringLiteral("blue.krx"), ConstantDrive(20, 40), {0, 0, 200}));
  const PackedColor blue = f.form1->store().ColorValue(0);
  constexpr PackedColor red = 0x0000FF;
  OpenInfobox(f, 0);
  f.dialogs.color = red;
  f.form2->colorButton->click();
  QCOMPARE(f.dialogs.colorCalls, 1);
  QCOMPARE(f.dialogs.colorInitial, blue);
  // The picked colour is stored exactly as chosen, without the step of one that loaded colours
  // show in showsStatisticsAndColour.
  QCOMPARE(f.form1->store().Colors()[0], (ReplayColor{255, 0, 0}));
  QCOMPARE(f.form2->colorShape->brushColor(), red);
  // The graph keeps the old colour until the box closes.
  QVERIFY(HasColor(f.graph(), blue));
  QVERIFY(!HasColor(f.graph(), red));
  f.form2->closeButton->click();
  QVERIFY(!f.form2->isVisible());
  // Closing has to redraw the graph, and both checks are needed: red must appear and the old blue
  // must be gone.
  QVERIFY(HasColor(f.graph(), red));
  QVERIFY(!HasColor(f.graph(), blue));
}

void InfoBoxTest::cancelledColourChangesNothing() {
  Forms f;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 40), {0, 150, 0}));
  const PackedColor before = f.form1->store().ColorValue(0);
  OpenInfobox(f, 0);
  // An empty optional is the dialog's answer for a cancelled choice.
  f.dialogs.color = std::nullopt;
  f.form2->colorButton->click();
  // The count proves that the dialog was really asked, so the unchanged colour is not just the
  // result of a dead button.
  QCOMPARE(f.dialogs.colorCalls, 1);
  QCOMPARE(f.form1->store().ColorValue(0), before);
  QCOMPARE(f.form2->colorShape->brushColor(), before);
}

void InfoBoxTest::colourForARemovedReplayDoesNothing() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 40), {0, 150, 0}));
  f.load(f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(20, 60), {0, 0, 150}));
  OpenInfobox(f, 1);
  w.replayList->setCurrentRow(1);
  w.removeButton->click();
  // This is a copy by value, taken after the removal, so later changes to the store cannot alter
  // it.
  const ReplayStore before = w.store();
  f.dialogs.color = 0x0000FF;
  f.form2->colorButton->click();
  // The box still refers to replay 1, but only index 0 is left. The click has to stop before the
  // dialog opens, not merely discard its answer.
  QCOMPARE(f.dialogs.colorCalls, 0);
  QCOMPARE(w.store().Count(), 1);
  QVERIFY(w.store().Colors() == before.Colors());
  // The box is not refreshed by the removal.
  QCOMPARE(f.form2->fileNameLabel->text(), QStringLiteral("b.krx"));
}

void InfoBoxTest::reopeningForAnotherReplayRefills() {
  Forms f;
  f.load(f.writeReplay(QStringLiteral("a.krx"), StatsDrive(255), {0, 150, 0}));
  f.load(f.writeReplay(QStringLiteral("b.krx"), StatsDrive(230), {0, 0, 150}));
  OpenInfobox(f, 0);
  QCOMPARE(f.form2->fullAccelerationLabel->text(), QStringLiteral("Yes (FF)"));
  // The box is still open from the first replay, so this click has to refill a visible box.
  OpenInfobox(f, 1);
  QVERIFY(f.form2->isVisible());
  QCOMPARE(f.form2->fileNameLabel->text(), QStringLiteral("b.krx"));
  QCOMPARE(f.form2->fullAccelerationLabel->text(), QStringLiteral("No (E6)"));
  QCOMPARE(f.form2->colorShape->brushColor(), f.form1->store().ColorValue(1));
  QCOMPARE(f.form2->selectedReplay(), 1);
}

}  // namespace traxelo::testing

namespace traxelo::testing {

void InfoBoxTest::minimisedBoxesComeBackWhenOpenedAgain() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 40)));
  f.writeFile(QStringLiteral("Readme.txt"), "text");
  w.replayList->setCurrentRow(0);
  struct Case {
    QPushButton* opener;
    QWidget* box;
  };
  // Both openers follow the same steps. The stats button works only because row 0 was made current
  // above.
  for (const Case& c : {Case{w.statsButton, f.form2.get()}, Case{w.aboutButton, f.form3.get()}}) {
    c.opener->click();
    QVERIFY(c.box->isVisible());
    c.box->showMinimized();
    // The window state may change only after events are processed, so this waits instead of
    // checking once.
    QTRY_VERIFY(c.box->isMinimized());
    c.opener->click();
    // The window title in the message tells which of the two boxes failed.
    QVERIFY2(!c.box->isMinimized(), qPrintable(c.box->windowTitle()));
    QVERIFY(c.box->isVisible());
  }
}

}  // namespace traxelo::testing
