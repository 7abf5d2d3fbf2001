#include <QApplication>
#include <QTest>

#include "UiTests.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Traxelo"));
  int failed = 0;
  {
    traxelo::testing::MainWindowTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::InfoBoxTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::GraphInputTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::FilesAndLegendTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::AboutBoxTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::SessionViewTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::WindowKeysTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::StartupTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::AlignerTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
