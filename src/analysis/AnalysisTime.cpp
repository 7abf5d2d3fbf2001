/*
 * Arithmetic of the visible stretch of the time axis and the placing of its ticks, with no state
 * kept between calls. Zooming and panning only propose a range; ClampRange then settles its width
 * and after that its position. Ticks are chosen in race seconds and converted back to axis samples
 * for their pixel columns.
 */
#include "analysis/AnalysisTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace traxelo {

namespace {

constexpr double kAxisSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};

}  // namespace

TimeRange ClampRange(TimeRange range, TimeRange whole) {
  const double wholeSpan = std::max(0.0, whole.span());
  // The inner min keeps the lower bound from exceeding the upper one, which std::clamp requires.
  double span = std::clamp(range.span(), std::min(MinRangeSamples, wholeSpan), wholeSpan);
  if (!(span >= 0)) span = wholeSpan;  // NaN from a degenerate range
  const double from = std::clamp(range.From, whole.From, whole.To - span);
  return {from, from + span};
}

TimeRange ZoomRange(TimeRange range, TimeRange whole, double anchor, double factor) {
  // Negated so that a NaN factor also ends here, as zero and negative ones do.
  if (!(factor > 0)) return ClampRange(range, whole);
  anchor = std::clamp(anchor, 0.0, 1.0);
  const double at = range.From + anchor * range.span();
  const double wholeSpan = std::max(0.0, whole.span());
  // Limited before the edges are placed: ClampRange alone would keep From, and the anchored time
  // would slide at the zoom limits.
  const double span =
      std::clamp(range.span() / factor, std::min(MinRangeSamples, wholeSpan), wholeSpan);
  return ClampRange({at - anchor * span, at - anchor * span + span}, whole);
}

TimeRange PanRange(TimeRange range, TimeRange whole, double samples) {
  return ClampRange({range.From + samples, range.To + samples}, whole);
}

double TimeAxisStep(double pixelsPerSecond, double minSpacing) {
  // At 100 pixels per second and a spacing of 80, 0.5 gives 50 and fails, 1 gives 100 and is
  // taken.
  for (const double step : kAxisSteps)
    if (step * pixelsPerSecond >= minSpacing) return step;
  return kAxisSteps[std::size(kAxisSteps) - 1];
}

std::vector<TimeAxisTick> TimeAxisTicks(TimeRange range, int width, double minSpacing) {
  std::vector<TimeAxisTick> ticks;
  if (width <= 0 || !(range.span() > 0)) return ticks;
  const double seconds = range.span() / SamplesPerSecond;
  const double pixelsPerSecond = width / seconds;
  const double step = TimeAxisStep(pixelsPerSecond, minSpacing);
  const double first = RaceSecondsOfAxisSample(range.From);
  const double last = RaceSecondsOfAxisSample(range.To);
  const bool minutes = std::max(std::fabs(first), std::fabs(last)) >= 60;
  // Ticks are counted in whole steps from the race start, so they never drift.
  const auto firstIndex = static_cast<long long>(std::ceil(first / step - 1e-9));
  // The 1e-9 keeps a tick on the edge: 0.3 / 0.1 comes out just below 3.
  const auto lastIndex = static_cast<long long>(std::floor(last / step + 1e-9));
  for (long long i = firstIndex; i <= lastIndex; ++i) {
    const double s = static_cast<double>(i) * step;
    TimeAxisTick& tick = ticks.emplace_back();
    tick.Sample = AxisSampleOfRaceSeconds(s);
    tick.X = (tick.Sample - range.From) * width / range.span();
    tick.Label = TimeAxisLabel(s, step, minutes);
  }
  return ticks;
}

}  // namespace traxelo
