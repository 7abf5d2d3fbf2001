// traxelo-cli corners [--json | --csv] REFERENCE RUN...: where each run loses time, and why.

#include "cli/Corners.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "align/Align.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/OptionTables.h"
#include "cli/TextOutput.h"
#include "coach/Coach.h"
#include "coach/Report.h"
#include "data/ReplayFile.h"
#include "data/TextEscape.h"

namespace traxelo::cli {
namespace {

// Compares one or more runs with a reference, corner by corner, and prints where each loses time
// as a report, CSV or JSON lines. RunCorners loads all files, reads the corners from the first
// one, then lets several threads align and coach the runs. The threads share the reference and the
// loaded data read-only and each result goes into a slot of its own, so no lock is needed.
// Printing starts after all threads have joined and follows the order of the command line,
// whichever run was done first.
constexpr const char* CornersUsage =
    "Usage: traxelo-cli corners [--json | --csv] REFERENCE RUN...\n"
    "\n"
    "Finds the corners of REFERENCE from its inputs, numbered within each lap, and for every\n"
    "RUN the time it loses in each corner's stretch of track (positive = slower), split into\n"
    "entry, mid-corner and exit, with the reason the inputs show: early-braking, late-braking,\n"
    "coasting, late-throttle, corrections, slower-mid-corner or none.\n"
    "\n"
    "Options:\n"
    "  --json      for every corner and RUN one JSON object per line:\n"
    "                {\"run\", \"lap\", \"corner\", \"direction\", \"ref_start\", \"ref_apex\",\n"
    "                 \"ref_end\", \"time_lost\", \"entry_lost\", \"mid_lost\", \"exit_lost\",\n"
    "                 \"reason\", \"confidence\", \"brake_onset\", \"coast\",\n"
    "                 \"throttle_pickup\", \"corrections\"}\n"
    "              ref_* are samples of REFERENCE; the last four are the signed figures behind\n"
    "              the reason (seconds, or a count for corrections; null where not\n"
    "              applicable). Then per RUN {\"run\", \"total_lost\"}: the delta at the end of\n"
    "              the last stretch the run finishes, the sum of its time_lost. A RUN that does\n"
    "              not match REFERENCE gives {\"run\", \"total_lost\": null, \"matches\": false}\n"
    "  --csv       the corner objects' fields as CSV with one header line\n"
    "  -h, --help  show this help\n"
    "  --          end of options (for file names that start with '-')\n"
    "\n"
    "Without --json or --csv: per RUN the three biggest opportunities, then the table.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be loaded, 2 on a usage error.\n";

// One slot of the result list. It must be default-constructible, because the list gets its full
// size before the threads fill it.
struct RunResult {
  std::string Name;
  coach::RunCoaching Coaching;
};

// Prints one run's block. puts adds a newline of its own, so the one in the no-match text and the
// empty puts at the end both leave a blank line between runs.
void PrintReport(const std::string& reference, const RunResult& r) {
  std::printf("%s against %s\n", EscapeText(r.Name).c_str(), EscapeText(reference).c_str());
  if (!r.Coaching.Matches) {
    std::puts("  does not match the reference: no corners\n");
    return;
  }
  std::printf("  total lost: %s\n", SignedSeconds(r.Coaching.TotalLost, true).c_str());
  const auto top = coach::TopOpportunities(r.Coaching.Corners, 3);
  if (!top.empty()) std::puts("  biggest opportunities:");
  for (const coach::CornerLoss* c : top)
    std::printf("    %s\n", coach::OpportunityLine(*c).c_str());
  std::vector<std::vector<std::string>> table = {
      {"  LAP", "CORNER", "DIR", "LOST", "ENTRY", "MID", "EXIT", "REASON", "CONF"}};
  for (const auto& c : r.Coaching.Corners) {
    // The indent is part of the first column's text, as in the "  LAP" heading, so the table lines
    // up under the lines above it. Lap 2, corner 5 becomes "  2" and "T5".
    std::string lap = "  ", corner = "T";
    lap.append(std::to_string(c.Ref.Lap));
    corner.append(std::to_string(c.Ref.Number));
    table.push_back({lap, corner, coach::DirectionName(c.Ref.Direction),
                     SignedSeconds(c.TimeLost, true), SignedSeconds(c.EntryLost, true),
                     SignedSeconds(c.MidLost, true), SignedSeconds(c.ExitLost, true),
                     std::string(coach::ReasonName(c.Why)), coach::ConfidenceText(c.Confidence)});
  }
  PrintColumns(table);
  std::puts("");
}

}  // namespace

int RunCorners(int argc, char** argv) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, CornersOptions, args))
    return UsageError("corners", *problem);
  if (args.Help) {
    std::fputs(CornersUsage, stdout);
    return FinishStdout(ExitOk);
  }
  bool json = false, csv = false;
  // An id other than CornersJson counts as CSV, so a further option in the table would need its
  // own case here.
  for (const ParsedOption& o : args.Options) (o.Id == CornersJson ? json : csv) = true;
  if (json && csv) return UsageError("corners", "--json and --csv exclude each other");
  const std::vector<std::string>& files = args.Operands;
  // At least one RUN also means at least one result, which the thread count's clamp relies on: its
  // upper bound must not fall below 1.
  if (files.size() < 2) return UsageError("corners", "needs REFERENCE and at least one RUN");

  // Everything is loaded before anything is written, so a failing file leaves stdout empty.
  std::vector<ReplayData> data;
  for (const std::string& file : files) {
    auto replay = ReadReplay(file);
    if (!replay) return Failure("", file + ": " + replay.error().Message + ".");
    data.push_back(std::move(replay.value().Data));
  }
  std::vector<const ReplayData*> donors;
  // These point into `data`, which must not grow from here on, or they would dangle.
  for (std::size_t f = 1; f < data.size(); ++f) donors.push_back(&data[f]);
  const coach::Reference reference = coach::ReadReference(data[0], donors);

  // The alignments are independent: one per core.
  std::vector<RunResult> results(files.size() - 1);
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // The atomic counter hands out each index once. With three runs and two threads, they take 0
    // and 1, whichever is free first takes 2, and the next draws, 3 and 4, are past the end and
    // stop both.
    for (std::size_t r = next++; r < results.size(); r = next++) {
      const align::Alignment a = align::Align(data[0], data[r + 1]);
      results[r] = {files[r + 1], coach::CoachRun(reference, data[r + 1], a)};
    }
  };
  // hardware_concurrency may return 0, which the clamp raises to 1. Eight cores and three runs
  // give three threads: two started below and the calling one, which works too.
  const std::size_t threads =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, results.size());
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();

  if (csv) std::puts(coach::CornersCsvHeader().c_str());
  for (const RunResult& r : results) {
    if (!json && !csv) {
      PrintReport(files[0], r);
      continue;
    }
    for (const coach::CornerLoss& c : r.Coaching.Corners) {
      std::string line = json ? "{" : "";
      bool first = true;
      // Values are appended as they come, so for JSON CornerFields has to deliver them already
      // quoted where needed; only the keys are quoted here. CSV uses the values alone, and its run
      // name is escaped first to keep a row on one line.
      for (const auto& [key, value] :
           coach::CornerFields(json ? r.Name : EscapeText(r.Name), c, json)) {
        if (!first) line += json ? ", " : ",";
        first = false;
        if (json) {
          line += '"';
          line.append(key);
          line.append("\": ");
        }
        line.append(value);
      }
      if (json) line += '}';
      std::puts(line.c_str());
    }
  }
  if (json) {
    // A second pass, so the totals follow the corner lines of all runs and do not stand between
    // them.
    for (const RunResult& r : results) {
      if (r.Coaching.Matches) {
        std::printf("{\"run\": %s, \"total_lost\": %s}\n", JsonString(r.Name).c_str(),
                    FixedSeconds(r.Coaching.TotalLost).c_str());
      } else {
        std::printf("{\"run\": %s, \"total_lost\": null, \"matches\": false}\n",
                    JsonString(r.Name).c_str());
      }
    }
  }
  return FinishStdout(ExitOk);
}

}  // namespace traxelo::cli
