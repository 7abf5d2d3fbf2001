// libFuzzer target for the about box's readme reader: arbitrary text read in pieces through the
// reader with a small limit, checked against the line rules applied to the whole text.
//
// Input: the limit (1 to 256 bytes, or the real one when the first byte is 0), the piece size of
// the reads, then the text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "MemorySource.h"
#include "data/ReadmeText.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

using namespace traxelo;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = data[0] == 0 ? MaxReadmeBytes : data[0];
  const std::span<const std::uint8_t> bytes(data + 2, size - 2);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  testing::MemorySource pieces(bytes, {std::size_t{1} + data[1] % 32, 3, 0});
  const auto shown = ReadTextLines(pieces, limit);
  Check(shown.has_value(), "reading from memory failed");
  const std::vector<std::string>& lines = shown.value();
  Check(!lines.empty(), "no line at all");
  Check(pieces.handed() <= limit + 1, "read past the limit");

  testing::MemorySource whole(bytes);
  const auto inOneRead = ReadTextLines(whole, limit);
  Check(inOneRead && inOneRead.value() == lines, "the lines depend on how the reads are cut");

  // The text as far as it goes (to 0x1A), and its lines by the rules alone.
  const std::string_view body = text.substr(0, text.find('\x1A'));
  const std::vector<std::string> all = SplitTextLines(text);
  if (body.size() <= limit) {
    Check(lines == all, "a text within the limit is not shown whole");
    return 0;
  }

  // Cut: every line shown is a whole line of the text, each ended by a CR within the limit, and
  // the next line's CR lies beyond it.
  std::size_t crsBefore = 0;  // CRs within the limit
  for (std::size_t k = 0; k < limit; ++k) crsBefore += text[k] == '\r';
  if (crsBefore == 0) {
    Check(lines == std::vector<std::string>{""}, "a first line over the limit is shown");
    return 0;
  }
  Check(lines.size() == crsBefore, "not every line that ends within the limit is shown");
  // (Only the LF of a last CR LF may lie past the limit, and then every line is shown.)
  Check(lines.size() <= all.size(), "more lines shown than the text has");
  for (std::size_t i = 0; i < lines.size(); ++i) Check(lines[i] == all[i], "a shown line differs");
  std::size_t bytesShown = 0;
  for (const std::string& line : lines) bytesShown += line.size() + 1;
  Check(bytesShown <= limit, "the lines shown take more than the limit");
  return 0;
}
