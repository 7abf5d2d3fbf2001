#pragma once

#include <optional>
#include <span>
#include <string>

namespace traxelo::cli {

/// Writes `bytes` to `path`. An existing device or FIFO is opened and written into, never
/// replaced; a regular file or a new name gets the bytes through a temporary beside it that is
/// renamed over it once complete, so a failed write leaves the old file (or none). Returns the
/// system's reason on failure ("No space left on device", …).
std::optional<std::string> WriteOutputFile(const std::string& path, std::span<const char> bytes);

/// True when both names exist and lead, through any links, to the same file (device and inode).
bool SameFile(const std::string& a, const std::string& b);

/// Writes `bytes` to standard output; returns the system's reason on failure.
std::optional<std::string> WriteToStdout(std::span<const char> bytes);

}  // namespace traxelo::cli
