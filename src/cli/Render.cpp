// traxelo-cli render: one redraw of the graph into a PNG, for scripts and for sharing a
// comparison.

#include "cli/Render.h"

#include <sys/resource.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageLogContext>
#include <QString>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align/Align.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/OutputFile.h"
#include "cli/RenderAnalysis.h"
#include "cli/RenderOptions.h"
#include "data/ReplayFile.h"
#include "graph/GraphGeometry.h"
#include "graph/ViewSession.h"
#include "platform/BackBuffer.h"
#include "platform/Picture.h"

namespace traxelo::cli {
namespace {

constexpr const char* RenderUsage =
    "Usage: traxelo-cli render [--size WxH] [--zoom Z] [--scroll S] [--channels LIST]\n"
    "                          [--hide N]... [--color N=#RRGGBB]... [--offset N=SECONDS]...\n"
    "                          [--warp-to N [--delta]] -o OUT.png FILE...\n"
    "       traxelo-cli render --analysis ... (see: traxelo-cli render --analysis --help)\n"
    "\n"
    "Draws the replays, loaded in order as replays 0, 1, ..., into an 8-bit RGB PNG: exactly\n"
    "the graph the window shows on a surface of the given size.\n"
    "\n"
    "Options:\n"
    "  --size WxH         surface size in pixels (default 593x249; at most 16384 per\n"
    "                     side and 16777216 pixels)\n"
    "  --zoom Z           zoom 1 to 20 (default 1)\n"
    "  --scroll S         scroll position 0 to (Z - 1) x W (default 0)\n"
    "  --channels LIST    comma list of steering, acceleration, brakes, buttons\n"
    "                     (default acceleration,buttons)\n"
    "  --hide N           replay N is not drawn (repeatable)\n"
    "  --color N=#RRGGBB  draw replay N in this colour (repeatable)\n"
    "  --offset N=SECONDS shift replay N in time, to the nearest 1/32 s; negative is\n"
    "                     earlier (repeatable)\n"
    "  --warp-to N        draw every replay on replay N's time axis, through the\n"
    "                     correspondence found from the inputs\n"
    "  --delta            with --warp-to: each replay's time delta against replay N\n"
    "  -o OUT.png         the picture to write ('-': standard output); also --output\n"
    "  -h, --help         show this help\n"
    "  --                 end of options (for file names that start with '-')\n"
    "\n"
    "A device or FIFO named by -o is written into, never replaced; any other file appears\n"
    "or is replaced only once the whole picture is written. An output that is one of the\n"
    "replay files (also through a link) is refused.\n"
    "\n"
    "At most 8 files. Exit status: 0 when the picture was written, 1 when a file failed to\n"
    "load or an option is out of range (no picture is written), 2 on a usage error.\n";

int fail(const Refusal& f) { return Refuse("render", f); }

}  // namespace

// Qt converts a large picture on worker threads and waits for them without end when none can
// start for lack of memory. So the memory the picture needs is asked for, and given back,
// before the drawing starts: the back buffer (4 bytes a pixel), its 8-bit RGB copy (3) with
// the PNG (at most about 3 more), a stack for each worker and room for the text and glyphs.
bool RoomForPicture(int width, int height) {
  constexpr std::size_t BytesPerPixel = 4 + 3 + 3;
  constexpr std::size_t Slack = std::size_t{32} << 20;
  rlimit stack{};
  std::size_t stackBytes = std::size_t{8} << 20;
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    stackBytes = static_cast<std::size_t>(stack.rlim_cur);
  const std::size_t workers = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
  const std::size_t bytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * BytesPerPixel +
      workers * stackBytes + Slack;
  void* room = std::malloc(bytes);
  std::free(room);
  return room != nullptr;
}

int RunRender(int argc, char** argv) {
  if (AsksForAnalysis(argc, argv)) return RunRenderAnalysis(argc, argv);
  RenderRequest o;
  if (auto f = ParseRenderArguments(argc, argv, o)) return fail(*f);
  if (o.Help) {
    std::fputs(RenderUsage, stdout);
    return ExitOk;
  }
  // The same session the window draws through, so the picture is the window's.
  ViewSession session;
  if (auto refused = LoadPictureSession(session, o.Output, o.Files, o.Hidden, o.Colors))
    return fail(*refused);
  const std::unique_ptr<QGuiApplication> app = StartPictureApplication(argv[0]);

  session.setSurfaceSize(o.Width, o.Height);
  session.setZoom(o.View.Zoom);
  session.setScrollMaximum(ScrollMaximum(session.zoom(), o.Width));
  session.setScroll(o.View.Scroll);
  for (const Channel c :
       {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons})
    session.setChannel(c, o.View.shows(c));
  ApplyTimeOptions(session, o.Offsets, o.WarpTo, o.Delta);
  if (!RoomForPicture(o.Width, o.Height)) return fail({ExitFailure, "Not enough memory"});
  return WritePicture(RenderPicture(session, LoadGlyphSheet()), o.Output);
}

std::optional<Refusal> LoadPictureSession(ViewSession& session, const std::string& output,
                                          const std::vector<std::string>& files,
                                          const std::vector<int>& hidden,
                                          const std::vector<std::pair<int, PackedColor>>& colors) {
  if (output != "-") {
    for (const std::string& file : files)
      if (SameFile(output, file))
        return Refusal{ExitFailure, "cannot write " + output + ": it is one of the replays drawn"};
  }
  for (const std::string& path : files) {
    Expected<LoadedReplay> loaded = ReadReplay(path);
    if (!loaded) return Refusal{ExitFailure, path + ": " + loaded.error().Message};
    session.addReplay(std::move(loaded.value().Data), loaded.value().Color, path);
  }
  for (const int n : hidden) session.setVisible(n, false);
  for (const auto& [n, color] : colors) session.setColor(n, color);
  return std::nullopt;
}

void ApplyTimeOptions(ViewSession& session, const std::vector<std::pair<int, long long>>& offsets,
                      std::optional<int> warpTo, bool delta) {
  for (const auto& [n, samples] : offsets) session.setOffset(n, samples);
  if (!warpTo) return;
  session.setReference(*warpTo);
  session.setWarp(true);
  session.setTimeDelta(delta);
  session.alignMissing(align::JudgedCorrespondence);
}

std::unique_ptr<QGuiApplication> StartPictureApplication(const char* program) {
  // Text needs the font database, which needs a GUI application; no display is needed.
  if (QCoreApplication::instance() != nullptr) return nullptr;
  static int qtArgc = 1;
  static char* qtArgv[] = {const_cast<char*>(program), nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt's notes about the environment (no runtime directory on a headless machine, …) are
  // not ours to print: stderr carries only this command's own messages.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  });
  return std::make_unique<QGuiApplication>(qtArgc, qtArgv);
}

int WritePicture(const QImage& picture, const std::string& output) {
  // Qt answers a picture it cannot allocate with a null image and an encoder short of memory
  // with a failed save; PNG support is built into Qt and the sink is memory, so both failures
  // mean the same to whoever asked for the size.
  QByteArray png;
  QBuffer sink(&png);
  if (picture.isNull() || !sink.open(QIODevice::WriteOnly) || !picture.save(&sink, "PNG"))
    return fail({ExitFailure, "Not enough memory"});
  const std::span<const char> bytes(png.constData(), static_cast<std::size_t>(png.size()));
  if (output == "-") {
    if (const auto error = WriteToStdout(bytes))
      return fail({ExitFailure, "cannot write the picture to standard output: " + *error});
    return ExitOk;
  }
  if (const auto error = WriteOutputFile(output, bytes))
    return fail({ExitFailure, "cannot write " + output + ": " + *error});
  return ExitOk;
}

}  // namespace traxelo::cli
