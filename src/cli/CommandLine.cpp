#include "cli/CommandLine.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "cli/ExitCodes.h"
#include "data/TextEscape.h"

namespace traxelo::cli {
namespace {

std::string Prefix(const std::string& command) {
  return command.empty() ? std::string("traxelo-cli: ") : "traxelo-cli " + command + ": ";
}

std::string OptionName(std::span<const OptionSpec> specs, int val) {
  for (const OptionSpec& s : specs)
    if (s.Short == 0 && 256 + s.Id == val) return std::string("--") + s.Long;
  return std::string("-") + static_cast<char>(val);
}

}  // namespace

std::optional<std::string> ParseArguments(int argc, char** argv, std::span<const OptionSpec> specs,
                                          ParsedArguments& out) {
  // Leading ':' tells a missing value from an unknown option; getopt itself prints nothing.
  std::string shorts = ":h";
  std::vector<option> longs;
  longs.push_back({"help", no_argument, nullptr, 'h'});
  for (const OptionSpec& s : specs) {
    if (s.Short != 0) {
      shorts += s.Short;
      if (s.TakesValue) shorts += ':';
    }
    // Options without a short form report 256 + Id, outside the range of characters.
    if (s.Long != nullptr)
      longs.push_back({s.Long, s.TakesValue ? required_argument : no_argument, nullptr,
                       s.Short != 0 ? s.Short : 256 + s.Id});
  }
  longs.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;
  optind = 0;  // 0, not 1: glibc then starts over completely
  for (;;) {
    const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    if (c == 'h') {
      out.Help = true;
      continue;
    }
    if (c == ':') {
      // Named as it was written: `-o` or `--output`.
      std::string text = argv[optind - 1];
      if (!text.starts_with("--")) text = OptionName(specs, optopt);
      return "option '" + text + "' needs a value";
    }
    if (c == '?') {
      std::string text = argv[optind - 1];
      if (!text.starts_with("--"))
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
      const auto eq = text.find('=');
      if (eq != std::string::npos) text.resize(eq);
      // getopt names the option in optopt when `--flag=value` gave a flag a value.
      if (eq != std::string::npos && optopt != 0) return "option '" + text + "' takes no value";
      return "unknown option '" + text + "'";
    }
    for (const OptionSpec& s : specs) {
      if ((s.Short != 0 ? s.Short : 256 + s.Id) != c) continue;
      std::string value = s.TakesValue && optarg != nullptr ? optarg : "";
      // `-o=FILE` means FILE, as `--output=FILE` would; `-o =FILE` keeps its '='.
      const char* word = argv[optind - 1];
      if (s.Short != 0 && optarg != nullptr && std::strlen(word) > 2 && optarg == word + 2 &&
          value.starts_with('='))
        value.erase(0, 1);
      out.Options.push_back({s.Id, value});
      break;
    }
  }
  for (int i = optind; i < argc; ++i) out.Operands.emplace_back(argv[i]);
  return std::nullopt;
}

std::string RefusalText(const std::string& command, const Refusal& refusal) {
  // Problems quote what was typed, file names included: escaped, they stay on one line and
  // cannot steer the terminal.
  std::string text = Prefix(command) + EscapeText(refusal.Problem) + "\n";
  if (refusal.Status == ExitUsage)
    text += "Try 'traxelo-cli" + (command.empty() ? std::string() : " " + command) + " --help'.\n";
  return text;
}

int Refuse(const std::string& command, const Refusal& refusal) {
  std::fputs(RefusalText(command, refusal).c_str(), stderr);
  return refusal.Status;
}

int UsageError(const std::string& command, const std::string& problem) {
  return Refuse(command, {ExitUsage, problem});
}

int Failure(const std::string& command, const std::string& problem) {
  return Refuse(command, {ExitFailure, problem});
}

}  // namespace traxelo::cli
