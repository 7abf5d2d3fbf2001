// Drives the real program in a real X server: start it under Xvfb, load a replay through the
// real open dialog, take a screenshot and look for the replay's colour in the graph, then quit;
// and hover and wheel over the graph.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <optional>

#include "ReplayWriter.h"
#include "XwdImage.h"

namespace traxelo::testing {
namespace {

// Where the designed controls lie in the main window's client area.
constexpr int LoadButtonX = 8 + 8 + 129 / 2, LoadButtonY = 0 + 16 + 17 / 2;
constexpr int RemoveButtonX = 8 + 80 + 57 / 2, RemoveButtonY = 0 + 112 + 17 / 2;
constexpr int WaldoX = 160 + 8, WaldoY = 280 + 8;
constexpr int QuitButtonX = 712 + 73 / 2, QuitButtonY = 280 + 17 / 2;
constexpr int GraphLeft = 176, GraphTop = 8, GraphWidth = 593, GraphHeight = 249;

struct Result {
  int exitCode = -1;
  QString out;
};

/// A child process that is ended, whatever happens, when the guard goes.
class Child {
 public:
  Child(const QString& program, const QStringList& args, const QProcessEnvironment& env,
        bool readOutput = false) {
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!readOutput) m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(program, args);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() { return m_process.waitForStarted(5000); }
  /// The first line the child writes, or an empty string if none comes within ms.
  QString readLine(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!m_process.canReadLine() && clock.elapsed() < ms && running())
      m_process.waitForReadyRead(100);
    return m_process.canReadLine() ? QString::fromLocal8Bit(m_process.readLine()).trimmed()
                                   : QString();
  }
  bool running() const { return m_process.state() == QProcess::Running; }
  bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
  int exitCode() const { return m_process.exitCode(); }
  QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(3000)) {
      m_process.kill();
      m_process.waitForFinished(3000);
    }
  }

 private:
  QProcess m_process;
};

Result RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
               int timeoutMs = 10000) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Result r;
  if (!p.waitForStarted(5000)) return r;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(3000);
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  return r;
}

/// An Xvfb server on a display it picks itself. It names the display only once it accepts
/// clients, so neither a busy display nor a server still starting up can fail the test.
std::unique_ptr<Child> StartXvfb(int& display) {
  auto server = std::make_unique<Child>(
      QStringLiteral("Xvfb"),
      QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
      QProcessEnvironment::systemEnvironment(), /*readOutput=*/true);
  if (!server->started()) return nullptr;
  bool ok = false;
  display = server->readLine(10000).toInt(&ok);
  return ok ? std::move(server) : nullptr;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

int ShellValue(const QString& out, const QString& wanted) {
  for (const QString& line : out.split('\n'))
    if (line.section('=', 0, 0) == wanted) return line.section('=', 1).toInt();
  return 0;
}

/// The window's client area on the screen. Under a window manager the window sits inside a
/// frame, and the position xdotool reports for it is not where it lies on the screen; the
/// pointer moved to the window's origin is.
std::optional<Geometry> WindowGeometry(const QString& window, const QProcessEnvironment& env) {
  const Result size = RunTool("xdotool", {"getwindowgeometry", "--shell", window}, env);
  if (size.exitCode != 0) return std::nullopt;
  if (RunTool("xdotool", {"mousemove", "--sync", "--window", window, "0", "0"}, env).exitCode != 0)
    return std::nullopt;
  const Result where = RunTool("xdotool", {"getmouselocation", "--shell"}, env);
  if (where.exitCode != 0) return std::nullopt;
  return Geometry{ShellValue(where.out, "X"), ShellValue(where.out, "Y"),
                  ShellValue(size.out, "WIDTH"), ShellValue(size.out, "HEIGHT")};
}

/// A window manager, when one is installed: players run the tool under one, and it focuses the
/// window at start and frames it.
std::unique_ptr<Child> StartWindowManager(const QProcessEnvironment& env) {
  const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
  if (openbox.isEmpty()) return nullptr;
  auto wm = std::make_unique<Child>(openbox, QStringList{}, env);
  if (!wm->started()) return nullptr;
  // A window mapped while the manager is still taking over the screen can be lost; its own
  // windows show that it has.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 10000 &&
         RunTool("xdotool", {"search", "--class", "openbox"}, env).out.trimmed().isEmpty())
    QThread::msleep(100);
  return wm;
}

/// Waits until the window manager has made the window the active one.
bool WaitActive(const QString& window, const QProcessEnvironment& env) {
  QElapsedTimer clock;
  clock.start();
  do {
    const Result r = RunTool("xdotool", {"getactivewindow"}, env);
    if (r.exitCode == 0 && r.out.trimmed() == window) return true;
    QThread::msleep(100);
  } while (clock.elapsed() < 10000);
  return false;
}

/// The first visible window whose whole name matches, waiting up to `timeoutMs`.
QString FindWindow(const QString& name, const QProcessEnvironment& env, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  do {
    const Result r = RunTool("xdotool", {"search", "--onlyvisible", "--name", name}, env);
    if (r.exitCode == 0 && !r.out.trimmed().isEmpty()) return r.out.split('\n').first().trimmed();
    QThread::msleep(100);
  } while (clock.elapsed() < timeoutMs);
  return {};
}

/// Waits until the screen point is no longer black, that is, its window has been painted.
bool WaitPainted(int x, int y, const QTemporaryDir& work, const QProcessEnvironment& env) {
  const QString path = work.filePath("wait.xwd");
  QElapsedTimer clock;
  clock.start();
  do {
    if (RunTool("xwd", {"-root", "-silent", "-out", path}, env).exitCode == 0) {
      const std::optional<XwdImage> shot = ReadXwd(path.toStdString());
      if (shot && x >= 0 && y >= 0 && x < shot->Width && y < shot->Height && shot->at(x, y) != 0)
        return true;
    }
    QThread::msleep(100);
  } while (clock.elapsed() < 20000);
  return false;
}

bool Click(int x, int y, const QProcessEnvironment& env) {
  return RunTool("xdotool",
                 {"mousemove", "--sync", QString::number(x), QString::number(y), "click", "1"}, env)
             .exitCode == 0;
}

/// Pixels of the exact colour inside the rectangle.
int CountColor(const XwdImage& shot, const Geometry& area, std::uint32_t rgb) {
  int n = 0;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, shot.Height); ++y)
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, shot.Width); ++x)
      n += shot.at(x, y) == rgb ? 1 : 0;
  return n;
}

void SaveForLooking(const XwdImage& shot, const QString& name) {
  const QString dir = qEnvironmentVariable("TRAXELO_E2E_SHOTS");
  if (dir.isEmpty()) return;
  QImage image(shot.Width, shot.Height, QImage::Format_RGB32);
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 0; x < shot.Width; ++x) image.setPixel(x, y, 0xFF000000u | shot.at(x, y));
  image.save(QDir(dir).filePath(name));
}

TEST(RealWindow, LoadsThroughTheOpenDialogDrawsAndQuits) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  // A green replay: the game's stored colour 0,200,0 is brightened to 1,201,1.
  const QString replay = work.filePath("green run.krx");
  const TInputData drive =
      MakeChannels(20, [](int, int, int channel) { return channel == 1 ? 128 : 0; });
  WriteBytes(replay.toStdString(), MakeReplayFile(drive, {0, 200, 0}));
  constexpr std::uint32_t replayRgb = 0x01C901;

  int display = 0;
  std::unique_ptr<Child> xvfb = StartXvfb(display);
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start (is xvfb installed?)";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
  env.insert("QT_QPA_PLATFORM", "xcb");
  // The plain Qt dialogs, whatever desktop the test was started from.
  env.remove("QT_QPA_PLATFORMTHEME");
  env.remove("XDG_CURRENT_DESKTOP");
  env.remove("DESKTOP_SESSION");
  env.remove("WAYLAND_DISPLAY");
  // libdbus, loaded by the xcb platform, leaves a buffer behind at exit: not ours to report.
  env.insert("ASAN_OPTIONS", "detect_leaks=0");

  const std::unique_ptr<Child> wm = StartWindowManager(env);

  // The replay named on the command line is loaded at start, before the window manager focuses
  // the window.
  Child app(QStringLiteral(TRAXELO_BIN), {replay}, env);
  ASSERT_TRUE(app.started()) << "cannot start " << TRAXELO_BIN;
  const QString window = FindWindow("^Kavra Traxelo$", env, 20000);
  ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
  // The window manager focuses the window, and with it the replay list: that must select
  // nothing.
  if (wm) {
    EXPECT_TRUE(WaitActive(window, env)) << "the window manager did not focus the window";
  }
  const std::optional<Geometry> frame = WindowGeometry(window, env);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width, 792);
  EXPECT_EQ(frame->height, 303);

  // A mapped window is not yet a painted one: input sent before Qt has shown the window can be
  // lost, so wait for the form's grey face below the settings box.
  ASSERT_TRUE(WaitPainted(frame->x + 4, frame->y + 300, work, env))
      << "the main window was never painted";
  const Geometry graph{frame->x + GraphLeft, frame->y + GraphTop, GraphWidth, GraphHeight};
  const QString shotPath = work.filePath("shot.xwd");
  QElapsedTimer clock;
  clock.start();
  std::optional<XwdImage> before;
  while (clock.elapsed() < 15000) {
    QThread::msleep(100);
    if (RunTool("xwd", {"-root", "-silent", "-out", shotPath}, env).exitCode != 0) continue;
    before = ReadXwd(shotPath.toStdString());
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
    if (RunTool("xwd", {"-root", "-silent", "-out", shotPath}, env).exitCode != 0) continue;
    after = ReadXwd(shotPath.toStdString());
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
  ASSERT_TRUE(WaitPainted(dialogFrame->x + 4, dialogFrame->y + 4, work, env))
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
    if (RunTool("xwd", {"-root", "-silent", "-out", shotPath}, env).exitCode != 0) continue;
    std::string error;
    shot = ReadXwd(shotPath.toStdString(), &error);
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

TEST(RealWindow, HoverShowsTheCursorLineAndTheWheelZoomsAtThePointer) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  // 20 s: no throttle until second 10, then full throttle, so the step is one sharp edge.
  const QString replay = work.filePath("step.krx");
  const TInputData drive =
      MakeChannels(20, [](int s, int, int channel) { return channel == 1 && s >= 10 ? 255 : 0; });
  WriteBytes(replay.toStdString(), MakeReplayFile(drive, {0, 200, 0}));
  constexpr std::uint32_t replayRgb = 0x01C901;
  constexpr int FullThrottleRow = 6;  // 229 − 255 × 219 / 256 − 5 = 5.86

  int display = 0;
  std::unique_ptr<Child> xvfb = StartXvfb(display);
  ASSERT_NE(xvfb, nullptr) << "Xvfb did not start (is xvfb installed?)";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.remove("QT_QPA_PLATFORMTHEME");
  env.remove("XDG_CURRENT_DESKTOP");
  env.remove("DESKTOP_SESSION");
  env.remove("WAYLAND_DISPLAY");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");

  // Loaded from the command line, so the graph shows it without a dialog.
  Child app(QStringLiteral(TRAXELO_BIN), {replay}, env);
  ASSERT_TRUE(app.started()) << "cannot start " << TRAXELO_BIN;
  const QString window = FindWindow("^Kavra Traxelo$", env, 20000);
  ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
  const std::optional<Geometry> frame = WindowGeometry(window, env);
  ASSERT_TRUE(frame.has_value());
  const Geometry graph{frame->x + GraphLeft, frame->y + GraphTop, GraphWidth, GraphHeight};

  const QString shotPath = work.filePath("shot.xwd");
  // Polls screenshots until `done` accepts one (or 15 s pass); the last one is returned.
  const auto shootUntil = [&](const auto& done) {
    std::optional<XwdImage> shot;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
      QThread::msleep(150);
      if (RunTool("xwd", {"-root", "-silent", "-out", shotPath}, env).exitCode != 0) continue;
      shot = ReadXwd(shotPath.toStdString());
      if (shot && done(*shot)) break;
    }
    return shot;
  };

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
    return CountColor(s, {edge, graph.y, 1, graph.height}, 0xFFFFFF) >= graph.height - 10;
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
