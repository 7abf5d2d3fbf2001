// traxelo-cli render --analysis: the analysis window's lanes and time axis as a PNG, the same
// pixels the window's "Save Picture As…" writes at that size, scale and range.

#include "cli/RenderAnalysis.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisScene.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/Render.h"
#include "cli/RenderOptions.h"
#include "coach/Coach.h"
#include "coach/Report.h"
#include "data/ReplayFile.h"
#include "graph/ViewSession.h"
#include "platform/AnalysisPicture.h"

namespace traxelo::cli {
namespace {

// Logical pixels, which --scale multiplies: --scale 2 without --size gives a 2400x1400 PNG.
constexpr int DefaultWidth = 1200;
constexpr int DefaultHeight = 700;

constexpr const char* AnalysisUsage =
    "Usage: traxelo-cli render --analysis [--size WxH] [--scale S] [--from SECONDS]\n"
    "                          [--to SECONDS] [--lanes LIST] [--palette file|distinct]\n"
    "                          [--hide N]... [--color N=#RRGGBB]... [--offset N=SECONDS]...\n"
    "                          [--warp-to N [--delta] [--corners]] -o OUT.png FILE...\n"
    "\n"
    "Draws the analysis window's lanes and time axis for the replays, loaded in order as\n"
    "replays 0, 1, ...: the picture the window shows at W x H on a screen of scale S, so\n"
    "the PNG is W*S x H*S pixels.\n"
    "\n"
    "Options:\n"
    "  --size WxH         logical size (default 1200x700)\n"
    "  --scale S          the screen's scale, a number above 0 (default 1)\n"
    "  --from SECONDS     race time at the left edge; 0 is the start, the lead-in is\n"
    "                     negative (default: the longest replay's first sample)\n"
    "  --to SECONDS       race time at the right edge (default: the longest replay's end)\n"
    "  --lanes LIST       comma list of steering, throttle, brake, buttons, delta (default\n"
    "                     all but delta, and delta with --delta)\n"
    "  --palette P        file: the replays' colours, lightened where too dark on black;\n"
    "                     distinct: a fixed colour-blind-safe palette (default file)\n"
    "  --hide N           replay N is not drawn (repeatable)\n"
    "  --color N=#RRGGBB  draw replay N in this colour (repeatable)\n"
    "  --offset N=SECONDS shift replay N in time, to the nearest 1/32 s (repeatable)\n"
    "  --warp-to N        draw every replay on replay N's time axis\n"
    "  --delta            with --warp-to: the time delta lane against replay N\n"
    "  --corners          with --warp-to: shade replay N's corners, labelled on the axis\n"
    "  -o OUT.png         the picture to write ('-': standard output); also --output\n"
    "  -h, --help         show this help\n"
    "\n"
    "At most 8 files. Exit status: 0 when the picture was written, 1 when a file failed to\n"
    "load or a value is out of range (no picture is written), 2 on a usage error.\n";

// Why the command stops. Status is ExitUsage for a command line that makes no sense and
// ExitFailure for a readable value out of range or a later failure; fail() picks the way of
// reporting by it.
struct Problem {
  int Status;
  std::string Message;
};

// What the command line asked for. The optionals stay empty when their option is absent because
// their defaults are known only later: From and To come from the loaded replays, Lanes depends on
// Delta. Hidden, Colors and Offsets collect each use of their option in order, while a repeated
// option with a single value keeps the last one.
struct Options {
  int Width = DefaultWidth;
  int Height = DefaultHeight;
  double Scale = 1;
  std::optional<double> From;
  std::optional<double> To;
  std::optional<LaneSet> Lanes;
  RunPalette Palette = RunPalette::File;
  std::vector<int> Hidden;
  std::vector<std::pair<int, PackedColor>> Colors;
  std::vector<std::pair<int, long long>> Offsets;
  // A replay number here and in the three lists above is a position in Files, counted from 0;
  // parseArguments checks it against the number of files.
  std::optional<int> WarpTo;
  bool Delta = false;
  bool Corners = false;
  std::string Output;
  std::vector<std::string> Files;
};

Problem usage(const std::string& message) { return {ExitUsage, message}; }
Problem outOfRange(const std::string& message) { return {ExitFailure, message}; }

// Accepts a string only if the whole of it is one decimal int: "12x", "+5", an empty string and a
// number too large for int all give nullopt. "-1" passes, so the callers check the range
// themselves.
std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseNumber(std::string_view s) {
  double v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also reads "inf" and "nan", which would slip through or upset the range checks and
  // rounding that follow, so only finite numbers pass.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Fills `lanes` from a comma list, starting from an empty set so that only the named lanes are
// shown. For "steering,brake" the first comma is at 8: "steering" is looked up, 9 characters are
// dropped, and "brake" is the last round. A repeated name changes nothing; after an unknown name
// `lanes` may be half filled and must not be used.
std::optional<Problem> parseLanes(std::string_view list, LaneSet& lanes) {
  lanes = LaneSet{};
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma left, the length is npos and substr takes the whole rest of the list.
    const std::string_view name = list.substr(0, comma);
    bool known = false;
    for (const Lane l : AllLanes)
      if (name == LaneKey(l)) {
        lanes.set(l, true);
        known = true;
      }
    if (!known)
      return usage("unknown lane '" + std::string(name) +
                   "' (expected steering, throttle, brake, buttons or delta)");
    if (comma == std::string_view::npos) return std::nullopt;
    list.remove_prefix(comma + 1);
  }
}

// N=VALUE with a replay number N.
std::optional<std::pair<int, std::string_view>> numbered(std::string_view arg) {
  // Splits at the first '=', so "2=-1.5" gives 2 and "-1.5". The returned view points into `arg`,
  // whose characters must outlive it; what the value means is left to the caller.
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto n = parseInt(arg.substr(0, eq));
  if (!n) return std::nullopt;
  return std::pair{*n, arg.substr(eq + 1)};
}

enum OptionId {
  Analysis,
  Size,
  Scale,
  From,
  To,
  Lanes,
  Palette,
  Hide,
  ColorOf,
  Offset,
  WarpTo,
  Delta,
  Corners,
  Output,
  // Shared by the three options that only the graph picture has. Listing them in the table lets
  // parseOption answer with a message of their own instead of having them treated as unknown.
  GraphOnly
};
constexpr OptionSpec AnalysisOptions[] = {
    {"analysis", 0, false, Analysis},
    {"size", 0, true, Size},
    {"scale", 0, true, Scale},
    {"from", 0, true, From},
    {"to", 0, true, To},
    {"lanes", 0, true, Lanes},
    {"palette", 0, true, Palette},
    {"hide", 0, true, Hide},
    {"color", 0, true, ColorOf},
    {"offset", 0, true, Offset},
    {"warp-to", 0, true, WarpTo},
    {"delta", 0, false, Delta},
    {"corners", 0, false, Corners},
    {"output", 'o', true, Output},
    {"zoom", 0, true, GraphOnly},
    {"scroll", 0, true, GraphOnly},
    {"channels", 0, true, GraphOnly},
};

// Checks one option's value and stores it in `o`; an empty result means it was accepted. Only what
// the value shows by itself is checked here. Replay numbers and rules between options, such as
// --delta needing --warp-to, wait for parseArguments, so that the order of options on the command
// line does not matter.
std::optional<Problem> parseOption(const ParsedOption& option, Options& o) {
  const std::string_view v = option.Value;
  switch (option.Id) {
    case Analysis:
      break;
    case Size: {
      // Without an 'x' both halves stay empty and the usage error follows; "1200x700" splits at 4
      // into 1200 and 700.
      const std::size_t x = v.find('x');
      const auto w = x == std::string_view::npos ? std::nullopt : parseInt(v.substr(0, x));
      const auto h = x == std::string_view::npos ? std::nullopt : parseInt(v.substr(x + 1));
      if (!w || !h) return usage("--size expects WxH, for example 1200x700");
      // Each logical side is limited by itself here; the size in device pixels is checked once
      // --scale is known too.
      if (*w < 1 || *h < 1 || *w > MaxRenderSide || *h > MaxRenderSide)
        return outOfRange("--size " + option.Value + " is out of range (1 to " +
                          std::to_string(MaxRenderSide) + " per side)");
      o.Width = *w;
      o.Height = *h;
      break;
    }
    case Scale: {
      const auto s = parseNumber(v);
      if (!s) return usage("--scale expects a number, for example 2 or 1.25");
      if (!(*s > 0)) return outOfRange("--scale " + option.Value + " is out of range (above 0)");
      o.Scale = *s;
      break;
    }
    case From:
    case To: {
      const auto s = parseNumber(v);
      if (!s)
        return usage(std::string(option.Id == From ? "--from" : "--to") +
                     " expects seconds, for example -8 or 61.5");
      // Both signs are allowed because race time is negative during the lead-in; the lead-in's
      // length is added to the bound.
      if (std::fabs(*s) > MaxReplaySeconds + LeadInSeconds)
        return outOfRange(std::string(option.Id == From ? "--from " : "--to ") + option.Value +
                          " is out of range (" + std::to_string(MaxReplaySeconds) +
                          " seconds either way)");
      (option.Id == From ? o.From : o.To) = *s;
      break;
    }
    case Lanes: {
      LaneSet lanes;
      if (auto p = parseLanes(v, lanes)) return p;
      o.Lanes = lanes;
      break;
    }
    case Palette:
      if (v == "file")
        o.Palette = RunPalette::File;
      else if (v == "distinct")
        o.Palette = RunPalette::Distinct;
      else
        return usage("--palette expects file or distinct");
      break;
    case Hide: {
      const auto n = parseInt(v);
      if (!n) return usage("--hide expects a replay number");
      o.Hidden.push_back(*n);
      break;
    }
    case ColorOf: {
      const auto n = numbered(v);
      unsigned rgb = 0;
      const std::string_view hex = n ? n->second : std::string_view();
      // The length and the '#' are tested before any digit is read, so exactly six characters
      // reach from_chars. It must also consume all six: "#12345G" stops at the G and is refused.
      const auto [p, ec] = hex.size() == 7 && hex[0] == '#'
                               ? std::from_chars(hex.data() + 1, hex.data() + 7, rgb, 16)
                               : std::from_chars_result{hex.data(), std::errc::invalid_argument};
      if (!n || ec != std::errc() || p != hex.data() + hex.size())
        return usage("--color expects N=#RRGGBB");
      // #RRGGBB to the colour value red + 256 green + 65536 blue.
      o.Colors.push_back(
          {n->first, ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16)});
      break;
    }
    case Offset: {
      const auto n = numbered(v);
      const auto seconds = n ? parseNumber(n->second) : std::nullopt;
      if (!seconds) return usage("--offset expects N=SECONDS");
      const double limit = static_cast<double>(MaxOffsetSamples) / SamplesPerSecond;
      if (!(*seconds >= -limit && *seconds <= limit))
        return outOfRange("--offset " + option.Value + " is out of range (" +
                          std::to_string(static_cast<long long>(limit)) + " seconds either way)");
      // Offsets are kept in whole samples. At 32 samples a second, 0.05 s is 1.6 samples and
      // becomes 2. The limit test above comes first, so the product stays small enough to convert.
      o.Offsets.push_back({n->first, std::llround(std::nearbyint(*seconds * SamplesPerSecond))});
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
    case Corners:
      o.Corners = true;
      break;
    case Output:
      if (v.empty()) return usage("-o needs a file name");
      o.Output = option.Value;
      break;
    case GraphOnly:
      return usage("--zoom, --scroll and --channels draw the graph, not --analysis");
  }
  return std::nullopt;
}

// Reads the whole command line into `o`, or sets `help` and leaves the rest unchecked, so that
// --help works without files or an output. The options are read one by one first, then the rules
// that tie them together are tested; the first problem found is returned.
std::optional<Problem> parseArguments(int argc, char** argv, Options& o, bool& help) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, AnalysisOptions, args)) return usage(*problem);
  if (args.Help) {
    help = true;
    return std::nullopt;
  }
  o.Files = args.Operands;
  for (const ParsedOption& option : args.Options)
    if (auto p = parseOption(option, o)) return p;
  if (o.Output.empty()) return usage("missing -o OUT.png");
  if (o.Files.empty()) return usage("no replay files given");
  if (o.Delta && !o.WarpTo) return usage("--delta needs --warp-to");
  if (o.Corners && !o.WarpTo) return usage("--corners needs --warp-to");
  if (o.Lanes && o.Lanes->shows(Lane::Delta) && !o.Delta)
    return usage("the delta lane needs --warp-to N --delta");
  // The sides are compared as doubles before lround is called, since a huge --scale could give a
  // product that does not fit in a long. The lower bound is tested after rounding: 1 pixel at
  // scale 0.4 rounds to 0 and is refused, at 0.5 it rounds to 1.
  if (static_cast<double>(o.Width) * o.Scale > MaxRenderSide ||
      static_cast<double>(o.Height) * o.Scale > MaxRenderSide ||
      std::lround(o.Width * o.Scale) < 1 || std::lround(o.Height * o.Scale) < 1 ||
      static_cast<double>(std::lround(o.Width * o.Scale)) * std::lround(o.Height * o.Scale) >
          static_cast<double>(MaxRenderPixels))
    return outOfRange("--size times --scale is out of range (1 to " +
                      std::to_string(MaxRenderSide) + " pixels per side, at most " +
                      std::to_string(MaxRenderPixels) + " pixels)");
  // Only two given ends can be compared at this point; a missing one depends on the replays, so
  // RunRenderAnalysis tests the final range again.
  if (o.From && o.To && !(*o.From < *o.To)) return outOfRange("--from must lie before --to");
  if (o.Files.size() > MaxShownReplays)
    return outOfRange("too many files: at most " + std::to_string(MaxShownReplays) + " replays");
  const int count = static_cast<int>(o.Files.size());
  // With 3 files the valid numbers are 0 to 2, and "--hide 3" is refused. The file list is known
  // not to be empty by now, so the upper end in the message is at least 0.
  const auto check = [count](const char* name, int n) -> std::optional<Problem> {
    if (n >= 0 && n < count) return std::nullopt;
    return outOfRange(std::string(name) + " " + std::to_string(n) + " is out of range (0 to " +
                      std::to_string(count - 1) + ")");
  };
  for (const int n : o.Hidden)
    if (auto p = check("--hide", n)) return p;
  for (const auto& c : o.Colors)
    if (auto p = check("--color", c.first)) return p;
  for (const auto& c : o.Offsets)
    if (auto p = check("--offset", c.first)) return p;
  if (o.WarpTo)
    if (auto p = check("--warp-to", *o.WarpTo)) return p;
  return std::nullopt;
}

// Anything but ExitUsage is reported as a plain failure, so Status serves only to choose between
// the two reports.
int fail(const Problem& f) {
  return f.Status == ExitUsage ? UsageError("render", f.Message)
                               : cli::Failure("render", f.Message);
}

}  // namespace

// RunRender asks this before parsing, because the answer decides which option table reads the
// line. Whichever of the two words comes first settles it: after "--", an "--analysis" is a file
// name.
bool AsksForAnalysis(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--analysis") == 0) return true;
  }
  return false;
}

// Parses, loads the replays, sets up the view and draws, returning at the first failure. The
// replays are loaded before the Qt application starts, so an unreadable file is reported without
// it, and `app` is held to the end because drawing text needs it.
int RunRenderAnalysis(int argc, char** argv) {
  Options o;
  bool help = false;
  if (auto f = parseArguments(argc, argv, o, help)) return fail(*f);
  if (help) {
    std::fputs(AnalysisUsage, stdout);
    return ExitOk;
  }
  ViewSession session;
  if (auto refused = LoadPictureSession(session, o.Output, o.Files, o.Hidden, o.Colors))
    return fail({refused->Status, refused->Problem});
  const std::unique_ptr<QGuiApplication> app = StartPictureApplication(argv[0]);

  ApplyTimeOptions(session, o.Offsets, o.WarpTo, o.Delta);
  AnalysisView view;
  const TimeRange whole = WholeRace(session);
  // A given end is converted from race seconds to a position on the sample axis, the unit in which
  // WholeRace already supplies the missing one.
  view.Range = {o.From ? AxisSampleOfRaceSeconds(*o.From) : whole.From,
                o.To ? AxisSampleOfRaceSeconds(*o.To) : whole.To};
  // Catches what parsing could not: with replays that end at 60 s, "--from 90" alone gives a range
  // that ends before it begins.
  if (!(view.Range.span() > 0))
    return fail(outOfRange("--from must lie before the end of the longest replay"));
  view.Lanes = o.Lanes.value_or(LaneSet::defaults(o.Delta));
  view.Palette = o.Palette;
  view.Scale = o.Scale;
  // From here on the size is in device pixels, rounded the same way as in parseArguments, so the
  // limits tested there hold for these values.
  view.Width = static_cast<int>(std::lround(o.Width * o.Scale));
  view.Height = static_cast<int>(std::lround(o.Height * o.Scale));
  if (o.Corners) {
    // The window's bands: the reference's corners, the other replays lending a finish.
    const auto& data = session.store().Data();
    // These pointers lead into the session's replays, so no replay may be added until the
    // reference has been read. Hidden replays are donors too, as the loop does not look at
    // visibility.
    std::vector<const ReplayData*> donors;
    for (int i = 0; i < session.count(); ++i)
      if (i != *o.WarpTo) donors.push_back(&data[static_cast<std::size_t>(i)]);
    const coach::Reference reference =
        coach::ReadReference(data[static_cast<std::size_t>(*o.WarpTo)], donors);
    // parseArguments refuses --corners without --warp-to and checks the number, so WarpTo can be
    // dereferenced and used as an index here. The bands are given the reference's own offset so
    // that they move with it.
    view.Bands = coach::CornerBands(reference.Corners, session.offset(*o.WarpTo));
  }
  PyramidCache cache;
  AnalysisScene scene;
  // Asked last, after the replays and alignments have taken their memory, so the answer reflects
  // what is left for the drawing.
  if (!RoomForPicture(view.Width, view.Height)) return fail({ExitFailure, "Not enough memory"});
  return WritePicture(RenderAnalysisPicture(session, view, cache, scene), o.Output);
}

}  // namespace traxelo::cli
