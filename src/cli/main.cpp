// traxelo-cli: the replay data layer from the command line, for scripts and quick checks.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Align.h"
#include "cli/CommandLine.h"
#include "cli/Corners.h"
#include "cli/ExitCodes.h"
#include "cli/Laps.h"
#include "cli/OptionTables.h"
#include "data/ReplayFile.h"
#include "data/TextEscape.h"
#include "data/TimeText.h"
#include "stats/ReplayStats.h"

#ifdef TRAXELO_HAVE_RENDER
#include "cli/Render.h"
#endif

namespace traxelo::cli {
namespace {

constexpr const char* ExitCodesText =
    "Exit status:\n"
    "  0  success\n"
    "  1  a file failed (to load or to be written) or a value is out of range\n"
    "  2  usage error (unknown command or option, missing or malformed value)\n";

// This is a printf format: the first %s takes the command list and the second the exit status
// text, so a literal percent sign added here must be doubled. The per-command help texts go
// through fputs and need no such care.
constexpr const char* TopUsage =
    "Usage: traxelo-cli COMMAND [OPTIONS] [ARGS]\n"
    "\n"
    "Reads Kavra replay files (.krx) and prints what they hold.\n"
    "\n"
    "Commands:\n"
    "%s"
    "\n"
    "Options:\n"
    "  -h, --help              show this help (also after a command)\n"
    "  --version               print the version and exit\n"
    "\n"
    "%s";

constexpr const char* InfoUsage =
    "Usage: traxelo-cli info [--json] FILE...\n"
    "\n"
    "Prints, for each replay, its length in seconds, its colour (after brightening) and the\n"
    "three statistics: full acceleration used, full throttle time and braking time.\n"
    "\n"
    "Options:\n"
    "  --json      one JSON object per line and FILE, in the order given; a file that fails\n"
    "              gives {\"file\": FILE, \"error\": MESSAGE}. Besides the texts the window\n"
    "              shows, full_throttle_seconds and braking_seconds give those times exactly\n"
    "              (samples / 32) and lead_in_seconds the lead-in before the race start\n"
    "  -h, --help  show this help\n"
    "  --          end of options (for file names that start with '-')\n"
    "\n"
    "Exit status: 0 when every file loaded, 1 otherwise, 2 on a usage error.\n";

constexpr const char* CsvUsage =
    "Usage: traxelo-cli csv FILE\n"
    "\n"
    "Writes every sample of the replay as CSV with the header\n"
    "  sample,time,steering,throttle,brakes,buttons\n"
    "time is in seconds from the race start (the first 8 seconds are negative), steering is\n"
    "signed (-128 to 127), the other channels are 0 to 255.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n"
    "  --          end of options (for a file name that starts with '-')\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be loaded, 2 on a usage error.\n";

int ShowHelp(const char* usage) {
  std::fputs(usage, stdout);
  return ExitOk;
}

void ReportLoadError(const std::string& file, const ReplayError& error) {
  Failure("", file + ": " + error.Message + ".");
}

std::string JsonColor(ReplayColor c) {
  char text[32];
  std::snprintf(text, sizeof text, "[%d, %d, %d]", c.Red, c.Green, c.Blue);
  return text;
}

std::string ColorText(ReplayColor c) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d,%d", c.Red, c.Green, c.Blue);
  return text;
}

// One file's outcome. Loaded decides which fields count: File is set either way, Error only after
// a failed load, and the others only after a successful one.
struct InfoRow {
  std::string File;
  bool Loaded = false;
  std::int32_t Seconds = 0;
  ReplayColor Color;
  ReplayStatistics Stats;
  ReplayError Error;
};

// A failed load is returned as data rather than reported, because RunInfo shows it differently in
// JSON and in table form.
InfoRow LoadInfo(const std::string& file) {
  InfoRow row;
  row.File = file;
  auto replay = ReadReplay(file);
  if (!replay) {
    row.Error = replay.error();
    return row;
  }
  row.Loaded = true;
  row.Seconds = replay.value().Data.Seconds;
  row.Color = replay.value().Color;
  row.Stats = ComputeStatistics(replay.value().Data);
  return row;
}

// Every text goes through JsonString, which supplies the quotes and escaping, while numbers and
// colour arrays are written bare. A failed file gives an object with just two keys, so a reader
// can tell the cases apart by "error".
std::string InfoJson(const InfoRow& row) {
  if (!row.Loaded) {
    return "{\"file\": " + JsonString(row.File) + ", \"error\": " + JsonString(row.Error.Message) +
           "}";
  }
  return "{\"file\": " + JsonString(row.File) + ", \"seconds\": " + std::to_string(row.Seconds) +
         ", \"color\": " + JsonColor(row.Color) +
         ", \"full_acceleration\": " + JsonString(row.Stats.FullAcceleration) +
         ", \"full_acceleration_color\": " +
         JsonColor(ReplayColorFromValue(row.Stats.FullAccelerationColor)) +
         ", \"full_throttle_time\": " + JsonString(row.Stats.FullThrottleTime) +
         ", \"braking_time\": " + JsonString(row.Stats.BrakingTime) +
         ", \"full_throttle_seconds\": " + ShortestSeconds(row.Stats.FullThrottleSamples) +
         ", \"braking_seconds\": " + ShortestSeconds(row.Stats.BrakingSamples) +
         ", \"lead_in_seconds\": " + std::to_string(LeadInSeconds) + "}";
}

// Columns padded to their widest cell; the last column is not padded.
void PrintTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width;
  for (const auto& row : rows) {
    if (width.size() < row.size()) width.resize(row.size(), 0);
    for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // The width is the column's maximum, so the subtraction cannot wrap below zero. A cell of 1
      // in a column of 3 gets 3 - 1 + 2 = 4 spaces, which leaves a gap of two after the widest
      // cell.
      if (c + 1 < row.size()) line.append(width[c] - row[c].size() + 2, ' ');
    }
    std::puts(line.c_str());
  }
}

// stdout may be a closed pipe or a full disk; a script must not take a cut output for success.
int FinishOutput(int status) {
  // stdio buffers output, so a write error may show up only at this flush; ferror also catches one
  // from an earlier write whose result was ignored. The failure status replaces whatever status
  // was passed in.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "traxelo-cli: cannot write the output: %s.\n", std::strerror(errno));
    return ExitFailure;
  }
  return status;
}

int RunInfo(int argc, char** argv) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, InfoOptions, args))
    return UsageError("info", *problem);
  if (args.Help) return ShowHelp(InfoUsage);
  // Any parsed option switches JSON on, which holds as long as --json is the only entry in
  // InfoOptions besides help. A second option there would need a look at the Id.
  const bool json = !args.Options.empty();
  const std::vector<std::string>& files = args.Operands;
  if (files.empty()) return UsageError("info", "no FILE given");

  // One bad file does not stop the run: the status turns to failure and stays so, while the
  // remaining files are still loaded and shown.
  int status = ExitOk;
  std::vector<std::vector<std::string>> table = {
      {"FILE", "SECONDS", "COLOR", "FULL ACCELERATION", "FULL THROTTLE", "BRAKING"}};
  for (const std::string& file : files) {
    const InfoRow row = LoadInfo(file);
    if (!row.Loaded) status = ExitFailure;
    // JSON lines go out file by file, in the order given. Table rows are collected instead,
    // because column widths are known only after the last file.
    if (json) {
      std::puts(InfoJson(row).c_str());
      continue;
    }
    if (!row.Loaded) {
      ReportLoadError(file, row.Error);
      continue;
    }
    table.push_back({EscapeText(row.File), std::to_string(row.Seconds), ColorText(row.Color),
                     row.Stats.FullAcceleration, row.Stats.FullThrottleTime,
                     row.Stats.BrakingTime});
  }
  // The header is always the first row, so a size above 1 means at least one file loaded; when all
  // fail, no lone header is printed.
  if (!json && table.size() > 1) PrintTable(table);
  return FinishOutput(status);
}

// Appends n in decimal; the CSV writer runs once per sample of an hour-long replay.
void AppendInt(std::string& out, std::int64_t n) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 are enough.
  char digits[24];
  // Digits come out lowest first, so the buffer is filled from its end towards the front and p
  // marks the start of the text.
  char* p = digits + sizeof digits;
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64, whose
  // positive counterpart does not fit the signed type.
  std::uint64_t u = n < 0 ? 0u - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  // A do loop, so that zero still yields one digit.
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (n < 0) *--p = '-';
  out.append(p, digits + sizeof digits);
}

int RunCsv(int argc, char** argv) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, CsvOptions, args))
    return UsageError("csv", *problem);
  if (args.Help) return ShowHelp(CsvUsage);
  const std::vector<std::string>& files = args.Operands;
  // Exactly one file, since the rows carry no file name that could tell two replays apart.
  if (files.size() != 1)
    return UsageError("csv", files.empty() ? "no FILE given" : "takes exactly one FILE");

  // Loaded in full before anything is written, so a failing file leaves stdout empty.
  auto replay = ReadReplay(files[0]);
  if (!replay) {
    ReportLoadError(files[0], replay.error());
    return ExitFailure;
  }
  const ReplayData& d = replay.value().Data;

  std::string out = "sample,time,steering,throttle,brakes,buttons\n";
  // Rows gather in one string and are written in blocks of about 64 KiB instead of one call per
  // row. The size is tested after a whole row is appended, so the extra 64 bytes reserved leave
  // room for the row that crosses the mark.
  constexpr std::size_t FlushAt = 1 << 16;
  out.reserve(FlushAt + 64);
  // Runs on across seconds and is never reset: it is both the sample column and the base for the
  // time column.
  std::int64_t k = 0;
  for (std::int32_t s = 0; s < d.Seconds; ++s) {
    for (int j = 0; j < SamplesPerSecond; ++j, ++k) {
      AppendInt(out, k);
      out += ',';
      // Shifts the clock so that zero is the race start. With 8 seconds of lead-in at 32 samples
      // each, sample 0 is at -8, sample 256 at 0 and sample 257 at 0.03125.
      AppendExactSeconds(out, k - LeadInSamples);
      out += ',';
      // The steering byte is reinterpreted as signed, so 255 prints as -1 and 200 as -56; the
      // other channels are printed as stored.
      AppendInt(out, static_cast<std::int8_t>(d.Steering[s][j]));
      out += ',';
      AppendInt(out, d.Acceleration[s][j]);
      out += ',';
      AppendInt(out, d.Brakes[s][j]);
      out += ',';
      AppendInt(out, d.Buttons[s][j]);
      out += '\n';
      if (out.size() >= FlushAt) {
        // A failed write sets the stream's error flag, which FinishOutput reports.
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
          return FinishOutput(ExitOk);
        out.clear();
      }
    }
  }
  // Writes the tail that never reached the block size, which for a short replay is the entire
  // output. The result needs no check here because a short write sets the error flag that
  // FinishOutput reads.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return FinishOutput(ExitOk);
}

#ifndef TRAXELO_HAVE_RENDER
// Stands in so that the command table is the same in both builds: `render` stays listed in the
// help and answers with a clear failure instead of "unknown command".
int RunRender(int, char**) {
  return Failure("render", "not built in this build (it needs the Qt parts)");
}
#endif

/// The subcommands: a new one is a function taking its own argv (argv[0] is its name) and a
/// line here.
struct Command {
  // Name must match the typed word exactly and also labels the out-of-memory report; Summary is
  // the line shown in the top help, with its columns aligned by hand.
  const char* Name;
  const char* Summary;
  int (*Run)(int argc, char** argv);
};

// The order here is the order in the top help.
constexpr Command Commands[] = {
    {"info", "info [--json] FILE...   length, colour and statistics of each replay", RunInfo},
    {"csv", "csv FILE                every sample of one replay as CSV", RunCsv},
    {"render", "render ...              draw replays into a PNG (see: traxelo-cli render --help)",
     RunRender},
    {"align", "align [--csv] REF RUN   where RUN is at each sample of REF, and the time delta",
     RunAlign},
    {"laps", "laps [--json] FILE...   the laps of each race, the best marked", RunLaps},
    {"corners", "corners REF RUN...      where each RUN loses time against REF, corner by corner",
     RunCorners},
};

int ShowTopHelp() {
  // The summaries are joined first and passed as an argument, so a percent sign in one of them is
  // printed as it is.
  std::string list;
  for (const Command& c : Commands) list += std::string("  ") + c.Summary + "\n";
  std::printf(TopUsage, list.c_str(), ExitCodesText);
  return FinishOutput(ExitOk);
}

int Run(int argc, char** argv) {
  if (argc < 2) return UsageError("", "no command given");
  const std::string_view command = argv[1];
  if (command == "-h" || command == "--help") return ShowTopHelp();
  if (command == "--version") {
    // The literals are joined at compile time, so TRAXELO_VERSION has to be a string literal.
    std::puts("traxelo-cli " TRAXELO_VERSION);
    return FinishOutput(ExitOk);
  }
  for (const Command& c : Commands) {
    if (command != c.Name) continue;
    // Whatever a command holds is freed on the way out, so the report itself has room.
    try {
      // Shifts argv by one, so the command finds its own name at index 0 as a program would.
      return c.Run(argc - 1, argv + 1);
    } catch (const std::bad_alloc&) {
      // Pushes out what the command had already printed, so it comes before the error report.
      std::fflush(stdout);
      return Failure(c.Name, "Not enough memory");
    }
  }
  // The length test keeps an empty argument from being indexed and lets a lone "-" count as an
  // unknown command rather than an option.
  if (command.size() > 1 && command[0] == '-')
    return UsageError("", "unknown option '" + std::string(command) + "'");
  return UsageError("", "unknown command '" + std::string(command) + "'");
}

}  // namespace
}  // namespace traxelo::cli

int main(int argc, char** argv) { return traxelo::cli::Run(argc, argv); }
