#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "coach/Corners.h"
#include "coach/Laps.h"
#include "coach/Signals.h"
#include "data/ReplayStore.h"

namespace traxelo::coach {

/// Why a stretch lost time, from the fixed set the reports use.
enum class Reason {
  None,
  EarlyBraking,
  LateBraking,
  Coasting,
  LateThrottle,
  Corrections,
  SlowerMidCorner
};

/// The reason's name in the reports: "early-braking" … "none".
std::string_view ReasonName(Reason reason);

/// The reference, read once for all runs: laps, corners, and its own lap-to-lap scatter.
struct Reference {
  Signals Inputs;                ///< its channels, flattened
  std::vector<double> Steering;  ///< its steering, lightly smoothed
  std::vector<Lap> Laps;
  std::vector<Corner> Corners;
  /// Seconds of stretch time the reference itself varies by from lap to lap (robust spread
  /// pooled over its corners, ×√2 for two drivers with that scatter); losses within it are
  /// noise.
  double NoiseFloor = 0;
  /// Per corner number (index Number − 1): the reference's spread of the figures behind the
  /// reasons across its laps. A corner sees only a few laps, so the spread is pooled over all
  /// corners and today every entry holds the same value.
  std::vector<double> BrakeSpread, CoastSpread, PickupSpread, CorrectionsSpread;
  /// Per corner number: the reference's usual count of steering reversals through the corner.
  std::vector<double> UsualCorrections;
};

/// Reads laps, corners and scatter of `reference`; `donors` lend a finish to a file without one.
Reference ReadReference(const TInputData& reference,
                        std::span<const TInputData* const> donors = {});

/// What one run did in one of the reference's stretches.
struct CornerLoss {
  Corner Ref;  ///< the stretch, in samples of the reference
  double TimeLost = 0, EntryLost = 0, MidLost = 0, ExitLost = 0;  ///< seconds, + slower
  Reason Why = Reason::None;
  double Confidence = 0;  ///< 0 … 1
  /// The figures behind the reason, run minus reference; empty where not applicable.
  std::optional<double> BrakeOnset;      ///< seconds, + later
  std::optional<double> Coast;           ///< seconds more without either pedal
  std::optional<double> ThrottlePickup;  ///< seconds, + later after the apex
  std::optional<int> Corrections;        ///< more reversals of the steering
};

/// One run against the reference.
struct RunCoaching {
  bool Matches = true;              ///< false: the run is not on the reference's circuit
  std::vector<CornerLoss> Corners;  ///< the stretches the run finishes, in order
  double TotalLost = 0;  ///< the delta at the end of the last stretch; the sum of TimeLost
};

/// Where and why `run` loses time against the reference, through `correspondence` (one entry
/// per reference sample, as `align::AlignReplays` gives for the reference and `run`).
RunCoaching CoachRun(const Reference& ref, const TInputData& run,
                     std::span<const std::int32_t> correspondence);

}  // namespace traxelo::coach
