/*
 * Checks how a text becomes a list of lines: first from a string in memory, then through a reader
 * with a byte limit, then from paths on disk. SplitTextLines sets the rules for line ends, and the
 * ReadTextLines cases carry them over to text that may be cut, where an unfinished last line is
 * dropped and not shown in part. The path tests run into the limit of 1048576 bytes and tell a
 * path that is not found from one that is no regular file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "MemorySource.h"
#include "ReplayWriter.h"
#include "ScratchFiles.h"
#include "data/ReadmeText.h"

namespace traxelo {
namespace {

TEST(ReadmeLines, SplitLikeTheAboutBoxReadsThem) {
  using Lines = std::vector<std::string>;
  // A line end at the very end opens no further line, so the empty text and a lone CR LF both give
  // one empty line. The literal is broken after \x1A because a hex escape takes in the hex digits
  // that follow it, here the c.
  const std::pair<std::string, Lines> cases[] = {
      {"", {""}},
      {"one", {"one"}},
      {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
      {"a\r\nb\r\nc", {"a", "b", "c"}},  // last line without a line end still shows
      {"a\rb\r", {"a", "b"}},            // CR alone ends a line
      {"a\nb\r\nc", {"a\nb", "c"}},      // LF alone stays in the line
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\r\nb\x1A"
       "c\r\nd",
       {"a", "b"}},  // 0x1A ends the text
      {"\x1A"
       "rest",
       {""}},
  };
  for (const auto& [text, lines] : cases) {
    SCOPED_TRACE(::testing::PrintToString(text));
    EXPECT_EQ(SplitTextLines(text), lines);
  }
}

TEST(ReadmeLines, MissingFileIsReported) {
  auto lines = ReadTextLines(::testing::TempDir() + "/no-such-readme.txt");
  ASSERT_FALSE(lines);
  EXPECT_EQ(lines.error().Code, 2);
}

TEST(ReadmeLines, ALongTextShowsTheLinesThatEndWithinTheLimit) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    Lines lines;
  };
  // With limit 6, "ab\r\ncd" is 6 bytes long and keeps both lines, but "ab\r\ncdef" is 8, so "cd"
  // would be half a line and goes.
  const Case cases[] = {
      {"fits exactly", "ab\r\ncd", 6, {"ab", "cd"}},
      {"last line cut off", "ab\r\ncdef", 6, {"ab"}},
      {"CR on the limit's last byte", "ab\rcd\rx", 6, {"ab", "cd"}},
      {"LF of the last CR LF past the limit", "abc\r\n", 4, {"abc"}},
      {"lone LF is no line end", "a\nbcdef\r", 6, {""}},
      {"no line end within the limit", "abcdefgh\r\n", 6, {""}},
      {"0x1A within the limit",
       "ab\r\ncd\x1A"
       "efgh\r\n",
       7,
       {"ab", "cd"}},
      {"0x1A right after the limit",
       "ab\r\ncdef\x1A"
       "gh",
       8,
       {"ab", "cdef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                              c.text.size());
    // Reads of a byte at a time must give what one read gives.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      testing::MemorySource source(bytes, {piece});
      const auto lines = ReadTextLines(source, c.limit);
      ASSERT_TRUE(lines);
      EXPECT_EQ(lines.value(), c.lines);
      // One byte past the limit may be read: it tells a text that stops at the limit from one that
      // goes on, and lets a 0x1A there complete the last line.
      EXPECT_LE(source.handed(), c.limit + 1);
    }
  }
}

class ReadmeFiles : public testing::ScratchFiles {
 protected:
  ReadmeFiles() : ScratchFiles("traxelo_readme_") {}
};

TEST_F(ReadmeFiles, AReadmeOverOneMebibyteIsCutAtALineEnd) {
  // Lines of 1000 characters and CR LF: the CR of line k lies at 1002 k + 1000, so lines 0 to
  // 1045 end within the first 1048576 bytes.
  std::string text;
  for (int k = 0; k < 1600; ++k)
    text += std::string(1000, static_cast<char>('a' + k % 26)) + "\r\n";
  const std::string path = Path("long.txt");
  testing::WriteBytes(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const auto lines = ReadTextLines(path);
  ASSERT_TRUE(lines) << lines.error().Message;
  ASSERT_EQ(lines.value().size(), 1046u);
  EXPECT_EQ(lines.value().front(), std::string(1000, 'a'));
  // 1045 % 26 is 5, so the last line is all 'f'. Neighbouring lines differ in their letter, so a
  // cut one line off would show.
  EXPECT_EQ(lines.value().back(), std::string(1000, static_cast<char>('a' + 1045 % 26)));
}

TEST_F(ReadmeFiles, AReadmeThatIsNoRegularFileCountsAsMissing) {
  const std::string fifo = Path("fifo.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  // Neither waits for a writer nor reads without end.
  for (const std::string& path : {fifo, std::string("/dev/zero"), ::testing::TempDir()}) {
    SCOPED_TRACE(path);
    const auto lines = ReadTextLines(path);
    // These paths succeed with no lines at all, unlike the missing path above, which gives error
    // 2, and unlike an empty text, which gives one empty line.
    ASSERT_TRUE(lines) << lines.error().Message;
    EXPECT_TRUE(lines.value().empty());
  }
}

}  // namespace
}  // namespace traxelo
