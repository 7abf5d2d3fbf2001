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
/// With `kinks` > 0 that share of the corners (on average) is a gentle kink: a small, slow
/// steering arc taken nearly flat out.
Circuit MakeCircuit(std::uint32_t seed, int corners = 14, double longStraights = 0,
                    double kinks = 0);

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
  double PaceScale = 1;     ///< the driver's whole pace: 0.75 laps a quarter slower
  double EarlyBraking = 0;  ///< seconds: each brake point up to this much earlier
  double StopAtLap = -1;    ///< laps from the start where the car stops; < 0 never
  double StopSeconds = 0;   ///< how long it stands there before it rejoins from rest
};

/// Where a car came to a stand and set off again, as samples of its run.
struct Stop {
  int Slowing = 0;  ///< the car starts to slow down for the stop
  int Still = 0;    ///< the first sample standing
  int Rejoin = 0;   ///< the first sample moving again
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
  /// Where the car stood still; its place there says nothing of the other run's time.
  std::vector<Stop> Stops;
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

/// The kinds of pairs that players compare, each harder than two calm drivers in its own way.
enum class PairKind {
  Calm,            ///< `MakePair`, the style mix from the seed
  Varied,          ///< `MakeVariedPair`, the style mix from the seed
  KeyboardWheel,   ///< a varied pair, keys against a wheel (either way round)
  Kinks,           ///< a circuit with many gentle kinks
  Slower,          ///< one driver a quarter slower (either way round), braking up to 1 s earlier
  RunStops,        ///< the run stops for 3–60 s mid-race (a spin or an off), then rejoins
  ReferenceStops,  ///< the reference does
  Retires,         ///< the run ends at about 60 % of the race
  ExtraLap,        ///< the run drives one lap more
  MissingLap,      ///< the run drives one lap less
  OtherCircuit,    ///< the run is on a different circuit: there is no true correspondence
};

/// Every kind, in the order above.
std::vector<PairKind> AllKinds();

/// A short name for a kind, "run-stops".
const char* KindName(PairKind kind);

/// A pair of `kind` from `seed`, about `raceSeconds` of racing; the knobs as `MakeVariedPair`.
Pair MakeKindPair(PairKind kind, std::uint32_t seed, double raceSeconds);

/// For every sample i of `reference`, the sample of `run` nearest to the same place: the lead-in
/// maps to itself, and places the run never reached map to its last sample.
std::vector<int> TrueCorrespondence(const Run& reference, const Run& run);

/// How far a correspondence is from the truth, over the reference's race part up to the last place
/// the run reached (beyond it the truth is only the run's last sample).
struct Score {
  double Median = 0;      ///< median |j − j_true| in samples
  double P95 = 0;         ///< 95th percentile of |j − j_true|
  double EventShare = 0;  ///< share of brake onsets and apexes within 3 samples of the truth
  int Events = 0;         ///< how many brake onsets and apexes were scored
  double BrakeShare = 0;  ///< the share among brake onsets alone
  double ApexShare = 0;   ///< the share among apexes alone
  /// Stops of either run, and how many of them the correspondence recovered from: within 8
  /// samples at the first apex after the rejoin and at 95 % of the samples from there on.
  int Stops = 0;
  int Recovered = 0;
  /// Per stop: the reference sample of the first apex after the rejoin, the error there and the
  /// 95th percentile of the errors from there on (to see how a recovery failed).
  struct Recovery {
    int Apex = 0;
    int Error = 0;
    double P95After = 0;
  };
  std::vector<Recovery> Recoveries;
};

/// Scores `j` (one entry per reference sample) against the true correspondence. Around a stop
/// of either run, from where it slows down to the first apex after it rejoins, the samples and
/// events are left out: there the recovery is scored instead.
Score ScoreCorrespondence(const std::vector<int>& j, const Run& reference, const Run& run);

}  // namespace traxelo::drivermodel
