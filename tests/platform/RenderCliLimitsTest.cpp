// `traxelo-cli render` at its limits: surfaces too large to be worth drawing, an output that
// would overwrite a replay being drawn, and too little memory for the picture.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "RunProgram.h"

namespace traxelo {
namespace {

using testing::ProgramRun;

// Puts the subcommand in front of the arguments. Tests read the exit code from Exit and the text
// of standard error from Err.
ProgramRun RunRender(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"render"};
  all.insert(all.end(), args.begin(), args.end());
  return testing::RunProgram(TRAXELO_CLI_PATH, all);
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing the
// result with real contents fails in both cases.
QByteArray ReadAll(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RenderCliLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_tmp.isValid());
    m_dir = m_tmp.path().toStdString();
    // The bytes are kept in memory so that tests can check the file on disk against them or write
    // a second copy.
    m_bytes = testing::MakeReplayFile(testing::MakeSyntheticDrive(60, 8));
    m_replay = m_dir + "/run.krx";
    testing::WriteBytes(m_replay, m_bytes);
  }

  // Hidden and System are included so that a temporary with a leading dot or an unusual kind of
  // entry shows up as well. QDir sorts by name by default, so two calls can be compared directly.
  QStringList Names() const {
    return QDir(m_tmp.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }

  QTemporaryDir m_tmp;
  std::string m_dir;
  std::vector<std::uint8_t> m_bytes;
  std::string m_replay;
};

TEST_F(RenderCliLimits, SurfacesOverSixteenMegapixelsAreOutOfRange) {
  const std::string out = m_dir + "/out.png";
  // The bound is 4096 * 4096 = 16777216 pixels. 4097x4096 is over by 4096 and 16384x1025 by 16384,
  // while 16385x1 has few pixels but one side too long.
  for (const char* size : {"16384x16384", "4097x4096", "4096x4097", "16384x1025", "16385x1"}) {
    SCOPED_TRACE(size);
    const ProgramRun r = RunRender({"--size", size, "-o", out, m_replay});
    EXPECT_EQ(r.Exit, 1);
    // The whole text is compared, so anything else on standard error fails the test as well.
    EXPECT_EQ(r.Err, std::string("traxelo-cli render: --size ") + size +
                         " is out of range (1 to 16384 per side, at most 16777216 pixels)\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
  }
  // The largest surfaces still allowed are drawn.
  struct Size {
    const char* Text;
    int Width, Height;
  };
  // 16384x1024 is exactly 16777216 pixels, and 1x16384 has the longest side allowed. Their sizes
  // differ, so the first picture cannot pass for the second.
  for (const Size& s : {Size{"16384x1024", 16384, 1024}, Size{"1x16384", 1, 16384}}) {
    SCOPED_TRACE(s.Text);
    const ProgramRun r = RunRender({"--size", s.Text, "-o", out, m_replay});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(s.Width, s.Height));
  }
}

// The analysis picture's device size (logical size times scale) is held to the same bound.
TEST_F(RenderCliLimits, AnalysisPicturesOverSixteenMegapixelsAreOutOfRange) {
  const std::string out = m_dir + "/out.png";
  struct Case {
    const char* Size;
    const char* Scale;
    bool Drawn;
  };
  // 4096x4096 fits exactly at scale 1, but at 1.01 each side becomes about 4137, some 17.1 million
  // pixels. 2048x2048 at 3 is 6144x6144 and too large, while 2048x1024 at 2 is 4096x2048, half the
  // bound.
  const Case cases[] = {
      {"8192x8192", "1", false}, {"4096x4096", "1.01", false}, {"2048x2048", "3", false},
      {"16385x1", "1", false},   {"4096x4096", "1", true},     {"2048x1024", "2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Size) + " at " + c.Scale);
    const ProgramRun r =
        RunRender({"--analysis", "--size", c.Size, "--scale", c.Scale, "-o", out, m_replay});
    if (c.Drawn) {
      EXPECT_EQ(r.Exit, 0) << r.Err;
      // Removing the picture proves that it was written and clears the path for the next case.
      EXPECT_TRUE(QFile::remove(QString::fromStdString(out)));
    } else {
      EXPECT_EQ(r.Exit, 1);
      EXPECT_NE(r.Err.find("out of range"), std::string::npos) << r.Err;
      EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }
  }
}

// However the output names one of the replays, the replay stays as it was and nothing else
// appears beside it.
TEST_F(RenderCliLimits, OutputThatIsAnInputIsRefusedAndTheReplayKept) {
  const std::string other = m_dir + "/other.krx";
  testing::WriteBytes(other, testing::MakeReplayFile(testing::MakeSyntheticDrive(30, 9)));
  const std::string soft = m_dir + "/soft.krx";
  const std::string hard = m_dir + "/hard.krx";
  ASSERT_EQ(::symlink(m_replay.c_str(), soft.c_str()), 0);
  // A hard link has its own name and no link to follow, so only the identity of the file itself
  // can show that it is the replay.
  ASSERT_EQ(::link(m_replay.c_str(), hard.c_str()), 0);
  const std::string dotted = m_dir + "/./run.krx";
  struct Case {
    const char* What;
    std::string Output;
    std::vector<std::string> Files;
  };
  const Case cases[] = {
      {"the same name", m_replay, {other, m_replay}},
      {"another spelling of the path", dotted, {m_replay}},
      {"a link to the replay", soft, {m_replay, other}},
      {"the replay given through a link", m_replay, {soft}},
      {"a hard link to the replay", hard, {other, m_replay}},
  };
  // Taken after the links are made, so they belong to the expected listing.
  const QStringList before = Names();
  // The analysis picture writes through the same checks as the graph's.
  for (const bool analysis : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.What);
      SCOPED_TRACE(analysis ? "--analysis" : "graph");
      std::vector<std::string> args = {"-o", c.Output};
      if (analysis) args.insert(args.begin(), "--analysis");
      args.insert(args.end(), c.Files.begin(), c.Files.end());
      const ProgramRun r = RunRender(args);
      EXPECT_EQ(r.Exit, 1);
      // The message repeats the name given to -o, such as the dotted path or the link, not the
      // replay it leads to.
      EXPECT_EQ(r.Err, "traxelo-cli render: cannot write " + c.Output +
                           ": it is one of the replays drawn\n");
      // Each case has run.krx among its inputs, directly or through a link, so this one file is
      // checked throughout.
      EXPECT_EQ(ReadAll(m_replay), QByteArray(reinterpret_cast<const char*>(m_bytes.data()),
                                              static_cast<qsizetype>(m_bytes.size())));
      // Catches a temporary left behind, and a link that was removed or renamed.
      EXPECT_EQ(Names(), before);
    }
  // A copy is another file: drawing into it is fine.
  const std::string copy = m_dir + "/copy.krx";
  // The copy has the same bytes as the replay but is a file of its own, so equal contents alone
  // must not cause a refusal.
  testing::WriteBytes(copy, m_bytes);
  const ProgramRun r = RunRender({"-o", copy, m_replay});
  EXPECT_EQ(r.Exit, 0) << r.Err;
  EXPECT_TRUE(ReadAll(copy).startsWith("\x89PNG"));
}

// Render's messages quote file names through the same escaping as every other command's.
TEST_F(RenderCliLimits, NamesInMessagesAreEscaped) {
  // The name holds a real escape character and a real newline. Printed raw, they would colour the
  // terminal and split the message in two, so they must appear as the visible sequences \e and \n.
  const std::string name = m_dir + "/e\x1B[31m\n.krx";
  const std::string shown = m_dir + "/e\\e[31m\\n.krx";
  const ProgramRun missing = RunRender({"-o", m_dir + "/out.png", name});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_EQ(missing.Err, "traxelo-cli render: " + shown + ": File not found\n");
  // The file is created only now, because the run above needed it missing. This run gets past
  // loading and reaches the refusal to overwrite an input.
  testing::WriteBytes(name, m_bytes);
  const ProgramRun self = RunRender({"-o", name, name});
  EXPECT_EQ(self.Exit, 1);
  EXPECT_EQ(self.Err,
            "traxelo-cli render: cannot write " + shown + ": it is one of the replays drawn\n");
}

// Under a cap on its address space the command either writes the whole picture or says "Not
// enough memory", exits 1 and writes nothing; it never hangs or dies.
TEST_F(RenderCliLimits, PictureShortOfMemorySaysNotEnoughMemory) {
  if (testing::UnderAddressSanitizer())
    GTEST_SKIP() << "an address space cap leaves no room for AddressSanitizer's shadow";
  const std::string out = m_dir + "/big.png";
  int refused = 0;
  bool finished = false;
  // The limits lie between 16 MiB (16 << 20) and 4 GiB (4 << 30), and the picture is the largest
  // square allowed. The callback judges each run on its own, and the checks after the sweep look
  // at all of them together.
  const auto tried = testing::SweepAddressLimits(
      TRAXELO_CLI_PATH, {"render", "--size", "4096x4096", "-o", out, m_replay},
      std::uint64_t{16} << 20, std::uint64_t{4} << 30,
      [&](std::uint64_t limit, const ProgramRun& r) {
        SCOPED_TRACE(limit);
        if (r.Exit == 0) {
          EXPECT_EQ(QImage(QString::fromStdString(out)).size(), QSize(4096, 4096));
          finished = true;
          return;
        }
        EXPECT_EQ(r.Exit, 1) << r.Err;
        // Memory can run out in two places: while a replay is loaded, where the message names the
        // file, or later, where it does not.
        const bool loading = r.Err.ends_with(": Not enough memory to load this replay\n");
        EXPECT_TRUE(loading || r.Err == "traxelo-cli render: Not enough memory\n") << r.Err;
        // Adds 1 for a refusal after loading and 0 for one during it.
        refused += !loading;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
      });
  ASSERT_FALSE(tried.empty());
  EXPECT_TRUE(finished) << "never enough memory up to " << tried.back() << " bytes";
  // If each refusal came from loading, the picture's own lack of memory would not have been
  // tested, so at least one of the other kind is required.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace traxelo
