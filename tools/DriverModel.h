#pragma once

// A deterministic driver model: an invented circuit and drivers who lap it, each with their own
// pace, braking and steering habits. It produces replays whose every sample has a known place on
// the track, so an alignment of two runs can be scored against the truth.

#include <cstdint>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo::drivermodel {

/// One piece of a circuit: a straight (`Direction` 0) or a corner to the left (−1) or right (+1).
struct Section {
  double Length = 0;    ///< metres along the racing line
  int Direction = 0;    ///< 0 straight, −1 left, +1 right
  double Severity = 0;  ///< 0 a kink … 1 a hairpin (corners only)
};

/// A closed circuit, driven from the start of its first section.
struct Circuit {
  std::vector<Section> Sections;
  double LapLength() const;
};

/// An invented circuit of straights and corners, the same for the same seed. With
/// `longStraights` > 0 that share of the straights (on average) is a long flat stretch of
/// 0.6 … 1.6 km, where the inputs say nothing for many seconds.
Circuit MakeCircuit(std::uint32_t seed, int corners = 14, double longStraights = 0);

/// How the driver's inputs reach the game.
enum class InputStyle { Wheel, Keyboard };

/// A driver's habits. Pace, braking and steering are drawn from the seed within the bounds the
/// model promises: pace per section ±10 %, brake points ±0.3 s, pressures and steering ±15 %.
struct Driver {
  std::uint32_t Seed = 1;
  InputStyle Style = InputStyle::Wheel;
  double MistakesPerLap = 0.3;  ///< a run wide now and then, on average
  int TapPeriod = 8;            ///< keyboard: samples per tap pattern
  int TapJitter = 0;            ///< keyboard: taps start up to this many samples early or late
  double Noise = 1;             ///< scale of the wheel's wander, blips and jitter
  /// Spread of the braking pressure per corner around the driver's own, ±; the driver's own
  /// stays within ±10 %, so the whole stays within ±15 %.
  double PressureSpread = 0.045;
};

/// A driven run: the replay's channels and, for every sample, where the car was.
struct Run {
  ReplayData Data;
  /// Metres from the start line, summed over laps; 0 before and at the race start.
  std::vector<double> Position;
  /// Samples where the driver starts to brake (brake rises from 0), race part only.
  std::vector<int> BrakeOnsets;
  /// Samples where the car passes the middle of a corner.
  std::vector<int> Apexes;
  int Samples() const { return static_cast<int>(Position.size()); }
};

/// Drives `laps` laps (fractions allowed) from a standing start after the lead-in, then stops
/// the replay at the end of the second in which the distance is covered.
Run Drive(const Circuit& circuit, const Driver& driver, double laps);

/// The same run cut to its first `samples` samples (whole seconds are kept).
Run Truncate(const Run& run, int samples);

/// Two drivers on one circuit, all drawn from `seed`: about `raceSeconds` of racing each (the
/// same distance, so one finishes earlier).
struct Pair {
  Circuit Track;
  Run Reference;
  Run Other;
};
Pair MakePair(std::uint32_t seed, double raceSeconds, InputStyle referenceStyle,
              InputStyle otherStyle);

/// Like `MakePair`, but the drivers' knobs (tap rhythm, noise, mistakes, pressure spread) and the
/// circuit's long straights are drawn from `seed` too, within the tolerances the model promises.
Pair MakeVariedPair(std::uint32_t seed, double raceSeconds, InputStyle referenceStyle,
                    InputStyle otherStyle);

/// For every sample i of `reference`, the sample of `run` nearest to the same place: the lead-in
/// maps to itself, and places the run never reached map to its last sample.
std::vector<int> TrueCorrespondence(const Run& reference, const Run& run);

/// How far a correspondence is from the truth, over the reference's race part.
struct Score {
  double Median = 0;      ///< median |j − j_true| in samples
  double P95 = 0;         ///< 95th percentile of |j − j_true|
  double EventShare = 0;  ///< share of brake onsets and apexes within 3 samples of the truth
  int Events = 0;         ///< how many brake onsets and apexes were scored
  double BrakeShare = 0;  ///< the share among brake onsets alone
  double ApexShare = 0;   ///< the share among apexes alone
};

/// Scores `j` (one entry per reference sample) against the true correspondence.
Score ScoreCorrespondence(const std::vector<int>& j, const Run& reference, const Run& run);

}  // namespace traxelo::drivermodel
