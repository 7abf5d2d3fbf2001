/*
 * Checks how the readme reaches the about box, through its buttons and through the path lookup.
 * Tests that use `Forms` put a Readme.txt in the fixture's folder, click a main window button and
 * compare the memo's text blocks with the expected lines. The lookup tests build a small install
 * tree in a temporary folder and call `FindReadme`, or an `AboutBox` made for that tree's bin
 * folder. The file has to be in place before the click or call that shows it.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cerrno>
#include <cstring>

#include "UiFixture.h"
#include "UiTests.h"

namespace traxelo::testing {

namespace {

// Goes block by block instead of splitting `toPlainText()`, which turns U+2028 into a newline and
// would hide the difference between a line end and a lone LF kept inside a line.
QStringList MemoLines(const QPlainTextEdit* memo) {
  QStringList lines;
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) lines.append(b.text());
  return lines;
}

}  // namespace

void AboutBoxTest::showsTheReadmeLines_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("three lines, last without line end")
      << QByteArray("one\r\ntwo\r\nthree") << QStringList{"one", "two", "three"};
  // The closing CR LF ends "b" and starts no third, empty line.
  QTest::newRow("CR alone ends a line") << QByteArray("a\rb\r\n") << QStringList{"a", "b"};
  QTest::newRow("lone LF stays in its line")
      << QByteArray("a\nb\r\nc") << QStringList{QStringLiteral("a\u2028b"), "c"};
  QTest::newRow("0x1A ends the text") << QByteArray(
                                             "kept\r\nend\x1a"
                                             "gone\r\n")
                                      << QStringList{"kept", "end"};
  // A text document keeps at least one block, so even an empty file yields a list with one empty
  // string, not an empty list.
  QTest::newRow("empty file gives one empty line") << QByteArray() << QStringList{""};
}

void AboutBoxTest::showsTheReadmeLines() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, lines);
  Forms f;
  f.writeFile(QStringLiteral("Readme.txt"), file);
  f.form1->aboutButton->click();
  QVERIFY(f.form3->isVisible());
  QCOMPARE(MemoLines(f.form3->readmeMemo), lines);
  QVERIFY(f.dialogs.errors.isEmpty());
}

void AboutBoxTest::reopeningReplacesTheLines() {
  Forms f;
  f.writeFile(QStringLiteral("Readme.txt"), "one\r\ntwo\r\nthree\r\n");
  f.form1->aboutButton->click();
  QCOMPARE(MemoLines(f.form3->readmeMemo), (QStringList{"one", "two", "three"}));
  // The box is still open here, so a second load that appended would show six lines. The later
  // one-line file shows that nothing of a longer text stays behind.
  f.form1->aboutButton->click();
  QCOMPARE(MemoLines(f.form3->readmeMemo), (QStringList{"one", "two", "three"}));
  f.form3->closeButton->click();
  f.writeFile(QStringLiteral("Readme.txt"), "new");
  f.form1->helpButton->click();
  QCOMPARE(MemoLines(f.form3->readmeMemo), QStringList{"new"});
}

void AboutBoxTest::missingReadmeDoesNothingVisible() {
  Forms f;
  f.form1->aboutButton->click();
  f.form1->helpButton->click();
  QVERIFY(!f.form3->isVisible());
  QVERIFY(f.dialogs.errors.isEmpty());
  QVERIFY(f.form3->readmeMemo->toPlainText().isEmpty());
}

void AboutBoxTest::readmeIsFoundBesideOrUnderShare_data() {
  QTest::addColumn<QStringList>("files");  // made under a fake prefix; a trailing '/' a folder
  QTest::addColumn<QString>("found");      // relative to the prefix, empty for none
  const QString beside = QStringLiteral("bin/Readme.txt");
  const QString shared = QStringLiteral("share/traxelo/Readme.txt");
  QTest::newRow("beside the program") << QStringList{beside} << beside;
  QTest::newRow("installed under share") << QStringList{shared} << shared;
  QTest::newRow("beside wins over share") << QStringList{beside, shared} << beside;
  QTest::newRow("neither") << QStringList{} << QString();
  // The folder takes the name of the first choice, so a lookup that tested only for existence
  // would stop there and not reach the shared file.
  QTest::newRow("a folder is no readme") << QStringList{beside + '/', shared} << shared;
  QTest::newRow("share of another program")
      << QStringList{QStringLiteral("share/other/Readme.txt")} << QString();
}

void AboutBoxTest::readmeIsFoundBesideOrUnderShare() {
  QFETCH(QStringList, files);
  QFETCH(QString, found);
  QTemporaryDir prefix;
  QDir root(prefix.path());
  QVERIFY(root.mkpath(QStringLiteral("bin")));
  for (const QString& f : files) {
    if (f.endsWith('/')) {
      QVERIFY(root.mkpath(f));
      continue;
    }
    QVERIFY(root.mkpath(QFileInfo(f).path()));
    // The file stays empty and is closed at the end of the pass; the lookup is judged by the path
    // alone.
    QFile file(root.filePath(f));
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  const QString got = FindReadme(root.filePath(QStringLiteral("bin")));
  QCOMPARE(got, found.isEmpty() ? QString() : QFileInfo(root.filePath(found)).absoluteFilePath());
}

void AboutBoxTest::installedBoxShowsTheSharedReadme() {
  QTemporaryDir prefix;
  QDir root(prefix.path());
  QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/traxelo")));
  QFile readme(root.filePath(QStringLiteral("share/traxelo/Readme.txt")));
  QVERIFY(readme.open(QIODevice::WriteOnly) && readme.write("installed\r\nreadme") > 0);
  // Closing flushes the buffered bytes, which the box would otherwise not find when it reads the
  // file.
  readme.close();
  FakeDialogs dialogs;
  AboutBox box(dialogs, root.filePath(QStringLiteral("bin")));
  box.showReadme();
  QVERIFY(box.isVisible());
  QCOMPARE(MemoLines(box.readmeMemo), (QStringList{"installed", "readme"}));
}

void AboutBoxTest::aLongReadmeIsCutAtALineEnd() {
  // Lines of 1000 characters and CR LF: lines 0 to 1045 end within the first mebibyte.
  QByteArray text;
  for (int k = 0; k < 1600; ++k) text += QByteArray(1000, static_cast<char>('a' + k % 26)) + "\r\n";
  Forms f;
  f.writeFile(QStringLiteral("Readme.txt"), text);
  f.form1->aboutButton->click();
  QVERIFY(f.form3->isVisible());
  const QStringList lines = MemoLines(f.form3->readmeMemo);
  QCOMPARE(lines.size(), 1046);
  QCOMPARE(lines.first(), QString(1000, QLatin1Char('a')));
  QCOMPARE(lines.last(), QString(1000, QLatin1Char(static_cast<char>('a' + 1045 % 26))));
  QVERIFY(f.dialogs.errors.isEmpty());
}

void AboutBoxTest::aReadmeThatIsNoRegularFileCountsAsMissing() {
  Forms f;
  const QByteArray fifo = (f.dir.path() + QStringLiteral("/Readme.txt")).toLocal8Bit();
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain open in the box
  // would hang this test.
  QVERIFY2(::mkfifo(fifo.constData(), 0600) == 0, std::strerror(errno));
  // A FIFO without a writer: the box neither waits for one nor says anything.
  f.form1->aboutButton->click();
  QVERIFY(!f.form3->isVisible());
  QVERIFY(f.dialogs.errors.isEmpty());
  QVERIFY(f.form3->readmeMemo->toPlainText().isEmpty());
}

}  // namespace traxelo::testing
