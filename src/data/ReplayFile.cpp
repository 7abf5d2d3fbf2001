#include "data/ReplayFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>

namespace traxelo {
namespace {

// Bytes asked of the source at a time. Reading stops with the chunk in which decoding stops.
constexpr std::size_t ReadChunk = 64 * 1024;
// The most memory set aside ahead from the file's size; a longer stream grows the buffer.
constexpr std::uint64_t ReserveAtMost = 4 * 1024 * 1024;

// Reads the source from its start up to where decoding stops. The bytes read are bounded by the
// length limit (at most two stream bytes per decoded byte) plus one chunk, never by the file.
std::optional<ReplayError> ReadStream(ByteSource& source, std::uint64_t sizeHint,
                                      std::vector<std::uint8_t>& bytes, StreamWalk& walk) {
  try {
    bytes.reserve(static_cast<std::size_t>(std::min(sizeHint, ReserveAtMost)) + ReadChunk);
    // The buffer is lengthened only by what the reads may fill, so a source that gives a few
    // bytes at a time does not clear a chunk for each.
    std::size_t have = 0;
    for (;;) {
      if (bytes.size() < have + ReadChunk) bytes.resize(have + ReadChunk);
      const std::ptrdiff_t got = source.read(bytes.data() + have, ReadChunk);
      if (got < 0) return IoError(IoCodeFromErrno(errno));
      have += static_cast<std::size_t>(got);
      if (walk.advance(std::span(bytes).first(have), got == 0)) {
        bytes.resize(have);
        return std::nullopt;
      }
    }
  } catch (const std::bad_alloc&) {
    return ReplayOutOfMemory();
  } catch (const std::length_error&) {
    return ReplayOutOfMemory();
  }
}

Expected<int> AddLoaded(ReplayStore& store, Expected<LoadedReplay> replay) {
  if (!replay) return replay.error();
  store.AddReplaySlot();
  const int index = store.Count() - 1;
  store.SetEntry(index, std::move(replay.value().Data), replay.value().Color);
  return index;
}

std::optional<ReplayError> StoreFull(const ReplayStore& store) {
  if (store.Count() < ReplayStore::MaxCount) return std::nullopt;
  return ReplayError{
      0, "Too many replays: the list holds " + std::to_string(ReplayStore::MaxCount) + " already"};
}

}  // namespace

Expected<FileSource> OpenReplayFile(const std::string& path) {
  auto source = FileSource::Open(path);
  if (!source) return source.error();
  switch (source.value().kind()) {
    case FileSource::Kind::Regular:
      return source;
    case FileSource::Kind::Directory:
      return IoError(IoCode::AccessDenied);
    case FileSource::Kind::Other:
      break;
  }
  return NotARegularFile();
}

Expected<LoadedReplay> ReadReplay(ByteSource& source, std::uint64_t sizeHint) {
  std::vector<std::uint8_t> bytes;
  StreamWalk walk;
  if (auto error = ReadStream(source, sizeHint, bytes, walk)) return *error;
  return DecodeWalked(bytes, walk);
}

Expected<LoadedReplay> ReadReplay(const std::string& path) {
  auto source = OpenReplayFile(path);
  if (!source) return source.error();
  return ReadReplay(source.value(), source.value().size());
}

Expected<int> LoadReplay(ReplayStore& store, const std::string& path) {
  if (auto full = StoreFull(store)) return *full;
  return AddLoaded(store, ReadReplay(path));
}

Expected<int> LoadReplay(ReplayStore& store, ByteSource& source) {
  if (auto full = StoreFull(store)) return *full;
  return AddLoaded(store, ReadReplay(source));
}

}  // namespace traxelo