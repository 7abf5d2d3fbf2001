#include "analysis/PyramidCache.h"

namespace traxelo {

void PyramidCache::beginFrame() {
  for (auto& [key, e] : m_replays) e.Used = false;
  for (auto& [key, e] : m_deltas) e.Used = false;
}

void PyramidCache::endFrame() {
  std::erase_if(m_replays, [](const auto& entry) { return !entry.second.Used; });
  std::erase_if(m_deltas, [](const auto& entry) { return !entry.second.Used; });
}

const MinMaxPyramid& PyramidCache::replay(long long runId, long long referenceId,
                                          const ReplayData& data) {
  Entry<MinMaxPyramid>& e = m_replays[{runId, referenceId}];
  e.Used = true;
  // Ids are never reused, so an entry with this key holds these samples; the store may have
  // moved them (an entry removed before it), which only changes where they are.
  if (!e.Pyramid || e.Pyramid->samples() != MinMaxPyramid::SamplesOf(data)) {
    e.Pyramid = std::make_unique<MinMaxPyramid>(data);
    ++m_builds;
  } else {
    e.Pyramid->rebind(data);
  }
  return *e.Pyramid;
}

const DeltaPyramid& PyramidCache::delta(long long runId, long long referenceId,
                                        std::span<const std::int32_t> map) {
  Entry<DeltaPyramid>& e = m_deltas[{runId, referenceId}];
  e.Used = true;
  if (!e.Pyramid || e.Pyramid->count() != std::ssize(map)) {
    e.Pyramid = std::make_unique<DeltaPyramid>(map);
    ++m_builds;
  } else {
    e.Pyramid->rebind(map);
  }
  return *e.Pyramid;
}

std::size_t PyramidCache::bytes() const {
  std::size_t total = 0;
  for (const auto& [key, e] : m_replays) total += e.Pyramid ? e.Pyramid->bytes() : 0;
  for (const auto& [key, e] : m_deltas) total += e.Pyramid ? e.Pyramid->bytes() : 0;
  return total;
}

}  // namespace traxelo
