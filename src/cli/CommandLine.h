#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace traxelo::cli {

/// One option a subcommand accepts. `Id` is what the parser reports for it; `Short` is 0 when
/// the option has only its long form.
struct OptionSpec {
  const char* Long;
  char Short;
  bool TakesValue;
  int Id;
};

struct ParsedOption {
  int Id;
  std::string Value;
};

/// What a subcommand was given: its options in command-line order, then its operands.
struct ParsedArguments {
  bool Help = false;
  std::vector<ParsedOption> Options;
  std::vector<std::string> Operands;
};

/// Parses argv[1..argc) of a subcommand (argv[0] is the subcommand's name) with getopt_long:
/// `--name value`, `--name=value`, `-o value`, `-ovalue`, `-o=value`, options and operands in any
/// order, `--` ends the options and a lone `-` is an operand. `-h`/`--help` are always known.
/// Returns the problem as one sentence when the command line is wrong.
std::optional<std::string> ParseArguments(int argc, char** argv, std::span<const OptionSpec> specs,
                                          ParsedArguments& out);

/// Why a command refuses to run: the exit status (usage or failure) and the problem in words.
struct Refusal {
  int Status;
  std::string Problem;
};

/// What a refusal of `command` (empty for the top level) prints on stderr: the problem on one
/// line, control characters escaped, and for a usage error a second line pointing to the help.
std::string RefusalText(const std::string& command, const Refusal& refusal);

/// Prints the refusal's text on stderr and returns its exit status.
int Refuse(const std::string& command, const Refusal& refusal);

/// Reports a usage error of `command` (empty for the top level) the one way every subcommand
/// does, on stderr, and returns the usage exit status.
int UsageError(const std::string& command, const std::string& problem);

/// Reports a failure that is not the command line's fault and returns the failure exit status.
int Failure(const std::string& command, const std::string& problem);

}  // namespace traxelo::cli
