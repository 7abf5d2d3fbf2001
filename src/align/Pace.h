#pragma once

#include <vector>

#include "align/Features.h"
#include "data/Design.h"

namespace traxelo::align {

/// A rough car that the throttle drives towards its top speed, that drag holds back and the
/// brake slows down, in units of its own top speed per second. The known places either side of
/// a stretch set its scale, so only the proportions matter.
struct PedalCar {
  double Power;    ///< gained from rest on full throttle
  double Drag;     ///< lost at top speed
  double Braking;  ///< lost with the brake on
  /// The throttle (0 … below 1) up to which the car only holds its speed; the pedal past it
  /// drives the car. 0: every bit of throttle does.
  double Holding;
};

/// Every bit of throttle drives the car: full throttle from rest gets it to about two thirds of
/// its top speed within ten seconds, drag keeps full throttle just short of the top, and the
/// brake takes it from the top to a stand in under eight seconds, a little less than a firm
/// braking does (a braking is firm only at its start). Two cars of about one pace hold their
/// corner speeds on much the same part throttle for much the same time, so the errors of taking
/// it for drive cancel between them.
inline constexpr PedalCar EveryThrottleDrives{0.1, 0.01, 0.13, 0.0};

/// Part throttle only holds the car's speed: through a corner, and rolling up to one after
/// braking early. A much slower driver does both for longer than the other, seconds at the
/// corner's speed that a car driven by any throttle would spend gaining speed. A driver holding
/// a speed presses the pedal about three quarters down (on keys, holds that share of each
/// rhythm); only the pedal past 85 % drives this car, which then gains its speed sooner.
inline constexpr PedalCar PartThrottleHolds{0.14, 0.01, 0.12, 0.85};

/// How far a car has gone by each sample of its race part, from its pedals alone: the rough
/// `car` integrated from rest at the start. In seconds at top speed; rising with every sample.
/// Only its shape between two known places means anything: power and drag are guesses.
/// `brakeScale`: how much harder the brake slows this car in units of its own top speed. A car
/// that is slower all round by a factor p (p samples for each of a faster car's) brakes from a
/// lower speed for a shorter time, yet its brakes slow it down as hard as the other's: at p it
/// loses the same share of its speed in a braking p times shorter, as the two cars do.
/// `tapPeriod`: the rhythm of a keyboard driver's taps (0 for pedals), over which the throttle
/// counts as the share held down, as a pedal would show it.
std::vector<double> PedalDistance(const RaceChannels& channels, double brakeScale = 1.0,
                                  const PedalCar& car = EveryThrottleDrives, int tapPeriod = 0);

/// The run's place for every reference sample strictly between i0 and i1, given that reference
/// sample i0 is at run sample j0 and i1 at j1: each car covers the same share of its own
/// estimated distance (`PedalDistance`) between the two places, so a car that brakes early or
/// rolls slowly spends more of the stretch's samples there. Empty where either estimate does
/// not move or j1 ≤ j0.
std::vector<double> PlacesByDistance(const std::vector<double>& referenceDistance,
                                     const std::vector<double>& runDistance, int i0, int i1, int j0,
                                     int j1);

/// Whether the run's pace over the stretch (i0, i1) of the reference, (j0, j1) of the run, differs
/// from the reference's by more than a few per cent: one car is slower there.
bool PacesDiffer(int i0, int i1, int j0, int j1);

/// Likewise, by more than 12 %: one car is much slower there.
bool OneMuchSlower(int i0, int i1, int j0, int j1);

}  // namespace traxelo::align
