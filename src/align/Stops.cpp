#include "align/Stops.h"

#include <algorithm>
#include <cmath>

namespace traxelo::align {
namespace {

// What counts as standing. The hands may rest on the wheel and wander a little; the feet are
// off both pedals. Two seconds is longer than any lift before a braking point.
constexpr float StillSteer = 8.0f / 128;
constexpr float StillPedal = 2.0f / 255;
constexpr int ShortestStand = 2 * SamplesPerSecond;
// The last moments of slowing down and the first of setting off again cover only a few metres,
// less than the other car drives in a few samples: they go with the stand, so that the warp
// never has to follow a car many times slower than the other.
constexpr int SlowBefore = 24;
constexpr int SlowAfter = 48;

bool Still(const RaceChannels& c, int k) {
  return std::fabs(c.Steer[k]) <= StillSteer && c.Throttle[k] <= StillPedal &&
         c.Brake[k] <= StillPedal;
}

}  // namespace

WithoutStops CutStops(RaceChannels channels) {
  WithoutStops out;
  const int n = channels.Size();
  std::vector<std::pair<int, int>> stands;
  for (int k = 0; k < n;) {
    if (!Still(channels, k)) {
      ++k;
      continue;
    }
    int e = k;
    while (e < n && Still(channels, e)) ++e;
    if (e - k >= ShortestStand) {
      const int from = std::max(stands.empty() ? 0 : stands.back().second, k - SlowBefore);
      stands.emplace_back(from, std::min(n, e + SlowAfter));
    }
    k = e;
  }
  if (stands.empty()) {
    out.Channels = std::move(channels);
    return out;
  }
  std::size_t next = 0;
  for (int k = 0; k < n;) {
    const bool standsHere = next < stands.size() && stands[next].first == k;
    const int end = standsHere ? stands[next++].second : k + 1;
    out.Kept.push_back(k);
    out.Ends.push_back(end);
    out.Channels.Steer.push_back(channels.Steer[k]);
    out.Channels.Throttle.push_back(channels.Throttle[k]);
    out.Channels.Brake.push_back(channels.Brake[k]);
    k = end;
  }
  return out;
}

std::vector<int> StandsOf(const WithoutStops& cut) {
  std::vector<int> at;
  for (int c = 0; c < static_cast<int>(cut.Kept.size()); ++c)
    if (cut.End(c) > cut.Sample(c) + 1) at.push_back(c);
  return at;
}

bool StandWithin(const std::vector<int>& stands, int lo, int hi) {
  return std::any_of(stands.begin(), stands.end(), [&](int c) { return c >= lo && c <= hi; });
}

std::vector<int> Uncut(const std::vector<int>& path, const WithoutStops& reference,
                       const WithoutStops& run, int referenceSamples) {
  if (reference.Kept.empty() && run.Kept.empty()) return path;
  std::vector<int> out(static_cast<std::size_t>(referenceSamples));
  for (std::size_t c = 0; c < path.size(); ++c) {
    const int i0 = reference.Sample(static_cast<int>(c));
    const int i1 = reference.End(static_cast<int>(c));
    const int j0 = run.Sample(path[c]);
    const int j1 = run.End(path[c]);
    for (int i = i0; i < i1; ++i) out[i] = std::min(j0 + (i - i0), j1 - 1);
  }
  return out;
}

}  // namespace traxelo::align
