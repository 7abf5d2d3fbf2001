// libFuzzer target for traxelo-cli's command line: random argument vectors through the one
// option parser with each command's option table, and through render's checks of the values.
// Nothing is loaded or written; the parse is what is under test.
//
// Input: the first byte picks the command (info, csv, align, render), the rest are its
// arguments, separated by NUL bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/OptionTables.h"
#include "cli/RenderOptions.h"
#include "data/ReplayStore.h"
#include "data/TextEscape.h"
#include "graph/ViewSession.h"

namespace {

using namespace traxelo;
using namespace traxelo::cli;
using fuzzing::Check;

struct CommandTable {
  const char* Name;
  std::span<const OptionSpec> Options;
};

constexpr CommandTable Commands[] = {{"info", InfoOptions},   {"csv", CsvOptions},
                                     {"align", AlignOptions}, {"render", RenderOptions},
                                     {"laps", LapsOptions},   {"corners", CornersOptions}};

// True when `text` is UTF-8 with no C0, DEL or C1 character: safe on any terminal, one line.
bool Printable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > text.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    // C1 controls are U+0080 to U+009F: C2 80 to C2 9F.
    if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
    i += len;
  }
  return true;
}

// getopt_long reorders the pointers it is given, so every parse gets a fresh vector.
struct Argv {
  explicit Argv(const std::vector<std::string>& words) : m_words(words) {
    for (std::string& w : m_words) m_pointers.push_back(w.data());
    m_pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(m_pointers.size()) - 1; }
  char** argv() { return m_pointers.data(); }

 private:
  std::vector<std::string> m_words;
  std::vector<char*> m_pointers;
};

// A refusal is reported as one line naming the problem (and, for a usage error, the line
// pointing to the help), with the exit status of a failure or of a usage error.
void CheckRefusal(const char* command, const Refusal& refusal) {
  Check(refusal.Status == ExitUsage || refusal.Status == ExitFailure,
        "refusal exits neither 1 nor 2");
  Check(!refusal.Problem.empty(), "refusal without a problem");
  const std::string text = RefusalText(command, refusal);
  const std::string prefix = std::string("traxelo-cli ") + command + ": ";
  Check(text.starts_with(prefix), "refusal without the command's prefix");
  Check(text.ends_with('\n'), "refusal does not end its line");
  const std::size_t end = text.find('\n');
  Check(Printable(std::string_view(text).substr(0, end)), "refusal line carries control text");
  const std::string rest = text.substr(end + 1);
  if (refusal.Status == ExitUsage)
    Check(rest == std::string("Try 'traxelo-cli ") + command + " --help'.\n", "usage hint");
  else
    Check(rest.empty(), "failure takes more than one line");
}

void CheckParsed(std::span<const OptionSpec> table, const ParsedArguments& parsed, int argc) {
  Check(static_cast<int>(parsed.Operands.size()) < argc, "more operands than arguments");
  for (const ParsedOption& option : parsed.Options) {
    const OptionSpec* known = nullptr;
    for (const OptionSpec& s : table)
      if (s.Id == option.Id) known = &s;
    Check(known != nullptr, "an option the table does not have");
    Check(known->TakesValue || option.Value.empty(), "a flag with a value");
  }
}

void CheckRender(const RenderRequest& r) {
  if (r.Help) return;
  Check(r.Width >= 1 && r.Height >= 1 && r.Width <= MaxRenderSide && r.Height <= MaxRenderSide,
        "size out of range accepted");
  Check(static_cast<long long>(r.Width) * r.Height <= MaxRenderPixels, "surface too large");
  Check(r.View.Zoom >= MinZoom && r.View.Zoom <= MaxZoom, "zoom out of range accepted");
  Check(r.View.Scroll >= 0 && r.View.Scroll <= static_cast<long long>(r.View.Zoom - 1) * r.Width,
        "scroll out of range accepted");
  Check(!r.Output.empty(), "no output accepted");
  const int count = static_cast<int>(r.Files.size());
  Check(count >= 1 && count <= MaxShownReplays, "file count out of range accepted");
  const auto inRange = [count](int n) { return n >= 0 && n < count; };
  for (const int n : r.Hidden) Check(inRange(n), "--hide out of range accepted");
  for (const auto& [n, color] : r.Colors) {
    Check(inRange(n), "--color out of range accepted");
    Check(color <= 0xFFFFFFu, "colour beyond 24 bits");
  }
  for (const auto& [n, samples] : r.Offsets) {
    Check(inRange(n), "--offset out of range accepted");
    Check(samples >= -MaxOffsetSamples && samples <= MaxOffsetSamples, "offset too large");
  }
  Check(!r.WarpTo || inRange(*r.WarpTo), "--warp-to out of range accepted");
  Check(!r.Delta || r.WarpTo, "--delta without --warp-to accepted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const CommandTable& command = Commands[data[0] % std::size(Commands)];
  std::vector<std::string> words = {command.Name};
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  // Arguments come from C strings, so none holds a NUL; an empty input is no argument at all.
  if (!rest.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t nul = rest.find('\0', start);
      words.emplace_back(rest.substr(start, nul - start));
      if (nul == std::string_view::npos) break;
      start = nul + 1;
    }
  }

  for (const std::string& w : words) {
    Check(Printable(EscapeText(w)), "escaped text carries control characters");
    Check(Printable(JsonString(w)), "JSON string carries control characters");
  }

  ParsedArguments first;
  Argv a(words);
  const auto problem = ParseArguments(a.argc(), a.argv(), command.Options, first);
  if (problem) {
    CheckRefusal(command.Name, {ExitUsage, *problem});
  } else {
    CheckParsed(command.Options, first, a.argc());
  }
  // The parser starts over on every call: a second parse of the same words agrees.
  ParsedArguments second;
  Argv b(words);
  const auto again = ParseArguments(b.argc(), b.argv(), command.Options, second);
  Check(again == problem, "a second parse refuses differently");
  Check(second.Help == first.Help && second.Operands == first.Operands &&
            second.Options.size() == first.Options.size(),
        "a second parse gives different results");

  if (std::string_view(command.Name) == "render") {
    RenderRequest request;
    Argv c(words);
    if (const auto refusal = ParseRenderArguments(c.argc(), c.argv(), request))
      CheckRefusal(command.Name, *refusal);
    else
      CheckRender(request);
  }
  return 0;
}
