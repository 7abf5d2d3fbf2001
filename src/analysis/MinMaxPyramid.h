#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/ReplayStore.h"

namespace traxelo {

/// The least and greatest value of a run of samples; Min > Max when the run is empty.
struct ValueExtent {
  int Min = 1;
  int Max = 0;

  bool empty() const { return Min > Max; }
  void add(int v) {
    if (empty()) {
      Min = Max = v;
      return;
    }
    if (v < Min) Min = v;
    if (v > Max) Max = v;
  }
  void add(ValueExtent e) {
    if (!e.empty()) {
      add(e.Min);
      add(e.Max);
    }
  }
  friend bool operator==(const ValueExtent&, const ValueExtent&) = default;
};

/// The extent, sum and count of a run of samples, read in one pass.
struct RunSummary {
  ValueExtent Extent;
  long long Sum = 0;
  long long Count = 0;
};

/// Samples in one run of a pyramid's finest level.
inline constexpr int PyramidFinestRun = 8;

/// Min and max of every aligned run of 8, 16, 32, … values of one series, so that the extent of
/// any run of n values takes O(log n) reads instead of n. T holds every value of the series.
template <class T>
class MinMaxLevels {
 public:
  static constexpr int FinestRun = PyramidFinestRun;

  MinMaxLevels() = default;
  /// Builds the levels of `count` values, value(i) for i = 0 … count − 1.
  template <class Value>
  void build(long long count, Value value);

  long long count() const { return m_count; }
  /// The extent of values first … last (both included, clamped to the series), reading the
  /// ones outside whole runs through value(i).
  template <class Value>
  ValueExtent extent(long long first, long long last, Value value) const;
  /// The sum of values first … last (clamped), from the finest runs' sums and single values.
  template <class Value>
  long long sum(long long first, long long last, Value value) const;
  /// Extent and sum of values first … last (clamped) together: a redraw wants both of every
  /// column, and the single values at a column's ends are then read once.
  template <class Value>
  RunSummary summary(long long first, long long last, Value value) const;
  /// summary() of every run bounds[i] − shift … bounds[i + 1] − shift − 1 into out[i].
  template <class Value>
  void summaries(std::span<const long long> bounds, long long shift, Value value,
                 std::span<RunSummary> out) const;
  std::size_t bytes() const {
    return m_min.capacity() * 2 * sizeof(T) + m_sum.capacity() * sizeof(std::int32_t) +
           m_levelStart.capacity() * sizeof(long long);
  }

 private:
  /// Clamps first … last to the series; false when nothing is left.
  bool clampToSeries(long long& first, long long& last) const {
    first = std::max(first, 0LL);
    last = std::min(last, m_count - 1);
    return first <= last;
  }
  /// Hands `take` the single values of [first, end) outside whole finest runs, moving first and
  /// end onto run boundaries.
  template <class Value, class Take>
  static void takeEdges(long long& first, long long& end, Value value, Take take) {
    while (first < end && first % FinestRun != 0) take(value(first++));
    while (end > first && end % FinestRun != 0) take(value(--end));
  }

  long long m_count = 0;
  std::vector<long long> m_levelStart;  ///< index of each level's first run in m_min / m_max
  std::vector<T> m_min;
  std::vector<T> m_max;
  std::vector<std::int32_t> m_sum;  ///< of each finest run
};

/// A replay's channels at every scale: the extents of steering, throttle and brake, and which
/// button kinds are pressed, over any run of samples. Built once per replay when a view needs it
/// (about 0.4 MiB an hour), never by the main window.
class MinMaxPyramid {
 public:
  explicit MinMaxPyramid(const ReplayData& data);

  /// Samples the replay holds in every channel.
  long long samples() const { return m_samples; }
  /// The samples a replay holds in every channel.
  static long long SamplesOf(const ReplayData& data);
  /// The same replay after the store moved it.
  void rebind(const ReplayData& data) { m_data = &data; }
  /// Extent of samples first … last of steering (signed), throttle or brakes (0 … 255).
  ValueExtent extent(Channel channel, long long first, long long last) const;
  /// Sum of samples first … last of steering, throttle or brakes (clamped to the replay).
  long long sum(Channel channel, long long first, long long last) const;
  /// Extent, sum and count of samples first … last (clamped) of one of those channels.
  RunSummary summary(Channel channel, long long first, long long last) const;
  /// summary() of every run bounds[i] − shift … bounds[i + 1] − shift − 1 into out[i], a
  /// column's worth each: one call for a trace's columns.
  void summaries(Channel channel, std::span<const long long> bounds, long long shift,
                 std::span<RunSummary> out) const;
  /// Bit p set when a button code with glyph pattern p lies in first … last.
  unsigned buttonKinds(long long first, long long last) const;
  /// Memory the levels take.
  std::size_t bytes() const;
  /// The replay the pyramid was built from (its samples are read at the edges of a run).
  const ReplayData& data() const { return *m_data; }

 private:
  /// `read(levels, value)` with the channel's levels and a reader of its samples; a default
  /// Result for the buttons, which have no values.
  template <class Result, class Read>
  Result readLevels(Channel channel, Read read) const;

  const ReplayData* m_data;
  long long m_samples = 0;
  MinMaxLevels<std::int8_t> m_steering;
  MinMaxLevels<std::uint8_t> m_throttle;
  MinMaxLevels<std::uint8_t> m_brakes;
  std::vector<long long> m_buttonLevelStart;
  std::vector<std::uint8_t> m_buttonKinds;  ///< kinds per run, level by level as in MinMaxLevels
};

/// The bit of a button code's kind, 0 for a code that shows no mark.
unsigned ButtonKindBit(std::uint8_t code);

/// A delta trace at every scale: the extent of Map[i] − i over any run of i.
class DeltaPyramid {
 public:
  explicit DeltaPyramid(std::span<const std::int32_t> map);
  long long count() const { return static_cast<long long>(m_map.size()); }
  ValueExtent extent(long long first, long long last) const;
  /// The sum of Map[i] − i over i = first … last (clamped).
  long long sum(long long first, long long last) const;
  /// Extent, sum and count of Map[i] − i over i = first … last (clamped).
  RunSummary summary(long long first, long long last) const;
  /// summary() of every run bounds[i] − shift … bounds[i + 1] − shift − 1 into out[i].
  void summaries(std::span<const long long> bounds, long long shift,
                 std::span<RunSummary> out) const;
  /// The same correspondence after its owner moved it.
  void rebind(std::span<const std::int32_t> map) { m_map = map; }
  std::int32_t at(long long i) const {
    return m_map[static_cast<std::size_t>(i)] - static_cast<std::int32_t>(i);
  }
  std::size_t bytes() const { return m_levels.bytes(); }

 private:
  std::span<const std::int32_t> m_map;
  MinMaxLevels<std::int32_t> m_levels;
};

template <class T>
template <class Value>
void MinMaxLevels<T>::build(long long count, Value value) {
  m_count = count;
  m_levelStart.clear();
  m_min.clear();
  m_max.clear();
  m_sum.clear();
  long long runs = (count + FinestRun - 1) / FinestRun;
  // Every level above the finest halves the runs: at most twice the finest level in all.
  m_min.reserve(static_cast<std::size_t>(2 * runs + 64));
  m_max.reserve(static_cast<std::size_t>(2 * runs + 64));
  m_sum.reserve(static_cast<std::size_t>(runs));
  m_levelStart.push_back(0);
  for (long long r = 0; r < runs; ++r) {
    const long long from = r * FinestRun;
    const long long to = from + FinestRun < count ? from + FinestRun : count;
    T lo = static_cast<T>(value(from));
    T hi = lo;
    std::int32_t total = lo;
    for (long long i = from + 1; i < to; ++i) {
      const T v = static_cast<T>(value(i));
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
      total += v;
    }
    m_min.push_back(lo);
    m_max.push_back(hi);
    m_sum.push_back(total);
  }
  long long start = 0;
  while (runs > 1) {
    const long long next = (runs + 1) / 2;
    const long long nextStart = start + runs;
    m_levelStart.push_back(nextStart);
    for (long long r = 0; r < next; ++r) {
      const auto a = static_cast<std::size_t>(start + 2 * r);
      const auto b = 2 * r + 1 < runs ? a + 1 : a;
      m_min.push_back(m_min[a] < m_min[b] ? m_min[a] : m_min[b]);
      m_max.push_back(m_max[a] > m_max[b] ? m_max[a] : m_max[b]);
    }
    start = nextStart;
    runs = next;
  }
}

template <class T>
template <class Value>
ValueExtent MinMaxLevels<T>::extent(long long first, long long last, Value value) const {
  ValueExtent e;
  if (!clampToSeries(first, last)) return e;
  long long end = last + 1;
  // Single values up to the first whole run and back from the last.
  takeEdges(first, end, value, [&e](auto v) { e.add(v); });
  // Then runs, bottom-up: at each level take an odd one at either end and climb.
  long long a = first / FinestRun;
  long long b = end / FinestRun;
  for (std::size_t level = 0; a < b && level < m_levelStart.size(); ++level) {
    const long long base = m_levelStart[level];
    if (a & 1) {
      e.add(ValueExtent{m_min[static_cast<std::size_t>(base + a)],
                        m_max[static_cast<std::size_t>(base + a)]});
      ++a;
    }
    if (b & 1) {
      --b;
      e.add(ValueExtent{m_min[static_cast<std::size_t>(base + b)],
                        m_max[static_cast<std::size_t>(base + b)]});
    }
    a /= 2;
    b /= 2;
  }
  return e;
}

template <class T>
template <class Value>
long long MinMaxLevels<T>::sum(long long first, long long last, Value value) const {
  long long total = 0;
  if (!clampToSeries(first, last)) return total;
  long long end = last + 1;
  takeEdges(first, end, value, [&total](auto v) { total += v; });
  for (long long r = first / FinestRun; r < end / FinestRun; ++r)
    total += m_sum[static_cast<std::size_t>(r)];
  return total;
}

template <class T>
template <class Value>
RunSummary MinMaxLevels<T>::summary(long long first, long long last, Value value) const {
  RunSummary out;
  if (!clampToSeries(first, last)) return out;
  out.Count = last - first + 1;
  long long end = last + 1;
  // Plain T and no emptiness test per value: the run holds at least one.
  T lo = static_cast<T>(value(first));
  T hi = lo;
  long long total = 0;
  const auto take = [&](T v) {
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
    total += v;
  };
  takeEdges(first, end, value, [&take](auto v) { take(static_cast<T>(v)); });
  const long long a = first / FinestRun;
  const long long b = end / FinestRun;
  for (long long r = a; r < b; ++r) total += m_sum[static_cast<std::size_t>(r)];
  // A few finest runs are read straight; a longer stretch climbs the levels.
  constexpr long long kStraightRuns = 16;
  if (b - a <= kStraightRuns) {
    for (long long r = a; r < b; ++r) {
      lo = m_min[static_cast<std::size_t>(r)] < lo ? m_min[static_cast<std::size_t>(r)] : lo;
      hi = m_max[static_cast<std::size_t>(r)] > hi ? m_max[static_cast<std::size_t>(r)] : hi;
    }
    out.Extent = {lo, hi};
  } else {
    out.Extent = {lo, hi};
    out.Extent.add(extent(a * FinestRun, b * FinestRun - 1, value));
  }
  out.Sum = total;
  return out;
}

template <class T>
template <class Value>
void MinMaxLevels<T>::summaries(std::span<const long long> bounds, long long shift, Value value,
                                std::span<RunSummary> out) const {
  for (std::size_t i = 0; i + 1 < bounds.size() && i < out.size(); ++i)
    out[i] = summary(bounds[i] - shift, bounds[i + 1] - shift - 1, value);
}

}  // namespace traxelo
