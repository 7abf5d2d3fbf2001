#include "data/ReadmeText.h"

#include "data/dump.h"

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

Expected<std::vector<std::string>> ReadTextLines(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) return bytes.error();
  const auto& b = bytes.value();
  return SplitTextLines(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

}  // namespace traxelo
