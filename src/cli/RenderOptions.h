#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "graph/GraphTypes.h"

namespace traxelo::cli {

/// The longest side `render --size` accepts.
inline constexpr int MaxRenderSide = 16384;
/// The largest surface `render --size` accepts, 16 megapixels: far more than any screen or
/// print needs, while the picture, its copy and the PNG still fit a modest machine.
inline constexpr long long MaxRenderPixels = 16LL * 1024 * 1024;

/// What `traxelo-cli render` was asked to draw, every value checked against its range.
struct RenderRequest {
  bool Help = false;
  int Width = DefaultSurfaceWidth;
  int Height = DefaultSurfaceHeight;
  GraphView View;  ///< zoom, scroll and channels
  std::vector<int> Hidden;
  std::vector<std::pair<int, PackedColor>> Colors;
  std::vector<std::pair<int, long long>> Offsets;  ///< replay, samples
  std::optional<int> WarpTo;
  bool Delta = false;
  std::string Output;
  std::vector<std::string> Files;
};

/// Parses `render`'s argv (argv[0] is "render") into `out`; returns why it refuses, with the
/// usage status for a malformed command line and the failure status for a value out of range.
std::optional<Refusal> ParseRenderArguments(int argc, char** argv, RenderRequest& out);

}  // namespace traxelo::cli
