/*
 * Puts a finished block of bytes into a file or onto standard output and hands a failure back as
 * the system's error text, an empty optional meaning success. WriteOutputFile looks at what the
 * name leads to: devices and FIFOs go through WriteInto, regular files and new names through
 * ReplaceAtomically. Both of these, like WriteToStdout, rely on WriteAll, whose errno Reason turns
 * into text.
 */
#include "cli/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace traxelo::cli {
namespace {

// errno of the first failing write, or 0.
int WriteAll(int fd, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // write may take fewer bytes than offered, so only the rest is offered again: of 10 bytes with
    // n = 4, the last 6 remain.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

std::string Reason(int error) { return std::strerror(error); }

std::optional<std::string> WriteInto(const std::string& path, std::span<const char> bytes) {
  // No O_TRUNC: a device or FIFO has nothing to cut, and the name must stay what it is.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return Reason(error);
  return std::nullopt;
}

std::optional<std::string> ReplaceAtomically(const std::string& target, mode_t mode,
                                             std::span<const char> bytes) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary shares the target's directory because rename cannot cross file systems;
  // "out.png" gives "./.out.png.XXXXXX", where mkostemp fills in the X's.
  std::string temp = dir + (dir.ends_with('/') ? "" : "/") + "." + base + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  // mkostemp creates the file with mode 0600, so the wanted mode is set before the file takes over
  // the name.
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Reason(error);
  }
  return std::nullopt;
}

mode_t NewFileMode() {
  // umask hands out the old mask only while setting a new one, so it is put back at once; 022
  // gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> WriteOutputFile(const std::string& path, std::span<const char> bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Reason(errno);
    return ReplaceAtomically(path, NewFileMode(), bytes);
  }
  if (S_ISDIR(st.st_mode)) return Reason(EISDIR);
  if (!S_ISREG(st.st_mode)) return WriteInto(path, bytes);
  // A link to a regular file: the file it names is replaced, the link stays.
  std::string target = path;
  struct stat link {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return Reason(errno);
    target = resolved;
  }
  return ReplaceAtomically(target, st.st_mode & 07777, bytes);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::optional<std::string> WriteToStdout(std::span<const char> bytes) {
  if (const int error = WriteAll(STDOUT_FILENO, bytes); error != 0) return Reason(error);
  return std::nullopt;
}

}  // namespace traxelo::cli
