// Reader benchmarks on a synthetic one-hour replay. Every case reports the decoded size as its
// processed bytes, so bytes_per_second compares directly across them: decode against the memcpy
// limit, a whole load against the one-read-per-byte load.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "data/ReplayFile.h"

namespace {

using namespace traxelo;

constexpr int OneHourSeconds = 3600 + LeadInSeconds;

const std::vector<std::uint8_t>& OneHourFile() {
  static const std::vector<std::uint8_t> file =
      testing::MakeReplayFile(testing::MakeSyntheticDrive(OneHourSeconds, 1), {40, 20, 0});
  return file;
}

// The decoder's result size: the blocks plus its two trailing blocks.
std::int64_t DecodedBytes() {
  static const std::int64_t bytes = [] {
    auto blocks = DecodeReplayStream(OneHourFile());
    if (!blocks) throw std::runtime_error(blocks.error().Message);
    return static_cast<std::int64_t>(blocks.value().size() * sizeof(SampleBlock));
  }();
  return bytes;
}

// The one-hour replay as a real file, removed again when the program ends.
class TempReplayFile {
 public:
  TempReplayFile() {
    char name[] = "/tmp/traxelo-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    m_path = name;
    testing::WriteBytes(m_path, OneHourFile());
  }
  ~TempReplayFile() { ::unlink(m_path.c_str()); }
  TempReplayFile(const TempReplayFile&) = delete;
  TempReplayFile& operator=(const TempReplayFile&) = delete;
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

const std::string& OneHourPath() {
  static const TempReplayFile file;
  return file.path();
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * DecodedBytes());
}

// Decodes into the same array every time, as the memcpy case below copies into a destination it
// allocated once: both then measure the work on memory already in cache, not the first touch of
// fresh pages (which the whole-load case includes).
void BM_Decode(benchmark::State& state) {
  const auto& file = OneHourFile();
  BlockList blocks;
  for (auto _ : state) {
    if (auto error = DecodeReplayStream(file, blocks)) {
      state.SkipWithError(error->Message.c_str());
      break;
    }
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

// The same decode over eight different one-hour replays in turn. Decoding one replay over and over
// lets the branch predictor learn that replay's runs; here it cannot, as when a file is loaded
// once, so this is the figure to expect in use.
void BM_DecodeEightReplays(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> files;
  std::int64_t decodedBytes = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    files.push_back(
        testing::MakeReplayFile(testing::MakeSyntheticDrive(OneHourSeconds, seed), {40, 20, 0}));
    decodedBytes += static_cast<std::int64_t>(DecodeReplayStream(files.back()).value().size() *
                                              sizeof(SampleBlock));
  }
  BlockList blocks;
  std::size_t next = 0;
  for (auto _ : state) {
    if (auto error = DecodeReplayStream(files[next], blocks)) {
      state.SkipWithError(error->Message.c_str());
      break;
    }
    benchmark::DoNotOptimize(blocks.data());
    benchmark::ClobberMemory();
    next = (next + 1) % files.size();
  }
  // Bytes per replay on average, so the figure compares with the single-replay case.
  state.SetBytesProcessed(state.iterations() * (decodedBytes / 8));
}

void BM_MemcpyDecodedSize(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(DecodedBytes());
  std::vector<std::uint8_t> from(n, 0x5A);
  std::vector<std::uint8_t> to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  SetBytes(state);
}

void BM_Load(benchmark::State& state) {
  const std::string& path = OneHourPath();
  for (auto _ : state) {
    auto replay = ReadReplay(path);
    if (!replay) {
      state.SkipWithError(replay.error().Message.c_str());
      break;
    }
    benchmark::DoNotOptimize(replay.value().Data.Steering.data());
  }
  SetBytes(state);
}

// The plainest possible load, the baseline the reader is measured against: one unbuffered
// read() per byte of the stream, the result growing by one block per decoded block, then the
// three colour bytes one read each. Only a baseline, so corrupt data need not be handled.
bool ReadByte(int fd, std::uint8_t& byte) { return ::read(fd, &byte, 1) == 1; }

// Block 4s + c goes to channel c of second s.
ReplayData SplitReplayArray(const BlockList& blocks) {
  ReplayData data;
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

bool LoadOneByteReads(const std::string& path, LoadedReplay& out) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::lseek(fd, static_cast<off_t>(StreamOffset), SEEK_SET) >= 0;
  BlockList result(1);
  SampleBlock work{};
  std::size_t b = 0;
  std::int8_t c = 1;
  while (ok && c != 0) {
    int i = 0;
    do {
      std::uint8_t byte = 0;
      if (!(ok = ReadByte(fd, byte))) break;
      c = static_cast<std::int8_t>(byte);
      if (c > 0) {
        if (!(ok = ReadByte(fd, byte))) break;
        for (int n = 0; n < c && i < 32; ++n) work[i++] = byte;
      } else if (c < 0) {
        for (int n = 0; n < -c && ok; ++n) {
          ok = ReadByte(fd, byte);
          if (i < 32) work[i++] = byte;
        }
      }
    } while (ok && i != 32 && c != 0);
    result[b] = work;
    result.resize(result.size() + 1);
    ++b;
  }
  std::uint8_t rgb[3] = {};
  ok = ok && ::lseek(fd, static_cast<off_t>(ColorOffset), SEEK_SET) >= 0;
  for (std::uint8_t& v : rgb) ok = ok && ReadByte(fd, v);
  ok = (::close(fd) == 0) && ok;
  if (!ok) return false;
  out.Color = BrightenColor(rgb[0], rgb[1], rgb[2]);
  out.Data = SplitReplayArray(result);
  return true;
}

void BM_LoadOneByteReads(benchmark::State& state) {
  const std::string& path = OneHourPath();
  // The baseline must produce what the real reader produces, or the comparison means nothing.
  LoadedReplay baseline;
  auto reference = ReadReplay(path);
  if (!LoadOneByteReads(path, baseline) || !reference ||
      !(baseline.Data == reference.value().Data && baseline.Color == reference.value().Color)) {
    state.SkipWithError("the one-byte load disagrees with ReadReplay");
    return;
  }
  for (auto _ : state) {
    LoadedReplay replay;
    if (!LoadOneByteReads(path, replay)) {
      state.SkipWithError("one-byte load failed");
      break;
    }
    benchmark::DoNotOptimize(replay.Data.Steering.data());
  }
  SetBytes(state);
}

BENCHMARK(BM_Decode)->Name("BM_Decode/one_hour");
BENCHMARK(BM_DecodeEightReplays)->Name("BM_DecodeEightReplays/one_hour");
BENCHMARK(BM_MemcpyDecodedSize)->Name("BM_MemcpyDecodedSize/one_hour");
BENCHMARK(BM_Load)->Name("BM_Load/one_hour");
BENCHMARK(BM_LoadOneByteReads)->Name("BM_LoadOneByteReads/one_hour")->Unit(benchmark::kMillisecond);

}  // namespace
