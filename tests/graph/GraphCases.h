#pragma once
// Random graph inputs for the differential tests of the product renderer against the plain one
// (on the core raster here, on the Qt back buffer in tests/platform).

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "data/ReplayStore.h"
#include "graph/DrawGraph.h"
#include "graph/Warp.h"

namespace traxelo::testing {

/// A 17 × 102 sheet of six patterns, each a different colour with transparent holes; the
/// 1-pixel gaps are white, so a blit that strays into them shows.
inline PatternSheet TestGlyphSheet() {
  PatternSheet s;
  s.Width = 17;
  s.Height = 102;
  s.Pixels.assign(17 * 102, 0xFFFFFF);
  for (int p = 0; p < 6; ++p)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        s.Pixels[static_cast<std::size_t>(p * 17 + y) * 17 + x] =
            (x + y + p) % 3 == 0 ? 0 : 0x203040u * static_cast<PackedColor>(p + 1);
  return s;
}

struct GraphCase {
  ReplayStore Store;
  GraphView View;
  GraphExtras Extras;
  /// What the extras point into.
  std::shared_ptr<std::deque<WarpedReplay>> Held = std::make_shared<std::deque<WarpedReplay>>();
  int Width = 593;
  int Height = 249;
  std::string Description;
};

/// Channels made of constant runs, random noise, extremes and sparse button codes.
inline ReplayData RandomChannels(int seconds, std::mt19937& rng) {
  const int style = static_cast<int>(rng() % 3);
  int runLeft = 0;
  int runValue[4] = {0, 0, 0, 0};
  static constexpr int kCodes[] = {2, 3, 4, 5, 16, 32, 18, 255, 1};
  return MakeChannels(seconds, [&](int, int, int c) -> int {
    if (c == 3) return rng() % 7 == 0 ? kCodes[rng() % 9] : 0;
    switch (style) {
      case 0:
        return static_cast<int>(rng() % 256);
      case 1: {
        if (c == 0 && runLeft-- <= 0) {
          runLeft = static_cast<int>(rng() % 200);
          for (int& v : runValue) {
            const unsigned pick = rng() % 4;
            v = pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? 128 : static_cast<int>(rng() % 256);
          }
        }
        return runValue[c];
      }
      default:
        return (rng() % 2 == 0) ? runValue[c] : (runValue[c] = static_cast<int>(rng() % 256));
    }
  });
}

inline int RandomSeconds(std::mt19937& rng, bool allowLong) {
  static constexpr int kFixed[] = {0, 1, 7, 8, 9, 33, 68};
  const unsigned pick = rng() % 10;
  if (pick < 3) return kFixed[rng() % 7];
  if (pick < 8) return 1 + static_cast<int>(rng() % 300);
  if (pick < 9 || !allowLong) return 300 + static_cast<int>(rng() % 900);
  return 3608;
}

/// One random case: replays, visibility, colours, zoom, scroll, surface size and channels.
inline GraphCase RandomGraphCase(std::mt19937& rng, bool allowLong) {
  GraphCase g;
  std::ostringstream d;
  const unsigned sizePick = rng() % 10;
  g.Width = 593 + static_cast<int>(rng() % 801);
  static constexpr int kOddHeights[] = {1, 10, 20, 25, 30, 31, 60, 120, 400};
  g.Height = sizePick < 8 ? 249 : kOddHeights[rng() % 9];
  const int count = static_cast<int>(rng() % 9);
  d << g.Width << "x" << g.Height << " replays:";
  const bool sameColours = rng() % 6 == 0;
  for (int i = 0; i < count; ++i) {
    const int seconds = RandomSeconds(rng, allowLong && i < 3);
    ReplayData data =
        rng() % 3 == 0 ? MakeSyntheticDrive(seconds, rng()) : RandomChannels(seconds, rng);
    g.Store.AddReplaySlot();
    const ReplayColor color = sameColours ? ReplayColor{200, 100, 50}
                                          : ReplayColor{static_cast<std::uint8_t>(rng()),
                                                        static_cast<std::uint8_t>(rng()),
                                                        static_cast<std::uint8_t>(rng())};
    g.Store.SetEntry(i, std::move(data), color);
    d << " " << seconds << "s";
  }
  bool visible[8];
  for (int i = 0; i < count; ++i) visible[i] = rng() % 5 != 0;
  g.Store.SetVisibility(std::span<const bool>(visible, static_cast<std::size_t>(count)));
  for (int i = 0; i < count; ++i) d << (visible[i] ? "" : " hide" + std::to_string(i));
  g.View.Zoom = 1 + static_cast<int>(rng() % 20);
  const long long maxScroll = static_cast<long long>(g.View.Zoom - 1) * g.Width;
  const unsigned scrollPick = rng() % 4;
  g.View.Scroll = scrollPick == 0   ? 0
                  : scrollPick == 1 ? static_cast<int>(maxScroll)
                                    : static_cast<int>(rng() % (maxScroll + 1));
  const unsigned channels = rng() % 16;
  g.View.Steering = channels & 1;
  g.View.Acceleration = channels & 2;
  g.View.Brakes = channels & 4;
  g.View.Buttons = channels & 8;
  d << " zoom " << g.View.Zoom << " scroll " << g.View.Scroll << " channels "
    << (g.View.Steering ? "S" : "-") << (g.View.Acceleration ? "A" : "-")
    << (g.View.Brakes ? "B" : "-") << (g.View.Buttons ? "G" : "-");
  g.Description = d.str();
  return g;
}

/// A random monotone correspondence of `referenceSamples` samples into a run of `runSamples`:
/// stretches that stand, crawl and race, starting anywhere near the run's start.
inline std::vector<std::int32_t> RandomCorrespondence(long long referenceSamples,
                                                      long long runSamples, std::mt19937& rng) {
  std::vector<std::int32_t> map(static_cast<std::size_t>(std::max(0LL, referenceSamples)));
  long long j = runSamples > 0 ? static_cast<long long>(rng() % 40) : 0;
  int stepLeft = 0;
  int step = 1;
  for (auto& v : map) {
    if (stepLeft-- <= 0) {
      stepLeft = static_cast<int>(rng() % 100);
      step = static_cast<int>(rng() % 4);  // 0 stands, 3 races
    }
    j = std::min(j + step, std::max(0LL, runSamples - 1));
    v = static_cast<std::int32_t>(j);
  }
  return map;
}

/// Random offsets for some replays, random warps of some onto replay 0 and delta traces of
/// them: what a session hands the renderer with line-up, warp and delta in use.
inline void AddRandomExtras(GraphCase& g, std::mt19937& rng) {
  std::ostringstream d;
  const int count = g.Store.Count();
  g.Extras.Sources.resize(static_cast<std::size_t>(count));
  const bool warp = count > 1 && rng() % 2 == 0;
  for (int i = 0; i < count; ++i) {
    ReplaySource& src = g.Extras.Sources[static_cast<std::size_t>(i)];
    const unsigned pick = rng() % 6;
    static constexpr long long kFixed[] = {-257, -256, -32, -1, 1, 31, 32, 256, 3200};
    src.Offset = pick == 0  ? 0
                 : pick < 3 ? kFixed[rng() % 9]
                 : pick < 5 ? static_cast<long long>(rng() % 4001) - 2000
                            : static_cast<long long>(rng() % 40001) - 20000;
    d << " off" << i << "=" << src.Offset;
    if (!warp || i == 0 || rng() % 3 == 0) continue;
    const ReplayData& reference = g.Store.Data()[0];
    const ReplayData& run = g.Store.Data()[static_cast<std::size_t>(i)];
    const long long referenceSamples =
        static_cast<long long>(std::min<std::size_t>(
            reference.Buttons.size(), static_cast<std::size_t>(std::max(0, reference.Seconds)))) *
        32;
    const long long runSamples =
        static_cast<long long>(std::min<std::size_t>(
            run.Buttons.size(), static_cast<std::size_t>(std::max(0, run.Seconds)))) *
        32;
    if (runSamples == 0) continue;
    WarpedReplay& w = g.Held->emplace_back(
        WarpReplay(run, RandomCorrespondence(referenceSamples, runSamples, rng)));
    src.Data = &w.Data;
    src.Offset = g.Extras.Sources[0].Offset;
    d << " warp" << i;
    if (rng() % 2 == 0) {
      g.Extras.Deltas.push_back({g.Store.ColorValue(i), src.Offset, w.Map});
      d << " delta" << i;
    }
  }
  g.Description += d.str();
}

}  // namespace traxelo::testing
