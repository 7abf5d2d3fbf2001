#include "data/ReadmeText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace traxelo {

std::vector<std::string> SplitTextLines(std::string_view text) {
  if (const auto eof = text.find('\x1A'); eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = text.find('\r', start);
    if (cr == std::string_view::npos) break;
    lines.emplace_back(text.substr(start, cr - start));
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  // The text after the last line end is a line of its own only if it holds something; an empty
  // text still gives one (empty) line.
  if (start < text.size() || lines.empty()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string_view FitTextLines(std::string_view head, std::size_t limit) {
  if (head.size() <= limit) return head;
  // Whatever comes after 0x1A is no part of the text, so a text ending there fits.
  if (head.substr(0, limit + 1).find('\x1A') != std::string_view::npos) return head;
  head = head.substr(0, limit);
  // A line cut short is not shown; the LF of a CR LF after the limit is only a line end's tail.
  const std::size_t cr = head.rfind('\r');
  return cr == std::string_view::npos ? std::string_view() : head.substr(0, cr + 1);
}

Expected<std::vector<std::string>> ReadTextLines(ByteSource& source, std::size_t limit) {
  try {
    std::string text;
    // One byte past the limit tells whether the text goes on. The buffer grows as the text
    // arrives, so a short readme costs no mebibyte and a read of a few bytes clears nothing.
    const std::size_t want = limit + 1;
    std::size_t have = 0;
    for (;;) {
      if (have == text.size()) text.resize(std::min(want, std::max<std::size_t>(2 * have, 4096)));
      const std::ptrdiff_t got =
          source.read(reinterpret_cast<std::uint8_t*>(text.data()) + have, text.size() - have);
      if (got < 0) return IoError(IoCodeFromErrno(errno));
      have += static_cast<std::size_t>(got);
      if (got == 0 || have == want) break;
    }
    text.resize(have);
    return SplitTextLines(FitTextLines(text, limit));
  } catch (const std::bad_alloc&) {
    return ReplayError{0, "Not enough memory to read the text"};
  }
}

Expected<std::vector<std::string>> ReadTextLines(const std::string& path) {
  auto source = FileSource::Open(path);
  if (!source) return source.error();
  if (source.value().kind() != FileSource::Kind::Regular) return std::vector<std::string>{};
  return ReadTextLines(source.value());
}

}  // namespace traxelo
