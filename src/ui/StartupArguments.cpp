/*
 * Sorts the command line in one pass into files to open, the program's own options and arguments
 * to hand on to Qt. Help, version and usage errors end the pass at once, so what follows them
 * isn't read. The result carries the chosen action, with a message when an option is unknown or
 * lacks its value.
 */
#include "ui/StartupArguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace traxelo {

namespace {

// The options QGuiApplication and QApplication read for themselves.
constexpr std::array<std::string_view, 12> QtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "style",         "stylesheet"};
constexpr std::array<std::string_view, 5> QtFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                     "sync"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// `before`'arg'`after`, built by appending: GCC 12 warns wrongly about chained `+` here.
std::string Quoted(std::string_view before, std::string_view arg, std::string_view after) {
  std::string text(before);
  text.append(1, '\'').append(arg).append(1, '\'').append(after);
  return text;
}

}  // namespace

StartupArguments ReadStartupArguments(int argc, const char* const argv[]) {
  StartupArguments out;
  // Qt expects the program name first, so a name is supplied even when argc is 0.
  out.QtArguments.emplace_back(argc > 0 ? argv[0] : "traxelo");
  bool filesOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" and an empty argument count as files, as does everything after "--", even
    // "--help".
    if (filesOnly || arg.size() < 2 || arg[0] != '-') {
      out.Files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      filesOnly = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out.What = StartupArguments::Action::Help;
      return out;
    }
    if (arg == "--version") {
      out.What = StartupArguments::Action::Version;
      return out;
    }
    if (arg == "--analysis") {
      out.Analysis = true;
      continue;
    }
    // One or two leading dashes are accepted, and the name ends at the first "=": "--style=fusion"
    // gives "style".
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool inlineValue = equals != std::string_view::npos;
    if (inlineValue) name = name.substr(0, equals);
    // A flag given a value, such as "--sync=1", matches neither table and ends as an unknown
    // option.
    if (Among(QtFlags, name) && !inlineValue) {
      out.QtArguments.emplace_back(arg);
      continue;
    }
    if (Among(QtOptionsWithValue, name)) {
      if (inlineValue) {
        // Qt reads "-style=NAME" for itself but not the other options that way.
        out.QtArguments.emplace_back(1, '-').append(name);
        // Splits at the first "=" only, so "--style=fusion" becomes "-style" and "fusion", and any
        // later "=" stays in the value.
        out.QtArguments.emplace_back(arg.substr(arg.find('=') + 1));
        continue;
      }
      if (i + 1 >= argc) {
        out.What = StartupArguments::Action::UsageError;
        out.Problem = Quoted("option ", arg, " needs a value");
        return out;
      }
      out.QtArguments.emplace_back(arg);
      // Takes the next argument as the value whatever it looks like, and the increment keeps the
      // loop from reading it again as a file or option.
      out.QtArguments.emplace_back(argv[++i]);
      continue;
    }
    out.What = StartupArguments::Action::UsageError;
    out.Problem = Quoted("unknown option ", arg, "");
    return out;
  }
  return out;
}

}  // namespace traxelo
