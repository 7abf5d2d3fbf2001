#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "StreamRuns.h"
#include "data/ReplayDecoder.h"

namespace traxelo {
namespace {

using testing::Bytes;
using testing::Cat;
using testing::Counting;
using testing::Filled;
using testing::Literal32;

Expected<BlockList> DecodeStream(const Bytes& stream) {
  return DecodeReplayStream(testing::MakeReplayFile(stream));
}

struct DecodeCase {
  const char* name;
  Bytes stream;
  std::vector<SampleBlock> blocks;  // the whole expected result
};

TEST(DecodeReplayStream, DecodesRunsIntoBlocksWithTheTwoTrailingBlocks) {
  SampleBlock partial = Filled(9);  // a cut block keeps the previous block's tail
  for (int k = 0; k < 16; ++k) partial[k] = 5;
  SampleBlock literalThenRepeat = Filled(0x44);
  literalThenRepeat[0] = 1, literalThenRepeat[1] = 2, literalThenRepeat[2] = 3;
  // Three runs that end exactly at byte 32; the terminator then opens the next block.
  SampleBlock split = Filled(3);
  for (int k = 0; k < 24; ++k) split[k] = k < 16 ? 1 : 2;

  const std::vector<DecodeCase> cases = {
      {"terminator only", {0x00}, {SampleBlock{}, SampleBlock{}}},
      {"one second",
       Cat({{0x20, 0x07}, Literal32(100), {0x20, 0x00}, {0x20, 0x02}, {0x00}}),
       {Filled(7), Counting(100), Filled(0), Filled(2), Filled(2), SampleBlock{}}},
      {"cut after the second block",
       Cat({{0x20, 0x07}, Literal32(100), {0x00}}),
       {Filled(7), Counting(100), Counting(100), SampleBlock{}}},
      {"literal 3 then repeat 29",
       {0xFD, 1, 2, 3, 0x1D, 0x44, 0x00},
       {literalThenRepeat, literalThenRepeat, SampleBlock{}}},
      {"terminator in the middle of a block",
       {0x20, 0x09, 0x10, 0x05, 0x00},
       {Filled(9), partial, SampleBlock{}}},
      {"runs that end exactly at a block end",
       {0x10, 0x01, 0x08, 0x02, 0xF8, 3, 3, 3, 3, 3, 3, 3, 3, 0x00},
       {split, split, SampleBlock{}}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = DecodeStream(c.stream);
    ASSERT_TRUE(result) << result.error().Message;
    EXPECT_EQ(result.value(), c.blocks);
  }
}

// What a stream of whole blocks decodes to: the blocks, a copy of the last one (the terminator's
// block) and the zero block.
std::vector<SampleBlock> Decoded(std::vector<SampleBlock> blocks) {
  const SampleBlock last = blocks.empty() ? SampleBlock{} : blocks.back();
  blocks.push_back(last);
  blocks.push_back(SampleBlock{});
  return blocks;
}

TEST(DecodeReplayStream, AReusedArrayHoldsExactlyTheLatestResult) {
  const ReplayData drive = testing::MakeSyntheticDrive(300, 5);
  const std::vector<SampleBlock> driven = testing::InterleaveChannels(drive);
  // Packs 16 to 1, far tighter than a replay: the array must grow while decoding.
  std::vector<SampleBlock> flat;
  for (int b = 0; b < 2000; ++b) flat.push_back(Filled(static_cast<std::uint8_t>(b % 7)));
  const std::vector<SampleBlock> few = {Counting(1), Filled(3)};
  struct Case {
    const char* name;
    std::vector<SampleBlock> blocks;
    bool corrupt;  // a repeat of 33 after the blocks
  };
  const std::vector<Case> cases = {{"a drive", driven, false},         {"flat", flat, false},
                                   {"two blocks", few, false},         {"corrupt", driven, true},
                                   {"the drive again", driven, false}, {"no blocks", {}, false}};
  BlockList reused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = testing::EncodeBlocks(c.blocks);
    if (c.corrupt) stream.insert(stream.end() - 1, {0x21, 0x01});
    const auto error = DecodeReplayStream(testing::MakeReplayFile(stream), reused);
    if (c.corrupt) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->Message,
                "Invalid replay data at byte " + std::to_string(StreamOffset + stream.size() - 3));
      EXPECT_TRUE(reused.empty());
    } else {
      ASSERT_FALSE(error) << error->Message;
      EXPECT_EQ(reused, Decoded(c.blocks));
    }
  }
}

TEST(DecodeReplayStream, FindsACorruptRunDeepInALongStream) {
  // 100 blocks, then half a block, then the run under test, then enough bytes that the run is
  // read where the decoder still has a whole block of input ahead.
  std::vector<SampleBlock> blocks;
  for (int b = 0; b < 100; ++b)
    blocks.push_back(b % 3 ? Counting(static_cast<std::uint8_t>(b)) : Filled(9));
  Bytes head = testing::EncodeBlocks(blocks);
  head.back() = 0x10;  // the terminator becomes a repeat of 16
  head.push_back(0x05);
  const Bytes tail(80, 0x01);  // repeats of one: valid, if ever reached
  struct Case {
    const char* name;
    Bytes run;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"literal of 32 in mid-block", Cat({{0xE0}, Bytes(32, 0x42)}), false},
      {"literal of 17", Cat({{0xEF}, Bytes(17, 0x42)}), false},
      {"literal of 128", Cat({{0x80}, Bytes(40, 0x42)}), false},
      {"repeat of 17", {0x11, 0x42}, false},
      {"literal of 16 fits", Cat({{0xF0}, Bytes(16, 0x42)}), true},
      {"repeat of 16 fits", {0x10, 0x42}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = DecodeStream(Cat({head, c.run, tail, {0x00}}));
    if (c.valid) {
      ASSERT_TRUE(result) << result.error().Message;
      ASSERT_EQ(result.value().size(), 100u + 2 + 2);  // the run's block, one of the tail's
      SampleBlock filled = Filled(0x42);
      for (int k = 0; k < 16; ++k) filled[k] = 5;
      EXPECT_EQ(result.value()[100], filled);
      EXPECT_EQ(result.value()[101], Filled(1));
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().Message,
                "Invalid replay data at byte " + std::to_string(StreamOffset + head.size()));
    }
  }
}

TEST(FillEntry, SecondsIsBlocksDivFourAndChannelsTakeTheirBlocks) {
  // B whole blocks give B + 2 result blocks; Seconds = (B + 2) div 4.
  struct Case {
    int wholeBlocks;
    int seconds;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{5, 1}, Case{6, 2},
                        Case{7, 2}, Case{8, 2}}) {
    SCOPED_TRACE(c.wholeBlocks);
    std::vector<SampleBlock> blocks;
    for (int b = 0; b < c.wholeBlocks; ++b)
      blocks.push_back(Filled(static_cast<std::uint8_t>(b + 1)));
    auto replay = DecodeReplayFile(testing::MakeReplayFile(testing::EncodeBlocks(blocks)));
    ASSERT_TRUE(replay) << replay.error().Message;
    const ReplayData& d = replay.value().Data;
    ASSERT_EQ(d.Seconds, c.seconds);
    ASSERT_EQ(d.Steering.size(), static_cast<std::size_t>(c.seconds));
    ASSERT_EQ(d.Buttons.size(), static_cast<std::size_t>(c.seconds));
    // The trailing copy of the last block and the zero block fill a short last second.
    std::vector<SampleBlock> padded = blocks;
    if (!blocks.empty()) padded.push_back(blocks.back());
    padded.push_back(SampleBlock{});
    for (int s = 0; s < c.seconds; ++s) {
      EXPECT_EQ(d.Steering[s], padded[4 * s]);
      EXPECT_EQ(d.Acceleration[s], padded[4 * s + 1]);
      EXPECT_EQ(d.Brakes[s], padded[4 * s + 2]);
      EXPECT_EQ(d.Buttons[s], padded[4 * s + 3]);
    }
  }
}

TEST(FillEntry, WriterRoundTripKeepsEveryChannel) {
  const ReplayData drive = testing::MakeSyntheticDrive(75, 7);
  auto replay = DecodeReplayFile(testing::MakeReplayFile(drive, {10, 20, 30}));
  ASSERT_TRUE(replay) << replay.error().Message;
  EXPECT_EQ(replay.value().Data, drive);
  EXPECT_EQ(replay.value().Color, (ReplayColor{35, 66, 97}));
}

TEST(BrightenColor, RaisesDarkColoursUntilOneComponentReaches96) {
  struct Case {
    int r, g, b;
    ReplayColor expected;
  };
  const Case cases[] = {
      {0, 0, 0, {97, 97, 97}},    {200, 10, 10, {201, 11, 11}}, {40, 20, 0, {97, 50, 2}},
      {10, 20, 30, {35, 66, 97}}, {94, 0, 0, {104, 1, 1}},      {95, 0, 0, {96, 1, 1}},
      {49, 80, 0, {60, 98, 1}},   {255, 0, 0, {255, 1, 1}},     {255, 255, 255, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
    EXPECT_EQ(BrightenColor(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                            static_cast<std::uint8_t>(c.b)),
              c.expected);
  }
}

}  // namespace
}  // namespace traxelo
