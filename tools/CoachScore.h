#pragma once

// Scores coaching answers against the car model's truth. The accuracy tool and the tests use
// the same checks, so a trivial answer fails the tests the way it would fail the figures.

#include <array>
#include <cstdint>
#include <vector>

#include "CarModel.h"
#include "coach/Coach.h"

namespace traxelo::coachscore {

/// A circuit with a reference, a null run and a perturbation run, all finishing the same laps.
struct Case {
  carmodel::Circuit Track;
  carmodel::Run Reference, Null, Perturbed;
  carmodel::Cause Injected = carmodel::Cause::None;
  std::vector<int> PerturbedCorners;  ///< corner indices within the lap
};

/// The case of `seed`: `laps` laps, `cause` injected at three corners that reach 45 % of lock.
Case MakeCase(std::uint32_t seed, int laps, carmodel::Cause cause);

/// What the checks found, summed over whatever was scored.
struct Tally {
  int LapCountsChecked = 0, LapCountsRight = 0;
  std::vector<double> BoundaryError, LapSecondsError;  ///< samples, seconds
  double CornersTrue = 0, CornersFound = 0, CornersDetected = 0, FalseCorners = 0;
  std::vector<double> ApexError;
  double NumberedChecked = 0, NumberedAlike = 0;
  std::vector<double> LostError;  ///< |time_lost − truth|, seconds
  double WorstSumGap = 0;
  std::array<std::array<int, 7>, 7> Confusion{};  ///< [injected][claimed]
  double Perturbed = 0, Named = 0, Untouched = 0, NullClaims = 0;
  int LeaderChecked = 0, LeaderRight = 0;
  std::vector<double> NoiseFloors;

  double Recall() const { return CornersTrue > 0 ? CornersFound / CornersTrue : 1; }
  double FalseShare() const { return CornersDetected > 0 ? FalseCorners / CornersDetected : 0; }
  double NumberingShare() const {
    return NumberedChecked > 0 ? NumberedAlike / NumberedChecked : 1;
  }
  double NamedShare() const { return Perturbed > 0 ? Named / Perturbed : 1; }
  double NullClaimShare() const { return Untouched > 0 ? NullClaims / Untouched : 0; }
  void Add(const Tally& other);
};

/// Laps found for `run` against its true crossings (which end complete laps).
void ScoreLaps(const carmodel::Run& run, const std::vector<coach::Lap>& laps, Tally& t);

/// Corners of the reference against the model's corners on its complete laps.
void ScoreCorners(const carmodel::Run& reference, const std::vector<coach::Corner>& corners,
                  Tally& t);

/// Losses and reasons of one run against the truth. `perturbed` lists the corner indices where
/// the run's cause was injected (empty for a null run).
void ScoreRun(const Case& c, const carmodel::Run& run, const coach::RunCoaching& coaching,
              carmodel::Cause injected, const std::vector<int>& perturbed, Tally& t);

/// Runs the whole pipeline (laps, corners, alignment, coaching) on a case and scores it.
void ScoreCase(const Case& c, Tally& t);

}  // namespace traxelo::coachscore
