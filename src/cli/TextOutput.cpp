/*
 * Lays out text tables on stdout and settles the exit status after writing. Printed lines may
 * still sit in the stdio buffer, so a command has to call FinishStdout last to learn whether they
 * got out.
 */
#include "cli/TextOutput.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/ExitCodes.h"

namespace traxelo::cli {

void PrintColumns(const std::vector<std::vector<std::string>>& rows) {
  // Widths count characters, not bytes: the report's signs and dashes are UTF-8.
  const auto width = [](const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts "é", two bytes, as
    // one.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the longest sets the column count.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line.append(widths[c] - width(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::puts(line.c_str());
  }
}

int FinishStdout(int status) {
  // fflush catches a failure now, ferror one left by an earlier write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "traxelo-cli: cannot write the output: %s.\n", std::strerror(errno));
    return ExitFailure;
  }
  return status;
}

}  // namespace traxelo::cli
