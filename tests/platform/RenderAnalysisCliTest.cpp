// `traxelo-cli render --analysis`: its errors as a table (nothing written), the picture's size
// at a scale, the colours it draws runs in, and the same pixels as the analysis painter.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <set>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "analysis/AnalysisScene.h"
#include "data/ReplayFile.h"
#include "graph/ReadableColor.h"
#include "platform/AnalysisPicture.h"

namespace traxelo {
namespace {

// Status is -1 for a run that crashed. No test here expects that value, so a crash cannot pass for
// an ordinary exit with 1 or 2.
struct CliResult {
  int Status = -1;
  QString Err;
};

// The arguments go to the command as a list with no shell between, so they need no quoting. The
// call blocks for at most 60000 ms, then takes the exit code and what was written to standard
// error.
CliResult RunCli(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(TRAXELO_CLI_PATH), QStringList{QStringLiteral("render")} + args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardError())};
}

// Reorders the bytes for Qt: PackedColor keeps red lowest, then green, then blue, while QRgb has
// blue lowest. 0x152ED8 gives red 0xD8 (216), green 0x2E (46) and blue 0x15 (21).
QRgb Rgb(PackedColor c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
              static_cast<int>((c >> 16) & 0xFF));
}

std::set<QRgb> Colours(const QImage& image) {
  std::set<QRgb> seen;
  // Format_RGB32 reads back with alpha 0xFF, as qRgb() sets it, so the entries compare equal to
  // Rgb() whatever format the file had.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) seen.insert(rgb.pixel(x, y));
  return seen;
}

class RenderAnalysisCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    for (int i = 0; i < 2; ++i) {
      const std::string path = m_dir.filePath(QStringLiteral("r%1.krx").arg(i)).toStdString();
      testing::WriteBytes(
          path, testing::MakeReplayFile(testing::MakeSyntheticDrive(60 + 20 * i, 8u + i), {}));
      // The order of this list gives the replay numbers used by --color and --hide, counted from
      // 0.
      m_files << QString::fromStdString(path);
    }
    m_out = m_dir.filePath(QStringLiteral("out.png"));
  }

  QTemporaryDir m_dir;
  QStringList m_files;
  QString m_out;
};

TEST_F(RenderAnalysisCli, BadCommandLinesWriteNothing) {
  // Status 2 means the command line itself is wrong: an unreadable value, an unknown name, or
  // options that do not go together. Status 1 means the values read well but lie outside what can
  // be drawn.
  struct Case {
    const char* Name;
    QStringList Args;
    int Status;
  };
  // The picture that is too large has few pixels but a long side: 10000x10 at scale 2 is 20000x20,
  // over the 16384 allowed per side.
  const std::vector<Case> cases = {
      {"scale not a number", {"--scale", "abc"}, 2},
      {"scale zero", {"--scale", "0"}, 1},
      {"scale negative", {"--scale", "-1.5"}, 1},
      {"from not a number", {"--from", "ten"}, 2},
      {"from after to", {"--from", "50", "--to", "10"}, 1},
      {"from beyond a day", {"--from", "999999"}, 1},
      {"unknown lane", {"--lanes", "steering,wheel"}, 2},
      {"empty lane", {"--lanes", "steering,"}, 2},
      {"delta lane without delta", {"--lanes", "delta"}, 2},
      {"unknown palette", {"--palette", "neon"}, 2},
      {"picture too large", {"--size", "10000x10", "--scale", "2"}, 1},
      {"graph option", {"--zoom", "2"}, 2},
      {"hidden replay out of range", {"--hide", "5"}, 1},
      {"delta without warp", {"--delta"}, 2},
      {"corners without warp", {"--corners"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const CliResult r = RunCli(QStringList{QStringLiteral("--analysis")} + c.Args +
                               QStringList{QStringLiteral("-o"), m_out} + m_files);
    EXPECT_EQ(r.Status, c.Status) << r.Err.toStdString();
    EXPECT_FALSE(r.Err.isEmpty());
    // The cases share one output path, so a picture written by one of them would also fail those
    // after it.
    EXPECT_FALSE(QFile::exists(m_out));
  }
}

TEST_F(RenderAnalysisCli, ThePictureIsTheSizeTimesTheScaleAndThePaintersPixels) {
  // The sizes come out whole at these scales, for example 375x250 at 1.25 and 450x300 at 1.5.
  for (const double scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    // QString::number keeps six significant digits, enough for these scales. A longer fraction
    // would reach the command rounded and no longer match view.Scale below.
    const CliResult r = RunCli(QStringList{QStringLiteral("--analysis"), QStringLiteral("--size"),
                                           QStringLiteral("300x200"), QStringLiteral("--scale"),
                                           QString::number(scale), QStringLiteral("--from"),
                                           QStringLiteral("-2.5"), QStringLiteral("--to"),
                                           QStringLiteral("40"), QStringLiteral("-o"), m_out} +
                               m_files);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    const QImage png(m_out);
    ASSERT_EQ(png.size(), QSize(static_cast<int>(std::lround(300 * scale)),
                                static_cast<int>(std::lround(200 * scale))));
    // The reference picture is built in this process from the same files in the same order, with
    // the colours stored in them.
    ViewSession session;
    for (const QString& f : m_files) {
      Expected<LoadedReplay> loaded = ReadReplay(f.toStdString());
      ASSERT_TRUE(loaded);
      session.addReplay(std::move(loaded.value().Data), loaded.value().Color, f.toStdString());
    }
    AnalysisView view;
    view.Range = {AxisSampleOfRaceSeconds(-2.5), AxisSampleOfRaceSeconds(40)};
    view.Scale = scale;
    // Width and Height are device pixels with the scale already applied, taken from the PNG whose
    // size was asserted above.
    view.Width = png.width();
    view.Height = png.height();
    PyramidCache cache;
    AnalysisScene scene;
    const QImage painted = RenderAnalysisPicture(session, view, cache, scene);
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32),
              painted.convertToFormat(QImage::Format_RGB32));
    // Without this, the next scale could read the picture left by this one.
    QFile::remove(m_out);
  }
}

TEST_F(RenderAnalysisCli, ReadableColoursAreDrawnExactlyDarkOnesLightened) {
  // The two constants are the command line's colours in decimal: #000080 is (0, 0, 128) and
  // #D82E15 is (216, 46, 21).
  const PackedColor navy = ColorValue({0, 0, 128});
  const PackedColor red = ColorValue({216, 46, 21});
  const CliResult r = RunCli(QStringList{QStringLiteral("--analysis"), QStringLiteral("--color"),
                                         QStringLiteral("0=#000080"), QStringLiteral("--color"),
                                         QStringLiteral("1=#D82E15"), QStringLiteral("-o"), m_out} +
                             m_files);
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  const std::set<QRgb> seen = Colours(QImage(m_out));
  EXPECT_FALSE(seen.contains(Rgb(navy)));
  EXPECT_TRUE(seen.contains(Rgb(ReadableOnBlack(navy))));
  EXPECT_TRUE(seen.contains(Rgb(red)));
  // The second half must not find the first picture, in which red is present.
  QFile::remove(m_out);
  // The palette replaces both, whatever the files say.
  ASSERT_EQ(RunCli(QStringList{QStringLiteral("--analysis"), QStringLiteral("--palette"),
                               QStringLiteral("distinct"), QStringLiteral("--color"),
                               QStringLiteral("1=#D82E15"), QStringLiteral("-o"), m_out} +
                   m_files)
                .Status,
            0);
  const std::set<QRgb> distinct = Colours(QImage(m_out));
  // --color 1 was given along with the palette, so the missing red shows that the palette also
  // wins over a colour from the command line.
  EXPECT_FALSE(distinct.contains(Rgb(red)));
  // Palette colours pass through ReadableOnBlack too, so it is the adjusted value that must be
  // looked for.
  EXPECT_TRUE(distinct.contains(Rgb(ReadableOnBlack(DistinctColours[0]))));
  EXPECT_TRUE(distinct.contains(Rgb(ReadableOnBlack(DistinctColours[1]))));
}

}  // namespace
}  // namespace traxelo
