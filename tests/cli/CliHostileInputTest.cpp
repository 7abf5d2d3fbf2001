// traxelo-cli against what a hostile or unlucky user gives it: file names that hold terminal
// controls, and too little memory for the work asked of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "ReplayWriter.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;
using traxelo::testing::Lines;
using traxelo::testing::ProgramRun;
using traxelo::testing::RunCli;

// Only printable ASCII and line ends: nothing a terminal would act on (the test names are
// ASCII apart from their controls).
bool OnlyPrintableLines(const std::string& text) {
  for (const unsigned char c : text)
    if (c != '\n' && (c < 0x20 || c >= 0x7F)) return false;
  return true;
}

class CliHostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/traxelo-cli-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    // 20 seconds: 640 samples.
    m_replay = traxelo::testing::MakeReplayFile(traxelo::testing::MakeSyntheticDrive(20, 4));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  std::string m_dir;
  std::vector<std::uint8_t> m_replay;
};

TEST_F(CliHostileInput, ControlCharactersInNamesAreEscapedInEveryTextOutput) {
  struct Case {
    std::string Name;
    std::string Text;  // as the text outputs and messages show it
    std::string Json;  // inside the JSON string
  };
  const std::vector<Case> cases = {
      {"e\x1B[2J\x1B]0;pwned\x07.krx", "e\\e[2J\\e]0;pwned\\a.krx",
       "e\\u001b[2J\\u001b]0;pwned\\u0007.krx"},
      {"two\nrows.krx", "two\\nrows.krx", "two\\nrows.krx"},
      {"tab\tcell.krx", "tab\\tcell.krx", "tab\\tcell.krx"},
      {"del\x7F.krx", "del\\x7f.krx", "del\\u007f.krx"},
      {"c1\xC2\x9B"
       "31m.krx",
       "c1\\u009b31m.krx", "c1\\u009b31m.krx"},
      {"raw\x9B"
       "31m.krx",
       "raw\\x9b31m.krx", "raw\\ufffd31m.krx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string path = m_dir + "/" + c.Name;
    const std::string shown = m_dir + "/" + c.Text;
    traxelo::testing::WriteBytes(path, m_replay);

    const ProgramRun table = RunCli({"info", path});
    EXPECT_EQ(table.Exit, 0) << table.Err;
    const auto rows = Lines(table.Out);
    ASSERT_EQ(rows.size(), 2u) << table.Out;  // the header and one row, however the name reads
    EXPECT_EQ(rows[1].rfind(shown + "  20", 0), 0u) << rows[1];
    EXPECT_TRUE(OnlyPrintableLines(table.Out));

    const ProgramRun json = RunCli({"info", "--json", path});
    EXPECT_EQ(json.Out.rfind("{\"file\": \"" + m_dir + "/" + c.Json + "\", \"seconds\": 20,", 0),
              0u)
        << json.Out;
    EXPECT_TRUE(OnlyPrintableLines(json.Out));

    const ProgramRun align = RunCli({"align", path, path});
    EXPECT_EQ(align.Exit, 0) << align.Err;
    const auto lines = Lines(align.Out);
    ASSERT_GE(lines.size(), 2u) << align.Out;
    EXPECT_EQ(lines[0], "reference: " + shown + " (640 samples)");
    EXPECT_EQ(lines[1], "run:       " + shown);
    EXPECT_TRUE(OnlyPrintableLines(align.Out));

    // Messages: a missing file, a file that is no replay, an option that does not exist.
    const std::string missing = path + ".gone";
    for (const char* command : {"info", "csv"}) {
      const ProgramRun r = RunCli({command, missing});
      EXPECT_EQ(r.Exit, 1);
      EXPECT_EQ(r.Err, "traxelo-cli: " + shown + ".gone: File not found.\n");
    }
    const ProgramRun alignMissing = RunCli({"align", path, missing});
    EXPECT_EQ(alignMissing.Err, "traxelo-cli: " + shown + ".gone: File not found.\n");
    const ProgramRun option = RunCli({"info", "--" + c.Name, path});
    EXPECT_EQ(option.Exit, 2);
    EXPECT_EQ(option.Err, "traxelo-cli info: unknown option '--" + c.Text +
                              "'\nTry 'traxelo-cli info --help'.\n");
  }
}

// Under a cap on its address space the command either does all its work or says "Not enough
// memory" and exits 1; it never dies of an uncaught allocation failure.
TEST_F(CliHostileInput, AlignShortOfMemorySaysNotEnoughMemory) {
  if (traxelo::testing::UnderAddressSanitizer())
    GTEST_SKIP() << "an address space cap leaves no room for AddressSanitizer's shadow";
  // An hour each: the alignment needs several times what loading needs.
  const std::string reference = m_dir + "/reference.krx";
  const std::string run = m_dir + "/run.krx";
  traxelo::testing::WriteBytes(
      reference, traxelo::testing::MakeReplayFile(traxelo::testing::MakeSyntheticDrive(3608, 5)));
  traxelo::testing::WriteBytes(
      run, traxelo::testing::MakeReplayFile(traxelo::testing::MakeSyntheticDrive(3500, 6)));
  const ProgramRun full = RunCli({"align", reference, run});
  ASSERT_EQ(full.Exit, 0) << full.Err;

  int refused = 0;
  bool finished = false;
  const auto tried = traxelo::testing::SweepAddressLimits(
      TRAXELO_CLI_PATH, {"align", reference, run}, std::uint64_t{2} << 20, std::uint64_t{1} << 30,
      [&](std::uint64_t limit, const ProgramRun& r) {
        SCOPED_TRACE(limit);
        if (r.Exit == 0) {
          EXPECT_EQ(r.Out, full.Out);
          finished = true;
          return;
        }
        EXPECT_EQ(r.Exit, 1) << r.Err;
        // Loading reports its own shortage; anything after it is the command's.
        const bool loading = r.Err.ends_with(": Not enough memory to load this replay.\n");
        EXPECT_TRUE(loading || r.Err == "traxelo-cli align: Not enough memory\n") << r.Err;
        refused += !loading;
      });
  ASSERT_FALSE(tried.empty());
  EXPECT_TRUE(finished) << "never enough memory up to " << tried.back() << " bytes";
  // The sweep must have reached the alignment with too little room, or it proved nothing.
  EXPECT_GT(refused, 0);
}

}  // namespace
