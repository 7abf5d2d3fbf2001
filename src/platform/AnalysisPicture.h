#pragma once

#include <QFont>
#include <QImage>

#include "analysis/AnalysisScene.h"
#include "analysis/Workers.h"

namespace traxelo {

/// The font of the analysis picture's text at `scale`: fixed, so that the window and
/// `traxelo-cli render --analysis` rasterise the same glyphs.
QFont AnalysisFont(double scale);

/// Paints a laid-out scene onto `image` (device pixels, the scene's size, 32-bit RGB): black
/// background, grid, traces, button marks, captions and the time axis. The lanes are shared
/// among up to `workers` threads; the pixels are the same for any number.
void PaintAnalysisScene(const AnalysisScene& scene, QImage& image, int workers = RedrawWorkers());

/// The analysis lanes and time axis of the session for `view`, W·S × H·S device pixels with the
/// device pixel ratio S. The window's picture and `render --analysis` both come from here.
QImage RenderAnalysisPicture(const ViewSession& session, const AnalysisView& view,
                             PyramidCache& cache, AnalysisScene& scene);

/// The same into `image`, whose memory is kept when its size already fits: a window redraws
/// many times a second. Scene and picture are shared among up to `workers` threads.
void RenderAnalysisInto(const ViewSession& session, const AnalysisView& view, PyramidCache& cache,
                        AnalysisScene& scene, QImage& image, int workers = RedrawWorkers());

}  // namespace traxelo
