// traxelo-cli align [--csv] REFERENCE RUN: where the run is at each moment of the reference.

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
#include "data/dump.h"

namespace traxelo::cli {
namespace {

constexpr const char* AlignUsage =
    "Usage: traxelo-cli align [--csv] REFERENCE RUN\n"
    "\n"
    "Finds, for every sample of REFERENCE, the sample of RUN at the same place on the track,\n"
    "from the inputs alone, and how far RUN is behind (positive) or ahead (negative).\n"
    "\n"
    "Options:\n"
    "  --csv       one line per sample of REFERENCE with the header\n"
    "                ref_sample,run_sample,delta\n"
    "              delta = (run_sample - ref_sample) / 32 seconds, five decimals\n"
    "  -h, --help  show this help\n"
    "  --          end of options (for file names that start with '-')\n"
    "\n"
    "Without --csv: a short summary (delta at the end, where RUN gains and loses most).\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be loaded, 2 on a usage error.\n";

// (j − i) / 32 with five decimals, exactly: a 32nd is 0.03125.
void AppendDelta(std::string& out, std::int64_t samples) {
  const std::uint64_t a =
      samples < 0 ? 0u - static_cast<std::uint64_t>(samples) : static_cast<std::uint64_t>(samples);
  char text[40];
  std::snprintf(text, sizeof text, "%s%llu.%05u", samples < 0 ? "-" : "",
                static_cast<unsigned long long>(a / SamplesPerSecond),
                static_cast<unsigned>(a % SamplesPerSecond) * 3125u);
  out += text;
}

std::string DeltaText(std::int64_t samples) {
  char text[40];
  std::snprintf(text, sizeof text, "%+.2f s", static_cast<double>(samples) / SamplesPerSecond);
  return text;
}

// Seconds from the race start of reference sample i, as the time scale labels them.
std::string RaceTimeText(std::int64_t i) {
  char text[40];
  std::snprintf(
      text, sizeof text, "%.0f s",
      static_cast<double>(i - std::int64_t{LeadInSeconds} * SamplesPerSecond) / SamplesPerSecond);
  return text;
}

int FinishOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "traxelo-cli: cannot write the output: %s.\n", std::strerror(errno));
    return ExitFailure;
  }
  return status;
}

void WriteCsv(const std::vector<std::int32_t>& j) {
  std::string out = "ref_sample,run_sample,delta\n";
  constexpr std::size_t FlushAt = 1 << 16;
  for (std::size_t i = 0; i < j.size(); ++i) {
    out += std::to_string(i);
    out += ',';
    out += std::to_string(j[i]);
    out += ',';
    AppendDelta(out, static_cast<std::int64_t>(j[i]) - static_cast<std::int64_t>(i));
    out += '\n';
    if (out.size() >= FlushAt) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return;
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// Where the run loses most over any ten seconds of the reference, and where it gains most.
void WriteSummary(const std::string& reference, const std::string& run,
                  const std::vector<std::int32_t>& j) {
  const auto n = static_cast<std::int64_t>(j.size());
  const auto delta = [&](std::int64_t i) { return static_cast<std::int64_t>(j[i]) - i; };
  std::printf("reference: %s (%lld samples)\n", reference.c_str(), static_cast<long long>(n));
  std::printf("run:       %s\n", run.c_str());
  std::printf("delta at the end: %s\n", DeltaText(delta(n - 1)).c_str());
  constexpr std::int64_t Span = 10 * SamplesPerSecond;
  const std::int64_t start = static_cast<std::int64_t>(LeadInSeconds) * SamplesPerSecond;
  if (n <= start + 1) return;
  std::int64_t lossAt = start, gainAt = start, loss = 0, gain = 0;
  for (std::int64_t i = start; i + 1 < n; i += SamplesPerSecond) {
    const std::int64_t e = std::min(n - 1, i + Span);
    const std::int64_t change = delta(e) - delta(i);
    if (change > loss) loss = change, lossAt = i;
    if (change < gain) gain = change, gainAt = i;
  }
  if (loss > 0) {
    std::printf("loses most: %s over 10 s from %s\n", DeltaText(loss).c_str(),
                RaceTimeText(lossAt).c_str());
  }
  if (gain < 0) {
    std::printf("gains most: %s over 10 s from %s\n", DeltaText(gain).c_str(),
                RaceTimeText(gainAt).c_str());
  }
}

}  // namespace

int RunAlign(int argc, char** argv) {
  enum { Csv };
  static constexpr OptionSpec Options[] = {{"csv", 0, false, Csv}};
  ParsedArguments args;
  if (auto problem = ParseArguments(argc, argv, Options, args))
    return UsageError("align", *problem);
  if (args.Help) {
    std::fputs(AlignUsage, stdout);
    return FinishOutput(ExitOk);
  }
  const bool csv = !args.Options.empty();
  const std::vector<std::string>& files = args.Operands;
  if (files.size() != 2)
    return UsageError("align",
                      files.size() < 2 ? "needs REFERENCE and RUN" : "takes exactly two files");

  std::vector<ReplayData> data;
  for (const std::string& file : files) {
    auto replay = ReadReplay(file);
    if (!replay) {
      return Failure("", file + ": " + replay.error().Message + ".");
    }
    data.push_back(std::move(replay.value().Data));
  }
  if (data[1].Seconds <= 0 && data[0].Seconds > 0) {
    return Failure("", files[1] + ": holds no samples to align to.");
  }
  const std::vector<std::int32_t> j = align::AlignReplays(data[0], data[1]);
  if (csv) {
    WriteCsv(j);
  } else if (j.empty()) {
    std::printf("reference: %s (0 samples)\n", files[0].c_str());
  } else {
    WriteSummary(files[0], files[1], j);
  }
  return FinishOutput(ExitOk);
}

}  // namespace traxelo::cli
