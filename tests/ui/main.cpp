#include <QApplication>
#include <QTest>

#include "UiTests.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Traxelo"));
  // TRAXELO_UI_ONLY names one test class: the analysis window runs again at another scale.
  const QByteArray only = qgetenv("TRAXELO_UI_ONLY");
  int failed = 0;
  const auto run = [&](QObject& test) {
    const QByteArray name = test.metaObject()->className();
    if (only.isEmpty() || name.endsWith("::" + only)) failed += QTest::qExec(&test, argc, argv);
  };
  {
    traxelo::testing::MainWindowTest test;
    run(test);
  }
  {
    traxelo::testing::InfoBoxTest test;
    run(test);
  }
  {
    traxelo::testing::GraphInputTest test;
    run(test);
  }
  {
    traxelo::testing::FilesAndLegendTest test;
    run(test);
  }
  {
    traxelo::testing::AboutBoxTest test;
    run(test);
  }
  {
    traxelo::testing::AnalysisWindowTest test;
    run(test);
  }
  {
    traxelo::testing::SessionViewTest test;
    run(test);
  }
  {
    traxelo::testing::WindowKeysTest test;
    run(test);
  }
  {
    traxelo::testing::StartupTest test;
    run(test);
  }
  {
    traxelo::testing::AlignerTest test;
    run(test);
  }
  {
    traxelo::testing::CoachPanelTest test;
    run(test);
  }
  return failed == 0 ? 0 : 1;
}
