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
    traxelo::testing::InfoboxTest test;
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
    traxelo::testing::AnalysisWindowTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  {
    traxelo::testing::CoachPanelTest test;
    failed += QTest::qExec(&test, argc, argv);
  }
  return failed == 0 ? 0 : 1;
}
