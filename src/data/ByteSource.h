#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/ReplayError.h"

namespace traxelo {

/// Where a reader's bytes come from: a file, or memory handed out in pieces.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Reads up to n bytes into `to`: the count read, 0 at the end, -1 with errno set on failure.
  /// Fewer than n bytes is no sign of the end.
  virtual std::ptrdiff_t read(std::uint8_t* to, std::size_t n) = 0;
};

/// A file opened for reading. The open never waits: a FIFO without a writer or a device opens
/// at once, so that the caller can look at `kind()` and refuse it before reading anything.
class FileSource : public ByteSource {
 public:
  enum class Kind { Regular, Directory, Other };

  /// Opens `path`; failures are the run time's I/O errors.
  static Expected<FileSource> Open(const std::string& path);

  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&& other) noexcept;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  ~FileSource() override;

  Kind kind() const { return m_kind; }
  /// The size the file had when it was opened (0 unless regular).
  std::uint64_t size() const { return m_size; }

  std::ptrdiff_t read(std::uint8_t* to, std::size_t n) override;

 private:
  FileSource(int fd, Kind kind, std::uint64_t size) : m_fd(fd), m_kind(kind), m_size(size) {}

  int m_fd = -1;
  Kind m_kind = Kind::Other;
  std::uint64_t m_size = 0;
};

/// The refusal of a path that is neither a regular file nor a folder (a FIFO, a device).
inline ReplayError NotARegularFile() { return {0, "Not a regular file"}; }

}  // namespace traxelo
