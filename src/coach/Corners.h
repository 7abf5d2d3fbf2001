#pragma once

#include <span>
#include <vector>

#include "coach/Laps.h"
#include "coach/Signals.h"
#include "data/ReplayStore.h"

namespace traxelo::coach {

/// Corners are read from the steering averaged over this many samples either side.
inline constexpr int CornerSmoothing = 2;

/// Full lock of the wheel in steering units.
inline constexpr int FullLock = 127;

/// A corner of the reference on one lap and the stretch of track it owns: [Start, End).
struct Corner {
  int Lap = 1;        ///< from 1, as `FindLaps` counts
  int Number = 1;     ///< from 1 within the lap; the same corner keeps it on every lap
  int Direction = 1;  ///< −1 left, +1 right
  int Start = 0;      ///< the previous corner's end (the race start for the first)
  int TurnIn = 0;     ///< where the arc builds up: entry before, mid-corner after
  int Apex = 0;       ///< where the arc peaks
  double HalfIn = 0;  ///< where the arc first reaches half its peak (between samples)
  int End = 0;        ///< exclusive: the steering has unwound half way, or the next lift
  double Peak = 0;    ///< largest |steering| of the arc
};

/// The corners of the reference on its complete laps, numbered per lap. Their stretches tile the
/// race from the race start to the end of the last complete lap without gap or overlap.
std::vector<Corner> FindCorners(const TInputData& reference, std::span<const Lap> laps);
/// The same from flattened inputs and their steering smoothed by `CornerSmoothing`.
std::vector<Corner> FindCorners(const Signals& reference, const std::vector<double>& steering,
                                std::span<const Lap> laps);

/// One steering arc: a stretch of one sign that reaches a corner's lock.
struct Arc {
  int Direction = 1;
  int From = 0, To = 0;  ///< [From, To)
  int TurnIn = 0, Apex = 0, Unwound = 0;
  double HalfIn = 0;  ///< the last rise through half the peak before the apex, interpolated
  double Peak = 0;
};

/// The arcs of `steering` (smoothed) in [from, to) that reach `minPeak`.
std::vector<Arc> FindArcs(const std::vector<double>& steering, int from, int to, double minPeak);

}  // namespace traxelo::coach
