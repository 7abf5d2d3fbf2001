/*
 * Lays a run along a reference's time: WarpReplay finds how many leading map entries have a delta,
 * has WarpThrough copy the run's samples for just that prefix, and keeps the whole map beside
 * them.
 */
#include "graph/Warp.h"

#include <algorithm>
#include <utility>

#include "data/Correspondence.h"

namespace traxelo {

ReplayData WarpThrough(const ReplayData& run, std::span<const std::int32_t> map) {
  ReplayData out;
  // Rounds up: one entry more than a full second needs a second block, and an empty map needs
  // none.
  const auto seconds =
      static_cast<long long>((map.size() + SamplesPerSecond - 1) / SamplesPerSecond);
  out.Seconds = static_cast<std::int32_t>(seconds);
  for (const Channel c :
       {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons}) {
    const std::vector<SampleBlock>& from = ChannelBlocks(run, c);
    std::vector<SampleBlock>& to = ChannelBlocks(out, c);
    to.assign(static_cast<std::size_t>(seconds), SampleBlock{});
    const long long held = static_cast<long long>(from.size()) * SamplesPerSecond;
    // A channel without blocks stays zeroed; the clamp below needs held − 1 to be at least 0.
    if (held == 0 || map.empty()) continue;
    for (long long i = 0; i < seconds * SamplesPerSecond; ++i) {
      // The sample is held within this channel's own blocks, so a channel shorter than the map
      // expects repeats its last sample.
      const long long m = std::clamp<long long>(
          map[static_cast<std::size_t>(std::min<long long>(i, std::ssize(map) - 1))], 0, held - 1);
      to[static_cast<std::size_t>(i / SamplesPerSecond)]
        [static_cast<std::size_t>(i % SamplesPerSecond)] =
            from[static_cast<std::size_t>(m / SamplesPerSecond)]
                [static_cast<std::size_t>(m % SamplesPerSecond)];
    }
  }
  return out;
}

WarpedReplay WarpReplay(const ReplayData& run, Correspondence correspondence) {
  WarpedReplay w;
  w.DeltaSamples = SamplesWithDelta(correspondence.Map,
                                    static_cast<std::size_t>(run.Seconds) * SamplesPerSecond);
  // Past the place where the run ended it has no inputs to show: its traces stop there like a
  // shorter replay's, instead of holding its last sample to the reference's end.
  w.Data =
      WarpThrough(run, std::span<const std::int32_t>(correspondence.Map).first(w.DeltaSamples));
  w.Match = correspondence.Match;
  w.Confident = correspondence.Confident;
  // Moved last, since the delta count and the prefix above read the map.
  w.Map = std::move(correspondence.Map);
  return w;
}

}  // namespace traxelo
