#include "data/ReplayDecoder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

namespace traxelo {
namespace {

constexpr int BlockSize = 32;

ReplayError InvalidDataAt(std::size_t offset) {
  return {0, "Invalid replay data at byte " + std::to_string(offset)};
}

// Decoded bytes at which a replay is too long: once the decoder has written this many, even a
// terminator next would give more than the allowed seconds, (whole blocks + 2) div 4.
constexpr std::size_t MaxEntrySeconds = std::size_t{LeadInSeconds} + MaxReplaySeconds;
constexpr std::size_t TooLongAt = (4 * MaxEntrySeconds + 2) * BlockSize;

// Room for the stores of one run and for the two blocks the terminator completes.
constexpr std::size_t Slack = 2 * BlockSize;

// Whether a run of n bytes starting at byte `pos` of the output ends inside its block.
bool FitsInBlock(std::size_t pos, std::size_t n) { return pos % BlockSize + n <= BlockSize; }

// Decodes runs while every run can be handled with whole 32-byte loads and stores: the input holds
// at least a header and 32 bytes, the output a run and the terminator's blocks. Stops, without
// consuming it, at the terminator, at a run that crosses its block end and at either limit; the
// careful path takes over there. The bytes stored past a run are overwritten by the following
// runs, or by the terminator's tail and zero block.
//
// The time goes into the chain from one header to the next. A branch on the run kind (and on
// the commonest literal run, a whole block) lets the processor read the next header before this
// one has arrived whenever it guesses right; replays are regular enough that it mostly does.
void DecodeFast(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t* out,
                std::size_t& pos, std::size_t room) {
  if (end - p <= BlockSize || room - pos < Slack) return;
  const std::uint8_t* const lastP = end - (BlockSize + 1);
  const std::size_t lastPos = room - Slack;
  std::size_t at = pos;
  const std::uint8_t* q = p;
  while (q <= lastP && at <= lastPos) {
    const int h = static_cast<std::int8_t>(*q);
    if (h == -BlockSize) {  // a whole block of literal bytes
      if (at % BlockSize != 0) break;
      std::memcpy(out + at, q + 1, BlockSize);
      at += BlockSize;
      q += 1 + BlockSize;
    } else if (h > 0) {
      const auto n = static_cast<std::size_t>(h);
      if (!FitsInBlock(at, n)) break;
      std::memset(out + at, q[1], BlockSize);
      at += n;
      q += 2;
    } else {
      const auto n = static_cast<std::size_t>(-h);
      if (h == 0 || !FitsInBlock(at, n)) break;
      std::memcpy(out + at, q + 1, BlockSize);
      at += n;
      q += 1 - h;
    }
  }
  p = q;
  pos = at;
}

// The decoder behind every public entry point, writing into `out`'s byte window (see the two
// outputs below). Errors come in stream order with the run time's precedence: a repeat run reads
// its value before its length is checked against the block end, a literal run is checked before
// its bytes are read.
template <class Output>
std::optional<ReplayError> Decode(std::span<const std::uint8_t> file, Output& out) {
  // Every logical read of the stream is one byte at the next position; running off the end of
  // the file is the run time's "Read beyond end of file".
  if (file.size() <= StreamOffset) return IoError(IoCode::ReadBeyondEnd);
  const std::uint8_t* const begin = file.data();
  const std::uint8_t* p = begin + StreamOffset;
  const std::uint8_t* const end = begin + file.size();

  // Runs never cross a block end, so the blocks lie back to back and the stream decodes as one
  // byte sequence.
  std::size_t pos = out.start(static_cast<std::size_t>(end - p));
  // The output position at which the replay becomes too long. The fast path is held a run short
  // of it, so the check below sees every run that reaches it.
  std::size_t tooLongAt = pos + TooLongAt;
  for (;;) {
    DecodeFast(p, end, out.bytes(), pos, std::min(out.room(), tooLongAt - BlockSize + Slack));
    if (pos >= tooLongAt) return ReplayTooLong();
    if (out.room() - pos < Slack) {
      const std::size_t moved = out.makeRoom(pos);
      tooLongAt -= pos - moved;
      pos = moved;
    }
    if (p == end) return IoError(IoCode::ReadBeyondEnd);
    const std::size_t headerOffset = static_cast<std::size_t>(p - begin);
    const int h = static_cast<std::int8_t>(*p++);
    if (h == 0) break;
    const auto n = static_cast<std::size_t>(h < 0 ? -h : h);
    if (h > 0) {
      if (p == end) return IoError(IoCode::ReadBeyondEnd);
      if (!FitsInBlock(pos, n)) return InvalidDataAt(headerOffset);
      std::memset(out.bytes() + pos, *p++, n);
    } else {
      if (!FitsInBlock(pos, n)) return InvalidDataAt(headerOffset);
      if (static_cast<std::size_t>(end - p) < n) return IoError(IoCode::ReadBeyondEnd);
      std::memcpy(out.bytes() + pos, p, n);
      p += n;
    }
    pos += n;
  }
  // The work buffer is deliberately not cleared between blocks: the block that the terminator
  // cuts short keeps the previous block's bytes in its tail (zeros for the very first block),
  // and callers rely on that. One zero block follows it.
  std::uint8_t* const bytes = out.bytes();
  const std::size_t whole = pos / BlockSize;
  const std::size_t used = pos % BlockSize;
  if (whole == 0)
    std::memset(bytes + used, 0, BlockSize - used);
  else
    std::memcpy(bytes + pos, bytes + pos - BlockSize, BlockSize - used);
  std::memset(bytes + (whole + 1) * BlockSize, 0, BlockSize);
  out.finish(whole + 2);
  return std::nullopt;
}

// The whole block list in the caller's array. The array is lengthened a step at a time just ahead
// of the decoding, so that only the memory about to be written is cleared first; its capacity
// carries over from call to call.
class ArrayOutput {
 public:
  explicit ArrayOutput(BlockList& blocks) : m_blocks(blocks) {}

  std::size_t start(std::size_t streamBytes) {
    // Replays shrink to about a half; reserve a little above that unless the array has more. A
    // stream can ask for no more than the length limit, however long the file.
    m_blocks.reserve(std::min(3 * streamBytes / BlockSize, MaxBlocks) + Slack / BlockSize);
    m_blocks.resize(std::min(m_blocks.capacity(), std::max(m_blocks.size(), Step)));
    return 0;
  }
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(m_blocks.data()); }
  std::size_t room() const { return m_blocks.size() * BlockSize; }
  std::size_t makeRoom(std::size_t pos) {
    const std::size_t wanted = (pos + Slack) / BlockSize + Step;
    if (wanted > m_blocks.capacity())
      m_blocks.reserve(std::max(std::min(2 * m_blocks.capacity(), MaxBlocks), wanted));
    m_blocks.resize(wanted);
    return pos;
  }
  void finish(std::size_t blockCount) { m_blocks.resize(blockCount); }

 private:
  static constexpr std::size_t Step = 1024;  // blocks
  // Enough for the longest replay, with the room that decoding asks for beyond it.
  static constexpr std::size_t MaxBlocks = TooLongAt / BlockSize + Slack / BlockSize + Step;
  BlockList& m_blocks;
};

// Block 4s + c goes to channel c of second s, through a small window that stays in cache, so the
// decoded blocks are written to fresh memory once. Block 0 of the window always holds the block
// before the one being decoded (zeros at first), which is what the terminator's tail needs.
class ChannelOutput {
 public:
  ChannelOutput(ReplayData& data, std::size_t blockCount)
      : m_channels{&data.Steering, &data.Acceleration, &data.Brakes, &data.Buttons},
        m_blockCount(blockCount),
        m_kept(blockCount / 4 * 4) {
    data.Seconds = static_cast<std::int32_t>(blockCount / 4);
    for (auto* channel : m_channels) channel->reserve(blockCount / 4);
  }

  std::size_t start(std::size_t) {
    m_window[0] = SampleBlock{};
    return BlockSize;
  }
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(m_window.data()); }
  std::size_t room() const { return m_window.size() * BlockSize; }
  std::size_t makeRoom(std::size_t pos) {
    const std::size_t whole = pos / BlockSize;
    hand(whole);
    m_window[0] = m_window[whole - 1];
    m_window[1] = m_window[whole];
    return BlockSize + pos % BlockSize;
  }
  void finish(std::size_t windowBlocks) { hand(windowBlocks); }

  // Whether the blocks handed over are the ones the stream was counted to hold.
  bool complete() const { return m_handed == m_blockCount; }

 private:
  // Hands window blocks 1 … last − 1 to their channels; blocks after the last whole second are
  // dropped.
  void hand(std::size_t last) {
    std::size_t g = m_handed;
    for (std::size_t k = 1; k < last; ++k, ++g) {
      if (g < m_kept) m_channels[g % 4]->push_back(m_window[k]);
    }
    m_handed = g;
  }

  std::array<SampleBlock, 64> m_window;
  std::array<std::vector<SampleBlock>*, 4> m_channels;
  std::size_t m_blockCount;
  std::size_t m_kept;
  std::size_t m_handed = 0;
};

Expected<ReplayData> DecodeChannels(std::span<const std::uint8_t> file, std::size_t blockCount) {
  if (blockCount / 4 > static_cast<std::size_t>(INT32_MAX)) return ReplayOutOfMemory();
  ReplayData data;
  ChannelOutput out(data, blockCount);
  if (auto error = Decode(file, out)) return *error;
  // Cannot happen: the walk follows exactly the runs that decoded.
  if (!out.complete()) return ReplayError{0, "Replay stream decoded inconsistently"};
  return data;
}

}  // namespace

ReplayError ReplayOutOfMemory() { return {0, "Not enough memory to load this replay"}; }

ReplayError ReplayTooLong() {
  return {0, "Replay too long (more than " + std::to_string(MaxReplaySeconds / 3600) + " hours)"};
}

std::optional<ReplayError> DecodeReplayStream(std::span<const std::uint8_t> file,
                                              BlockList& blocks) {
  std::optional<ReplayError> error;
  try {
    ArrayOutput out(blocks);
    error = Decode(file, out);
  } catch (const std::bad_alloc&) {
    error = ReplayOutOfMemory();
  } catch (const std::length_error&) {
    error = ReplayOutOfMemory();
  }
  if (error) blocks.clear();
  return error;
}

Expected<BlockList> DecodeReplayStream(std::span<const std::uint8_t> file) {
  BlockList blocks;
  if (auto error = DecodeReplayStream(file, blocks)) return *error;
  return blocks;
}

ReplayColor BrightenColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  float x[3] = {static_cast<float>(red + 1), static_cast<float>(green + 1),
                static_cast<float>(blue + 1)};
  for (float& v : x) v = std::min(v, 255.0f);
  for (int step = 0; step < 1001; ++step) {
    if (x[0] >= 96 || x[1] >= 96 || x[2] >= 96) break;
    // The product is formed in extended precision and only then stored single.
    for (float& v : x) v = std::min(static_cast<float>(static_cast<long double>(v) * 1.1L), 255.0f);
  }
  const auto round = [](float v) { return static_cast<std::uint8_t>(std::nearbyint(v)); };
  return {round(x[0]), round(x[1]), round(x[2])};
}

Expected<LoadedReplay> DecodeReplayFile(std::span<const std::uint8_t> file) {
  StreamWalk walk;
  walk.advance(file, true);
  return DecodeWalked(file, walk);
}

bool StreamWalk::advance(std::span<const std::uint8_t> file, bool atEnd) {
  if (m_over) return true;
  if (file.size() <= m_next) return m_over = atEnd;
  const std::uint8_t* p = file.data() + m_next;
  const std::uint8_t* const end = file.data() + file.size();
  std::size_t pos = m_pos;
  // Where a run needs bytes that have not arrived, the walk is over only at the source's end.
  bool over = atEnd;
  while (pos < TooLongAt && p != end) {
    const int h = static_cast<std::int8_t>(*p);
    const auto left = static_cast<std::size_t>(end - p);
    if (h == -BlockSize) {
      if (pos % BlockSize != 0) {
        over = true;
        break;
      }
      if (left < 1 + BlockSize) break;
      pos += BlockSize;
      p += 1 + BlockSize;
    } else if (h > 0) {
      // A repeat run's value is read before its length is checked.
      if (left < 2) break;
      const auto n = static_cast<std::size_t>(h);
      if (!FitsInBlock(pos, n)) {
        over = true;
        break;
      }
      pos += n;
      p += 2;
    } else {
      const auto n = static_cast<std::size_t>(-h);
      if (h == 0 || !FitsInBlock(pos, n)) {
        over = true;
        break;
      }
      if (left < 1 + n) break;
      pos += n;
      p += 1 + n;
    }
  }
  if (pos >= TooLongAt) over = true;
  m_next = static_cast<std::size_t>(p - file.data());
  m_pos = pos;
  return m_over = over;
}

std::size_t StreamWalk::blockCount() const { return m_pos / sizeof(SampleBlock) + 2; }

Expected<LoadedReplay> DecodeWalked(std::span<const std::uint8_t> file, const StreamWalk& walk) {
  try {
    auto data = DecodeChannels(file, walk.blockCount());
    if (!data) return data.error();
    // Unreachable once the stream decoded (it starts further in), but the read is the file's own.
    if (file.size() < ColorOffset + 3) return IoError(IoCode::ReadBeyondEnd);
    LoadedReplay replay;
    replay.Color = BrightenColor(file[ColorOffset], file[ColorOffset + 1], file[ColorOffset + 2]);
    replay.Data = std::move(data.value());
    return replay;
  } catch (const std::bad_alloc&) {
    return ReplayOutOfMemory();
  } catch (const std::length_error&) {
    return ReplayOutOfMemory();
  }
}

}  // namespace traxelo
