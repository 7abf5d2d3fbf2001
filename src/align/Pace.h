#pragma once

#include <vector>

#include "align/Features.h"
#include "data/Design.h"

namespace traxelo::align {

/// How far a car has gone by each sample of its race part, from its pedals alone: a rough car
/// that the throttle drives towards its top speed, that drag holds back and the brake slows
/// down, integrated from rest at the start. In seconds at top speed; rising with every sample.
/// Only its shape between two known places means anything: power and drag are guesses.
/// `brakeScale`: how much harder the brake slows this car in units of its own top speed. A car
/// that is slower all round by a factor p (p samples for each of a faster car's) brakes from a
/// lower speed for a shorter time, yet its brakes slow it down as hard as the other's: at p it
/// loses the same share of its speed in a braking p times shorter, as the two cars do.
std::vector<double> PedalDistance(const RaceChannels& channels, double brakeScale = 1.0);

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
