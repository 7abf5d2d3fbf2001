#include <gtest/gtest.h>

#include "data/ReadmeText.h"

namespace traxelo {
namespace {

TEST(ReadmeLines, SplitLikeTheAboutBoxReadsThem) {
  using Lines = std::vector<std::string>;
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

}  // namespace
}  // namespace traxelo
