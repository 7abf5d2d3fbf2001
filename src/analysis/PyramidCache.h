#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "analysis/MinMaxPyramid.h"

namespace traxelo {

/// The pyramids one analysis view uses, built the first time a frame needs them and dropped
/// once a frame no longer does (its replay removed, the reference changed).
class PyramidCache {
 public:
  /// Marks every pyramid unused.
  void beginFrame();
  /// Drops the pyramids the frame did not ask for.
  void endFrame();

  /// The pyramid of replay `runId` (drawn through `referenceId`'s correspondence, 0 for its own
  /// samples), whose samples are `data`.
  const MinMaxPyramid& replay(long long runId, long long referenceId, const ReplayData& data);
  /// The delta pyramid of the correspondence `map` of run `runId` onto `referenceId`.
  const DeltaPyramid& delta(long long runId, long long referenceId,
                            std::span<const std::int32_t> map);

  /// Memory the pyramids take.
  std::size_t bytes() const;
  /// Pyramids built so far.
  long long builds() const { return m_builds; }

 private:
  template <class P>
  struct Entry {
    std::unique_ptr<P> Pyramid;
    bool Used = false;
  };
  using Key = std::pair<long long, long long>;
  std::map<Key, Entry<MinMaxPyramid>> m_replays;
  std::map<Key, Entry<DeltaPyramid>> m_deltas;
  long long m_builds = 0;
};

}  // namespace traxelo
