/*
 * Builds per-channel summaries of a replay once, then answers range queries by joining the stored
 * results of whole 8-sample runs with single samples read at the range's ends. Steering, throttle
 * and brakes go through readLevels, which pairs a channel's levels with a reader of its raw bytes,
 * while button codes keep their own or-ed levels. DeltaPyramid does the same for a correspondence
 * map. Both classes only refer to their source data, so it must outlive them, and after a move
 * rebind has to come before the next query.
 */
#include "analysis/MinMaxPyramid.h"

#include <algorithm>
#include <array>

#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

// A channel's blocks lie back to back: one run of bytes.
const std::uint8_t* BytesOf(const std::vector<SampleBlock>& blocks) {
  // Sample k is read as byte k across block borders, so padding or an extra field in SampleBlock
  // would shift every sample after the first block.
  static_assert(sizeof(SampleBlock) == SamplesPerSecond);
  return reinterpret_cast<const std::uint8_t*>(blocks.data());
}

// Every code's kind bit: the pattern lookup is too slow for the many codes of a redraw.
const std::array<std::uint8_t, 256> kKindBits = [] {
  std::array<std::uint8_t, 256> bits{};
  for (int code = 0; code < 256; ++code) {
    const int pattern = GlyphPattern(static_cast<std::uint8_t>(code));
    // A negative pattern sets no bit and pattern 3 gives 8; the byte has room for patterns 0 to 7.
    bits[static_cast<std::size_t>(code)] =
        pattern < 0 ? 0 : static_cast<std::uint8_t>(1u << pattern);
  }
  return bits;
}();

}  // namespace

unsigned ButtonKindBit(std::uint8_t code) { return kKindBits[code]; }

long long MinMaxPyramid::SamplesOf(const ReplayData& data) {
  long long seconds = std::max(0, data.Seconds);
  // The shortest channel decides, so an index below the result is valid in all four: 60 seconds
  // with only 58 brake blocks count as 58.
  for (const Channel c :
       {Channel::Steering, Channel::Acceleration, Channel::Brakes, Channel::Buttons})
    seconds = std::min<long long>(seconds, std::ssize(ChannelBlocks(data, c)));
  return seconds * SamplesPerSecond;
}

MinMaxPyramid::MinMaxPyramid(const ReplayData& data) : m_data(&data) {
  m_samples = SamplesOf(data);
  // Straight from the channels' bytes: a sample is one load, and a run's loop vectorises.
  const std::uint8_t* steering = BytesOf(data.Steering);
  const std::uint8_t* throttle = BytesOf(data.Acceleration);
  const std::uint8_t* brakes = BytesOf(data.Brakes);
  const std::uint8_t* codes = BytesOf(data.Buttons);
  // The cast makes byte 0xFF read as -1; unsigned, a slight turn to one side would become the
  // greatest value.
  m_steering.build(m_samples,
                   [steering](long long k) { return static_cast<std::int8_t>(steering[k]); });
  m_throttle.build(m_samples, [throttle](long long k) { return throttle[k]; });
  m_brakes.build(m_samples, [brakes](long long k) { return brakes[k]; });
  // Button kinds or-ed over the same runs, level by level.
  const long long runs = (m_samples + PyramidFinestRun - 1) / PyramidFinestRun;
  // Rounding up at each level can pass twice the finest count (5 runs take 5 + 3 + 2 + 1 = 11
  // entries), which the extra 64 covers.
  m_buttonKinds.reserve(static_cast<std::size_t>(2 * runs + 64));
  m_buttonLevelStart.push_back(0);
  for (long long r = 0; r < runs; ++r) {
    unsigned kinds = 0;
    // The last run may be short: 20 samples give runs of 8, 8 and 4.
    const long long to = std::min(m_samples, (r + 1) * PyramidFinestRun);
    for (long long k = r * PyramidFinestRun; k < to; ++k) kinds |= kKindBits[codes[k]];
    m_buttonKinds.push_back(static_cast<std::uint8_t>(kinds));
  }
  long long start = 0;
  long long count = runs;
  // Each level is appended behind the one it is made from; 5 runs give level starts 0, 5, 8 and
  // 10. With no samples only the start 0 exists.
  while (count > 1) {
    const long long next = (count + 1) / 2;
    m_buttonLevelStart.push_back(start + count);
    for (long long r = 0; r < next; ++r) {
      const auto a = static_cast<std::size_t>(start + 2 * r);
      // An odd last run has no partner and is or-ed with itself, which leaves it unchanged.
      const auto b = 2 * r + 1 < count ? a + 1 : a;
      m_buttonKinds.push_back(static_cast<std::uint8_t>(m_buttonKinds[a] | m_buttonKinds[b]));
    }
    start += count;
    count = next;
  }
}

// Steering's levels hold a different type from the other two, so `read` must be a generic
// callable, compiled once for each.
template <class Result, class Read>
Result MinMaxPyramid::readLevels(Channel channel, Read read) const {
  // The samples read straight from the channel's bytes, steering signed.
  switch (channel) {
    case Channel::Steering: {
      const std::uint8_t* bytes = BytesOf(m_data->Steering);
      return read(m_steering, [bytes](long long k) { return static_cast<std::int8_t>(bytes[k]); });
    }
    case Channel::Acceleration: {
      const std::uint8_t* bytes = BytesOf(m_data->Acceleration);
      return read(m_throttle, [bytes](long long k) { return bytes[k]; });
    }
    case Channel::Brakes: {
      const std::uint8_t* bytes = BytesOf(m_data->Brakes);
      return read(m_brakes, [bytes](long long k) { return bytes[k]; });
    }
    case Channel::Buttons:
      break;
  }
  return Result{};
}

ValueExtent MinMaxPyramid::extent(Channel channel, long long first, long long last) const {
  return readLevels<ValueExtent>(
      channel, [&](const auto& levels, auto value) { return levels.extent(first, last, value); });
}

// Adds the finest runs one by one, so unlike extent its cost grows with the length of the range.
long long MinMaxPyramid::sum(Channel channel, long long first, long long last) const {
  return readLevels<long long>(
      channel, [&](const auto& levels, auto value) { return levels.sum(first, last, value); });
}

RunSummary MinMaxPyramid::summary(Channel channel, long long first, long long last) const {
  return readLevels<RunSummary>(
      channel, [&](const auto& levels, auto value) { return levels.summary(first, last, value); });
}

void MinMaxPyramid::summaries(Channel channel, std::span<const long long> bounds, long long shift,
                              std::span<RunSummary> out) const {
  // The 0 only satisfies readLevels, which returns a value. For the buttons the lambda never runs
  // and `out` keeps its old contents.
  readLevels<int>(channel, [&](const auto& levels, auto value) {
    levels.summaries(bounds, shift, value, out);
    return 0;
  });
}

unsigned MinMaxPyramid::buttonKinds(long long first, long long last) const {
  first = std::max(0LL, first);
  long long end = std::min(last + 1, m_samples);
  unsigned kinds = 0;
  constexpr int kRun = PyramidFinestRun;
  const std::uint8_t* codes = BytesOf(m_data->Buttons);
  while (first < end && first % kRun != 0) kinds |= kKindBits[codes[first++]];
  while (end > first && end % kRun != 0) kinds |= kKindBits[codes[--end]];
  // From here [a, b) counts whole runs. Samples 5 to 50 leave 5–7 and 48–50 read singly, then a =
  // 1 and b = 6: run 1 is taken, the next level gives runs 2–3 and 4–5 as one entry each, and a
  // meets b.
  long long a = first / kRun;
  long long b = end / kRun;
  for (std::size_t level = 0; a < b && level < m_buttonLevelStart.size(); ++level) {
    const long long base = m_buttonLevelStart[level];
    // An odd a is the right half of a parent that starts before the range, so it is taken alone;
    // an odd b likewise leaves a left half at the end.
    if (a & 1) kinds |= m_buttonKinds[static_cast<std::size_t>(base + a++)];
    if (b & 1) kinds |= m_buttonKinds[static_cast<std::size_t>(base + --b)];
    a /= 2;
    b /= 2;
  }
  return kinds;
}

std::size_t MinMaxPyramid::bytes() const {
  // Capacity is counted, so reserved but unfilled room is included; the replay's own samples are
  // not.
  std::size_t total = m_buttonKinds.capacity() + m_buttonLevelStart.capacity() * sizeof(long long);
  return total + m_steering.bytes() + m_throttle.bytes() + m_brakes.bytes();
}

DeltaPyramid::DeltaPyramid(std::span<const std::int32_t> map) : m_map(map) {
  // The reader calls at(), so m_map has to be set first, as the initialiser list does. A map of
  // {0, 2, 3} yields the values 0, 1, 1.
  m_levels.build(std::ssize(map), [this](long long i) { return at(i); });
}

ValueExtent DeltaPyramid::extent(long long first, long long last) const {
  return m_levels.extent(first, last, [this](long long i) { return at(i); });
}

long long DeltaPyramid::sum(long long first, long long last) const {
  return m_levels.sum(first, last, [this](long long i) { return at(i); });
}

RunSummary DeltaPyramid::summary(long long first, long long last) const {
  return m_levels.summary(first, last, [this](long long i) { return at(i); });
}

// Neighbouring bounds share an edge without overlap: {0, 10, 10, 25} with shift 0 gives 0–9, an
// empty run with Count 0, and 10–24.
void DeltaPyramid::summaries(std::span<const long long> bounds, long long shift,
                             std::span<RunSummary> out) const {
  m_levels.summaries(
      bounds, shift, [this](long long i) { return at(i); }, out);
}

}  // namespace traxelo
