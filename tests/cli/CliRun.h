#pragma once

// Runs the built traxelo-cli as scripts do and collects what it says.

#include <sstream>
#include <string>
#include <vector>

#include "RunProgram.h"

namespace traxelo::testing {

using RunResult = ProgramRun;

/// Runs the built traxelo-cli with the given arguments (no shell, so names pass as they are).
inline RunResult RunCli(const std::vector<std::string>& args) {
  return RunProgram(TRAXELO_CLI_PATH, args);
}

/// `text` split at its line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace traxelo::testing
