#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/ByteSource.h"
#include "data/ReplayError.h"
#include "data/ReplayStore.h"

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

/// Opens the file, decodes its sample stream and closes it. Only regular files are read (see
/// `ReadReplay`).
Expected<BlockList> LoadReplayArray(const std::string& path);

/// The game's stored colour, brightened until one component reaches 96.
ReplayColor BrightenColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/// `Seconds` = blocks div 4, and block 4s + c goes to channel c of second s.
ReplayData SplitReplayArray(const BlockList& blocks);

/// Decodes, colours and splits a whole replay file held in memory.
Expected<LoadedReplay> DecodeReplayFile(std::span<const std::uint8_t> file);

/// Reads a replay file and decodes, colours and splits it. A folder is "File access denied",
/// anything else that is not a regular file `NotARegularFile`. The file is read in chunks only
/// as far as the decoder will go (the terminator, a broken run or the length limit), so neither
/// the size of the rest of the file nor a writer still appending to it costs anything.
Expected<LoadedReplay> ReadReplay(const std::string& path);

/// The same from any source of the file's bytes, read from its start.
Expected<LoadedReplay> ReadReplay(ByteSource& source, std::uint64_t sizeHint = 0);

/// Loads a replay file into a new last entry of the store. All or nothing: on failure the store
/// is exactly as before and the error is returned.
Expected<int> LoadReplay(ReplayStore& store, const std::string& path);

/// The same from any source of the file's bytes.
Expected<int> LoadReplay(ReplayStore& store, ByteSource& source);

/// Opens a replay file for reading, refusing what is not a regular file.
Expected<FileSource> OpenReplayFile(const std::string& path);

}  // namespace traxelo
