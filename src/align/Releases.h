#pragma once

#include <cstdint>
#include <vector>

namespace traxelo::align {

/// Where each braking of a brake channel (0 … 1) ends: the first sample of its last fall to
/// zero. Keys let go at once; a pedal falls off over a few samples, and its first fall is where
/// the driver lifted the foot.
std::vector<int> BrakeReleases(const std::vector<float>& brake);

/// Pins the reference's brake releases (`reference`, in order) inside steady stretches
/// (`informative` 0) to the run's (`run`, in order): where exactly one of the run's lies within
/// reach of the place `guesses` gives, that reference sample's path is set to it and marked
/// informative. Releases past the run's last sample `runLast`, near a stand of either car
/// (`refStands` on the reference, `runStands` on the run), or in stretches where one car is much
/// slower are left alone.
void PinReleases(std::vector<int>& path, const std::vector<int>& guesses,
                 std::vector<std::uint8_t>& informative, const std::vector<int>& reference,
                 const std::vector<int>& run, int runLast, const std::vector<int>& refStands,
                 const std::vector<int>& runStands);

}  // namespace traxelo::align
