// Drives the real program in a real X server: start it under Xvfb, load a replay through the
// real open dialog, look at the screen for the replay's colour in the graph, then quit; check
// that the boxes that open inside the main window show on the screen; and hover and wheel over
// the graph.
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
/// clients, so neither a busy display nor a server still starting up can fail the test. Its
/// screen memory is a file in `screenDir` (see Screen).
std::unique_ptr<Child> StartXvfb(int& display, const QString& screenDir) {
  auto server =
      std::make_unique<Child>(QStringLiteral("Xvfb"),
                              QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24",
                                          "-nolisten", "tcp", "-fbdir", screenDir},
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

/// The screen as the server shows it: Xvfb keeps its screen memory in a file in xwd format.
/// `xwd -root` is no witness for what is on the screen. When windows use a colormap of their
/// own, as Qt's do, it pieces the picture together window by window and reads a window that
/// lies wholly inside a lower one with the same visual and colormap through the lower one: the
/// Infobox and the error boxes, which open inside the main window, came out as the graph's black
/// under them although the screen showed them. The pointer is parked in the far corner first,
/// for a software pointer is drawn into the screen memory.
std::optional<XwdImage> Screen(const QString& screenDir, const QProcessEnvironment& env,
                               std::string* error = nullptr, bool parkPointer = true) {
  if (parkPointer) RunTool("xdotool", {"mousemove", "--sync", "1279", "1023"}, env);
  return ReadXwd(QDir(screenDir).filePath("Xvfb_screen0").toStdString(), error);
}

/// Waits until the screen point is no longer black, that is, its window has been painted.
bool WaitPainted(int x, int y, const QString& screenDir, const QProcessEnvironment& env) {
  QElapsedTimer clock;
  clock.start();
  do {
    const std::optional<XwdImage> shot = Screen(screenDir, env);
    if (shot && x >= 0 && y >= 0 && x < shot->Width && y < shot->Height && shot->at(x, y) != 0)
      return true;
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

/// Pixels of the rectangle that have the colour, as a share of all its pixels on the screen.
double ColorShare(const XwdImage& shot, const Geometry& area, std::uint32_t rgb) {
  const int w = std::min(area.x + area.width, shot.Width) - std::max(area.x, 0);
  const int h = std::min(area.y + area.height, shot.Height) - std::max(area.y, 0);
  if (w <= 0 || h <= 0) return 0.0;
  return static_cast<double>(CountColor(shot, area, rgb)) / (static_cast<double>(w) * h);
}

/// A rectangle of a window's client area, on the screen.
Geometry On(const Geometry& window, int x, int y, int width, int height) {
  return {window.x + x, window.y + y, width, height};
}

/// An X server of our own, a window manager on it when one is installed, and a green replay.
class RealWindow : public ::testing::Test {
 protected:
  // The game's stored colour 0,200,0 is brightened to 1,201,1.
  static constexpr std::uint32_t ReplayRgb = 0x01C901;

  void SetUp() override {
    ASSERT_TRUE(m_work.isValid());
    m_screenDir = m_work.filePath("screen");
    ASSERT_TRUE(QDir().mkpath(m_screenDir));
    m_replay = m_work.filePath("green run.krx");
    const ReplayData drive =
        MakeChannels(20, [](int, int, int channel) { return channel == 1 ? 128 : 0; });
    WriteBytes(m_replay.toStdString(), MakeReplayFile(drive, {0, 200, 0}));

    int display = 0;
    m_xvfb = StartXvfb(display, m_screenDir);
    ASSERT_NE(m_xvfb, nullptr) << "Xvfb did not start (is xvfb installed?)";
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    m_env.insert("QT_QPA_PLATFORM", "xcb");
    // The plain Qt dialogs, whatever desktop the test was started from.
    m_env.remove("QT_QPA_PLATFORMTHEME");
    m_env.remove("XDG_CURRENT_DESKTOP");
    m_env.remove("DESKTOP_SESSION");
    m_env.remove("WAYLAND_DISPLAY");
    // libdbus, loaded by the xcb platform, leaves a buffer behind at exit: not ours to report.
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    m_wm = StartWindowManager(m_env);
  }

  std::optional<XwdImage> screen(std::string* error = nullptr, bool parkPointer = true) const {
    return Screen(m_screenDir, m_env, error, parkPointer);
  }

  /// Looks at the screen until `ready` holds for it or `ms` have passed; the last look.
  /// With `parkPointer` false the pointer stays where it is (for what the pointer itself shows).
  template <class Ready>
  std::optional<XwdImage> waitForScreen(Ready ready, int ms, bool parkPointer = true) const {
    QElapsedTimer clock;
    clock.start();
    std::optional<XwdImage> shot;
    do {
      QThread::msleep(100);
      shot = screen(nullptr, parkPointer);
      if (shot && ready(*shot)) break;
    } while (clock.elapsed() < ms);
    return shot;
  }

  /// Starts the program with `args` and waits until its main window is on the screen and
  /// painted; the main window's client area, or nothing.
  std::optional<Geometry> startProgram(Child& app) {
    if (!app.started()) return std::nullopt;
    const QString window = FindWindow("^Kavra Traxelo$", m_env, 20000);
    if (window.isEmpty()) return std::nullopt;
    if (m_wm && !WaitActive(window, m_env)) return std::nullopt;
    const std::optional<Geometry> frame = WindowGeometry(window, m_env);
    if (!frame) return std::nullopt;
    // A mapped window is not yet a painted one: input sent before Qt has shown the window can
    // be lost, so wait for the form's grey face below the settings box.
    if (!WaitPainted(frame->x + 4, frame->y + 300, m_screenDir, m_env)) return std::nullopt;
    return frame;
  }

  QTemporaryDir m_work;
  QString m_screenDir;
  QString m_replay;
  QProcessEnvironment m_env;
  std::unique_ptr<Child> m_xvfb;
  std::unique_ptr<Child> m_wm;
};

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

// The Infobox opens wholly inside the main window, over the graph's black: on the screen it
// must show its face, its "Close" button and the replay's colour, each time it is opened.
TEST_F(RealWindow, InfoboxShowsItsContentsOnTheScreen) {
  Child app(QStringLiteral(TRAXELO_BIN), {m_replay}, m_env);
  const std::optional<Geometry> frame = startProgram(app);
  ASSERT_TRUE(frame.has_value()) << "the main window did not come up";
  const std::optional<XwdImage> start = screen();
  ASSERT_TRUE(start.has_value());
  const std::uint32_t face = start->at(frame->x + 4, frame->y + 300);
  ASSERT_NE(face, 0u);

  // The box's designed client area and places in it.
  constexpr int BoxWidth = 338, BoxHeight = 177;
  const Geometry closeButton{56, 144, 75, 25};
  const Geometry colorInside{252, 145, 23, 23};  // colorShape less its black outline

  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening == 1 ? "first opening" : "second opening");
    QString box;
    for (int attempt = 0; attempt < 3 && box.isEmpty(); ++attempt) {
      // The first item of the list, clear of its check box, then "Stats / Color".
      ASSERT_TRUE(Click(frame->x + 8 + 8 + 70, frame->y + 48 + 8, m_env));
      ASSERT_TRUE(Click(frame->x + 8 + 8 + 73 / 2, frame->y + 112 + 17 / 2, m_env));
      box = FindWindow("^Infobox$", m_env, 8000);
    }
    ASSERT_FALSE(box.isEmpty()) << "the Infobox did not appear";
    const std::optional<Geometry> where = WindowGeometry(box, m_env);
    ASSERT_TRUE(where.has_value());
    ASSERT_EQ(where->width, BoxWidth);
    ASSERT_EQ(where->height, BoxHeight);
    const Geometry close =
        On(*where, closeButton.x, closeButton.y, closeButton.width, closeButton.height);
    const Geometry color =
        On(*where, colorInside.x, colorInside.y, colorInside.width, colorInside.height);
    const std::optional<XwdImage> shot = waitForScreen(
        [&](const XwdImage& s) {
          return s.at(where->x + 4, where->y + 4) == face &&
                 CountColor(s, color, ReplayRgb) == color.width * color.height &&
                 ColorShare(s, close, 0) < 0.2;
        },
        10000);
    ASSERT_TRUE(shot.has_value());
    SaveForLooking(*shot, QStringLiteral("e2e-infobox-%1.png").arg(opening));
    EXPECT_EQ(shot->at(where->x + 4, where->y + 4), face) << "the Infobox's face is not shown";
    EXPECT_EQ(shot->at(where->x + BoxWidth - 5, where->y + BoxHeight - 5), face)
        << "the Infobox's face is not shown";
    EXPECT_LT(ColorShare(*shot, close, 0), 0.2) << "the \"Close\" button is black";
    EXPECT_EQ(CountColor(*shot, color, ReplayRgb), color.width * color.height)
        << "the colour shape does not show the replay's colour";
    // And so do screenshot tools that read the screen through the colormaps (see the error box).
    const QString rootShot = m_work.filePath("root.xwd");
    ASSERT_EQ(RunTool("xwd", {"-root", "-silent", "-out", rootShot}, m_env).exitCode, 0);
    const std::optional<XwdImage> viaXwd = ReadXwd(rootShot.toStdString());
    ASSERT_TRUE(viaXwd.has_value());
    EXPECT_EQ(CountColor(*viaXwd, color, ReplayRgb), color.width * color.height)
        << "xwd -root shows the Infobox black";

    // "Close" hides the box; the next opening shows it again.
    ASSERT_TRUE(Click(close.x + close.width / 2, close.y + close.height / 2, m_env));
    QElapsedTimer clock;
    clock.start();
    while (!FindWindow("^Infobox$", m_env, 0).isEmpty() && clock.elapsed() < 10000)
      QThread::msleep(100);
    ASSERT_TRUE(FindWindow("^Infobox$", m_env, 0).isEmpty()) << "\"Close\" left the box open";
  }
}

// An error box centres over the main window and so lies wholly inside it: on the screen it must
// show its face, not black.
TEST_F(RealWindow, ErrorBoxShowsOnTheScreen) {
  Child app(QStringLiteral(TRAXELO_BIN), {m_work.filePath("missing.krx")}, m_env);
  ASSERT_TRUE(app.started()) << "cannot start " << TRAXELO_BIN;
  const QString box = FindWindow("^Traxelo$", m_env, 20000);
  ASSERT_FALSE(box.isEmpty()) << "no error box came up for a missing file";
  const QString window = FindWindow("^Kavra Traxelo$", m_env, 20000);
  ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
  const std::optional<Geometry> frame = WindowGeometry(window, m_env);
  const std::optional<Geometry> where = WindowGeometry(box, m_env);
  ASSERT_TRUE(frame.has_value());
  ASSERT_TRUE(where.has_value());
  ASSERT_GT(where->width, 0);
  ASSERT_GT(where->height, 0);
  EXPECT_TRUE(where->x >= frame->x && where->y >= frame->y &&
              where->x + where->width <= frame->x + frame->width &&
              where->y + where->height <= frame->y + frame->height)
      << "the error box no longer opens inside the main window, where it came out black";

  // The main window's face, below the settings box, is the error box's face too.
  const std::optional<XwdImage> shot = waitForScreen(
      [&](const XwdImage& s) {
        const std::uint32_t face = s.at(frame->x + 4, frame->y + 300);
        return face != 0 && s.at(where->x + 4, where->y + 4) == face &&
               ColorShare(s, *where, face) >= 0.5;
      },
      15000);
  ASSERT_TRUE(shot.has_value());
  SaveForLooking(*shot, QStringLiteral("e2e-error-box.png"));
  const std::uint32_t face = shot->at(frame->x + 4, frame->y + 300);
  ASSERT_NE(face, 0u) << "the main window was never painted";
  EXPECT_EQ(shot->at(where->x + 4, where->y + 4), face) << "the error box's face is not shown";
  EXPECT_GE(ColorShare(*shot, *where, face), 0.5) << "the error box is not shown";
  EXPECT_LT(ColorShare(*shot, *where, 0), 0.2) << "the error box is black on the screen";

  // Screenshot tools read the screen through the windows' colormaps: `xwd -root` read a Qt box
  // lying wholly inside the main window through the main window (black) while the windows had a
  // colormap of their own. They share the screen's now, so the tools see what the screen shows.
  const QString rootShot = m_work.filePath("root.xwd");
  ASSERT_EQ(RunTool("xwd", {"-root", "-silent", "-out", rootShot}, m_env).exitCode, 0);
  const std::optional<XwdImage> viaXwd = ReadXwd(rootShot.toStdString());
  ASSERT_TRUE(viaXwd.has_value());
  SaveForLooking(*viaXwd, QStringLiteral("e2e-error-box-xwd.png"));
  EXPECT_GE(ColorShare(*viaXwd, *where, face), 0.5) << "xwd -root shows the error box black";
  EXPECT_LT(ColorShare(*viaXwd, *where, 0), 0.2) << "xwd -root shows the error box black";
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
