#include <benchmark/benchmark.h>

#ifdef TRAXELO_HAVE_GRAPH_BENCH
#include <QGuiApplication>
#include <cstdlib>
#endif

int main(int argc, char** argv) {
#ifdef TRAXELO_HAVE_GRAPH_BENCH
  // Text on the back buffer needs the font database, which needs a GUI application.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
