#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "data/Design.h"

namespace traxelo {

/// One second of one channel: 32 one-byte samples.
using SampleBlock = std::array<std::uint8_t, SamplesPerSecond>;

/// A colour value as the window system lays it out: red + 256 × green + 65536 × blue.
using PackedColor = std::uint32_t;

/// The colour a replay is drawn in.
struct ReplayColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;

  friend bool operator==(const ReplayColor&, const ReplayColor&) = default;
};

/// The four decoded channels of one replay; each holds `Seconds` blocks.
struct ReplayData {
  std::vector<SampleBlock> Steering;      ///< signed samples, 0 is the centre
  std::vector<SampleBlock> Acceleration;  ///< 0 none … 255 full throttle
  std::vector<SampleBlock> Brakes;        ///< 0 is no braking
  std::vector<SampleBlock> Buttons;       ///< button event codes
  std::int32_t Seconds = 0;

  friend bool operator==(const ReplayData&, const ReplayData&) = default;
};

/// The four channels of a replay, in the order the file interleaves them.
enum class Channel { Steering, Acceleration, Brakes, Buttons };

/// The blocks of one channel.
constexpr const std::vector<SampleBlock>& ChannelBlocks(const ReplayData& d, Channel c) {
  switch (c) {
    case Channel::Steering:
      return d.Steering;
    case Channel::Acceleration:
      return d.Acceleration;
    case Channel::Brakes:
      return d.Brakes;
    case Channel::Buttons:
      return d.Buttons;
  }
  return d.Buttons;
}

/// The blocks of one channel, to fill.
constexpr std::vector<SampleBlock>& ChannelBlocks(ReplayData& d, Channel c) {
  return const_cast<std::vector<SampleBlock>&>(ChannelBlocks(std::as_const(d), c));
}

/// Colour value of a replay colour.
constexpr PackedColor ColorValue(ReplayColor c) {
  return PackedColor{c.Red} + 256u * c.Green + 65536u * c.Blue;
}

/// Replay colour from a colour value; bits above blue are dropped.
constexpr ReplayColor ReplayColorFromValue(PackedColor value) {
  return {static_cast<std::uint8_t>(value % 256), static_cast<std::uint8_t>((value % 65536) / 256),
          static_cast<std::uint8_t>((value / 65536) % 256)};
}

/// The store of loaded replays. Entry i of `Visible`, `Data` and `Colors` describes the same
/// replay, in load order; the three always have `Count` elements.
class ReplayStore {
 public:
  /// Largest number of entries an 8-bit `Count` can hold.
  static constexpr int MaxCount = 255;

  std::uint8_t Count() const { return m_count; }
  const std::vector<std::uint8_t>& Visible() const { return m_visible; }
  const std::vector<ReplayData>& Data() const { return m_data; }
  const std::vector<ReplayColor>& Colors() const { return m_colors; }

  /// Appends an empty, visible, black entry. Returns false and changes nothing when the store
  /// already holds `MaxCount` entries, so `Count` never wraps.
  bool AddReplaySlot();

  /// Fills entry i (normally the one `AddReplaySlot` just made).
  void SetEntry(int i, ReplayData data, ReplayColor color);

  /// `Visible[i]` = 1 if checked[i] else 0, for every i < min(checked.size(), Count).
  void SetVisibility(std::span<const bool> checked);

  /// `Visible[i]` = 1 if shown else 0.
  void SetVisible(int i, bool shown);

  /// Removes entry i; later entries move down by one. Out-of-range indices are ignored.
  void Remove(int i);

  /// Sets entry i's colour from a colour value.
  void SetColor(int i, PackedColor value);

  /// Colour value of entry i.
  PackedColor ColorValue(int i) const;

  bool IsIndex(int i) const { return i >= 0 && i < m_count; }

 private:
  std::uint8_t m_count = 0;
  std::vector<std::uint8_t> m_visible;
  std::vector<ReplayData> m_data;
  std::vector<ReplayColor> m_colors;
};

}  // namespace traxelo
