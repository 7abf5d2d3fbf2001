#include <QApplication>
#include <QTest>

#include "UiTests.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Traxelo"));
  // TRAXELO_UI_ONLY names one test class: the analysis window runs again at another scale.
  const QByteArray only = qgetenv("TRAXELO_UI_ONLY");
  int failed = 0;
  // Each test object lives only while it runs, as the windows it makes do.
  const auto run = [&]<typename Test>() {
    Test test;
    const QByteArray name = test.metaObject()->className();
    if (only.isEmpty() || name.endsWith("::" + only)) failed += QTest::qExec(&test, argc, argv);
  };
  using namespace traxelo::testing;
  run.template operator()<MainWindowTest>();
  run.template operator()<InfoBoxTest>();
  run.template operator()<GraphInputTest>();
  run.template operator()<FilesAndLegendTest>();
  run.template operator()<AboutBoxTest>();
  run.template operator()<AnalysisWindowTest>();
  run.template operator()<SessionViewTest>();
  run.template operator()<WindowKeysTest>();
  run.template operator()<StartupTest>();
  run.template operator()<AlignerTest>();
  run.template operator()<CoachPanelTest>();
  return failed == 0 ? 0 : 1;
}
