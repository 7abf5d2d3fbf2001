#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/ReplayStore.h"
#include "stats/ReplayStats.h"

namespace traxelo {

/// Where a replay's own samples lie on the time axis.
struct AxisMapping {
  long long Offset = 0;                ///< axis sample k is sample k − Offset of the source
  std::span<const std::int32_t> Warp;  ///< when set, source sample i is the replay's Warp[i]
  /// How many of Warp's first entries carry a delta (the run ended after them); all when unset.
  std::optional<std::size_t> DeltaSamples;
  /// The alignment found this run on another circuit: no warp, and "no match" for a delta.
  bool NoMatch = false;
};

/// One visible replay's values at a sample of the time axis.
struct ReadoutRow {
  int Replay = 0;         ///< store index
  PackedColor Color = 0;  ///< the replay's drawing colour
  long long Sample = 0;   ///< the replay's own sample (the axis sample less its offset)
  bool InReplay = false;  ///< false before its start or past its end: no values then
  std::string Time;       ///< seconds from the race start, two decimals; negative in the lead-in
  int Steering = 0;       ///< −128 … 127
  int Throttle = 0;       ///< 0 … 255
  int Brake = 0;          ///< 0 … 255
  int Button = 0;         ///< the button code
  int Glyph = -1;         ///< its glyph pattern, −1 for a code that draws none
  bool HasDelta = false;  ///< drawn through a correspondence, inside the reference
  bool NoMatch = false;   ///< the alignment does not trust this run: "no match", no delta
  long long DeltaSamples = 0;  ///< how far behind the reference, in samples
  std::string Delta;           ///< the same in seconds, "+0.53 s"
};

/// The readout at axis sample k: one row per visible replay, in row order, through mappings
/// (`mapping` runs parallel to the store; entries it lacks count as unshifted): a warped replay
/// shows its own sample at the reference's and its delta. Reuses `rows`' memory.
void ReadoutThrough(const ReplayStore& store, std::span<const AxisMapping> mapping, long long k,
                    std::vector<ReadoutRow>& rows);

/// One visible replay's figures between the two markers.
struct MarkerRow {
  int Replay = 0;
  PackedColor Color = 0;
  RangeStatistics Stats;     ///< full throttle is the replay's own highest throttle
  std::string FullThrottle;  ///< time at full throttle, "1.53"
  std::string Braking;       ///< time braking, "0.50"
  std::string MeanThrottle;  ///< mean throttle rounded, "128"; "-" when no sample lies between
  /// Drawn through a correspondence: how much longer the run took between the markers than the
  /// reference, in samples (negative: time gained), and the same as "+0.53 s".
  bool HasTimeLost = false;
  long long TimeLostSamples = 0;
  std::string TimeLost;
};

/// What the readout adds once both markers are set.
struct MarkerSummary {
  long long First = 0;  ///< the earlier marker's axis sample
  long long Last = 0;   ///< the later one's
  std::string Delta;    ///< seconds from one to the other, two decimals
  std::vector<MarkerRow> Rows;
};

/// The figures between axis samples a and b (either order, both included) for every visible
/// replay, from the statistics' range figures, through mappings: a warped replay's figures
/// cover its own samples between the places that correspond to the markers.
MarkerSummary SummariseMarkersThrough(const ReplayStore& store,
                                      std::span<const AxisMapping> mapping, long long a,
                                      long long b);

}  // namespace traxelo
