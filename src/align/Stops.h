#pragma once

#include <vector>

#include "align/Features.h"

namespace traxelo::align {

/// A race part with the stretches where the car stood still cut down to their first sample.
/// A standing car's inputs are flat and say nothing of the place beyond the one it stands at,
/// so the warp never has to cross them, however long the stand.
struct WithoutStops {
  RaceChannels Channels;  ///< the samples kept
  std::vector<int> Kept;  ///< the race sample of every kept sample; empty when none was cut
  std::vector<int>
      Ends;  ///< for every kept sample, the race sample after its stand (or itself + 1)

  /// The race sample of kept sample c.
  int Sample(int c) const { return Kept.empty() ? c : Kept[static_cast<std::size_t>(c)]; }
  /// The race sample after kept sample c's stand, c's own sample + 1 when it did not stand.
  int End(int c) const { return Kept.empty() ? c + 1 : Ends[static_cast<std::size_t>(c)]; }
};

/// The race part without its stands: throttle and brake released and the wheel near the centre
/// for at least two seconds. A car at racing speed is never on neither pedal for that long.
WithoutStops CutStops(RaceChannels channels);

/// The kept samples of a cut race part that stand for a stand, in order.
std::vector<int> StandsOf(const WithoutStops& cut);

/// Whether any of `stands` lies in [lo, hi].
bool StandWithin(const std::vector<int>& stands, int lo, int hi);

/// The correspondence of the race parts from one of the cut ones (`path`: the run's kept sample
/// for each of the reference's): through a stand of the reference the run waits, through a
/// stand of both they stand side by side.
std::vector<int> Uncut(const std::vector<int>& path, const WithoutStops& reference,
                       const WithoutStops& run, int referenceSamples);

}  // namespace traxelo::align
