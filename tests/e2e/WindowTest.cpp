// Drives the real program in a real X server: start it under Xvfb, load a replay through the
// real open dialog, look at the screen for the replay's colour in the graph, then quit; and
// hover and wheel over the graph.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "RealWindow.h"

namespace traxelo::testing {
namespace {

TEST_F(RealWindow, LoadsThroughTheOpenDialogDrawsAndQuits) {
  const QProcessEnvironment& env = m_env;
  const QString& replay = m_replay;
  constexpr std::uint32_t replayRgb = ReplayRgb;

  // The replay named on the command line is loaded at start, before the window manager focuses
  // the window.
  Child app(QStringLiteral(TRAXELO_BIN), {replay}, env);
  ASSERT_TRUE(app.started()) << "cannot start " << TRAXELO_BIN;
  const QString window = FindWindow("^Kavra Traxelo$", env, 20000);
  ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
  // The window manager focuses the window, and with it the replay list: that must select
  // nothing.
  if (m_wm) {
    EXPECT_TRUE(WaitActive(window, env)) << "the window manager did not focus the window";
  }
  const std::optional<Geometry> frame = WindowGeometry(window, env);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width, 792);
  EXPECT_EQ(frame->height, 303);

  // A mapped window is not yet a painted one: input sent before Qt has shown the window can be
  // lost, so wait for the form's grey face below the settings box.
  ASSERT_TRUE(WaitPainted(frame->x + 4, frame->y + 300, m_screenDir, env))
      << "the main window was never painted";
  const Geometry graph{frame->x + GraphLeft, frame->y + GraphTop, GraphWidth, GraphHeight};
  QElapsedTimer clock;
  clock.start();
  std::optional<XwdImage> before;
  while (clock.elapsed() < 15000) {
    QThread::msleep(100);
    before = screen();
    if (before && CountColor(*before, graph, replayRgb) >= 300) break;
  }
  ASSERT_TRUE(before.has_value());
  ASSERT_GE(CountColor(*before, graph, replayRgb), 300) << "the replay named at start is not drawn";
  clock.restart();
  // Nobody selected the replay, so "Remove" is off and a click on it removes nothing. The Waldo
  // picture that the next click brings up shows that the click on "Remove" has been handled.
  ASSERT_TRUE(Click(frame->x + RemoveButtonX, frame->y + RemoveButtonY, env));
  ASSERT_TRUE(Click(frame->x + WaldoX, frame->y + WaldoY, env));
  const std::uint32_t face = before->at(frame->x + 4, frame->y + 300);
  std::optional<XwdImage> after;
  while (clock.elapsed() < 10000) {
    QThread::msleep(100);
    after = screen();
    if (after && after->at(frame->x + WaldoX, frame->y + WaldoY) != face) break;
  }
  ASSERT_TRUE(after.has_value());
  ASSERT_NE(after->at(frame->x + WaldoX, frame->y + WaldoY), face) << "no Waldo picture appeared";
  SaveForLooking(*after, "e2e-after-remove.png");
  EXPECT_GE(CountColor(*after, graph, replayRgb), 300)
      << "\"Remove\" removed a replay that nobody selected";

  QString dialog;
  for (int attempt = 0; attempt < 3 && dialog.isEmpty(); ++attempt) {
    ASSERT_TRUE(Click(frame->x + LoadButtonX, frame->y + LoadButtonY, env));
    dialog = FindWindow("^Open$", env, 8000);
  }
  ASSERT_FALSE(dialog.isEmpty()) << "the open dialog did not appear";
  const std::optional<Geometry> dialogFrame = WindowGeometry(dialog, env);
  ASSERT_TRUE(dialogFrame.has_value());
  ASSERT_TRUE(WaitPainted(dialogFrame->x + 4, dialogFrame->y + 4, m_screenDir, env))
      << "the open dialog was never painted";
  RunTool("xdotool", {"windowfocus", "--sync", dialog}, env);
  ASSERT_EQ(RunTool("xdotool", {"type", "--delay", "15", replay}, env, 60000).exitCode, 0);
  ASSERT_EQ(RunTool("xdotool", {"key", "Return"}, env).exitCode, 0);

  std::optional<XwdImage> shot;
  int drawn = 0;
  clock.restart();
  // The dialog closes and the graph is presented shortly after; poll instead of guessing a delay.
  while (clock.elapsed() < 15000) {
    QThread::msleep(200);
    std::string error;
    shot = screen(&error);
    ASSERT_TRUE(shot.has_value()) << error;
    drawn = CountColor(*shot, graph, replayRgb);
    if (drawn >= 300) break;
  }
  ASSERT_TRUE(shot.has_value());
  EXPECT_TRUE(FindWindow("^Traxelo$", env, 200).isEmpty())
      << "an error box came up: the typed path was not taken as typed";
  SaveForLooking(*shot, "e2e-loaded.png");
  // A throttle of 128 runs as one level line across the whole 593-pixel graph.
  EXPECT_GE(drawn, 300) << "the replay's colour is missing from the graph";
  EXPECT_EQ(
      CountColor(*shot, {0, 0, shot->Width, graph.y}, replayRgb) +
          CountColor(*shot, {0, graph.y + graph.height, shot->Width, shot->Height}, replayRgb),
      0)
      << "the replay's colour outside the graph area";

  ASSERT_TRUE(Click(frame->x + QuitButtonX, frame->y + QuitButtonY, env));
  EXPECT_TRUE(app.waitForExit(5000)) << "\"Quit!\" did not end the program";
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
}

// The first graph column whose pixel on `row` has the colour, or −1.
int FirstColumnWith(const XwdImage& shot, const Geometry& graph, int row, std::uint32_t rgb) {
  for (int x = graph.x; x < graph.x + graph.width && x < shot.Width; ++x)
    if (shot.at(x, graph.y + row) == rgb) return x;
  return -1;
}

// Tick pixels of the time scale right of column x: one per tick on the row just under the axis.
int TicksRightOf(const XwdImage& shot, const Geometry& graph, int x) {
  return CountColor(shot, {x + 2, graph.y + 229 + 1, graph.x + graph.width - x - 2, 1}, 0x808080);
}

TEST_F(RealWindow, HoverShowsTheCursorLineAndTheWheelZoomsAtThePointer) {
  // 20 s: no throttle until second 10, then full throttle, so the step is one sharp edge.
  const ReplayData drive =
      MakeChannels(20, [](int s, int, int channel) { return channel == 1 && s >= 10 ? 255 : 0; });
  constexpr std::uint32_t replayRgb = 0x01C901;
  constexpr int FullThrottleRow = 6;  // 229 − 255 × 219 / 256 − 5 = 5.86

  const QString replay = m_work.filePath("step.krx");
  WriteBytes(replay.toStdString(), MakeReplayFile(drive, {0, 200, 0}));
  // Loaded from the command line, so the graph shows it without a dialog.
  Child app(QStringLiteral(TRAXELO_BIN), {replay}, m_env);
  const std::optional<Geometry> frame = startProgram(app);
  ASSERT_TRUE(frame.has_value()) << "the main window did not come up";
  const Geometry graph{frame->x + GraphLeft, frame->y + GraphTop, GraphWidth, GraphHeight};
  const QProcessEnvironment& env = m_env;
  // The pointer stays where the test puts it: hovering is what is being looked at.
  const auto shootUntil = [&](const auto& done) { return waitForScreen(done, 15000, false); };

  const std::optional<XwdImage> before =
      shootUntil([&](const XwdImage& s) { return CountColor(s, graph, replayRgb) >= 300; });
  ASSERT_TRUE(before.has_value());
  SaveForLooking(*before, "e2e-step.png");
  const int edge = FirstColumnWith(*before, graph, FullThrottleRow, replayRgb);
  ASSERT_GT(edge, graph.x + 100) << "the full-throttle level is missing";
  const int ticksBefore = TicksRightOf(*before, graph, edge);

  // Hover over the edge: a white line the graph's full height at the pointer.
  ASSERT_EQ(
      RunTool("xdotool",
              {"mousemove", "--sync", QString::number(edge), QString::number(graph.y + 120)}, env)
          .exitCode,
      0);
  const auto cursorAt = [&](const XwdImage& s) {
    // The server draws its pointer into the screen memory, over a few rows of the line.
    return CountColor(s, {edge, graph.y, 1, graph.height}, 0xFFFFFF) >= graph.height - 30;
  };
  const std::optional<XwdImage> hover = shootUntil(cursorAt);
  ASSERT_TRUE(hover.has_value());
  SaveForLooking(*hover, "e2e-hover.png");
  EXPECT_TRUE(cursorAt(*hover)) << "no cursor line at the pointer";

  // One wheel notch up zooms in at the pointer; then the pointer leaves the graph.
  ASSERT_EQ(RunTool("xdotool", {"click", "4"}, env).exitCode, 0);
  ASSERT_EQ(RunTool("xdotool",
                    {"mousemove", "--sync", QString::number(frame->x + 60),
                     QString::number(frame->y + 300)},
                    env)
                .exitCode,
            0);
  const std::optional<XwdImage> zoomed = shootUntil([&](const XwdImage& s) {
    return !cursorAt(s) && TicksRightOf(s, graph, edge) < ticksBefore;
  });
  ASSERT_TRUE(zoomed.has_value());
  SaveForLooking(*zoomed, "e2e-zoomed.png");
  EXPECT_LT(TicksRightOf(*zoomed, graph, edge), ticksBefore) << "the wheel did not zoom in";
  EXPECT_FALSE(cursorAt(*zoomed)) << "the cursor line stayed after the pointer left";
  // The edge under the pointer stayed under it.
  const int edgeAfter = FirstColumnWith(*zoomed, graph, FullThrottleRow, replayRgb);
  EXPECT_LE(std::abs(edgeAfter - edge), 1) << "edge moved from " << edge << " to " << edgeAfter;

  ASSERT_TRUE(Click(frame->x + QuitButtonX, frame->y + QuitButtonY, env));
  EXPECT_TRUE(app.waitForExit(5000)) << "\"Quit!\" did not end the program";
}

}  // namespace
}  // namespace traxelo::testing

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
