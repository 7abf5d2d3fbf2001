// The analysis window on the main window's session: opened from the graph's menu and F3, every
// change in either window seen in the other, its own time range, and its picture the same
// pixels as `traxelo-cli render --analysis` at its size, scale and range.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include "UiFixture.h"
#include "UiTests.h"
#include "align/Align.h"
#include "ui/AnalysisLanes.h"
#include "ui/AnalysisWindow.h"
#include "ui/GraphInput.h"

namespace traxelo::testing {

namespace {

QStringList LoadThree(Forms& f) {
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    paths << f.writeReplay(QStringLiteral("run %1.krx").arg(i),
                           MakeSyntheticDrive(70 + 15 * i, 60u + static_cast<unsigned>(i)),
                           {static_cast<std::uint8_t>(60 * i), 0, 120});
    f.load(paths.back());
  }
  return paths;
}

// The pixels alone: a PNG read back has no device pixel ratio.
QImage Rgb32(const QImage& image) {
  QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  pixels.setDevicePixelRatio(1);
  return pixels;
}

QString Seconds(double axisSample) {
  return QString::number(RaceSecondsOfAxisSample(axisSample), 'g', 17);
}

}  // namespace

void AnalysisWindowTest::opensFromTheMenuAndF3Once() {
  Forms f;
  MainWindow& w = *f.form1;
  QVERIFY(w.analysisWindow() == nullptr);
  QTest::keyClick(&w, Qt::Key_F3);
  AnalysisWindow* a = w.analysisWindow();
  QVERIFY(a != nullptr);
  QVERIFY(a->isVisible());
  QCOMPARE(a->windowTitle(), QStringLiteral("Traxelo Analysis"));
  QVERIFY(a->isWindow());
  QVERIFY(a->minimumWidth() >= 640 && a->minimumHeight() >= 400);
  a->hide();
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu(std::nullopt);
  QAction* open = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == QStringLiteral("Analysis Window")) open = action;
  QVERIFY(open != nullptr);
  open->trigger();
  QCOMPARE(w.analysisWindow(), a);
  QVERIFY(a->isVisible());
}

void AnalysisWindowTest::changesInEitherWindowShowInTheOther() {
  Forms f;
  MainWindow& w = *f.form1;
  AnalysisWindow& a = w.showAnalysisWindow();
  QTableWidget& legend = a.legend();
  const QStringList paths = LoadThree(f);
  QCOMPARE(legend.rowCount(), 3);
  QCOMPARE(legend.item(1, 1)->text(), QStringLiteral("run 1.krx"));
  QCOMPARE(legend.item(1, 1)->toolTip(), QFileInfo(paths[1]).absoluteFilePath());
  const QImage three = Rgb32(a.picture());

  // Hidden in the main list: unchecked in the legend, gone from the picture.
  w.replayList->item(1)->setCheckState(Qt::Unchecked);
  QCOMPARE(legend.item(1, 0)->checkState(), Qt::Unchecked);
  QVERIFY(Rgb32(a.picture()) != three);
  // Shown again from the legend: checked in the main list, the picture as before.
  legend.item(1, 0)->setCheckState(Qt::Checked);
  QCOMPARE(w.replayList->item(1)->checkState(), Qt::Checked);
  QCOMPARE(Rgb32(a.picture()), three);

  // Recoloured from the legend: the main window's session has the colour.
  f.dialogs.color = PackedColor{0x00FF00};
  emit legend.cellDoubleClicked(2, 1);
  QCOMPARE(f.dialogs.colorCalls, 1);
  QCOMPARE(w.session().color(2), PackedColor{0x00FF00});
  // A click on a legend row makes it the main list's current item.
  emit legend.cellClicked(0, 1);
  QCOMPARE(w.replayList->currentRow(), 0);

  // Removed in the main window: the legend follows.
  w.replayList->setCurrentRow(0);
  w.removeCurrentReplay();
  QCOMPARE(legend.rowCount(), 2);
  QCOMPARE(legend.item(0, 1)->text(), QStringLiteral("run 1.krx"));

  // A click in the lanes sets marker A of the shared session.
  QTest::mouseClick(&a.lanes(), Qt::LeftButton, {}, QPoint(200, 100));
  QVERIFY(w.session().markerA().has_value());
  QCOMPARE(*w.session().markerA(), a.lanes().sampleAt(200));
}

void AnalysisWindowTest::itsTimeRangeIsItsOwn() {
  Forms f;
  MainWindow& w = *f.form1;
  AnalysisWindow& a = w.showAnalysisWindow();
  LoadThree(f);
  AnalysisLanes& lanes = a.lanes();
  const TimeRange whole = WholeRace(w.session());
  QCOMPARE(lanes.range(), whole);
  QTest::keyClick(&lanes, Qt::Key_Plus);
  QVERIFY(std::abs(lanes.range().span() - whole.span() / 1.25) < 1e-6);
  QTest::keyClick(&lanes, Qt::Key_End);
  QCOMPARE(lanes.range().To, whole.To);
  QTest::keyClick(&lanes, Qt::Key_Home);
  QCOMPARE(lanes.range().From, whole.From);
  // The wheel keeps the time under the pointer where it was.
  const int x = lanes.width() / 3;
  const long long under = lanes.sampleAt(x);
  QWheelEvent wheel(QPointF(x, 50), lanes.mapToGlobal(QPointF(x, 50)), QPoint(), QPoint(0, 360),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&lanes, &wheel);
  QVERIFY(lanes.range().span() < whole.span() / 2);
  QVERIFY(std::abs(lanes.sampleAt(x) - under) <= 1);
  // Far in: no narrower than two seconds.
  for (int i = 0; i < 40; ++i) QTest::keyClick(&lanes, Qt::Key_Plus);
  QCOMPARE(lanes.range().span(), MinRangeSamples);
  QTest::keyClick(&lanes, Qt::Key_F);
  QCOMPARE(lanes.range(), whole);
  // None of this touched the main graph's zoom.
  QCOMPARE(w.session().zoom(), MinZoom);
}

void AnalysisWindowTest::savedPictureIsTheCommandLines_data() {
  QTest::addColumn<bool>("whole");
  QTest::addColumn<bool>("warp");
  QTest::addColumn<bool>("distinct");
  QTest::newRow("whole race") << true << false << false;
  QTest::newRow("range, warp, delta, a hidden run, distinct colours") << false << true << true;
}

void AnalysisWindowTest::savedPictureIsTheCommandLines() {
  QFETCH(bool, whole);
  QFETCH(bool, warp);
  QFETCH(bool, distinct);
  Forms f;
  MainWindow& w = *f.form1;
  const QStringList files = LoadThree(f);
  AnalysisWindow& a = w.showAnalysisWindow();
  a.resize(900, 560);
  QVERIFY(QTest::qWaitForWindowExposed(&a));
  QStringList args{QStringLiteral("render"), QStringLiteral("--analysis")};
  if (warp) {
    w.session().setVisible(2, false);
    w.session().setCurrent(0);
    w.session().setReference(0);
    w.session().setWarp(true);
    w.session().setTimeDelta(true);
    w.session().alignMissing(align::JudgedCorrespondence);
    QCOMPARE(w.session().reference(), 0);
    args << QStringLiteral("--warp-to") << QStringLiteral("0") << QStringLiteral("--delta")
         << QStringLiteral("--hide") << QStringLiteral("2");
  }
  if (distinct) {
    a.setDistinctColours(true);
    args << QStringLiteral("--palette") << QStringLiteral("distinct");
  }
  if (!whole) {
    a.lanes().setRange({1000, 2600});
    args << QStringLiteral("--from") << Seconds(1000) << QStringLiteral("--to") << Seconds(2600);
  }
  const AnalysisView view = a.lanes().view();
  args << QStringLiteral("--size")
       << QStringLiteral("%1x%2").arg(a.lanes().width()).arg(a.lanes().height())
       << QStringLiteral("--scale") << QString::number(view.Scale, 'g', 17);
  const QString saved = f.dir.filePath(QStringLiteral("window.png"));
  f.dialogs.savePath = saved;
  a.savePictureAs();
  QVERIFY(f.dialogs.errors.isEmpty());
  const QString cli = f.dir.filePath(QStringLiteral("cli.png"));
  args << QStringLiteral("-o") << cli << files;
  QProcess p;
  p.start(QStringLiteral(TRAXELO_CLI_PATH), args);
  QVERIFY(p.waitForFinished(60000));
  QCOMPARE(p.exitCode(), 0);
  const QImage fromWindow(saved);
  const QImage fromCli(cli);
  QCOMPARE(fromWindow.size(), QSize(view.Width, view.Height));
  QCOMPARE(Rgb32(fromWindow), Rgb32(fromCli));
}

void AnalysisWindowTest::copyPutsAnOpaquePngOnTheClipboard() {
  Forms f;
  LoadThree(f);
  AnalysisWindow& a = f.form1->showAnalysisWindow();
  a.copyPicture();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  QVERIFY(data != nullptr);
  QVERIFY(data->hasFormat(QStringLiteral("image/png")));
  const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
  QVERIFY(!png.hasAlphaChannel());
  QCOMPARE(Rgb32(png), Rgb32(a.picture()));
}

// The readout's name column is as wide as the longest name, so names that differ only at
// their ends (a player's "…-lap1.krx", "…-lap2.krx") stay apart; past a limit a name ends in an
// ellipsis, and the columns after it stay aligned in every row.
void AnalysisWindowTest::readoutShowsWholeNamesInOneColumn() {
  Forms f;
  MainWindow& w = *f.form1;
  AnalysisWindow& a = w.showAnalysisWindow();
  const QString longer = QStringLiteral("monza-evening-stint-lap2.krx");  // 28: shown whole
  const QString longest = QStringLiteral("nordschleife-24h-night-stint-three.krx");
  for (const QString& name : {QStringLiteral("a.krx"), longer, longest})
    f.load(f.writeReplay(name, MakeSyntheticDrive(60, 7u), {200, 200, 200}));
  AnalysisLanes& lanes = a.lanes();
  QMouseEvent move(QEvent::MouseMove, QPointF(lanes.width() / 2, 40),
                   lanes.mapToGlobal(QPointF(lanes.width() / 2, 40)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&lanes, &move);
  const QStringList lines = lanes.readoutLines();
  QCOMPARE(lines.size(), 4);
  QVERIFY2(lines[2].startsWith(longer + QStringLiteral("  ")), qPrintable(lines[2]));
  QVERIFY2(lines[3].startsWith(longest.left(27) + QChar(0x2026) + QStringLiteral("  ")),
           qPrintable(lines[3]));
  QVERIFY2(lines[1].startsWith(QStringLiteral("a.krx") + QString(23, QLatin1Char(' '))),
           qPrintable(lines[1]));
  // The time column ends at the same character in the header and every run's row.
  const qsizetype timeEnd = lines[0].indexOf(QStringLiteral("time")) + 4;
  for (int i = 1; i < lines.size(); ++i)
    QVERIFY2(lines[i].size() >= timeEnd && lines[i][timeEnd - 1] != QLatin1Char(' ') &&
                 lines[i][timeEnd] == QLatin1Char(' '),
             qPrintable(lines[i]));
}

}  // namespace traxelo::testing
