// traxelo-cli laps [--json] FILE...: the laps of each race, found from the inputs alone.

#include "cli/Laps.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/OptionTables.h"
#include "cli/TextOutput.h"
#include "coach/Laps.h"
#include "data/ReplayFile.h"
#include "data/TextEscape.h"
#include "data/TimeText.h"

namespace traxelo::cli {
namespace {

// Splits each race into laps and prints them as a table or as JSON lines. RunLaps works in two
// passes over the files: the first loads them all, the second finds the laps of each, with the
// other loaded files at hand as donors. A file that cannot be loaded does not stop the rest; its
// error is reported when its turn comes in the second pass, and the exit status becomes a failure.
constexpr const char* LapsUsage =
    "Usage: traxelo-cli laps [--json] FILE...\n"
    "\n"
    "Finds the laps of each race from its inputs alone. Lap 1 starts at the race start (sample\n"
    "256); a lap ends where the car passes that place again, found from the steering's\n"
    "repetition and the lift at the finish. A file that does not finish takes its crossings\n"
    "from another FILE of the same call. The samples after the last crossing form an\n"
    "incomplete last lap; a race of one lap or less is one incomplete lap.\n"
    "\n"
    "Options:\n"
    "  --json      one JSON object per lap and line:\n"
    "                {\"file\": FILE, \"lap\": N, \"start\": SAMPLE, \"end\": SAMPLE,\n"
    "                 \"seconds\": S, \"complete\": true|false}\n"
    "              end is exclusive; a file that fails gives {\"file\": FILE, \"error\": MESSAGE}\n"
    "  -h, --help  show this help\n"
    "  --          end of options (for file names that start with '-')\n"
    "\n"
    "Without --json: a table per file with the best complete lap marked.\n"
    "\n"
    "Exit status: 0 when every file loaded, 1 otherwise, 2 on a usage error.\n";

}  // namespace

int RunLaps(int argc, char** argv) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, LapsOptions, args))
    return UsageError("laps", *problem);
  if (args.Help) {
    std::fputs(LapsUsage, stdout);
    return FinishStdout(ExitOk);
  }
  // Any option at all is taken as --json, so a second one in the table would need a check of its
  // id here.
  const bool json = !args.Options.empty();
  const std::vector<std::string>& files = args.Operands;
  if (files.empty()) return UsageError("laps", "no FILE given");

  int status = ExitOk;
  // Three lists share the file index. `data` has its full size from the start, so the donor
  // pointers taken later stay valid, and a failed file keeps an empty entry that `loaded` marks as
  // not to be used.
  std::vector<ReplayData> data(files.size());
  std::vector<bool> loaded(files.size(), false);
  std::vector<std::string> errors(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    auto replay = ReadReplay(files[f]);
    if (!replay) {
      errors[f] = replay.error().Message;
      status = ExitFailure;
      continue;
    }
    data[f] = std::move(replay.value().Data);
    loaded[f] = true;
  }
  std::vector<std::vector<std::string>> table = {{"FILE", "LAP", "START", "END", "TIME", ""}};
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (!loaded[f]) {
      if (json) {
        std::printf("{\"file\": %s, \"error\": %s}\n", JsonString(files[f]).c_str(),
                    JsonString(errors[f]).c_str());
      } else {
        std::fprintf(stderr, "traxelo-cli: %s: %s.\n", EscapeText(files[f]).c_str(),
                     errors[f].c_str());
      }
      continue;
    }
    // The other files of the call lend their finish to a race that was cut short.
    std::vector<const ReplayData*> donors;
    // The race itself and files that failed to load are left out. Files later on the command line
    // count too, which is why loading had to finish first.
    for (std::size_t o = 0; o < files.size(); ++o)
      if (o != f && loaded[o]) donors.push_back(&data[o]);
    const std::vector<coach::Lap> laps = coach::FindLaps(data[f], donors);
    const coach::Lap* best = nullptr;
    // Lengths are compared in whole samples, so there is no rounding. The comparison is strict: of
    // laps with 960, 940 and 940 samples the second is best. With no complete lap `best` stays
    // null and no row is marked.
    for (const coach::Lap& lap : laps)
      if (lap.Complete && (!best || lap.End - lap.Start < best->End - best->Start)) best = &lap;
    for (const coach::Lap& lap : laps) {
      if (json) {
        std::printf(
            "{\"file\": %s, \"lap\": %d, \"start\": %d, \"end\": %d, \"seconds\": %s, "
            "\"complete\": %s}\n",
            JsonString(files[f]).c_str(), lap.Number, lap.Start, lap.End,
            FixedSeconds(lap.Seconds()).c_str(), lap.Complete ? "true" : "false");
        continue;
      }
      table.push_back({EscapeText(files[f]), std::to_string(lap.Number), std::to_string(lap.Start),
                       std::to_string(lap.End), LapTimeText(lap.Seconds()),
                       &lap == best   ? "best"
                       : lap.Complete ? ""
                                      : "incomplete"});
    }
  }
  // Row one is the heading, so a size of 1 means that no lap was found and nothing is printed. The
  // rows of all files are in this one table, so they are laid out together.
  if (!json && table.size() > 1) PrintColumns(table);
  return FinishStdout(status);
}

}  // namespace traxelo::cli
