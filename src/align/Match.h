#pragma once

#include <vector>

#include "align/Features.h"
#include "align/Stops.h"

namespace traxelo::align {

/// The match of two cut race parts along `path` (the run's kept sample for each of the
/// reference's), as `Alignment::Match` describes it, over the reference's first `rows` kept
/// samples at most (those before the place where the run ended); the seconds around either
/// car's stands are left out.
double MatchAlong(const std::vector<int>& path, const Features& r, const Features& s,
                  const WithoutStops& rCut, const WithoutStops& sCut, int rows);

}  // namespace traxelo::align
