/*
 * Turns a replay file into a store entry: the bytes are read whole, their run-length coded stream
 * is unpacked into 32-byte blocks, and the blocks are dealt out to four channels, one block per
 * channel and second. Failures travel back as error values, and each stage returns the first one
 * it meets. Running out of memory while reading or decoding is caught and reported the same way.
 * The store is touched last, once a replay has been read and decoded.
 */
#include "data/dump.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace traxelo {
namespace {

constexpr int BlockSize = 32;

ReplayError InvalidDataAt(std::size_t offset) {
  return {0, "Invalid replay data at byte " + std::to_string(offset)};
}

ReplayError OutOfMemory() { return {0, "Not enough memory to load this replay"}; }

// Closes the descriptor on every path out of ReadWholeFile.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // A copy would close the same descriptor a second time.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// A positive header c repeats the next byte c times, a negative one copies the next -c bytes, and
// 0 ends the stream. So 3, 7 writes 7 7 7, and -2, 5, 9 writes 5 9. A run must end inside its
// block. The terminator stores the work buffer once more and leaves an empty block after it, so
// eight full blocks give a result of ten.
Expected<TReplayArray> Decode(std::span<const std::uint8_t> file) {
  // Every logical read of the stream is one byte at the next position; running off the end of
  // the file is the run time's "Read beyond end of file".
  if (file.size() <= StreamOffset) return IoError(IoCode::ReadBeyondEnd);
  const std::uint8_t* const begin = file.data();
  const std::uint8_t* p = begin + StreamOffset;
  const std::uint8_t* const end = begin + file.size();

  TReplayArray result(1);
  // The work buffer is deliberately not cleared between blocks: a block that the terminator cuts
  // short keeps the previous block's bytes in its tail, and callers rely on that.
  TSampleBlock work{};
  std::size_t b = 0;
  for (;;) {
    int i = 0;
    std::int8_t c = 0;
    do {
      if (p == end) return IoError(IoCode::ReadBeyondEnd);
      // Taken before the header is consumed, so that an error names the header's own byte.
      const std::size_t headerOffset = static_cast<std::size_t>(p - begin);
      c = static_cast<std::int8_t>(*p++);
      if (c > 0) {
        if (p == end) return IoError(IoCode::ReadBeyondEnd);
        if (i + c > BlockSize) return InvalidDataAt(headerOffset);
        std::memset(work.data() + i, *p++, static_cast<std::size_t>(c));
        i += c;
      } else if (c < 0) {
        // Negated as an int, since 128 does not fit the header's type.
        const int n = -static_cast<int>(c);
        if (i + n > BlockSize) return InvalidDataAt(headerOffset);
        if (end - p < n) return IoError(IoCode::ReadBeyondEnd);
        std::memcpy(work.data() + i, p, static_cast<std::size_t>(n));
        p += n;
        i += n;
      }
    } while (i != BlockSize && c != 0);
    result[b] = work;
    result.emplace_back();
    ++b;
    if (c == 0) return result;
  }
}

}  // namespace

Expected<TReplayArray> DecodeReplayStream(std::span<const std::uint8_t> file) {
  try {
    return Decode(file);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::length_error&) {
    return OutOfMemory();
  }
}

Expected<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  // A NUL inside the path would end it early for open(), which could then open a different file.
  if (path.empty() || path.find('\0') != std::string::npos) return IoError(IoCode::FileNotFound);
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // The error is built from errno before the descriptor's destructor runs, whose close() could
  // change it.
  if (fd.get() < 0) return IoError(IoCodeFromErrno(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return IoError(IoCodeFromErrno(errno));
  if (S_ISDIR(st.st_mode)) return IoError(IoCode::AccessDenied);
  try {
    std::vector<std::uint8_t> bytes;
    // The size only saves reallocations; the loop below reads until read() returns 0, even if the
    // file has grown or shrunk since.
    if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return IoError(IoCodeFromErrno(errno));
      }
      if (n == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::length_error&) {
    return OutOfMemory();
  }
}

Expected<TReplayArray> LoadReplayArray(const std::string& path) {
  auto file = ReadWholeFile(path);
  if (!file) return file.error();
  return DecodeReplayStream(file.value());
}

// Adding 1 lets black grow, as 0 times 1.1 stays 0. One factor for all three keeps their
// proportions: 10, 20, 50 starts as 11, 21, 51 and after seven steps gives 21, 41, 99. Black needs
// 48 steps, so the loop's bound is not reached.
TReplayColor BrightenColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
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

TInputData SplitReplayArray(const TReplayArray& blocks) {
  TInputData data;
  // The division drops an incomplete group: ten blocks make two seconds, and blocks 8 and 9 are
  // left out.
  const std::size_t seconds = blocks.size() / 4;
  data.Seconds = static_cast<std::int32_t>(seconds);
  data.Steering.resize(seconds);
  data.Acceleration.resize(seconds);
  data.Brakes.resize(seconds);
  data.Buttons.resize(seconds);
  for (std::size_t s = 0; s < seconds; ++s) {
    data.Steering[s] = blocks[4 * s];
    data.Acceleration[s] = blocks[4 * s + 1];
    data.Brakes[s] = blocks[4 * s + 2];
    data.Buttons[s] = blocks[4 * s + 3];
  }
  return data;
}

Expected<LoadedReplay> DecodeReplayFile(std::span<const std::uint8_t> file) {
  auto blocks = DecodeReplayStream(file);
  if (!blocks) return blocks.error();
  // Unreachable once the stream decoded (it starts further in), but the read is the file's own.
  if (file.size() < ColorOffset + 3) return IoError(IoCode::ReadBeyondEnd);
  // Must come before the split, which narrows the number of seconds to 32 bits.
  if (blocks.value().size() / 4 > static_cast<std::size_t>(INT32_MAX)) return OutOfMemory();
  try {
    LoadedReplay replay;
    replay.Color = BrightenColor(file[ColorOffset], file[ColorOffset + 1], file[ColorOffset + 2]);
    replay.Data = SplitReplayArray(blocks.value());
    return replay;
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  }
}

Expected<LoadedReplay> ReadReplay(const std::string& path) {
  auto file = ReadWholeFile(path);
  if (!file) return file.error();
  return DecodeReplayFile(file.value());
}

Expected<int> LoadReplay(TInput& store, const std::string& path) {
  // A full store is refused before any file is opened.
  if (store.Count() >= TInput::MaxCount) {
    return ReplayError{0, "Too many replays: the list holds " + std::to_string(TInput::MaxCount) +
                              " already"};
  }
  auto replay = ReadReplay(path);
  if (!replay) return replay.error();
  // The slot is added only now, so a replay that fails to load leaves no empty entry behind.
  store.AddReplaySlot();
  const int index = store.Count() - 1;
  store.SetEntry(index, std::move(replay.value().Data), replay.value().Color);
  return index;
}

}  // namespace traxelo
