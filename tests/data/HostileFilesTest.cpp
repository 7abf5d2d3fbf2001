// Replay files that are not what a replay file should be: special files, files far larger than
// their stream, files still being written, and streams that decode to more than a day.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "MemorySource.h"
#include "ReplayWriter.h"
#include "ScratchFiles.h"
#include "data/ReplayFile.h"

namespace traxelo {
namespace {

using Bytes = std::vector<std::uint8_t>;

const ReplayError TooLong{0, "Replay too long (more than 24 hours)"};
const ReplayError NotRegular{0, "Not a regular file"};

// A replay of 24 hours after the 8-second lead-in, the longest there may be.
constexpr std::int32_t LongestSeconds = 86408;
// Whole blocks of a stream that make it too long: (blocks + 2) div 4 would be 86409.
constexpr std::size_t TooLongBlocks = 4 * 86408 + 2;

// Bytes the process has read through read() so far.
std::uint64_t BytesReadSoFar() {
  // The count covers the whole process, all threads included, so a test takes the difference
  // around a single load and leaves room for small reads such as this one.
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// `blocks` whole blocks, each one repeat run of 32, then `tail`.
Bytes RepeatBlocks(std::size_t blocks, std::uint8_t value, const Bytes& tail) {
  Bytes stream;
  // Each block takes two bytes: 0x20, a repeat count of 32, and the value to repeat.
  stream.reserve(2 * blocks + tail.size());
  for (std::size_t b = 0; b < blocks; ++b) stream.insert(stream.end(), {0x20, value});
  stream.insert(stream.end(), tail.begin(), tail.end());
  return stream;
}

class HostileFiles : public testing::ScratchFiles {
 protected:
  HostileFiles() : ScratchFiles("traxelo_hostile_") {}

  // Loads into a store that holds one replay already; a failure must leave it as it was.
  void ExpectRefused(const std::string& path, const ReplayError& expected) {
    // The store holds a good replay first, so that a refused load which cleared or half filled it
    // would show. The same path is then read without a store and must give the same error. A
    // failed ASSERT leaves only this helper, not the calling test.
    ReplayStore store;
    ASSERT_TRUE(LoadReplay(store, m_good));
    const ReplayStore before = store;
    const auto loaded = LoadReplay(store, path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), expected);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.Data(), before.Data());
    EXPECT_EQ(store.Colors(), before.Colors());
    const auto read = ReadReplay(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), expected);
  }

  void SetUp() override {
    m_good = Write("good.krx", testing::MakeReplayFile(testing::MakeSyntheticDrive(12, 4)));
  }

 private:
  std::string m_good;
};

TEST_F(HostileFiles, SpecialFilesAreRefusedWithoutWaitingOrReading) {
  const std::string fifo = Path("fifo.krx");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string zeroLink = Path("zero.krx");
  // The link itself is harmless to look at; the refusal has to go by what it points to.
  ASSERT_EQ(::symlink("/dev/zero", zeroLink.c_str()), 0) << std::strerror(errno);
  struct Case {
    const char* name;
    std::string path;
    ReplayError expected;
  };
  // A FIFO without a writer would block a plain open forever; the devices would be read until
  // memory runs out.
  const Case cases[] = {
      {"FIFO", fifo, NotRegular},
      {"/dev/zero", "/dev/zero", NotRegular},
      {"/dev/null", "/dev/null", NotRegular},
      {"/dev/urandom", "/dev/urandom", NotRegular},
      {"link to /dev/zero", zeroLink, NotRegular},
      {"folder", ::testing::TempDir(), {5, "File access denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c.path, c.expected);
  }
}

TEST_F(HostileFiles, ADeviceNodeIsRefused) {
  // Device 1, 5 is the zero device on Linux. Making a node usually takes privileges, so without
  // them the test is skipped, not failed.
  const std::string node = Path("device.krx");
  if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  // A file system may allow the node but forbid opening it. Loading would then fail with another
  // error than the one expected, so this is tried first.
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) GTEST_SKIP() << "device nodes cannot be opened here: " << std::strerror(errno);
  ::close(fd);
  ExpectRefused(node, NotRegular);
}

TEST_F(HostileFiles, WhatFollowsTheStreamIsNeverRead) {
  const ReplayData drive = testing::MakeSyntheticDrive(20, 9);
  const Bytes file = testing::MakeReplayFile(drive, {10, 20, 30});
  // A terabyte that is nearly all hole: reading it, or sizing a buffer by it, cannot succeed.
  const std::string sparse = Write("sparse.krx", file);
  {
    const int fd = ::open(sparse.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Growing the file by truncation adds a hole of zeros after the stream and takes up almost no
    // disk space.
    const bool grown = ::ftruncate(fd, off_t{1} << 40) == 0;
    ::close(fd);
    if (!grown) GTEST_SKIP() << "this file system holds no terabyte file";
  }
  // Taken after the file is written and again right after the load, so that little besides the
  // load is counted.
  const std::uint64_t before = BytesReadSoFar();
  ReplayStore store;
  const auto loaded = LoadReplay(store, sparse);
  const std::uint64_t read = BytesReadSoFar() - before;
  ASSERT_TRUE(loaded) << loaded.error().Message;
  EXPECT_EQ(store.Data()[0], drive);
  EXPECT_EQ(store.Colors()[0], (ReplayColor{35, 66, 97}));
  EXPECT_LT(read, 1u << 20);
}

TEST_F(HostileFiles, AFileGrowingAfterItsStreamLoadsWhatItHolds) {
  const ReplayData drive = testing::MakeSyntheticDrive(30, 2);
  const std::string path = Write("growing.krx", testing::MakeReplayFile(drive));
  // The writer and the test share only these three: stop ends the writer early, written tells how
  // far it has got, and done says that it has ended for whatever reason, so the wait below cannot
  // hang.
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> written{0};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Appending leaves the stream at the front of the file untouched, so the replay expected back
    // stays the same.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) {
      done = true;
      return;
    }
    const Bytes chunk(1 << 16, 0x20);  // repeat runs, were they ever read as stream
    // Bounded, so that a reader that follows the writer still ends.
    while (!stop && written < (std::size_t{256} << 20)) {
      if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
      written += chunk.size();
    }
    ::close(fd);
    done = true;
  });
  while (written < (std::size_t{4} << 20) && !done) std::this_thread::yield();
  // Noted before the load: if the writer had already ended, the file would not be growing and the
  // test would prove nothing.
  const bool growing = !done;
  const std::uint64_t before = BytesReadSoFar();
  ReplayStore store;
  const auto loaded = LoadReplay(store, path);
  const std::uint64_t read = BytesReadSoFar() - before;
  // The thread is stopped and joined before any ASSERT, since returning from the test with a
  // joinable thread would end the whole program.
  stop = true;
  writer.join();
  ASSERT_TRUE(growing) << "the writer could not append";
  ASSERT_TRUE(loaded) << loaded.error().Message;
  EXPECT_EQ(store.Data()[0], drive);
  // What the writer appends is not counted here, as rchar counts reads only.
  EXPECT_LT(read, 1u << 20);
}

TEST_F(HostileFiles, AReplayOverADayIsRefusedWhereverItWouldGoOn) {
  SampleBlock half;
  half.fill(3);
  struct Case {
    const char* name;
    Bytes stream;
    bool refused;
    std::int32_t seconds;  // when loaded
  };
  // TooLongBlocks is 345634. One block fewer gives (345633 + 2) div 4 = 86408 s, which still
  // loads; the full number gives 86409 and is refused. The half block is a run of 16 and adds no
  // second. In the literal case the first 0xE0 opens a run of 32 and the other 32 bytes are its
  // values. A broken run after the limit must report the length, because the limit is reached
  // first.
  const std::vector<Case> cases = {
      {"one block short of too long", RepeatBlocks(TooLongBlocks - 1, 3, {0x00}), false,
       LongestSeconds},
      {"a half block more still fits", RepeatBlocks(TooLongBlocks - 1, 3, {0x10, 0x04, 0x00}),
       false, LongestSeconds},
      {"the block that passes the limit", RepeatBlocks(TooLongBlocks, 3, {0x00}), true, 0},
      {"passes it in literal runs", RepeatBlocks(TooLongBlocks - 1, 3, Bytes(33, 0xE0)), true, 0},
      {"a bomb of repeat runs without end", RepeatBlocks(2 * TooLongBlocks, 0xFF, {}), true, 0},
      {"a broken run after the limit", RepeatBlocks(TooLongBlocks, 3, {0x21, 0x01, 0x00}), true, 0},
      {"the file ends right at the limit", RepeatBlocks(TooLongBlocks, 3, {}), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = testing::MakeReplayFile(c.stream);
    // The same bytes go through the decoder for a whole file, the block decoder and the reader
    // from disk, which must agree on the result and on the error.
    const auto inMemory = DecodeReplayFile(file);
    const auto blocks = DecodeReplayStream(file);
    const std::string path = Write("long.krx", file);
    if (c.refused) {
      ExpectRefused(path, TooLong);
      ASSERT_FALSE(inMemory);
      EXPECT_EQ(inMemory.error(), TooLong);
      ASSERT_FALSE(blocks);
      EXPECT_EQ(blocks.error(), TooLong);
    } else {
      ReplayStore store;
      const auto loaded = LoadReplay(store, path);
      ASSERT_TRUE(loaded) << loaded.error().Message;
      EXPECT_EQ(store.Data()[0].Seconds, c.seconds);
      ASSERT_TRUE(inMemory);
      EXPECT_EQ(inMemory.value().Data, store.Data()[0]);
      ASSERT_TRUE(blocks);
      // Two more than the TooLongBlocks - 1 whole blocks in the stream, the same two as in (blocks
      // + 2) div 4. The half block does not add another.
      EXPECT_EQ(blocks.value().size(), TooLongBlocks + 1);
    }
  }
}

TEST_F(HostileFiles, AStreamBrokenBeforeTheLimitKeepsItsOwnError) {
  // After the last block that fits, a run of 16 leaves room for 16 more samples, and 0x11 asks for
  // 17. The run crosses the block end before the limit is passed, so the stream error wins.
  const Bytes stream = RepeatBlocks(TooLongBlocks - 1, 3, {0x10, 0x01, 0x11, 0x02, 0x00});
  // Skips the two bytes of each whole block and the two of the run of 16, and so points at the
  // 0x11.
  const std::size_t brokenAt = StreamOffset + 2 * (TooLongBlocks - 1) + 2;
  ExpectRefused(Write("broken.krx", testing::MakeReplayFile(stream)),
                {0, "Invalid replay data at byte " + std::to_string(brokenAt)});
}

TEST_F(HostileFiles, AThreeHourReplayLoads) {
  const ReplayData drive = testing::MakeSyntheticDrive(3 * 3600 + 8, 11);
  ReplayStore store;
  const auto loaded = LoadReplay(store, Write("three-hours.krx", testing::MakeReplayFile(drive)));
  ASSERT_TRUE(loaded) << loaded.error().Message;
  EXPECT_EQ(store.Data()[0].Seconds, 3 * 3600 + 8);
  EXPECT_EQ(store.Data()[0], drive);
}

// The reader resumes its walk over the stream wherever a read ends; every cut gives the result,
// and the error, of the file read whole.
TEST(ChunkedReads, EveryCutOfTheReadsGivesTheWholeFilesResult) {
  const Bytes drive = testing::MakeReplayFile(testing::MakeSyntheticDrive(40, 6), {1, 2, 3});
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"a drive", drive},
      {"no terminator", testing::MakeReplayFile(Bytes{0x20, 0x07, 0xE0, 1, 2})},
      {"repeat crossing a block end", testing::MakeReplayFile(Bytes{0x10, 0x01, 0x11, 0x02, 0x00})},
      {"repeat without its value", testing::MakeReplayFile(Bytes{0x10, 0x01, 0x11})},
      {"literal crossing a block end", testing::MakeReplayFile(Bytes{0x20, 0x01, 0x80, 0x00})},
      {"header only", Bytes(StreamOffset, 0)},
      {"too long", testing::MakeReplayFile(RepeatBlocks(TooLongBlocks, 7, {0x00}))},
  };
  // The lists are the sizes of the pieces the source hands out. Single bytes part a run from its
  // value, and the mixed sizes make reads end at changing places within runs and blocks.
  const std::vector<std::vector<std::size_t>> cuts = {{1}, {2, 5}, {33}, {6316, 1, 64}, {}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // The file decoded in one go is the yardstick, for failures as well as for results.
    const auto whole = DecodeReplayFile(f.file);
    for (const auto& pieces : cuts) {
      SCOPED_TRACE(::testing::PrintToString(pieces));
      testing::MemorySource source(f.file, pieces);
      const auto read = ReadReplay(source);
      ASSERT_EQ(read.has_value(), whole.has_value());
      if (whole) {
        EXPECT_EQ(read.value().Data, whole.value().Data);
        EXPECT_EQ(read.value().Color, whole.value().Color);
      } else {
        // Stream errors name a byte of the file, so the reader has to keep its offset from one
        // read to the next; counting from the start of a piece would show here.
        EXPECT_EQ(read.error(), whole.error());
      }
    }
  }
}

}  // namespace
}  // namespace traxelo
