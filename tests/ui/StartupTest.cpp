// The window program's command line: what Qt is shown, what is a file, what is refused; and
// the files it names opening as a drop does, whatever bytes their names hold.

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <string>
#include <vector>

#include "UiFixture.h"
#include "UiTests.h"
#include "ui/StartupArguments.h"

namespace traxelo::testing {

namespace {

using Words = std::vector<std::string>;

// The argv pointers lead into the strings of `words`, so those must outlive the call. The program
// name takes slot 0, which makes argc one more than the number of words.
StartupArguments Read(const Words& words) {
  std::vector<const char*> argv{"traxelo"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ReadStartupArguments(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

void StartupTest::argumentsAreSortedBeforeQtSeesThem() {
  using A = StartupArguments::Action;
  struct Case {
    const char* Name;
    Words Given;
    A What;
    Words Qt;  // after the program name
    Words Files;
    std::string Problem;
  };
  // A hex escape swallows every hex digit after it, so the raw bytes are followed by a dot; a
  // letter from a to f there would change the name.
  const Case cases[] = {
      {"files", {"a.krx", "b.krx"}, A::Run, {}, {"a.krx", "b.krx"}, ""},
      {"unknown option", {"--bogus"}, A::UsageError, {}, {}, "unknown option '--bogus'"},
      {"unknown short option",
       {"a.krx", "-x"},
       A::UsageError,
       {},
       {"a.krx"},
       "unknown option '-x'"},
      {"Qt's options before --",
       {"-platform", "offscreen", "--style=fusion", "-reverse", "a.krx"},
       A::Run,
       {"-platform", "offscreen", "-style", "fusion", "-reverse"},
       {"a.krx"},
       ""},
      {"names after -- are files",
       {"--", "-platform", "x.krx", "-reverse", "--help", "-display"},
       A::Run,
       {},
       {"-platform", "x.krx", "-reverse", "--help", "-display"},
       ""},
      {"a Qt option without its value",
       {"-display"},
       A::UsageError,
       {},
       {},
       "option '-display' needs a value"},
      {"a lone dash is a file", {"-"}, A::Run, {}, {"-"}, ""},
      {"help", {"a.krx", "--help"}, A::Help, {}, {"a.krx"}, ""},
      {"version", {"--version", "--bogus"}, A::Version, {}, {}, ""},
      {"bytes kept", {"bad\xff\xfe.krx"}, A::Run, {}, {"bad\xff\xfe.krx"}, ""},
  };
  for (const Case& c : cases) {
    const StartupArguments got = Read(c.Given);
    QVERIFY2(got.What == c.What, c.Name);
    Words qt = c.Qt;
    // The parser's Qt list starts with the program name, so the `--style=fusion` row is compared
    // with traxelo, -platform, offscreen, -style, fusion, -reverse.
    qt.insert(qt.begin(), "traxelo");
    // The Qt and Files columns count only for rows that run; help, version and usage errors are
    // judged by What and Problem alone.
    if (c.What == A::Run) {
      QVERIFY2(got.QtArguments == qt, c.Name);
      QVERIFY2(got.Files == c.Files, c.Name);
    }
    QVERIFY2(got.Problem == c.Problem, c.Name);
  }
}

void StartupTest::fileNamesThatAreNotUtf8Open() {
  Forms f;
  // The path is put together as bytes: 0xFF and 0xFE never occur in UTF-8, so a trip through
  // QString could not be relied on to give the same name back.
  const QByteArray folder = QFile::encodeName(f.dir.path());
  const std::string name = folder.toStdString() + "/bad\xff\xfe.krx";
  WriteBytes(name, MakeReplayFile(ConstantDrive(20, 40)));
  f.form1->openFiles(std::vector<std::string>{name});
  QVERIFY(f.dialogs.errors.isEmpty());
  QCOMPARE(f.form1->store().Count(), 1);
}

void StartupTest::failedFilesShareOneBox() {
  Forms f;
  std::vector<std::string> names;
  // None of these files is created, so all 40 loads fail.
  for (int i = 0; i < 40; ++i)
    names.push_back(f.dir.filePath(QStringLiteral("missing-%1.krx").arg(i)).toStdString());
  f.form1->openFiles(names);
  QCOMPARE(f.dialogs.errors.size(), 1);
  // Exactly 40 pieces means one line for each file, with no heading and no newline at the end.
  const QStringList lines = f.dialogs.errors[0].split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 40);
  QCOMPARE(lines[7], QStringLiteral("missing-7.krx: File not found."));
  // Failed files take no place in the list: nothing skipped, nothing loaded.
  QCOMPARE(f.form1->store().Count(), 0);
}

}  // namespace traxelo::testing
