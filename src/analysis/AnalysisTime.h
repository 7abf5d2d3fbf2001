#pragma once

#include <string>
#include <vector>

#include "data/ReplayStore.h"
#include "data/TimeText.h"

namespace traxelo {

/// The axis sample of the race start: the lead-in lies before it.
inline constexpr long long RaceStartSample = LeadInSamples;

/// The narrowest time range the analysis view zooms to, in samples (two seconds).
inline constexpr double MinRangeSamples = 2.0 * SamplesPerSecond;

/// A stretch of the time axis in axis samples, fractional: From is at the left edge, To at the
/// right.
struct TimeRange {
  double From = 0;
  double To = 0;

  double span() const { return To - From; }
  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

/// The axis sample of race time `seconds` (0 is the race start, the lead-in negative).
inline double AxisSampleOfRaceSeconds(double seconds) {
  return static_cast<double>(RaceStartSample) + seconds * SamplesPerSecond;
}
/// The race time of axis sample k.
inline double RaceSecondsOfAxisSample(double k) {
  return (k - static_cast<double>(RaceStartSample)) / SamplesPerSecond;
}

/// `range` moved and narrowed to lie inside `whole`, at least MinRangeSamples wide (or `whole`
/// itself when that is narrower).
TimeRange ClampRange(TimeRange range, TimeRange whole);

/// Zooms by `factor` (> 1 zooms in) keeping the time at `anchor` (0 left edge … 1 right edge)
/// in place, clamped as ClampRange does; continuous from `whole` down to MinRangeSamples.
TimeRange ZoomRange(TimeRange range, TimeRange whole, double anchor, double factor);

/// Moves by `samples` (positive is later), kept inside `whole`.
TimeRange PanRange(TimeRange range, TimeRange whole, double samples);

/// One tick of the time axis.
struct TimeAxisTick {
  double Sample = 0;  ///< axis sample
  double X = 0;       ///< device pixel column, fractional
  std::string Label;
};

/// The time axis's step in seconds: the first of 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30 s, 1, 2, 5,
/// 10 min whose ticks lie at least `minSpacing` pixels apart when `pixelsPerSecond` (the largest
/// step when none does).
double TimeAxisStep(double pixelsPerSecond, double minSpacing);

/// The ticks of `range` drawn across `width` device pixels, with labels at least `minSpacing`
/// pixels apart.
std::vector<TimeAxisTick> TimeAxisTicks(TimeRange range, int width, double minSpacing);

}  // namespace traxelo
