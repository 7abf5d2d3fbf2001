/*
 * Turns one axis sample, or a pair of markers, into text and figures for the visible replays. Both
 * functions walk the store in order, skip hidden entries and go from axis sample to the replay's
 * own in two steps: subtract the mapping's offset, then look the result up in the warp if there is
 * one. The readout reads the channel bytes at that sample; the marker summary hands the resulting
 * range to the statistics.
 */
#include "graph/Readout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/TimeText.h"
#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

AxisMapping MappingOf(std::span<const AxisMapping> mapping, int i) {
  return i < std::ssize(mapping) ? mapping[static_cast<std::size_t>(i)] : AxisMapping{};
}

// A sample the replay holds in this channel.
bool Holds(const ReplayData& d, const std::vector<SampleBlock>& blocks, long long sample) {
  // The shorter of the stated length and the block list counts: with Seconds 60 but 58 blocks,
  // samples from second 58 on are not held.
  const long long seconds = std::clamp<long long>(d.Seconds, 0, std::ssize(blocks));
  return sample >= 0 && sample < seconds * SamplesPerSecond;
}

// Does no bounds check: Holds must have accepted the sample for this same channel first.
std::uint8_t At(const std::vector<SampleBlock>& blocks, long long sample) {
  return blocks[static_cast<std::size_t>(sample / SamplesPerSecond)]
               [static_cast<std::size_t>(sample % SamplesPerSecond)];
}

}  // namespace

void ReadoutThrough(const ReplayStore& store, std::span<const AxisMapping> mapping, long long k,
                    std::vector<ReadoutRow>& rows) {
  rows.clear();
  for (int i = 0; i < store.Count(); ++i) {
    if (store.Visible()[static_cast<std::size_t>(i)] == 0) continue;
    const ReplayData& d = store.Data()[static_cast<std::size_t>(i)];
    ReadoutRow& row = rows.emplace_back();
    row.Replay = i;
    row.Color = store.ColorValue(i);
    const AxisMapping m = MappingOf(mapping, i);
    row.Sample = k - m.Offset;
    row.NoMatch = m.NoMatch;
    if (!m.Warp.empty() && row.Sample >= 0 && row.Sample < std::ssize(m.Warp)) {
      // With k 500 and offset 100 the reference sample is 400; if Warp[400] is 430, the run is 30
      // samples behind. The delta has to be taken before row.Sample is overwritten with 430.
      const long long own = m.Warp[static_cast<std::size_t>(row.Sample)];
      // Past the place where the run ended it has no delta, only its last sample.
      if (row.Sample < static_cast<long long>(m.DeltaSamples.value_or(m.Warp.size()))) {
        row.HasDelta = true;
        row.DeltaSamples = own - row.Sample;
        row.Delta = DeltaLabel(row.DeltaSamples);
      }
      row.Sample = own;
    }
    row.Time = SecondsWithHundredths(row.Sample - LeadInSamples);
    // Every channel holds the same seconds in a replay the reader made; a short channel in a
    // hand-made store shows no values rather than reading past its end.
    row.InReplay = Holds(d, d.Steering, row.Sample) && Holds(d, d.Acceleration, row.Sample) &&
                   Holds(d, d.Brakes, row.Sample) && Holds(d, d.Buttons, row.Sample);
    // The row stays in the list with its time and any delta; its channel values keep their
    // defaults.
    if (!row.InReplay) continue;
    row.Steering = static_cast<std::int8_t>(At(d.Steering, row.Sample));
    row.Throttle = At(d.Acceleration, row.Sample);
    row.Brake = At(d.Brakes, row.Sample);
    row.Button = At(d.Buttons, row.Sample);
    row.Glyph = GlyphPattern(static_cast<std::uint8_t>(row.Button));
  }
}

MarkerSummary SummariseMarkersThrough(const ReplayStore& store,
                                      std::span<const AxisMapping> mapping, long long a,
                                      long long b) {
  MarkerSummary summary;
  summary.First = std::min(a, b);
  summary.Last = std::max(a, b);
  summary.Delta = SecondsWithHundredths(summary.Last - summary.First);
  for (int i = 0; i < store.Count(); ++i) {
    if (store.Visible()[static_cast<std::size_t>(i)] == 0) continue;
    const ReplayData& d = store.Data()[static_cast<std::size_t>(i)];
    const AxisMapping m = MappingOf(mapping, i);
    long long first = summary.First - m.Offset;
    long long last = summary.Last - m.Offset;
    std::optional<long long> lost;
    if (!m.Warp.empty()) {
      const long long size = std::ssize(m.Warp);
      if (last < 0 || first >= size) {
        first = 1;  // the markers lie wholly outside the reference: an empty range
        last = 0;
      } else {
        // A range that sticks out of the warp is cut to it at both ends, so the two lookups stay
        // inside.
        const long long from = std::max(0LL, first);
        const long long to = std::min(size - 1, last);
        // If reference samples 100 and 300 map to 110 and 325, the run took 215 samples for a
        // stretch of 200, so lost is 15.
        first = m.Warp[static_cast<std::size_t>(from)];
        last = m.Warp[static_cast<std::size_t>(to)];
        // The run's own time for the stretch the reference drove in to − from samples.
        lost = (last - first) - (to - from);
      }
    }
    MarkerRow& row = summary.Rows.emplace_back();
    if (lost) {
      row.HasTimeLost = true;
      row.TimeLostSamples = *lost;
      row.TimeLost = DeltaLabel(*lost);
    }
    row.Replay = i;
    row.Color = store.ColorValue(i);
    row.Stats = ComputeRangeStatistics(d, first, last, HighestThrottle(d));
    row.FullThrottle = SecondsWithHundredths(row.Stats.FullThrottleSamples);
    row.Braking = SecondsWithHundredths(row.Stats.BrakingSamples);
    // In the default rounding mode nearbyint takes halves to the even neighbour: a mean of 126.5
    // shows as 126.
    row.MeanThrottle =
        row.Stats.Samples == 0
            ? std::string("-")
            : std::to_string(static_cast<long long>(std::nearbyint(
                  static_cast<long double>(row.Stats.ThrottleSum) / row.Stats.Samples)));
  }
  return summary;
}

}  // namespace traxelo
