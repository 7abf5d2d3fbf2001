#pragma once

// The end-to-end tests' fixture: an X server of our own with the real program on it, and the
// tools that look at its screen and drive its pointer.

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

// Where the designed controls lie in the main window's client area.
inline constexpr int LoadButtonX = 8 + 8 + 129 / 2, LoadButtonY = 0 + 16 + 17 / 2;
inline constexpr int RemoveButtonX = 8 + 80 + 57 / 2, RemoveButtonY = 0 + 112 + 17 / 2;
inline constexpr int WaldoX = 160 + 8, WaldoY = 280 + 8;
inline constexpr int QuitButtonX = 712 + 73 / 2, QuitButtonY = 280 + 17 / 2;
inline constexpr int GraphLeft = 176, GraphTop = 8, GraphWidth = 593, GraphHeight = 249;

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

inline Result RunTool(const QString& program, const QStringList& args,
                      const QProcessEnvironment& env, int timeoutMs = 10000) {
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
inline std::unique_ptr<Child> StartXvfb(int& display, const QString& screenDir) {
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

inline int ShellValue(const QString& out, const QString& wanted) {
  for (const QString& line : out.split('\n'))
    if (line.section('=', 0, 0) == wanted) return line.section('=', 1).toInt();
  return 0;
}

/// The window's client area on the screen. Under a window manager the window sits inside a
/// frame, and the position xdotool reports for it is not where it lies on the screen; the
/// pointer moved to the window's origin is.
inline std::optional<Geometry> WindowGeometry(const QString& window,
                                              const QProcessEnvironment& env) {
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
inline std::unique_ptr<Child> StartWindowManager(const QProcessEnvironment& env) {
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
inline bool WaitActive(const QString& window, const QProcessEnvironment& env) {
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
inline QString FindWindow(const QString& name, const QProcessEnvironment& env, int timeoutMs) {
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
inline std::optional<XwdImage> Screen(const QString& screenDir, const QProcessEnvironment& env,
                                      std::string* error = nullptr, bool parkPointer = true) {
  if (parkPointer) RunTool("xdotool", {"mousemove", "--sync", "1279", "1023"}, env);
  return ReadXwd(QDir(screenDir).filePath("Xvfb_screen0").toStdString(), error);
}

/// Waits until the screen point is no longer black, that is, its window has been painted.
inline bool WaitPainted(int x, int y, const QString& screenDir, const QProcessEnvironment& env) {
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

inline bool Click(int x, int y, const QProcessEnvironment& env) {
  return RunTool("xdotool",
                 {"mousemove", "--sync", QString::number(x), QString::number(y), "click", "1"}, env)
             .exitCode == 0;
}

/// Pixels of the exact colour inside the rectangle.
inline int CountColor(const XwdImage& shot, const Geometry& area, std::uint32_t rgb) {
  int n = 0;
  for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, shot.Height); ++y)
    for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, shot.Width); ++x)
      n += shot.at(x, y) == rgb ? 1 : 0;
  return n;
}

inline void SaveForLooking(const XwdImage& shot, const QString& name) {
  const QString dir = qEnvironmentVariable("TRAXELO_E2E_SHOTS");
  if (dir.isEmpty()) return;
  QImage image(shot.Width, shot.Height, QImage::Format_RGB32);
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 0; x < shot.Width; ++x) image.setPixel(x, y, 0xFF000000u | shot.at(x, y));
  image.save(QDir(dir).filePath(name));
}

/// Pixels of the rectangle that have the colour, as a share of all its pixels on the screen.
inline double ColorShare(const XwdImage& shot, const Geometry& area, std::uint32_t rgb) {
  const int w = std::min(area.x + area.width, shot.Width) - std::max(area.x, 0);
  const int h = std::min(area.y + area.height, shot.Height) - std::max(area.y, 0);
  if (w <= 0 || h <= 0) return 0.0;
  return static_cast<double>(CountColor(shot, area, rgb)) / (static_cast<double>(w) * h);
}

/// A rectangle of a window's client area, on the screen.
inline Geometry On(const Geometry& window, int x, int y, int width, int height) {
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

}  // namespace traxelo::testing
