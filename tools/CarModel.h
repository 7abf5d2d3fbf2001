#pragma once

// A point-mass car on an invented circuit, driven by a model driver. Unlike the alignment's
// driver model, the speed here follows from the inputs: throttle accelerates, brake decelerates,
// coasting drags, a corner's grip caps the speed and exceeding it slides the car wide, and
// sawing at the wheel scrubs speed. So a driver who brakes early or picks up the throttle late
// loses time because of what the inputs did, and the loss is known from the track position.

#include <cstdint>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo::carmodel {

/// One corner of a circuit; the straight before it runs from the previous corner's end.
struct Corner {
  double Start = 0;     ///< metres from the line where the corner begins
  double Length = 0;    ///< metres along the racing line
  int Direction = 1;    ///< −1 left, +1 right
  double Severity = 0;  ///< 0 a kink … 1 a hairpin
  double Apex() const { return Start + Length / 2; }
  /// Peak steering the corner asks for, in steering units (full lock is 127).
  double Lock() const { return 20 + 100 * Severity; }
};

/// A closed circuit; the line sits on the straight after the last corner.
struct Circuit {
  std::vector<Corner> Corners;
  double LapLength = 0;
};

/// An invented circuit, the same for the same seed.
Circuit MakeCircuit(std::uint32_t seed, int corners = 10);

/// What a perturbation run does differently at its chosen corners.
enum class Cause {
  None,
  EarlyBraking,
  LateBraking,
  Coasting,
  LateThrottle,
  Corrections,
  SlowerMidCorner
};

/// A driver: the reference's habits with lap-to-lap scatter, plus an optional injected cause.
struct Driver {
  std::uint32_t Seed = 1;  ///< draws the lap-to-lap scatter
  double Pace = 1;         ///< corner speeds as a share of the grip
  Cause Injected = Cause::None;
  std::vector<int> Perturbed;  ///< corner indices (within a lap) where `Injected` acts
};

/// A corner as the car passed it on one lap.
struct CornerPass {
  int Lap = 0;        ///< from 1
  int Index = 0;      ///< the corner within the lap, from 0
  int Apex = 0;       ///< sample where the car passes the corner's middle
  int Direction = 1;  ///< −1 left, +1 right
  double Lock = 0;    ///< nominal peak steering
  bool Perturbed = false;
};

/// A driven race with its truth.
struct Run {
  TInputData Data;
  std::vector<double> Position;  ///< metres from the line, summed over laps, per sample
  std::vector<int> Crossings;    ///< samples where laps 2, 3 … begin, and the finish
  std::vector<CornerPass> Corners;
  int Samples() const { return static_cast<int>(Position.size()); }
};

/// Drives `laps` whole laps from a standing start after the lead-in, lifts off at the line and
/// rolls for a few seconds; the replay ends on a whole second.
Run Drive(const Circuit& circuit, const Driver& driver, int laps);

/// The same run cut to its first `samples` samples (whole seconds are kept).
Run Truncate(const Run& run, int samples);

/// For every sample i of `reference`, how far `run` is behind at the place the reference is, in
/// seconds (sub-sample, from the positions); places the run never reached give NaN.
std::vector<double> TrueDelta(const Run& reference, const Run& run);

}  // namespace traxelo::carmodel
