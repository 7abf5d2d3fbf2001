#pragma once

#include <cstdint>

#include "analysis/AnalysisScene.h"
#include "graph/Raster.h"

namespace traxelo {

/// Colours of the lanes' own pixels (0xFFRRGGBB).
inline constexpr std::uint32_t LaneBackgroundPixel = 0xFF0C0C0C;
inline constexpr std::uint32_t LaneGridPixel = 0xFF262626;
inline constexpr std::uint32_t LaneZeroLinePixel = 0xFF505050;
/// A corner's stretch: a faint blue over the lane's grey.
inline constexpr std::uint32_t LaneBandPixel = 0xFF1A1F2A;

/// The pixel of an envelope's edges: the run's colour at 3/8 over the lane's background.
std::uint32_t EnvelopeEdgePixel(std::uint32_t line);

/// Paints every row of `r` (the scene's size): black, the lanes a shade lighter with the time
/// grid, corner bands, the steering lane's middle and the delta lane's ticks, then each lane's
/// envelopes and its lines. Lanes are painted on up to `workers` threads; the pixels are the
/// same for any number.
void PaintLanes(const AnalysisScene& scene, const RasterView& r, int workers);

}  // namespace traxelo
