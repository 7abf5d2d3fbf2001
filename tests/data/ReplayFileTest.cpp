/*
 * Takes replay files from disk into a ReplayStore and checks both outcomes. A good file is
 * decoded, its colour brightened and the entry appended, and the caller gets its index; a bad one
 * gives an error and leaves the store unchanged. The tests write small files whose streams break
 * at a known byte, so the expected errors can name the exact offset. The last test covers the
 * code-to-message table that the load errors draw on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "ScratchFiles.h"
#include "StreamRuns.h"
#include "data/ReplayFile.h"

namespace traxelo {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Literal32;

class ReplayFiles : public testing::ScratchFiles {
 protected:
  ReplayFiles() : ScratchFiles("traxelo_file_") {}
};

// The file holds colour (40, 20, 0), but the store must show (97, 50, 2), since loading brightens
// dark colours.
TEST_F(ReplayFiles, LoadReadsTheFileAndAppendsAFilledEntry) {
  const ReplayData drive = testing::MakeSyntheticDrive(70, 3);
  const std::string path = Write("good.krx", testing::MakeReplayFile(drive, {40, 20, 0}));
  ReplayStore store;
  auto index = LoadReplay(store, path);
  ASSERT_TRUE(index) << index.error().Message;
  EXPECT_EQ(index.value(), 0);
  ASSERT_EQ(store.Count(), 1);
  EXPECT_EQ(store.Visible()[0], 1);
  EXPECT_EQ(store.Data()[0], drive);
  EXPECT_EQ(store.Colors()[0], (ReplayColor{97, 50, 2}));

  auto read = ReadReplay(path);
  ASSERT_TRUE(read);
  // 70 seconds are 280 blocks; decoding adds two trailing blocks, and 282 div 4 is 70 again.
  EXPECT_EQ(read.value().Data.Seconds, 70);
}

TEST_F(ReplayFiles, FailedLoadsReportTheErrorAndLeaveTheStoreAsItWas) {
  const Bytes good = testing::MakeReplayFile(testing::MakeSyntheticDrive(10, 1), {1, 2, 3});
  Bytes noTerminator = testing::MakeReplayFile(Cat({{0x20, 0x07}, Literal32(0)}));
  Bytes cutLiteral = testing::MakeReplayFile(Bytes{0xE0, 1, 2, 3});
  Bytes cutRepeat = testing::MakeReplayFile(Bytes{0x20});
  // The stream starts at byte 6316, so this file ends just where the first run should be.
  Bytes shortFile(6316, 0);
  struct Case {
    const char* name;
    std::string path;
    ReplayError expected;
  };
  // Offsets in the messages count from the start of the file and point at the run's control byte.
  // In the block-crossing case 0x10 0x01 takes bytes 6316 and 6317 and fills 16 of 32 bytes; the
  // 0x11 at 6318 asks for 17 more, one too many. Bad stream data has code 0, while a stream that
  // merely stops early has code 100.
  const std::vector<Case> cases = {
      {"missing file", ::testing::TempDir() + "/traxelo_no_such_file.krx", {2, "File not found"}},
      {"missing folder", "/nonexistent-traxelo-dir/a.krx", {2, "File not found"}},
      {"file used as a folder", Write("plain", good) + "/a.krx", {3, "Invalid filename"}},
      {"a folder", ::testing::TempDir(), {5, "File access denied"}},
      {"empty file", Write("empty.krx", {}), {100, "Read beyond end of file"}},
      {"shorter than the stream", Write("short.krx", shortFile), {100, "Read beyond end of file"}},
      {"no terminator", Write("noterm.krx", noTerminator), {100, "Read beyond end of file"}},
      {"literal run cut short", Write("cutlit.krx", cutLiteral), {100, "Read beyond end of file"}},
      {"repeat run without value",
       Write("cutrep.krx", cutRepeat),
       {100, "Read beyond end of file"}},
      {"repeat crossing a block end",
       Write("cross.krx", testing::MakeReplayFile(Bytes{0x10, 0x01, 0x11, 0x02, 0x00})),
       {0, "Invalid replay data at byte 6318"}},
      {"literal of 128",
       Write("m128.krx", testing::MakeReplayFile(Bytes{0x20, 0x01, 0x80, 0x00})),
       {0, "Invalid replay data at byte 6318"}},
      {"repeat of 33",
       Write("r33.krx", testing::MakeReplayFile(Bytes{0x21, 0x01, 0x00})),
       {0, "Invalid replay data at byte 6316"}},
  };
  ReplayStore store;
  ASSERT_TRUE(LoadReplay(store, Write("first.krx", good)));
  // Gives the entry a colour that loading did not produce, so a failed load that touched existing
  // entries would show in the comparison with the copy.
  store.SetColor(0, 0x123456);
  const ReplayStore before = store;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = LoadReplay(store, c.path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected);
    EXPECT_EQ(store.Count(), before.Count());
    EXPECT_EQ(store.Data(), before.Data());
    EXPECT_EQ(store.Colors(), before.Colors());
    EXPECT_EQ(store.Visible(), before.Visible());
  }
}

TEST_F(ReplayFiles, AFullStoreRefusesAnotherReplay) {
  // A lone terminator decodes to two blocks, and 2 div 4 is 0 seconds. Such an empty replay still
  // takes up a slot, which makes it a cheap way to fill the store.
  const std::string path = Write("full.krx", testing::MakeReplayFile(Bytes{0x00}));
  ReplayStore store;
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(LoadReplay(store, path));
  auto result = LoadReplay(store, path);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message, "Too many replays: the list holds 255 already");
  EXPECT_EQ(store.Count(), 255);
}

TEST(IoErrors, MessagesFollowTheRunTimeCodes) {
  // These numbers are not errno values: access denied is 5, while 13, which is EACCES on Linux,
  // gets only the generic text. Codes without a message of their own keep their number in it.
  const std::pair<int, const char*> cases[] = {
      {2, "File not found"},     {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"}, {100, "Read beyond end of file"}, {13, "I/O error 13"},
      {103, "I/O error 103"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(IoErrorMessage(code), message);
}

}  // namespace
}  // namespace traxelo
