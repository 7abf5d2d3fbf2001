#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "UiFixture.h"
#include "UiTests.h"
#include "platform/SurfaceWidget.h"

namespace traxelo::testing {

namespace {

struct DragOutcome {
  bool entered = false;
  bool dropped = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

/// Drags `data` over the middle of `over` and drops it there, through the window the way the
/// platform delivers a drag from another program, then lets the window handle what it queued.
DragOutcome DragAndDrop(MainWindow& w, QWidget* over, const QMimeData& data,
                        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
  QWindow* window = w.windowHandle();
  const QPoint pos = over->mapTo(&w, over->rect().center());
  DragOutcome outcome;
  QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  outcome.entered = enter.isAccepted();
  if (!outcome.entered) {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window, &leave);
  } else {
    QDragMoveEvent move(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent drop(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    outcome.dropped = drop.isAccepted();
    outcome.action = drop.dropAction();
  }
  QCoreApplication::processEvents();
  return outcome;
}

QStringList ListTexts(const MainWindow& w) {
  QStringList texts;
  for (int i = 0; i < w.replayList->count(); ++i) texts.append(w.replayList->item(i)->text());
  return texts;
}

/// Writes the files a drop names into the fixture's folder: "bad*" a truncated replay,
/// "missing*" nothing, "http:…" a link elsewhere, anything else a good replay.
QList<QUrl> MakeFiles(Forms& f, const QStringList& names) {
  QList<QUrl> urls;
  int n = 0;
  for (const QString& name : names) {
    if (name.startsWith(QStringLiteral("http"))) {
      urls.append(QUrl(name));
      continue;
    }
    QString path = f.dir.filePath(name);
    if (name.startsWith(QStringLiteral("bad")))
      path = f.writeFile(name, QByteArray(5000, '\0'));
    else if (!name.startsWith(QStringLiteral("missing")))
      path = f.writeReplay(name, ConstantDrive(20, 40 + 20 * (n++ % 10)));
    urls.append(QUrl::fromLocalFile(path));
  }
  return urls;
}

/// Where the swatch of a list row lies in a picture of the list: the pixels of exactly
/// `colour` inside the row. Empty when the row shows no such pixel.
QRect ColourArea(const QImage& image, const QRect& row, PackedColor colour) {
  QRect area;
  for (int y = row.top(); y <= row.bottom(); ++y)
    for (int x = row.left(); x <= row.right(); ++x)
      if (PixelValue(image, x, y) == colour) area |= QRect(x, y, 1, 1);
  return area;
}

QImage ListPicture(const MainWindow& w) { return w.replayList->viewport()->grab().toImage(); }

/// The first column from `from` on in the row that holds a pixel other than white.
int FirstInkColumn(const QImage& image, const QRect& row, int from) {
  for (int x = from; x <= row.right(); ++x)
    for (int y = row.top(); y <= row.bottom(); ++y)
      if (PixelValue(image, x, y) != 0xFFFFFF) return x;
  return -1;
}

}  // namespace

void FilesAndLegendTest::dropLoadsEachFileLikeTheButton_data() {
  QTest::addColumn<int>("before");
  QTest::addColumn<QStringList>("dropped");
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<QStringList>("errors");
  QTest::addColumn<QString>("caption");
  const QString load = QStringLiteral("Load Replay File");
  const QString full = QStringLiteral("8 files max");

  QTest::newRow("two good files") << 0 << QStringList{"a.krx", "b.krx"}
                                  << QStringList{"a.krx", "b.krx"} << QStringList{} << load;
  QTest::newRow("a bad file between good ones")
      << 0 << QStringList{"a.krx", "bad.krx", "b.krx"} << QStringList{"a.krx", "b.krx"}
      << QStringList{"bad.krx: Read beyond end of file."} << load;
  QTest::newRow("a missing file") << 0 << QStringList{"missing.krx"} << QStringList{}
                                  << QStringList{"missing.krx: File not found."} << load;
  QTest::newRow("a link elsewhere is left out")
      << 0 << QStringList{"http://example.com/c.krx", "a.krx"} << QStringList{"a.krx"}
      << QStringList{} << load;

  QStringList nine;
  for (int i = 0; i < 9; ++i) nine.append(QStringLiteral("d%1.krx").arg(i));
  QTest::newRow("nine files") << 0 << nine << nine.mid(0, 8)
                              << QStringList{"8 files max, not loaded: d8.krx."} << full;
  // A failed file does not count towards the eight, so the file after it still fits.
  QStringList withBad = nine;
  withBad.insert(3, QStringLiteral("bad.krx"));
  QTest::newRow("nine good and a bad one")
      << 0 << withBad << nine.mid(0, 8)
      << QStringList{"bad.krx: Read beyond end of file.\n8 files max, not loaded: d8.krx."} << full;
  QTest::newRow("three onto six") << 6 << QStringList{"x.krx", "y.krx", "z.krx"}
                                  << QStringList{"p0.krx", "p1.krx", "p2.krx", "p3.krx",
                                                 "p4.krx", "p5.krx", "x.krx",  "y.krx"}
                                  << QStringList{"8 files max, not loaded: z.krx."} << full;
  QTest::newRow("onto a full list")
      << 8 << QStringList{"x.krx", "y.krx"}
      << QStringList{"p0.krx", "p1.krx", "p2.krx", "p3.krx", "p4.krx", "p5.krx", "p6.krx", "p7.krx"}
      << QStringList{"8 files max, not loaded: x.krx, y.krx."} << full;
}

void FilesAndLegendTest::dropLoadsEachFileLikeTheButton() {
  QFETCH(int, before);
  QFETCH(QStringList, dropped);
  QFETCH(QStringList, listed);
  QFETCH(QStringList, errors);
  QFETCH(QString, caption);
  Forms f;
  MainWindow& w = *f.form1;
  for (int i = 0; i < before; ++i)
    f.load(f.writeReplay(QStringLiteral("p%1.krx").arg(i), ConstantDrive(20, 200)));
  QMimeData data;
  data.setUrls(MakeFiles(f, dropped));
  // Over the graph: a drop there must reach the window like one anywhere else.
  const DragOutcome outcome = DragAndDrop(w, w.graphSurface, data);
  QVERIFY(outcome.entered);
  QVERIFY(outcome.dropped);
  QCOMPARE(outcome.action, Qt::CopyAction);
  QCOMPARE(ListTexts(w), listed);
  QCOMPARE(w.store().Count(), listed.size());
  QCOMPARE(f.dialogs.errors, errors);
  QCOMPARE(w.loadButton->text(), caption);
  QCOMPARE(w.loadButton->isEnabled(), caption == QStringLiteral("Load Replay File"));
  // No open dialog beyond the ones that loaded the list before.
  QCOMPARE(f.dialogs.openCalls, before);
  // Each file loaded as the button loads it: its own bytes, in its list row.
  for (int i = before; i < listed.size(); ++i) {
    const int throttle = w.store().Data()[i].Acceleration[0][0];
    QCOMPARE(throttle, 40 + 20 * ((i - before) % 10));
  }
  for (int i = 0; i < listed.size(); ++i)
    QCOMPARE(w.replayList->item(i)->checkState(), Qt::Checked);
  if (!listed.isEmpty()) QVERIFY(RowsHaveInk(f.graph(), 0, f.graph().height()));
}

void FilesAndLegendTest::dragWithoutALocalFileIsRefused_data() {
  QTest::addColumn<QList<QUrl>>("urls");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("actions");
  QTest::newRow("links elsewhere only")
      << QList<QUrl>{QUrl("http://example.com/a.krx"), QUrl("ftp://example.com/b.krx")} << QString()
      << int(Qt::CopyAction | Qt::MoveAction);
  QTest::newRow("plain text naming a file")
      << QList<QUrl>{} << QStringLiteral("/tmp/a.krx") << int(Qt::CopyAction);
  // Accepting a move would let the file manager delete the replay.
  QTest::newRow("a local file offered only as a move")
      << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("a.krx"))} << QString()
      << int(Qt::MoveAction);
}

void FilesAndLegendTest::dragWithoutALocalFileIsRefused() {
  QFETCH(QList<QUrl>, urls);
  QFETCH(QString, text);
  QFETCH(int, actions);
  Forms f;
  MainWindow& w = *f.form1;
  // A real file behind the local name, so that only the refusal keeps it out.
  for (QUrl& url : urls)
    if (url.isLocalFile())
      url = QUrl::fromLocalFile(f.writeReplay(url.toLocalFile(), ConstantDrive(20, 40)));
  QMimeData data;
  if (!urls.isEmpty()) data.setUrls(urls);
  if (!text.isEmpty()) data.setText(text);
  const DragOutcome outcome =
      DragAndDrop(w, w.replayList->viewport(), data, Qt::DropActions(actions));
  QVERIFY(!outcome.entered);
  // Even a drop sent without the refused entry loads nothing.
  QDropEvent drop(QPointF(10, 10), Qt::DropActions(actions), &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &drop);
  QCoreApplication::processEvents();
  QVERIFY(!drop.isAccepted());
  QCOMPARE(w.store().Count(), 0);
  QCOMPARE(w.replayList->count(), 0);
  QVERIFY(f.dialogs.errors.isEmpty());
}

void FilesAndLegendTest::openDialogErrorKeepsTheMessageAlone() {
  Forms f;
  f.load(f.dir.filePath(QStringLiteral("nowhere.krx")));
  QCOMPARE(f.dialogs.errors, QStringList{QStringLiteral("File not found.")});
}

void FilesAndLegendTest::legendSwatchShowsTheGraphColour() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("blue.krx"), ConstantDrive(20, 40), {0, 0, 200}));
  f.load(f.writeReplay(QStringLiteral("green.krx"), ConstantDrive(20, 90), {0, 180, 0}));
  const PackedColor blue = w.store().ColorValue(0);
  const PackedColor green = w.store().ColorValue(1);
  QVERIFY(blue != green);
  const QRect row0 = w.replayList->visualItemRect(w.replayList->item(0));
  const QRect row1 = w.replayList->visualItemRect(w.replayList->item(1));
  QCOMPARE(row0.height(), 13);
  QCOMPARE(row1.top(), row0.top() + 13);

  QImage list = ListPicture(w);
  const QRect swatch = ColourArea(list, row0, blue);
  // A 9-pixel square whose outline leaves 7 × 7 of colour, inside its row.
  QCOMPARE(swatch.size(), QSize(7, 7));
  QVERIFY(row0.contains(swatch.adjusted(-1, -1, 1, 1)));
  for (int x = swatch.left() - 1; x <= swatch.right() + 1; ++x) {
    QCOMPARE(PixelValue(list, x, swatch.top() - 1), PackedColor(0));
    QCOMPARE(PixelValue(list, x, swatch.bottom() + 1), PackedColor(0));
  }
  QCOMPARE(ColourArea(list, row1, green).size(), QSize(7, 7));
  QVERIFY(ColourArea(list, row0, green).isEmpty());
  // The check box stays left of the swatch and the name starts right of it.
  QVERIFY(FirstInkColumn(list, row0, row0.left()) < swatch.left() - 1);
  const int nameStart = FirstInkColumn(list, row0, swatch.right() + 2);
  QVERIFY(nameStart > swatch.right() + 1);

  // Selected, the swatch keeps the exact colour.
  w.replayList->setCurrentRow(0);
  list = ListPicture(w);
  QCOMPARE(ColourArea(list, row0, blue), swatch);

  // A new colour from the Infobox reaches the legend when it reaches the traces: on "Close".
  constexpr PackedColor red = 0x0000FF;
  w.statsButton->click();
  f.dialogs.color = red;
  f.form2->colorButton->click();
  QCOMPARE(ColourArea(ListPicture(w), row0, blue), swatch);
  f.form2->closeButton->click();
  QVERIFY(HasColor(f.graph(), red));
  list = ListPicture(w);
  QCOMPARE(ColourArea(list, row0, red), swatch);
  QVERIFY(ColourArea(list, row0, blue).isEmpty());
  QCOMPARE(ColourArea(list, row1, green).size(), QSize(7, 7));

  // After a removal each row still shows its own replay's colour.
  w.replayList->setCurrentRow(0);
  w.removeButton->click();
  list = ListPicture(w);
  QCOMPARE(ColourArea(list, row0, green), swatch);
  QVERIFY(ColourArea(list, row0, red).isEmpty());
}

}  // namespace traxelo::testing
