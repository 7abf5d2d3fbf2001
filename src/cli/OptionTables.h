#pragma once

#include <span>

#include "cli/CommandLine.h"

namespace traxelo::cli {

// Every command's options in one place, so the commands and the option fuzzer read the same
// tables. `-h`/`--help` are known to every command without a line here.

enum InfoOptionId { InfoJson };
inline constexpr OptionSpec InfoOptions[] = {{"json", 0, false, InfoJson}};

inline constexpr std::span<const OptionSpec> CsvOptions{};

enum AlignOptionId { AlignCsv, AlignJson };
inline constexpr OptionSpec AlignOptions[] = {{"csv", 0, false, AlignCsv},
                                              {"json", 0, false, AlignJson}};

enum LapsOptionId { LapsJson };
inline constexpr OptionSpec LapsOptions[] = {{"json", 0, false, LapsJson}};

enum CornersOptionId { CornersJson, CornersCsv };
inline constexpr OptionSpec CornersOptions[] = {{"json", 0, false, CornersJson},
                                                {"csv", 0, false, CornersCsv}};

enum RenderOptionId {
  RenderSize,
  RenderZoom,
  RenderScroll,
  RenderChannels,
  RenderHide,
  RenderColor,
  RenderOutput,
  RenderOffset,
  RenderWarpTo,
  RenderDelta
};
inline constexpr OptionSpec RenderOptions[] = {
    {"size", 0, true, RenderSize},       {"zoom", 0, true, RenderZoom},
    {"scroll", 0, true, RenderScroll},   {"channels", 0, true, RenderChannels},
    {"hide", 0, true, RenderHide},       {"color", 0, true, RenderColor},
    {"output", 'o', true, RenderOutput}, {"offset", 0, true, RenderOffset},
    {"warp-to", 0, true, RenderWarpTo},  {"delta", 0, false, RenderDelta},
};

}  // namespace traxelo::cli
