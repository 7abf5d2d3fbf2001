#pragma once

#include <vector>

#include "data/ReplayStore.h"

namespace traxelo::align {

/// The race part of a replay (from the race start on) as floats: steering −1 … 1, pedals 0 … 1.
struct RaceChannels {
  std::vector<float> Steer;
  std::vector<float> Throttle;
  std::vector<float> Brake;
  int Size() const { return static_cast<int>(Steer.size()); }
};

/// The race part of `data`; empty when it holds no more than the lead-in.
RaceChannels RaceChannelsOf(const ReplayData& data);

/// The features of one run at one level of the pyramid.
struct Features {
  std::vector<float> Steer;     ///< smoothed steering, in units of the run's typical amplitude
  std::vector<float> Turn;      ///< its rate of change, likewise normalised
  std::vector<float> Throttle;  ///< 0 … 1, smoothed
  std::vector<float> Brake;     ///< 0 … 1, smoothed
  /// 1 where the pedals say something of the place, 0 around a stand (slowing down to it and
  /// setting off from it, which the other car does not do there); empty: 1 everywhere
  std::vector<float> PedalTrust;
  int Size() const { return static_cast<int>(Steer.size()); }
};

/// A triangular moving average over 4h + 1 samples, the ends held.
std::vector<float> Smooth(const std::vector<float>& x, int h);

/// The smoothing half-width for two replays: wider when either steers with keys.
int HalfWidthFor(const ReplayData& a, const ReplayData& b);

/// The rhythm of a replay's steering keys in samples; 0 when it steers with a wheel.
int TapPeriod(const ReplayData& data);

/// Key taps of the given rhythm turned into the share of each period held down (`x` itself when
/// `period` < 2).
std::vector<float> Untapped(const std::vector<float>& x, int period);

/// The finest level's features of a race part.
Features BaseFeatures(const RaceChannels& channels, int halfWidth);

/// The next coarser level: every two samples averaged into one.
Features Halve(const Features& f);

}  // namespace traxelo::align
