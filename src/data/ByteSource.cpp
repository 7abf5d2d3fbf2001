/*
 * Wraps a POSIX descriptor with a single owner: Open classifies the file before handing it out, a
 * move leaves -1 behind, and the destructor closes what is still held.
 */
#include "data/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace traxelo {

Expected<FileSource> FileSource::Open(const std::string& path) {
  // c_str() would end at an embedded NUL and open a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) return IoError(IoCode::FileNotFound);
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return IoError(IoCodeFromErrno(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return IoError(IoCodeFromErrno(err));
  }
  const Kind kind = S_ISREG(st.st_mode)   ? Kind::Regular
                    : S_ISDIR(st.st_mode) ? Kind::Directory
                                          : Kind::Other;
  const std::uint64_t size = kind == Kind::Regular ? static_cast<std::uint64_t>(st.st_size) : 0;
  return FileSource(fd, kind, size);
}

FileSource::FileSource(FileSource&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_kind(other.m_kind), m_size(other.m_size) {}

FileSource& FileSource::operator=(FileSource&& other) noexcept {
  // On self-assignment the close below would shut the descriptor being kept.
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_kind = other.m_kind;
    m_size = other.m_size;
  }
  return *this;
}

FileSource::~FileSource() {
  if (m_fd >= 0) ::close(m_fd);
}

std::ptrdiff_t FileSource::read(std::uint8_t* to, std::size_t n) {
  for (;;) {
    // A signal that interrupts the read before any byte arrives is no failure, so it is retried.
    const ssize_t got = ::read(m_fd, to, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace traxelo
