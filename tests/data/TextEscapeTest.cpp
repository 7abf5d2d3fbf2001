// The escaping every text output of traxelo-cli goes through: file names may hold anything but
// '/' and NUL, and what reaches a terminal must neither steer it nor break a line.

#include <gtest/gtest.h>

#include <string>

#include "data/TextEscape.h"

namespace {

using traxelo::EscapeText;
using traxelo::JsonString;

// In is a std::string and not a C string so that a name can contain NUL; such rows pass the
// length, or the text would stop at the NUL.
struct Case {
  const char* What;
  std::string In;
  std::string Text;  ///< EscapeText
  std::string Json;  ///< JsonString without its quotes
};

const Case Cases[] = {
    {"plain ASCII", "run-1 (best).krx", "run-1 (best).krx", "run-1 (best).krx"},
    {"quote", "say \"hi\".krx", "say \"hi\".krx", "say \\\"hi\\\".krx"},
    {"backslash", "a\\b", "a\\\\b", "a\\\\b"},
    {"two-byte UTF-8", "r\xC3\xA9play", "r\xC3\xA9play", "r\xC3\xA9play"},
    {"three-byte UTF-8", "\xE8\xB5\x9B\xE8\xBD\xA6", "\xE8\xB5\x9B\xE8\xBD\xA6",
     "\xE8\xB5\x9B\xE8\xBD\xA6"},
    {"four-byte UTF-8", "\xF0\x9F\x8F\x81", "\xF0\x9F\x8F\x81", "\xF0\x9F\x8F\x81"},
    {"no-break space is printable", "a\xC2\xA0z", "a\xC2\xA0z", "a\xC2\xA0z"},
    {"ESC starting a colour sequence", "e\x1B[31mx", "e\\e[31mx", "e\\u001b[31mx"},
    {"BEL", "bell\x07", "bell\\a", "bell\\u0007"},
    {"newline", "two\nlines", "two\\nlines", "two\\nlines"},
    {"carriage return", "over\rwrite", "over\\rwrite", "over\\rwrite"},
    {"tab", "a\tb", "a\\tb", "a\\tb"},
    {"backspace, form feed, vertical tab", "\b\f\v", "\\b\\f\\v", "\\b\\f\\u000b"},
    {"other C0", std::string("\x01\x1F", 2), "\\x01\\x1f", "\\u0001\\u001f"},
    {"NUL", std::string("a\0b", 3), "a\\x00b", "a\\u0000b"},
    {"DEL", "del\x7F", "del\\x7f", "del\\u007f"},
    {"C1 next line", "n\xC2\x85l", "n\\u0085l", "n\\u0085l"},
    {"C1 CSI",
     "\xC2\x9B"
     "31m",
     "\\u009b31m", "\\u009b31m"},
    {"C1 last", "\xC2\x9F", "\\u009f", "\\u009f"},
    {"raw 8-bit CSI byte",
     "\x9B"
     "31m",
     "\\x9b31m", "\\ufffd31m"},
    {"bytes that are not UTF-8", "bad\xFF\xFE", "bad\\xff\\xfe", "bad\\ufffd\\ufffd"},
    {"overlong slash", "\xC0\xAF", "\\xc0\\xaf", "\\ufffd\\ufffd"},
    {"UTF-16 surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80", "\\ufffd\\ufffd\\ufffd"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
    {"sequence cut at the end", "x\xE2\x82", "x\\xe2\\x82", "x\\ufffd\\ufffd"},
    {"empty", "", "", ""},
};

TEST(TextEscape, TableOfNames) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    // Exact comparison also catches escaping too much: U+009F must be escaped, but U+00A0, the
    // very next code point, must pass unchanged.
    EXPECT_EQ(EscapeText(c.In), c.Text);
    EXPECT_EQ(JsonString(c.In), "\"" + c.Json + "\"");
  }
}

// Every single byte on its own: nothing below 0x20, DEL or a lone high byte gets through.
TEST(TextEscape, NoSingleByteReachesTheTerminalRaw) {
  // The counter is an int because an 8-bit one could never reach 256 and end the loop.
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    // The double quote counts as printable here, since only JsonString escapes it.
    const bool printable = b >= 0x20 && b < 0x7F && b != '\\';
    EXPECT_EQ(EscapeText(in) == in, printable) << "byte " << b;
    // Output is pure ASCII here because a byte from 0x80 up is never valid UTF-8 on its own;
    // complete sequences do pass through, as the table shows.
    for (const unsigned char c : EscapeText(in)) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
    for (const unsigned char c : JsonString(in)) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
  }
}

}  // namespace
