// traxelo-cli from the outside, as scripts see it: exact output lines, streams and exit codes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ReplayWriter.h"

namespace {

using traxelo::ReplayColor;
using traxelo::ReplayData;
using traxelo::testing::Lines;
using traxelo::testing::RunCli;
using traxelo::testing::RunResult;
namespace fs = std::filesystem;

// 20 seconds: full throttle for 48 samples inside [8, 14] (1.5 s, rounds to 2), braking in
// block 7 only (1 s), steering over the whole signed range, every button code somewhere.
ReplayData KnownReplay() {
  // The callback gets the second s, the sample k within it (0 to 31) and the channel c, in the
  // order of the CSV columns: steering, throttle, brakes, buttons. Sample number is s * 32 + k.
  return traxelo::testing::MakeChannels(20, [](int s, int k, int c) -> int {
    switch (c) {
      case 0:
        // Steering climbs from -128 to 120 in steps of 8. The two casts store it as a two's
        // complement byte: k = 15 gives -8, stored as 248, which the CSV has to print as -8 again.
        return static_cast<std::uint8_t>(static_cast<std::int8_t>(k * 8 - 128));
      case 1:
        // 32 samples of second 9 and 16 of second 10, samples 288 to 335.
        return (s == 9 || (s == 10 && k < 16)) ? 255 : 100;
      case 2:
        // Samples 224 to 255 are the last second of the lead-in, and the expected JSON still
        // counts them as one second of braking.
        return s == 7 ? 200 : 0;
      default:
        // Sample 3 of each second carries the second's number as its code, 0 to 19; the very last
        // sample, 639, carries 32.
        return s == 19 && k == 31 ? 32 : (k == 3 ? s : 0);
    }
  });
}

// Highest throttle 230: "No (E6)"; stored 94,0,0 brightens to 104,1,1 (95 × 1.1 = 104.5 → even).
ReplayData NeverFullThrottle() {
  return traxelo::testing::MakeChannels(16, [](int s, int, int c) -> int {
    // Three seconds at 230, which is E6 in hexadecimal. The expected JSON counts them as three
    // seconds of full throttle although no sample reaches 255.
    if (c == 1) return s >= 8 && s <= 10 ? 230 : 12;
    return 0;
  });
}

// Gives each test its own directory with four files: m_known and m_red load, m_short and m_corrupt
// fail in different ways. Tests that need a missing file name a path nobody writes.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/traxelo-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    // Stored black does not come out as black: the expected output shows 97,97,97.
    m_known = Write("known.krx", traxelo::testing::MakeReplayFile(KnownReplay(), {0, 0, 0}));
    m_red = Write("red.krx", traxelo::testing::MakeReplayFile(NeverFullThrottle(), {94, 0, 0}));
    // Too short to load: reading runs past the end of the file.
    m_short = Write("short.krx", std::vector<std::uint8_t>(6316, 0));
    // These bytes stand where the replay data belongs. The file is refused for its content rather
    // than its length, with a message that names a byte position.
    const std::vector<std::uint8_t> corrupt = {0x21, 0x07, 0x00};
    m_corrupt = Write("corrupt.krx", traxelo::testing::MakeReplayFile(corrupt));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  // Takes raw bytes rather than a replay, so that files which must fail to load can be written
  // too.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = m_dir + "/" + name;
    traxelo::testing::WriteBytes(path, bytes);
    return path;
  }

  std::string m_dir;
  std::string m_known;
  std::string m_red;
  std::string m_short;
  std::string m_corrupt;
};

TEST_F(CliTest, InfoJsonGivesOneExactLinePerFileInOrder) {
  const std::string missing = m_dir + "/missing.krx";
  // The failing files sit between and after the good ones: a failure must neither stop the run nor
  // shift the order of the lines, yet the exit status has to show it.
  const RunResult r = RunCli({"info", "--json", m_known, missing, m_red, m_short, m_corrupt});
  EXPECT_EQ(r.Exit, 1);
  // With --json a failure becomes an error object in the file's place, so standard error stays
  // empty.
  EXPECT_EQ(r.Err, "");
  // The figures appear twice, rounded in the text and exact in the number: 48 samples read "2
  // seconds" and 1.5. The error texts lack the full stop that the messages on standard error end
  // with.
  const std::vector<std::string> expected = {
      "{\"file\": \"" + m_known +
          "\", \"seconds\": 20, \"color\": [97, 97, 97], \"full_acceleration\": \"Yes (FF)\", "
          "\"full_acceleration_color\": [0, 128, 0], \"full_throttle_time\": \"2 seconds\", "
          "\"braking_time\": \"1 seconds\", \"full_throttle_seconds\": 1.5, "
          "\"braking_seconds\": 1, \"lead_in_seconds\": 8}",
      "{\"file\": \"" + missing + "\", \"error\": \"File not found\"}",
      "{\"file\": \"" + m_red +
          "\", \"seconds\": 16, \"color\": [104, 1, 1], \"full_acceleration\": \"No (E6)\", "
          "\"full_acceleration_color\": [255, 0, 0], \"full_throttle_time\": \"3 seconds\", "
          "\"braking_time\": \"0 seconds\", \"full_throttle_seconds\": 3, "
          "\"braking_seconds\": 0, \"lead_in_seconds\": 8}",
      "{\"file\": \"" + m_short + "\", \"error\": \"Read beyond end of file\"}",
      "{\"file\": \"" + m_corrupt + "\", \"error\": \"Invalid replay data at byte 6316\"}",
  };
  EXPECT_EQ(Lines(r.Out), expected);
  // Lines gives the same result with or without a final line end, so that one is checked
  // separately.
  EXPECT_EQ(r.Out.back(), '\n');
}

TEST_F(CliTest, InfoExitsZeroOnlyWhenEveryFileLoaded) {
  EXPECT_EQ(RunCli({"info", "--json", m_known, m_red}).Exit, 0);
  EXPECT_EQ(RunCli({"info", m_known, m_red}).Exit, 0);
  EXPECT_EQ(RunCli({"info", "--json", m_short}).Exit, 1);
  // One good file does not make up for a failing one.
  EXPECT_EQ(RunCli({"info", m_known, m_short}).Exit, 1);
}

TEST_F(CliTest, InfoJsonEscapesFileNames) {
  struct Case {
    std::string Name;
    std::string Json;
  };
  const std::vector<Case> cases = {
      {"a\"b\\c.krx", "a\\\"b\\\\c.krx"},
      {"tab\there\nnl.krx", "tab\\there\\nnl.krx"},
      {"bell\x07.krx", "bell\\u0007.krx"},
      {"r\xC3\xA9play.krx", "r\xC3\xA9play.krx"},  // valid UTF-8 passes through
      {"bad\xFF.krx", "bad\\ufffd.krx"},           // a byte JSON text cannot carry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Json);
    const std::string path = m_dir + "/" + c.Name;
    // The copy gives a loadable file under the awkward name, so the escaping is first seen in a
    // successful result.
    fs::copy_file(m_known, path);
    const RunResult ok = RunCli({"info", "--json", path});
    EXPECT_EQ(ok.Exit, 0);
    // rfind with position 0 matches at the start of the text or not at all, a prefix test. The
    // remaining fields are pinned down by the exact lines of another test.
    EXPECT_EQ(ok.Out.rfind("{\"file\": \"" + m_dir + "/" + c.Json + "\", \"seconds\": 20,", 0), 0u)
        << ok.Out;
    // With the file gone the same name passes through the error object, which has to escape it the
    // same way.
    fs::remove(path);
    const RunResult missing = RunCli({"info", "--json", path});
    EXPECT_EQ(missing.Out,
              "{\"file\": \"" + m_dir + "/" + c.Json + "\", \"error\": \"File not found\"}\n");
  }
}

TEST_F(CliTest, InfoTableShowsFiguresAndReportsFailuresOnStderr) {
  const std::string missing = m_dir + "/missing.krx";
  const RunResult r = RunCli({"info", m_known, missing, m_red});
  EXPECT_EQ(r.Exit, 1);
  const auto lines = Lines(r.Out);
  // The header and the two files that loaded; the missing one gets no row.
  ASSERT_EQ(lines.size(), 3u) << r.Out;
  EXPECT_EQ(lines[0].rfind("FILE", 0), 0u);
  // Columns are padded, so compare the cells.
  const auto cells = [](const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
      // Two spaces in a row end a cell, so the single space inside "Yes (FF)" stays. For "a.krx
      // 20" the first cell ends at 5 and the next starts at 8. Without a further gap, end is npos
      // and substr takes the rest of the line.
      const std::size_t end = line.find("  ", i);
      out.push_back(line.substr(i, end - i));
      if (end == std::string::npos) break;
      // Skips the padding, however wide. If only padding is left this gives npos, which ends the
      // loop.
      i = line.find_first_not_of(' ', end);
    }
    return out;
  };
  EXPECT_EQ(cells(lines[1]), (std::vector<std::string>{m_known, "20", "97,97,97", "Yes (FF)",
                                                       "2 seconds", "1 seconds"}));
  EXPECT_EQ(cells(lines[2]), (std::vector<std::string>{m_red, "16", "104,1,1", "No (E6)",
                                                       "3 seconds", "0 seconds"}));
  EXPECT_EQ(r.Err, "traxelo-cli: " + missing + ": File not found.\n");
}

TEST_F(CliTest, CsvWritesEverySampleWithExactFormatting) {
  const RunResult r = RunCli({"csv", m_known});
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(r.Err, "");
  const auto lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 1u + 20 * 32);
  EXPECT_EQ(lines[0], "sample,time,steering,throttle,brakes,buttons");
  // Line k + 1 holds sample k: signed steering, the lead-in before 0 seconds.
  struct Case {
    int Sample;
    const char* Line;
  };
  // Time is sample / 32 - 8: sample 611 gives 19.09375 - 8 = 11.09375, and as 19 * 32 + 3 it
  // carries button code 19. Multiples of 1/32 fit five decimals exactly, so no rounding is
  // involved. The samples were picked around changes: the sign of steering, the end of the lead-in
  // at 256, the start of full throttle at 288.
  const Case cases[] = {
      {0, "0,-8.00000,-128,100,0,0"},       {1, "1,-7.96875,-120,100,0,0"},
      {3, "3,-7.90625,-104,100,0,0"},       {15, "15,-7.53125,-8,100,0,0"},
      {16, "16,-7.50000,0,100,0,0"},        {31, "31,-7.03125,120,100,0,0"},
      {224, "224,-1.00000,-128,100,200,0"}, {255, "255,-0.03125,120,100,200,0"},
      {256, "256,0.00000,-128,100,0,0"},    {257, "257,0.03125,-120,100,0,0"},
      {288, "288,1.00000,-128,255,0,0"},    {291, "291,1.09375,-104,255,0,9"},
      {351, "351,2.96875,120,100,0,0"},     {611, "611,11.09375,-104,100,0,19"},
      {639, "639,11.96875,120,100,0,32"},
  };
  for (const Case& c : cases) EXPECT_EQ(lines[c.Sample + 1], c.Line);
  EXPECT_EQ(r.Out.back(), '\n');
}

TEST_F(CliTest, CsvOfAnHourLongReplayIsComplete) {
  // Large enough that the output is flushed in several pieces.
  const std::string path = Write(
      "hour.krx", traxelo::testing::MakeReplayFile(traxelo::testing::MakeSyntheticDrive(3608, 7)));
  const RunResult r = RunCli({"csv", path});
  EXPECT_EQ(r.Exit, 0);
  const auto lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 1u + 3608 * 32);
  // 3608 * 32 is 115456 samples, so the last is 115455, at 3607.96875 - 8 seconds. Together with
  // the line count this catches a lost tail as well as lost lines.
  EXPECT_EQ(lines.back().rfind("115455,3599.96875,", 0), 0u) << lines.back();
}

TEST_F(CliTest, CsvFailureWritesNothingToStdout) {
  struct Case {
    std::string File;
    std::string Message;
  };
  // The last case is a directory: it exists but cannot be read as a file, and gets a message of
  // its own.
  const Case cases[] = {
      {m_dir + "/missing.krx", "File not found"},
      {m_short, "Read beyond end of file"},
      {m_corrupt, "Invalid replay data at byte 6316"},
      {m_dir, "File access denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const RunResult r = RunCli({"csv", c.File});
    EXPECT_EQ(r.Exit, 1);
    // Not even the header may appear, so it cannot be written before the file has loaded.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "traxelo-cli: " + c.File + ": " + c.Message + ".\n");
  }
}

TEST_F(CliTest, FileNamesAfterDoubleDashAreNotOptions) {
  const std::string dashed = m_dir + "/-x.krx";
  fs::copy_file(m_known, dashed);
  // The argument begins with a dash only as a relative name, so the command has to run inside
  // m_dir. The old directory is restored before the checks and before TearDown removes m_dir.
  const fs::path previous = fs::current_path();
  fs::current_path(m_dir);
  const RunResult info = RunCli({"info", "--json", "--", "-x.krx"});
  const RunResult csv = RunCli({"csv", "--", "-x.krx"});
  fs::current_path(previous);
  EXPECT_EQ(info.Exit, 0) << info.Err;
  EXPECT_EQ(info.Out.rfind("{\"file\": \"-x.krx\", \"seconds\": 20,", 0), 0u) << info.Out;
  EXPECT_EQ(csv.Exit, 0) << csv.Err;
  EXPECT_EQ(Lines(csv.Out).size(), 1u + 20 * 32);
}

TEST(CliUsageTest, HelpGoesToStdoutAndExitsZero) {
  // The cases for info and csv name no FILE, which would otherwise be a usage error: the help
  // option takes precedence.
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"info", "--help"}, {"csv", "--help"}, {"info", "--json", "-h"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult r = RunCli(args);
    EXPECT_EQ(r.Exit, 0);
    EXPECT_NE(r.Out.find("Usage: traxelo-cli"), std::string::npos);
    EXPECT_EQ(r.Err, "");
  }
  // Each command has help of its own; info's names its option and csv's its columns.
  EXPECT_NE(RunCli({"info", "--help"}).Out.find("--json"), std::string::npos);
  EXPECT_NE(RunCli({"csv", "--help"}).Out.find("sample,time,steering,throttle,brakes,buttons"),
            std::string::npos);
}

TEST(CliUsageTest, UsageErrorsGoToStderrAndExitTwo) {
  struct Case {
    std::vector<std::string> Args;
    const char* Command;  // whose --help the message points to; empty for the top level
    const char* Complaint;
  };
  // No test creates a.krx, b.krx or c.krx. Exit status 2 instead of 1 thus shows that the
  // arguments are judged before a file is opened. For "--xml=1" the complaint names the option
  // without its value.
  const Case cases[] = {
      {{}, "", "no command given"},
      {{"bogus"}, "", "unknown command 'bogus'"},
      {{"--bogus"}, "", "unknown option '--bogus'"},
      {{"info"}, "info", "no FILE given"},
      {{"info", "--json"}, "info", "no FILE given"},
      {{"info", "--xml", "a.krx"}, "info", "unknown option '--xml'"},
      {{"info", "--xml=1", "a.krx"}, "info", "unknown option '--xml'"},
      {{"info", "-x", "a.krx"}, "info", "unknown option '-x'"},
      {{"info", "--json=yes", "a.krx"}, "info", "option '--json' takes no value"},
      {{"csv"}, "csv", "no FILE given"},
      {{"csv", "a.krx", "b.krx"}, "csv", "takes exactly one FILE"},
      {{"csv", "--json", "a.krx"}, "csv", "unknown option '--json'"},
      {{"align"}, "align", "needs REFERENCE and RUN"},
      {{"align", "--csv", "a.krx"}, "align", "needs REFERENCE and RUN"},
      {{"align", "a.krx", "b.krx", "c.krx"}, "align", "takes exactly two files"},
      {{"align", "--json", "--csv", "a.krx", "b.krx"}, "align", "takes --csv or --json, not both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Complaint);
    const RunResult r = RunCli(c.Args);
    const std::string command = c.Command;
    // The command is part of the prefix and of the hint: for info without files the text is
    // "traxelo-cli info: no FILE given", then "Try 'traxelo-cli info --help'."
    const std::string name = command.empty() ? "traxelo-cli" : "traxelo-cli " + command;
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Out, "");
    // One line naming the problem, one pointing to the help; no usage dump.
    EXPECT_EQ(r.Err, name + ": " + c.Complaint + "\nTry '" + name + " --help'.\n");
  }
}

TEST(CliUsageTest, VersionIsTheProjectVersion) {
  const RunResult r = RunCli({"--version"});
  EXPECT_EQ(r.Exit, 0);
  // TRAXELO_VERSION has to be a macro for a string literal, as it is joined to its neighbours at
  // compile time.
  EXPECT_EQ(r.Out, "traxelo-cli " TRAXELO_VERSION "\n");
  EXPECT_EQ(r.Err, "");
}

TEST(CliUsageTest, HelpDocumentsTheExitCodes) {
  const RunResult r = RunCli({"--help"});
  for (const char* line : {"  0  success", "  1  a file failed", "  2  usage error"})
    EXPECT_NE(r.Out.find(line), std::string::npos) << line;
  // The line end and indent before the name and the space after it make sure the command has its
  // own entry, not just a mention in running text.
  for (const char* command : {"info", "csv", "render", "align"})
    EXPECT_NE(r.Out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

}  // namespace
