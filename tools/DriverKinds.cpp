// The kinds of hard pairs: drivers who stop, who are much slower, who retire, who drive a lap
// more or less, on circuits of gentle kinks or on another circuit altogether.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "DriverModel.h"
#include "ModelRandom.h"

namespace traxelo::drivermodel {

// The list is kept by hand, so a new kind has to be added here as well as in KindName and, if it
// needs its own setup, in MakeKindPair.
std::vector<PairKind> AllKinds() {
  return {PairKind::Calm,     PairKind::Varied,     PairKind::KeyboardWheel,  PairKind::Kinks,
          PairKind::Slower,   PairKind::RunStops,   PairKind::ReferenceStops, PairKind::Retires,
          PairKind::ExtraLap, PairKind::MissingLap, PairKind::OtherCircuit};
}

const char* KindName(PairKind kind) {
  switch (kind) {
    case PairKind::Calm:
      return "calm";
    case PairKind::Varied:
      return "varied";
    case PairKind::KeyboardWheel:
      return "keys-wheel";
    case PairKind::Kinks:
      return "kinks";
    case PairKind::Slower:
      return "slower";
    case PairKind::RunStops:
      return "run-stops";
    case PairKind::ReferenceStops:
      return "ref-stops";
    case PairKind::Retires:
      return "retires";
    case PairKind::ExtraLap:
      return "extra-lap";
    case PairKind::MissingLap:
      return "missing-lap";
    case PairKind::OtherCircuit:
      return "other-circuit";
  }
  // Reached only by a value that none of the cases names.
  return "?";
}

// The draws from `rnd` come in a fixed order, so the same arguments give the same pair. A draw
// added or moved shifts every later one and changes the pairs of existing seeds.
Pair MakeKindPair(PairKind kind, std::uint32_t seed, double raceSeconds) {
  constexpr InputStyle Mixes[][2] = {{InputStyle::Wheel, InputStyle::Wheel},
                                     {InputStyle::Wheel, InputStyle::Keyboard},
                                     {InputStyle::Keyboard, InputStyle::Wheel},
                                     {InputStyle::Keyboard, InputStyle::Keyboard}};
  const auto* mix = Mixes[seed % 4];
  // Rows 1 and 2 are the mixed ones, so one driver has a wheel and the other a keyboard, and the
  // seed decides which.
  if (kind == PairKind::KeyboardWheel) mix = Mixes[1 + seed % 2];
  if (kind == PairKind::Calm) return MakePair(seed, raceSeconds, mix[0], mix[1]);
  if (kind == PairKind::Varied || kind == PairKind::KeyboardWheel)
    return MakeVariedPair(seed, raceSeconds, mix[0], mix[1]);

  Random rnd(seed ^ 0x41D5u);
  const double longStraights = rnd.Chance(0.5) ? rnd.Uniform(0.1, 0.4) : 0.0;
  const double kinks = kind == PairKind::Kinks ? rnd.Uniform(0.4, 0.7) : 0.0;
  Pair pair;
  pair.Track =
      MakeCircuit(seed * 7919u + 13u, 6 + static_cast<int>(seed % 13), longStraights, kinks);
  const double laps = raceSeconds * 62 / pair.Track.LapLength();
  const auto driver = [&](std::uint32_t driverSeed, InputStyle style) {
    Driver d{driverSeed, style};
    d.MistakesPerLap = rnd.Uniform(0, 0.9);
    d.TapPeriod = 6 + static_cast<int>(rnd.Next() % 5);
    d.TapJitter = static_cast<int>(rnd.Next() % 3);
    d.Noise = rnd.Uniform(0.5, 1.8);
    d.PressureSpread = rnd.Uniform(0.0, 0.045);
    return d;
  };
  // The reference is set up before the other driver, in separate statements, because both take
  // their habits from the same stream.
  Driver reference = driver(seed * 2u + 101u, mix[0]);
  Driver other = driver(seed * 2u + 102u, mix[1]);
  double otherLaps = laps;
  Circuit otherTrack = pair.Track;
  switch (kind) {
    case PairKind::Slower: {
      Driver& slow = seed % 2 ? other : reference;
      slow.PaceScale = rnd.Uniform(0.75, 0.8);
      slow.EarlyBraking = 1.0;
      break;
    }
    case PairKind::RunStops:
    case PairKind::ReferenceStops: {
      Driver& stops = kind == PairKind::RunStops ? other : reference;
      // A share of the race distance, so the stop falls before the finish however many laps there
      // are.
      stops.StopAtLap = laps * rnd.Uniform(0.2, 0.75);
      stops.StopSeconds = rnd.Uniform(3, 60);
      break;
    }
    case PairKind::ExtraLap:
      otherLaps = laps + 1;
      break;
    case PairKind::MissingLap:
      // Short races keep at least half a lap: 1.2 laps become 0.5, not 0.2.
      otherLaps = std::max(0.5, laps - 1);
      break;
    case PairKind::OtherCircuit:
      // Shifting the seed by 5 also makes the corner count differ: seed 10 gives 16 corners on the
      // first circuit and 8 on this one.
      otherTrack =
          MakeCircuit(seed * 7919u + 4099u, 6 + static_cast<int>((seed + 5) % 13), longStraights);
      break;
    // Kinks are already in the circuit, and a retirement is cut from the finished run below.
    default:
      break;
  }
  pair.Reference = Drive(pair.Track, reference, laps);
  pair.Other = Drive(otherTrack, other, otherLaps);
  if (kind == PairKind::Retires) {
    // The share is of all samples, lead-in included: 0.6 of 10000 keeps 6000.
    const double share = rnd.Uniform(0.55, 0.65);
    pair.Other = Truncate(pair.Other, static_cast<int>(share * pair.Other.Samples()));
  }
  return pair;
}

}  // namespace traxelo::drivermodel
