#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "data/ReplayError.h"
#include "data/ReplayStore.h"

// The decoder of a replay file's run-length coded sample stream, and the colour and channels it
// yields. It works on bytes in memory; reading them from a file is ReplayFile's job.

namespace traxelo {

/// The decoded block list: groups of four blocks (steering, throttle, brakes, buttons) per
/// second, followed by the decoder's two trailing blocks.
using BlockList = std::vector<SampleBlock>;

/// Byte offset of the replay's three colour bytes (red, green, blue).
inline constexpr std::size_t ColorOffset = 3916;
/// Byte offset of the run-length coded sample stream.
inline constexpr std::size_t StreamOffset = 6316;

/// A decoded, coloured replay, ready to become a store entry.
struct LoadedReplay {
  ReplayData Data;
  ReplayColor Color;
};

/// The refusal of a replay whose drive lasts longer than `MaxReplaySeconds`.
ReplayError ReplayTooLong();

/// Decodes the sample stream of a whole replay file held in memory. Fails like the file reader
/// would: "Read beyond end of file" when the file or the stream ends early, "Invalid replay data
/// at byte N" for a run that would cross a block end, `ReplayTooLong` as soon as the decoded
/// blocks would make a replay longer than the limit, whatever follows.
Expected<BlockList> DecodeReplayStream(std::span<const std::uint8_t> file);

/// The same decode into a caller's array, whose memory is reused from call to call. Returns the
/// error, or nothing with `blocks` holding the result; on an error `blocks` is left empty.
std::optional<ReplayError> DecodeReplayStream(std::span<const std::uint8_t> file,
                                              BlockList& blocks);

/// The game's stored colour, brightened until one component reaches 96.
ReplayColor BrightenColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/// Decodes, colours and splits a whole replay file held in memory.
Expected<LoadedReplay> DecodeReplayFile(std::span<const std::uint8_t> file);

/// Not enough memory for a replay being loaded.
ReplayError ReplayOutOfMemory();

/// Follows a stream's run headers, without decoding, to where decoding will stop: the terminator,
/// a run that breaks, or the length limit. It takes the file as far as it has been read and goes
/// on when more arrives, so a reader knows when to stop reading, and its count of blocks sizes
/// the channels before decoding.
class StreamWalk {
 public:
  /// Walks on through `file` (all of it read so far; `atEnd` once the source has no more).
  /// Returns true when the walk is over: decoding reads nothing beyond the bytes given.
  bool advance(std::span<const std::uint8_t> file, bool atEnd);

  /// Blocks the stream decodes to, with the two trailing blocks, as far as it decodes.
  std::size_t blockCount() const;

 private:
  std::size_t m_next = StreamOffset;  // file offset of the next run header
  std::size_t m_pos = 0;              // bytes decoded up to there
  bool m_over = false;
};

/// Decodes the channels of a file whose stream has been walked, then reads its colour.
Expected<LoadedReplay> DecodeWalked(std::span<const std::uint8_t> file, const StreamWalk& walk);

}  // namespace traxelo
