// traxelo-cli align [--csv | --json] REFERENCE RUN: where the run is at each moment of the
// reference, and whether the two look like the same circuit at all.

#include "cli/Align.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "align/Align.h"
#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/OptionTables.h"
#include "data/ReplayFile.h"
#include "data/TextEscape.h"
#include "data/TimeText.h"

namespace traxelo::cli {
namespace {

// Matches a run against a reference race and prints, sample by sample or summed up, how far the
// run is behind. RunAlign parses the arguments, loads both files, makes one alignment and passes
// it to the writer for the chosen form. The writers take the matched run sample minus the
// reference index, so a positive number means behind. They do not report write errors themselves,
// so control has to end in FinishOutput, which turns such an error into the exit status.
constexpr const char* AlignUsage =
    "Usage: traxelo-cli align [--csv | --json] REFERENCE RUN\n"
    "\n"
    "Finds, for every sample of REFERENCE, the sample of RUN at the same place on the track,\n"
    "from the inputs alone, and how far RUN is behind (positive) or ahead (negative).\n"
    "\n"
    "Options:\n"
    "  --csv       one line per sample of REFERENCE with the header\n"
    "                ref_sample,run_sample,delta\n"
    "              delta = (run_sample - ref_sample) / 32 seconds, five decimals\n"
    "  --json      one JSON object: reference, run, samples (of REFERENCE), delta_end\n"
    "              (seconds, at the last sample of REFERENCE that has a delta), match\n"
    "              (0 to 1), confident (match >= 0.55) and run_ends_at (the first\n"
    "              sample of REFERENCE past the place where RUN ends, or null)\n"
    "  -h, --help  show this help\n"
    "  --          end of options (for file names that start with '-')\n"
    "\n"
    "Without --csv or --json: a short summary (delta at the end, where RUN ends if it ends\n"
    "before REFERENCE does, where RUN gains and loses most).\n"
    "\n"
    "match: how well the inputs agree along the correspondence, 0 to 1. Runs of one circuit\n"
    "score 0.64 or more, however different the drivers; runs of different circuits 0.45 or\n"
    "less. Without --json, a RUN whose match is below 0.55 gets a warning on standard error:\n"
    "the table is still written.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be loaded, 2 on a usage error.\n";

// Stdout is buffered, so a full disk may show only at the flush; ferror also catches a write that
// failed earlier, such as the one that makes WriteCsv stop. Without this check a cut-off table
// would end with status 0.
int FinishOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "traxelo-cli: cannot write the output: %s.\n", std::strerror(errno));
    return ExitFailure;
  }
  return status;
}

// Rows collect in memory and go out in blocks of at least 65536 bytes, with the remainder after
// the loop. An empty correspondence still gives the header line.
void WriteCsv(const std::vector<std::int32_t>& j) {
  std::string out = "ref_sample,run_sample,delta\n";
  constexpr std::size_t FlushAt = 1 << 16;
  for (std::size_t i = 0; i < j.size(); ++i) {
    out += std::to_string(i);
    out += ',';
    out += std::to_string(j[i]);
    out += ',';
    // Both sides are widened to signed 64 bits, so a run that is ahead gives a negative number:
    // reference sample 100 matched with run sample 96 is -4 samples, or -0.125 s at 32 samples a
    // second.
    AppendExactSeconds(out, static_cast<std::int64_t>(j[i]) - static_cast<std::int64_t>(i));
    out += '\n';
    if (out.size() >= FlushAt) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return;
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// Where the run loses most over any ten seconds of the reference, and where it gains most; past
// the place where the run ended there is no delta.
void WriteSummary(const std::string& reference, const std::string& run, const align::Alignment& a) {
  const std::vector<std::int32_t>& j = a.Correspondence;
  // Only indices below n have a delta, which also makes n the sample where a run that ends early
  // stops. With n = 0 the delta at the end is shown as zero.
  const auto n = static_cast<std::int64_t>(a.DeltaSamples);
  const auto delta = [&](std::int64_t i) { return static_cast<std::int64_t>(j[i]) - i; };
  // Seconds from the race start of reference sample i, as the time scale labels them.
  const auto raceTime = [](std::int64_t i) { return RoundedSeconds(i - LeadInSamples) + " s"; };
  std::printf("reference: %s (%zu samples)\n", EscapeText(reference).c_str(), a.ReferenceSamples);
  std::printf("run:       %s\n", EscapeText(run).c_str());
  std::printf("delta at the end: %s\n", DeltaLabel(n > 0 ? delta(n - 1) : 0).c_str());
  if (a.runEndsEarly()) {
    std::printf("run ends at: %s (reference sample %lld)\n", raceTime(n).c_str(),
                static_cast<long long>(n));
  }
  std::printf("match: %.2f\n", a.Match);
  constexpr std::int64_t Span = 10 * SamplesPerSecond;
  const std::int64_t start = LeadInSamples;
  if (n <= start + 1) return;
  std::int64_t lossAt = start, gainAt = start, loss = 0, gain = 0;
  // Windows start one second apart and compare only their two ends. Near the end `e` stops at n -
  // 1, so the last windows are shorter than ten seconds. A delta of 4 samples at `i` and 20 at `e`
  // is a change of 16, a loss of half a second.
  for (std::int64_t i = start; i + 1 < n; i += SamplesPerSecond) {
    const std::int64_t e = std::min(n - 1, i + Span);
    const std::int64_t change = delta(e) - delta(i);
    // The comma keeps both assignments under the `if`. The comparison is strict and starts from
    // zero, so the earliest of equal windows wins and a run that never loses gets no such line.
    if (change > loss) loss = change, lossAt = i;
    if (change < gain) gain = change, gainAt = i;
  }
  if (loss > 0) {
    std::printf("loses most: %s over 10 s from %s\n", DeltaLabel(loss).c_str(),
                raceTime(lossAt).c_str());
  }
  if (gain < 0) {
    std::printf("gains most: %s over 10 s from %s\n", DeltaLabel(gain).c_str(),
                raceTime(gainAt).c_str());
  }
}

// delta_end is 0 when no sample has a delta. The confident flag is the alignment's own and is not
// worked out from the match as rounded here.
void WriteJson(const std::string& reference, const std::string& run, const align::Alignment& a) {
  const std::vector<std::int32_t>& j = a.Correspondence;
  const auto n = static_cast<std::int64_t>(a.DeltaSamples);
  std::string out = "{\"reference\": " + JsonString(reference) + ", \"run\": " + JsonString(run) +
                    ", \"samples\": " + std::to_string(a.ReferenceSamples) + ", \"delta_end\": ";
  AppendExactSeconds(out, n > 0 ? static_cast<std::int64_t>(j[n - 1]) - (n - 1) : 0);
  char match[32];
  std::snprintf(match, sizeof match, "%.3f", a.Match);
  out += ", \"match\": ";
  out += match;
  out += ", \"confident\": ";
  out += a.Confident ? "true" : "false";
  out += ", \"run_ends_at\": ";
  out += a.runEndsEarly() ? std::to_string(n) : "null";
  out += "}\n";
  std::fputs(out.c_str(), stdout);
}

}  // namespace

int RunAlign(int argc, char** argv) {
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, AlignOptions, args))
    return UsageError("align", *problem);
  if (args.Help) {
    std::fputs(AlignUsage, stdout);
    return FinishOutput(ExitOk);
  }
  bool csv = false, json = false;
  // An id other than AlignCsv counts as JSON, so a further option in the table would need its own
  // case here.
  for (const ParsedOption& o : args.Options) (o.Id == AlignCsv ? csv : json) = true;
  if (csv && json) return UsageError("align", "takes --csv or --json, not both");
  const std::vector<std::string>& files = args.Operands;
  if (files.size() != 2)
    return UsageError("align",
                      files.size() < 2 ? "needs REFERENCE and RUN" : "takes exactly two files");

  std::vector<ReplayData> data;
  // Both files load before anything is printed, so a failure leaves stdout empty. Order matters:
  // data[0] is REFERENCE and data[1] is RUN.
  for (const std::string& file : files) {
    auto replay = ReadReplay(file);
    if (!replay) {
      return Failure("", file + ": " + replay.error().Message + ".");
    }
    data.push_back(std::move(replay.value().Data));
  }
  // A run without a single sample ends where it starts, like a run that ends in the lead-in:
  // no delta anywhere, rather than a refusal.
  const align::Alignment a = align::Align(data[0], data[1]);
  if (json) {
    WriteJson(files[0], files[1], a);
    return FinishOutput(ExitOk);
  }
  // JSON has already returned, since its object carries the match itself. A reference without
  // samples has nothing to compare and gets no warning.
  if (a.ReferenceSamples > 0 && !a.Confident) {
    std::fprintf(stderr, "warning: %s does not look like the same circuit as %s (match %.2f)\n",
                 EscapeText(files[1]).c_str(), EscapeText(files[0]).c_str(), a.Match);
  }
  if (csv) {
    WriteCsv(a.Correspondence);
  } else if (data[0].Seconds <= 0) {
    std::printf("reference: %s (0 samples)\n", EscapeText(files[0]).c_str());
  } else {
    WriteSummary(files[0], files[1], a);
  }
  return FinishOutput(ExitOk);
}

}  // namespace traxelo::cli
