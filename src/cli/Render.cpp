// traxelo-cli render: one redraw of the graph into a PNG, for scripts and for sharing a
// comparison.

#include "cli/Render.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageLogContext>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>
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
#include "data/dump.h"
#include "graph/DrawGraph.h"
#include "graph/ViewSession.h"
#include "platform/BackBuffer.h"
#include "platform/Picture.h"

namespace traxelo::cli {
namespace {

constexpr int MaxSide = 16384;

constexpr const char* RenderUsage =
    "Usage: traxelo-cli render [--size WxH] [--zoom Z] [--scroll S] [--channels LIST]\n"
    "                          [--hide N]... [--color N=#RRGGBB]... [--offset N=SECONDS]...\n"
    "                          [--warp-to N [--delta]] -o OUT.png FILE...\n"
    "\n"
    "Draws the replays, loaded in order as replays 0, 1, ..., into an 8-bit RGB PNG: exactly\n"
    "the graph the window shows on a surface of the given size.\n"
    "\n"
    "Options:\n"
    "  --size WxH         surface size in pixels (default 593x249)\n"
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
    "or is replaced only once the whole picture is written.\n"
    "\n"
    "At most 8 files. Exit status: 0 when the picture was written, 1 when a file failed to\n"
    "load or an option is out of range (no picture is written), 2 on a usage error.\n";

struct Problem {
  int Status;
  std::string Message;
};

struct Options {
  int Width = 593;
  int Height = 249;
  int Zoom = 1;
  int Scroll = 0;
  GraphView View;
  std::vector<int> Hidden;
  std::vector<std::pair<int, PackedColor>> Colors;
  std::vector<std::pair<int, long long>> Offsets;  ///< replay, samples
  std::optional<int> WarpTo;
  bool Delta = false;
  std::string Output;
  std::vector<std::string> Files;
};

std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  const auto* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

Problem usage(const std::string& message) { return {ExitUsage, message}; }
Problem outOfRange(const std::string& message) { return {ExitFailure, message}; }

std::optional<Problem> parseChannels(std::string_view list, GraphView& view) {
  view.Steering = view.Acceleration = view.Brakes = view.Buttons = false;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "steering")
      view.Steering = true;
    else if (name == "acceleration")
      view.Acceleration = true;
    else if (name == "brakes")
      view.Brakes = true;
    else if (name == "buttons")
      view.Buttons = true;
    else
      return usage("unknown channel '" + std::string(name) +
                   "' (expected steering, acceleration, brakes or buttons)");
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
    if (list.empty()) return usage("empty channel name in --channels");
  }
  return std::nullopt;
}

std::optional<Problem> parseColor(std::string_view arg, std::pair<int, PackedColor>& out) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return usage("--color expects N=#RRGGBB");
  const auto n = parseInt(arg.substr(0, eq));
  const std::string_view hex = arg.substr(eq + 1);
  if (!n || hex.size() != 7 || hex[0] != '#') return usage("--color expects N=#RRGGBB");
  unsigned rgb = 0;
  const auto [p, ec] = std::from_chars(hex.data() + 1, hex.data() + hex.size(), rgb, 16);
  if (ec != std::errc() || p != hex.data() + hex.size()) return usage("--color expects N=#RRGGBB");
  // #RRGGBB to the colour value red + 256 green + 65536 blue.
  out = {*n, ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16)};
  return std::nullopt;
}

std::optional<Problem> parseOffset(std::string_view arg, std::pair<int, long long>& out) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return usage("--offset expects N=SECONDS");
  const auto n = parseInt(arg.substr(0, eq));
  const std::string_view text = arg.substr(eq + 1);
  double seconds = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (!n || text.empty() || ec != std::errc() || p != text.data() + text.size())
    return usage("--offset expects N=SECONDS");
  const double limit = static_cast<double>(MaxOffsetSamples) / SamplesPerSecond;
  if (!(seconds >= -limit && seconds <= limit))
    return outOfRange("--offset " + std::string(arg) + " is out of range (" +
                      std::to_string(static_cast<long long>(limit)) + " seconds either way)");
  out = {*n, std::llround(std::nearbyint(seconds * SamplesPerSecond))};
  return std::nullopt;
}

enum OptionId { Size, Zoom, ScrollBy, Channels, Hide, ColorOf, Output, Offset, WarpTo, Delta };
constexpr OptionSpec RenderOptions[] = {
    {"size", 0, true, Size},         {"zoom", 0, true, Zoom},     {"scroll", 0, true, ScrollBy},
    {"channels", 0, true, Channels}, {"hide", 0, true, Hide},     {"color", 0, true, ColorOf},
    {"output", 'o', true, Output},   {"offset", 0, true, Offset}, {"warp-to", 0, true, WarpTo},
    {"delta", 0, false, Delta},
};

// Parses everything; ranges that depend on the number of files are checked after.
std::optional<Problem> parseArguments(int argc, char** argv, Options& o, bool& help) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, RenderOptions, args)) return usage(*problem);
  if (args.Help) {
    help = true;
    return std::nullopt;
  }
  o.Files = args.Operands;
  bool sizeGiven = false;
  std::string sizeText;
  for (const ParsedOption& option : args.Options) {
    const std::string_view v = option.Value;
    switch (option.Id) {
      case Size:
        sizeGiven = true;
        sizeText = option.Value;
        break;
      case Zoom: {
        const auto z = parseInt(v);
        if (!z) return usage("--zoom expects a whole number");
        o.Zoom = *z;
        break;
      }
      case ScrollBy: {
        const auto n = parseInt(v);
        if (!n) return usage("--scroll expects a whole number");
        o.Scroll = *n;
        break;
      }
      case Channels:
        if (auto f = parseChannels(v, o.View)) return f;
        break;
      case Hide: {
        const auto n = parseInt(v);
        if (!n) return usage("--hide expects a replay number");
        o.Hidden.push_back(*n);
        break;
      }
      case ColorOf: {
        std::pair<int, PackedColor> c;
        if (auto f = parseColor(v, c)) return f;
        o.Colors.push_back(c);
        break;
      }
      case Output:
        if (v.empty()) return usage("-o needs a file name");
        o.Output = option.Value;
        break;
      case Offset: {
        std::pair<int, long long> offset;
        if (auto f = parseOffset(v, offset)) return f;
        o.Offsets.push_back(offset);
        break;
      }
      case WarpTo: {
        const auto n = parseInt(v);
        if (!n) return usage("--warp-to expects a replay number");
        o.WarpTo = *n;
        break;
      }
      case Delta:
        o.Delta = true;
        break;
    }
  }
  if (sizeGiven) {
    const std::size_t x = sizeText.find('x');
    const auto w =
        x == std::string::npos ? std::nullopt : parseInt(std::string_view(sizeText).substr(0, x));
    const auto h =
        x == std::string::npos ? std::nullopt : parseInt(std::string_view(sizeText).substr(x + 1));
    if (!w || !h) return usage("--size expects WxH, for example 593x249");
    if (*w < 1 || *h < 1 || *w > MaxSide || *h > MaxSide)
      return outOfRange("--size " + sizeText + " is out of range (1 to " + std::to_string(MaxSide) +
                        " per side)");
    o.Width = *w;
    o.Height = *h;
  }
  if (o.Output.empty()) return usage("missing -o OUT.png");
  if (o.Files.empty()) return usage("no replay files given");
  if (o.Zoom < 1 || o.Zoom > 20)
    return outOfRange("--zoom " + std::to_string(o.Zoom) + " is out of range (1 to 20)");
  const long long maxScroll = static_cast<long long>(o.Zoom - 1) * o.Width;
  if (o.Scroll < 0 || o.Scroll > maxScroll)
    return outOfRange("--scroll " + std::to_string(o.Scroll) + " is out of range (0 to " +
                      std::to_string(maxScroll) + ")");
  if (o.Files.size() > MaxShownReplays)
    return outOfRange("too many files: at most " + std::to_string(MaxShownReplays) + " replays");
  const int count = static_cast<int>(o.Files.size());
  for (const int n : o.Hidden)
    if (n < 0 || n >= count)
      return outOfRange("--hide " + std::to_string(n) + " is out of range (0 to " +
                        std::to_string(count - 1) + ")");
  for (const auto& [n, color] : o.Colors)
    if (n < 0 || n >= count)
      return outOfRange("--color " + std::to_string(n) + " is out of range (0 to " +
                        std::to_string(count - 1) + ")");
  for (const auto& [n, samples] : o.Offsets)
    if (n < 0 || n >= count)
      return outOfRange("--offset " + std::to_string(n) + " is out of range (0 to " +
                        std::to_string(count - 1) + ")");
  if (o.Delta && !o.WarpTo) return usage("--delta needs --warp-to");
  if (o.WarpTo && (*o.WarpTo < 0 || *o.WarpTo >= count))
    return outOfRange("--warp-to " + std::to_string(*o.WarpTo) + " is out of range (0 to " +
                      std::to_string(count - 1) + ")");
  o.View.Zoom = o.Zoom;
  o.View.Scroll = o.Scroll;
  return std::nullopt;
}

int fail(const Problem& f) {
  return f.Status == ExitUsage ? UsageError("render", f.Message)
                               : cli::Failure("render", f.Message);
}

}  // namespace

int RunRender(int argc, char** argv) {
  Options o;
  bool help = false;
  if (auto f = parseArguments(argc, argv, o, help)) return fail(*f);
  if (help) {
    std::fputs(RenderUsage, stdout);
    return ExitOk;
  }

  // The same session the window draws through, so the picture is the window's.
  ViewSession session;
  for (const std::string& path : o.Files) {
    Expected<LoadedReplay> loaded = ReadReplay(path);
    if (!loaded) return fail({ExitFailure, path + ": " + loaded.error().Message});
    session.addReplay(std::move(loaded.value().Data), loaded.value().Color, path);
  }
  for (const int n : o.Hidden) session.setVisible(n, false);
  for (const auto& [n, color] : o.Colors) session.setColor(n, color);

  // Text needs the font database, which needs a GUI application; no display is needed.
  std::unique_ptr<QGuiApplication> app;
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  if (QCoreApplication::instance() == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt's notes about the environment (no runtime directory on a headless machine, …) are
    // not ours to print: stderr carries only this command's own messages.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
      if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
    app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
  }

  session.setSurfaceSize(o.Width, o.Height);
  session.setZoom(o.View.Zoom);
  session.setScrollMaximum((session.zoom() - 1) * o.Width);
  session.setScroll(o.View.Scroll);
  for (const Channel c :
       {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons})
    session.setChannel(c, o.View.shows(c));
  for (const auto& [n, samples] : o.Offsets) session.setOffset(n, samples);
  if (o.WarpTo) {
    session.setReference(*o.WarpTo);
    session.setWarp(true);
    session.setTimeDelta(o.Delta);
    session.alignMissing(align::AlignReplays);
  }
  const QImage picture = RenderPicture(session, LoadGlyphSheet());
  QByteArray png;
  QBuffer sink(&png);
  if (!sink.open(QIODevice::WriteOnly) || !picture.save(&sink, "PNG"))
    return fail({ExitFailure, "cannot encode the picture as PNG"});
  const std::span<const char> bytes(png.constData(), static_cast<std::size_t>(png.size()));
  if (o.Output == "-") {
    if (const auto error = WriteToStdout(bytes))
      return fail({ExitFailure, "cannot write the picture to standard output: " + *error});
    return ExitOk;
  }
  if (const auto error = WriteOutputFile(o.Output, bytes))
    return fail({ExitFailure, "cannot write " + o.Output + ": " + *error});
  return ExitOk;
}

}  // namespace traxelo::cli
