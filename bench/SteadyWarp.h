#pragma once

// Warped benchmarks measure the redraw, not the alignment: their correspondences are made up.

#include <cstdint>
#include <vector>

#include "graph/ViewSession.h"

namespace traxelo::bench {

/// Every replay still missing one gets a correspondence to the reference of a run a steady
/// 3 % slower, over `samples` reference samples.
inline void StoreSteadySlowerRuns(ViewSession& session, long long samples) {
  std::vector<std::int32_t> map(static_cast<std::size_t>(samples));
  for (long long i = 0; i < samples; ++i)
    map[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(i * 97 / 100);
  for (const AlignmentJob& job : session.missingAlignments())
    session.storeAlignment(job.ReferenceId, job.RunId, map);
}

}  // namespace traxelo::bench
