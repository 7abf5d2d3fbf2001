#pragma once

#include <optional>
#include <span>
#include <vector>

#include "coach/Signals.h"
#include "data/ReplayStore.h"

namespace traxelo::coach {

/// One lap of a race: samples [Start, End).
struct Lap {
  int Number = 1;  ///< from 1
  int Start = 0;
  int End = 0;  ///< exclusive
  bool Complete = false;
  double Seconds() const { return static_cast<double>(End - Start) / SamplesPerSecond; }
};

/// Where the race ends: the sample at the line after the last lap, where the driver lifts off
/// for good (no throttle to the end of the file, no brake at first). Empty when the file stops
/// while the car is still racing.
std::optional<int> FindFinish(const TInputData& data);
std::optional<int> FindFinish(const Signals& inputs);

/// The laps of a race from its inputs alone. Lap 1 starts at the race start; a lap ends where
/// the steering of the last lap before the finish repeats. A file that does not finish borrows
/// the finish pattern of the first of `donors` that does (another run on the same circuit).
/// The samples after the last crossing form an incomplete last lap; a race of one lap or less
/// (no crossing before the finish) is one incomplete lap.
std::vector<Lap> FindLaps(const TInputData& data, std::span<const TInputData* const> donors = {});
std::vector<Lap> FindLaps(const Signals& inputs, std::span<const TInputData* const> donors = {});

}  // namespace traxelo::coach
