#pragma once

#include <string>
#include <vector>

namespace traxelo {

/// The window program's command line, read before Qt sees any of it.
struct StartupArguments {
  enum class Action { Run, Help, Version, UsageError };
  Action What = Action::Run;
  /// For a usage error: what was wrong, one line.
  std::string Problem;
  /// The program name and Qt's own options with their values, as given: all that the
  /// application object is shown. File names and everything after "--" are never among them.
  std::vector<std::string> QtArguments;
  /// --analysis: the analysis window opens beside the main window at start.
  bool Analysis = false;
  /// The files to load, as the bytes given: they go to the file system unchanged.
  std::vector<std::string> Files;
};

/// Sorts the arguments: -h/--help, --version, --analysis, Qt's own options (-platform NAME,
/// -reverse, …, also with two dashes) before "--"; any other word starting with "-" before "--" is
/// a usage error; everything else, and everything after "--", names a file.
StartupArguments ReadStartupArguments(int argc, const char* const argv[]);

}  // namespace traxelo
