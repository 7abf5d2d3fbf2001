/*
 * Turns render's argv into a RenderRequest in two passes. The first walks the options in the order
 * given and checks what can be judged from one value alone: its spelling, the picture size and the
 * offset limit. The second runs once size, zoom and file count are known, and checks scroll
 * against the first two and each replay number against the third. The first refusal ends the work
 * and travels up as an optional, where nullopt means accepted. A refused request may already be
 * partly filled in, so its contents count only after nullopt.
 */
#include "cli/RenderOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "cli/ExitCodes.h"
#include "cli/OptionTables.h"
#include "data/ReplayStore.h"
#include "graph/ViewSession.h"

namespace traxelo::cli {
namespace {

// The whole text must be one decimal number that fits an int: from_chars skips no blanks and takes
// no plus sign, so "-4" gives -4 while "+4", " 4", "4x" and an overflowing value give nullopt.
std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  const auto* end = s.data() + s.size();
  const auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// The two helpers differ only in exit status: usage is for text that cannot be read, outOfRange
// for a readable value beyond its limits.
Refusal usage(const std::string& message) { return {ExitUsage, message}; }
Refusal outOfRange(const std::string& message) { return {ExitFailure, message}; }

std::optional<Refusal> parseChannels(std::string_view list, GraphView& view) {
  // Clearing all four first makes the list a full replacement: "brakes" shows brakes alone, and
  // with repeated --channels the last list wins.
  view.Steering = view.Acceleration = view.Brakes = view.Buttons = false;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    // Without a comma, find gives npos and substr takes the rest of the list, which is how the
    // last name is read.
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
    // A trailing comma leaves nothing to read, and the loop would end as if the list were
    // complete, so "steering," is refused here. In "steering,,brakes" the empty name in the middle
    // is refused as an unknown channel instead.
    if (list.empty()) return usage("empty channel name in --channels");
  }
  return std::nullopt;
}

// Example: "2=#FF8000" gives replay 2 and red 255, green 128, blue 0, stored as 255 + 256 * 128 =
// 33023. Whether replay 2 exists is checked later, when the files are counted.
std::optional<Refusal> parseColor(std::string_view arg, std::pair<int, PackedColor>& out) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return usage("--color expects N=#RRGGBB");
  const auto n = parseInt(arg.substr(0, eq));
  const std::string_view hex = arg.substr(eq + 1);
  // The length and '#' tests must come before the hex parse, which starts at the second character;
  // they also cap the value at six digits.
  if (!n || hex.size() != 7 || hex[0] != '#') return usage("--color expects N=#RRGGBB");
  unsigned rgb = 0;
  const auto [p, ec] = std::from_chars(hex.data() + 1, hex.data() + hex.size(), rgb, 16);
  // from_chars stops quietly at the first character that is not a hex digit, so the end pointer
  // has to be compared to catch "#12G456".
  if (ec != std::errc() || p != hex.data() + hex.size()) return usage("--color expects N=#RRGGBB");
  // #RRGGBB to the colour value red + 256 green + 65536 blue.
  out = {*n, ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16)};
  return std::nullopt;
}

std::optional<Refusal> parseOffset(std::string_view arg, std::pair<int, long long>& out) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return usage("--offset expects N=SECONDS");
  const auto n = parseInt(arg.substr(0, eq));
  const std::string_view text = arg.substr(eq + 1);
  double seconds = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (!n || text.empty() || ec != std::errc() || p != text.data() + text.size())
    return usage("--offset expects N=SECONDS");
  const double limit = static_cast<double>(MaxOffsetSamples) / SamplesPerSecond;
  // Written as a negated "inside" test because from_chars also reads "nan" and "inf": every
  // comparison with NaN is false, so NaN is refused here and never reaches the rounding.
  if (!(seconds >= -limit && seconds <= limit))
    return outOfRange("--offset " + std::string(arg) + " is out of range (" +
                      std::to_string(static_cast<long long>(limit)) + " seconds either way)");
  // Rounds to the nearest whole sample; at 32 samples a second, 1.5 seconds becomes 48. The range
  // test above keeps the product within what llround can return.
  out = {*n, std::llround(std::nearbyint(seconds * SamplesPerSecond))};
  return std::nullopt;
}

std::optional<Refusal> parseSize(const std::string& text, RenderRequest& o) {
  const std::size_t x = text.find('x');
  // Splits at the first 'x' only, so in "593x249x2" the height text is "249x2", which parseInt
  // refuses.
  const auto w =
      x == std::string::npos ? std::nullopt : parseInt(std::string_view(text).substr(0, x));
  const auto h =
      x == std::string::npos ? std::nullopt : parseInt(std::string_view(text).substr(x + 1));
  if (!w || !h) return usage("--size expects WxH, for example 593x249");
  // The sides are checked before the area, and the product is taken in long long. 16384x1024 is
  // exactly 16777216 pixels and passes; 16384x1025 has valid sides but too many pixels.
  if (*w < 1 || *h < 1 || *w > MaxRenderSide || *h > MaxRenderSide ||
      static_cast<long long>(*w) * *h > MaxRenderPixels)
    return outOfRange("--size " + text + " is out of range (1 to " + std::to_string(MaxRenderSide) +
                      " per side, at most " + std::to_string(MaxRenderPixels) + " pixels)");
  o.Width = *w;
  o.Height = *h;
  return std::nullopt;
}

// Every option in command-line order; ranges that depend on the number of files come after.
std::optional<Refusal> takeOptions(const ParsedArguments& args, RenderRequest& o) {
  // Only the last --size is kept and it is parsed after the loop, so a problem in any other option
  // is reported first and an earlier, overridden size is never looked at.
  std::optional<std::string> size;
  for (const ParsedOption& option : args.Options) {
    const std::string_view v = option.Value;
    switch (option.Id) {
      case RenderSize:
        size = option.Value;
        break;
      case RenderZoom: {
        const auto z = parseInt(v);
        if (!z) return usage("--zoom expects a whole number");
        o.View.Zoom = *z;
        break;
      }
      case RenderScroll: {
        const auto n = parseInt(v);
        if (!n) return usage("--scroll expects a whole number");
        o.View.Scroll = *n;
        break;
      }
      case RenderChannels:
        if (auto f = parseChannels(v, o.View)) return f;
        break;
      case RenderHide: {
        const auto n = parseInt(v);
        if (!n) return usage("--hide expects a replay number");
        // Replay numbers pile up over repeated options, while single values such as zoom are
        // overwritten by the last one given.
        o.Hidden.push_back(*n);
        break;
      }
      case RenderColor: {
        std::pair<int, PackedColor> c;
        if (auto f = parseColor(v, c)) return f;
        o.Colors.push_back(c);
        break;
      }
      case RenderOutput:
        if (v.empty()) return usage("-o needs a file name");
        o.Output = option.Value;
        break;
      case RenderOffset: {
        std::pair<int, long long> offset;
        if (auto f = parseOffset(v, offset)) return f;
        o.Offsets.push_back(offset);
        break;
      }
      case RenderWarpTo: {
        const auto n = parseInt(v);
        if (!n) return usage("--warp-to expects a replay number");
        o.WarpTo = *n;
        break;
      }
      case RenderDelta:
        o.Delta = true;
        break;
    }
  }
  if (size) return parseSize(*size, o);
  return std::nullopt;
}

// The caller has already refused an empty file list, so count is at least 1 and the printed upper
// bound is never negative.
std::optional<Refusal> replayOutOfRange(const char* option, int n, int count) {
  if (n >= 0 && n < count) return std::nullopt;
  return outOfRange(std::string(option) + " " + std::to_string(n) + " is out of range (0 to " +
                    std::to_string(count - 1) + ")");
}

}  // namespace

std::optional<Refusal> ParseRenderArguments(int argc, char** argv, RenderRequest& o) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, RenderOptions, args)) return usage(*problem);
  // Help wins over the checks below, so `render --help` works without files or an output name.
  if (args.Help) {
    o.Help = true;
    return std::nullopt;
  }
  o.Files = args.Operands;
  if (auto f = takeOptions(args, o)) return f;
  if (o.Output.empty()) return usage("missing -o OUT.png");
  if (o.Files.empty()) return usage("no replay files given");
  if (o.View.Zoom < MinZoom || o.View.Zoom > MaxZoom)
    return outOfRange("--zoom " + std::to_string(o.View.Zoom) + " is out of range (" +
                      std::to_string(MinZoom) + " to " + std::to_string(MaxZoom) + ")");
  // The bound depends on the final zoom and width, so it must follow takeOptions and the zoom
  // check. Zoom 3 at width 600 allows 0 to 1200; zoom 1 allows only 0. The wider type keeps the
  // product from overflowing an int.
  const long long maxScroll = static_cast<long long>(o.View.Zoom - 1) * o.Width;
  if (o.View.Scroll < 0 || o.View.Scroll > maxScroll)
    return outOfRange("--scroll " + std::to_string(o.View.Scroll) + " is out of range (0 to " +
                      std::to_string(maxScroll) + ")");
  if (o.Files.size() > MaxShownReplays)
    return outOfRange("too many files: at most " + std::to_string(MaxShownReplays) + " replays");
  const int count = static_cast<int>(o.Files.size());
  for (const int n : o.Hidden)
    if (auto f = replayOutOfRange("--hide", n, count)) return f;
  for (const auto& [n, color] : o.Colors)
    if (auto f = replayOutOfRange("--color", n, count)) return f;
  for (const auto& [n, samples] : o.Offsets)
    if (auto f = replayOutOfRange("--offset", n, count)) return f;
  // Tested before the replay number itself, since --delta without a target is a malformed command
  // line whatever the files are.
  if (o.Delta && !o.WarpTo) return usage("--delta needs --warp-to");
  if (o.WarpTo)
    if (auto f = replayOutOfRange("--warp-to", *o.WarpTo, count)) return f;
  return std::nullopt;
}

}  // namespace traxelo::cli
