// traxelo-cli align from the outside: the table, the summary, the JSON object and the warning
// for runs that do not match, on pairs of the driver model.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRun.h"
#include "DriverModel.h"
#include "ReplayWriter.h"
#include "align/Align.h"

namespace {

using traxelo::ReplayData;
using traxelo::SamplesPerSecond;
using traxelo::drivermodel::InputStyle;
using traxelo::drivermodel::MakeKindPair;
using traxelo::drivermodel::PairKind;
using traxelo::testing::Lines;
using traxelo::testing::RunCli;
using traxelo::testing::RunResult;

// Runs traxelo-cli align on replay files in a scratch directory and compares what it prints with
// what the alignment library computes in this process from the same data. SetUp writes one pair
// before each test body runs; tests that need other pairs add files through Write, whose returned
// path goes both on the command line and into the expected text. Expected lines are mostly
// formatted from Align or AlignReplays, so a mismatch points at the command's formatting, streams
// or argument order more than at the alignment. TearDown removes the directory with all it holds.
class CliAlignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/traxelo-cli-align-XXXXXX";
    // mkdtemp overwrites the X's in place, so the template has to be a writable array. A fatal
    // failure here makes GoogleTest skip the test body, so no test runs with an empty m_dir.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    // Two drivers: the run falls behind and gains again, so deltas of both signs.
    m_pair = traxelo::drivermodel::MakePair(5, 50, InputStyle::Wheel, InputStyle::Keyboard);
    // Write builds its path from m_dir, so both files come after the directory is made.
    m_reference = Write("reference.krx", m_pair.Reference.Data);
    m_run = Write("run.krx", m_pair.Other.Data);
  }
  void TearDown() override {
    std::error_code ec;
    // This overload reports a failed removal through ec instead of throwing out of TearDown; the
    // result is ignored because leftovers do not change what the test found.
    std::filesystem::remove_all(m_dir, ec);
  }

  std::string Write(const std::string& name, const ReplayData& data) {
    const std::string path = m_dir + "/" + name;
    traxelo::testing::WriteBytes(path, traxelo::testing::MakeReplayFile(data));
    return path;
  }

  std::string m_dir;
  traxelo::drivermodel::Pair m_pair;
  std::string m_reference;
  std::string m_run;
};

TEST_F(CliAlignTest, CsvGivesOneExactLinePerReferenceSample) {
  const RunResult r = RunCli({"align", "--csv", m_reference, m_run});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  // Both calls take reference first and run second; swapping them on one side would flip the sign
  // of the deltas.
  const auto j = traxelo::align::AlignReplays(m_pair.Reference.Data, m_pair.Other.Data);
  const auto lines = Lines(r.Out);
  // The extra line is the header, so sample i is found at lines[i + 1].
  ASSERT_EQ(lines.size(), j.size() + 1);
  EXPECT_EQ(lines[0], "ref_sample,run_sample,delta");
  bool ahead = false, behind = false;
  for (std::size_t i = 0; i < j.size(); ++i) {
    char expected[64];
    // Run sample 104 matched to reference sample 100 gives 4 / 32, printed as "100,104,0.12500":
    // positive means the run is behind. The cast to double matters, since j[i] minus an unsigned i
    // would wrap whenever the run is ahead.
    std::snprintf(expected, sizeof expected, "%zu,%d,%.5f", i, j[i], (j[i] - double(i)) / 32);
    // ASSERT stops at the first wrong row instead of reporting hundreds that follow from it.
    ASSERT_EQ(lines[i + 1], expected);
    ahead = ahead || j[i] < static_cast<int>(i);
    behind = behind || j[i] > static_cast<int>(i);
  }
  // The pair shows both signs, so a sign or a rounding fault on either side would show.
  EXPECT_TRUE(ahead && behind);
}

TEST_F(CliAlignTest, CsvOfAReplayWithItselfIsTheIdentity) {
  const RunResult r = RunCli({"align", "--csv", m_run, m_run});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const auto lines = Lines(r.Out);
  // 32 samples a second plus the header. Line i therefore describes sample i - 1, matched to
  // itself with a delta of zero.
  ASSERT_EQ(lines.size(), m_pair.Other.Data.Seconds * 32u + 1);
  for (std::size_t i = 1; i < lines.size(); ++i)
    ASSERT_EQ(lines[i], std::to_string(i - 1) + "," + std::to_string(i - 1) + ",0.00000");
}

TEST_F(CliAlignTest, SummaryGivesTheDeltaWhereTheRunEnds) {
  const RunResult r = RunCli({"align", m_reference, m_run});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const auto a = traxelo::align::Align(m_pair.Reference.Data, m_pair.Other.Data);
  // DeltaSamples counts the reference samples that have a delta, so the last of them is one below.
  // This needs at least one such sample: zero would wrap.
  const std::size_t last = a.DeltaSamples - 1;
  char expected[64];
  // The plus flag prints the sign of a loss as well: 48 samples behind reads "+1.50 s".
  std::snprintf(expected, sizeof expected, "delta at the end: %+.2f s",
                (a.Correspondence[last] - double(last)) / 32);
  const auto lines = Lines(r.Out);
  // Looks for the whole line anywhere in the summary, so other lines may be added or moved without
  // breaking the test.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(expected)), lines.end()) << r.Out;
  // The sign is part of both searches. They hold because this pair both loses and gains time.
  EXPECT_NE(r.Out.find("loses most: +"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("gains most: -"), std::string::npos) << r.Out;
}

// The JSON object of a pair: its fields from the alignment itself, and what a script needs to
// tell a run that matches from one that does not, and a whole run from one that ends early.
TEST_F(CliAlignTest, JsonReportsTheMatchAndWhereTheRunEnds) {
  const auto retired = MakeKindPair(PairKind::Retires, 4, 150);
  const auto other = MakeKindPair(PairKind::OtherCircuit, 4, 150);
  const struct {
    const char* Name;
    ReplayData Reference;
    ReplayData Run;
    bool Confident;
    int EndsEarly;  // 1 yes, 0 no; -1 says nothing (another circuit has no place to end at)
  } cases[] = {
      {"same", m_pair.Other.Data, m_pair.Other.Data, true, 0},
      {"retired", retired.Reference.Data, retired.Other.Data, true, 1},
      {"other", other.Reference.Data, other.Other.Data, false, -1},
  };
  for (const auto& c : cases) {
    // The case name keeps the files of one case apart from those of the others.
    const std::string reference = Write(std::string(c.Name) + "-ref.krx", c.Reference);
    const std::string run = Write(std::string(c.Name) + "-run.krx", c.Run);
    const RunResult r = RunCli({"align", "--json", reference, run});
    ASSERT_EQ(r.Exit, 0) << c.Name << r.Err;
    EXPECT_EQ(r.Err, "") << c.Name;
    const auto a = traxelo::align::Align(c.Reference, c.Run);
    // Checks the library's own judgement first; if this fails, the JSON below differs because the
    // alignment changed, not the command.
    EXPECT_EQ(a.Confident, c.Confident) << c.Name << " match " << a.Match;
    if (c.EndsEarly >= 0) {
      EXPECT_EQ(a.runEndsEarly(), c.EndsEarly == 1) << c.Name;
    }
    // For a run that ends early this is the last reference sample the run still reaches, not the
    // end of the reference.
    const std::size_t last = a.DeltaSamples - 1;
    char expected[512];
    // The string from to_string is a temporary, but it lives until the snprintf call is complete,
    // so its pointer can be passed here. The paths hold nothing JSON has to escape and are copied
    // in unchanged.
    std::snprintf(expected, sizeof expected,
                  "{\"reference\": \"%s\", \"run\": \"%s\", \"samples\": %zu, \"delta_end\": "
                  "%.5f, \"match\": %.3f, \"confident\": %s, \"run_ends_at\": %s}\n",
                  reference.c_str(), run.c_str(), a.ReferenceSamples,
                  (a.Correspondence[last] - double(last)) / SamplesPerSecond, a.Match,
                  c.Confident ? "true" : "false",
                  a.runEndsEarly() ? std::to_string(a.DeltaSamples).c_str() : "null");
    EXPECT_EQ(r.Out, expected) << c.Name;
  }
}

// A judgement, not a failure: the table is still written and the exit status stays 0.
TEST_F(CliAlignTest, WarnsOnStandardErrorWhenTheRunsDoNotMatch) {
  const auto other = MakeKindPair(PairKind::OtherCircuit, 7, 150);
  const std::string reference = Write("other-ref.krx", other.Reference.Data);
  const std::string run = Write("other-run.krx", other.Other.Data);
  const auto a = traxelo::align::Align(other.Reference.Data, other.Other.Data);
  // The warning is expected only for a pair judged not to match, so this has to hold before the
  // output means anything.
  ASSERT_FALSE(a.Confident) << a.Match;
  char warning[512];
  // The run is named first and the reference second, the reverse of the command line.
  std::snprintf(warning, sizeof warning,
                "warning: %s does not look like the same circuit as %s (match %.2f)\n", run.c_str(),
                reference.c_str(), a.Match);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"align", reference, run}, {"align", "--csv", reference, run}}) {
    const RunResult r = RunCli(args);
    EXPECT_EQ(r.Exit, 0);
    // Exact equality also rules out a second message, and keeps the warning out of the table on
    // standard output.
    EXPECT_EQ(r.Err, warning);
    EXPECT_FALSE(r.Out.empty());
  }
}

// A run that ends in the lead-in and one without a single sample: both end where they end, with
// no delta past it, instead of a refusal or a reference's worth of "gains".
TEST_F(CliAlignTest, ARunThatEndsAtOnceHasNoDeltaBeyondItsEnd) {
  // One second ends well inside the eight-second lead-in.
  const auto oneSecond = traxelo::drivermodel::Truncate(m_pair.Other, SamplesPerSecond);
  const struct {
    const char* Name;
    ReplayData Run;
    int EndsAt;
  } cases[] = {{"one-second", oneSecond.Data, SamplesPerSecond}, {"empty", ReplayData{}, 0}};
  for (const auto& c : cases) {
    const std::string run = Write(std::string(c.Name) + ".krx", c.Run);
    const RunResult json = RunCli({"align", "--json", m_reference, run});
    ASSERT_EQ(json.Exit, 0) << c.Name << json.Err;
    // The closing brace is part of the search, so an expected 32 is not satisfied by 320.
    EXPECT_NE(json.Out.find("\"delta_end\": 0.00000, \"match\": 0.000, \"confident\": false, "
                            "\"run_ends_at\": " +
                            std::to_string(c.EndsAt) + "}"),
              std::string::npos)
        << c.Name << json.Out;
    const RunResult summary = RunCli({"align", m_reference, run});
    ASSERT_EQ(summary.Exit, 0) << c.Name;
    const auto lines = Lines(summary.Out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "delta at the end: +0.00 s"), lines.end())
        << c.Name << summary.Out;
    // Without a delta there is nothing to rank, so neither line may appear.
    EXPECT_EQ(summary.Out.find("gains most"), std::string::npos) << c.Name << summary.Out;
    EXPECT_EQ(summary.Out.find("loses most"), std::string::npos) << c.Name << summary.Out;
    EXPECT_NE(summary.Err.find("does not look like the same circuit"), std::string::npos);
  }
}

TEST_F(CliAlignTest, LoadFailuresExitOneWithTheFilesError) {
  const std::string missing = m_dir + "/missing.krx";
  const std::string cut = m_dir + "/short.krx";
  // This file exists but is too short to load, which gives another message than a missing one.
  traxelo::testing::WriteBytes(cut, std::vector<std::uint8_t>(6316, 0));
  const struct {
    std::vector<std::string> Args;
    std::string Err;
  } cases[] = {
      {{"align", "--csv", missing, m_run}, "traxelo-cli: " + missing + ": File not found.\n"},
      {{"align", m_reference, cut}, "traxelo-cli: " + cut + ": Read beyond end of file.\n"},
  };
  // The first case fails on the reference and the second on the run. Empty output shows that a
  // failure in either leaves no partial table or summary.
  for (const auto& c : cases) {
    const RunResult r = RunCli(c.Args);
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, c.Err);
  }
}

}  // namespace
