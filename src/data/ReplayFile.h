#pragma once

#include <cstdint>
#include <string>

#include "data/ByteSource.h"
#include "data/ReplayDecoder.h"
#include "data/ReplayError.h"
#include "data/ReplayStore.h"

// Reading replay files: opening, reading only as far as the decoder goes, and the all-or-nothing
// load into the store.

namespace traxelo {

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
