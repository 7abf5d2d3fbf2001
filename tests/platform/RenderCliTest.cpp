// `traxelo-cli render` as scripts use it: the PNG is the back buffer after one DrawGraph, and
// every failure leaves no picture behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "ReplayWriter.h"
#include "align/Align.h"
#include "data/ReplayFile.h"
#include "graph/DrawGraph.h"
#include "graph/ViewSession.h"
#include "platform/BackBuffer.h"
#include "platform/Picture.h"

namespace traxelo {
namespace {

// Status is -1 for a run that crashed, which differs from every status the tests expect.
struct CliRun {
  int Status = -1;
  QString Out, Err;
};

// Runs the command to its end, for at most 60000 ms, and collects both streams. With stdoutFile
// set, standard output goes to that file and Out comes back empty.
CliRun runRender(const QStringList& args, const QString& workDir = QString(),
                 const QString& stdoutFile = QString()) {
  QProcess p;
  // The working directory and the redirection take effect when the process starts, so both are set
  // before start().
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
  p.start(QStringLiteral(TRAXELO_CLI_PATH), QStringList{QStringLiteral("render")} + args);
  p.waitForFinished(60000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

class RenderCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // The three drives are built from different arguments and the files store different colours,
    // so a swapped order, a wrong replay number or a lost colour changes the picture.
    m_data = {traxelo::testing::MakeSyntheticDrive(90, 1),
              traxelo::testing::MakeSyntheticDrive(60, 2),
              traxelo::testing::MakeSyntheticDrive(75, 3)};
    const ReplayColor stored[] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};
    for (std::size_t i = 0; i < m_data.size(); ++i) {
      const std::string path = m_dir.filePath(QStringLiteral("r%1.krx").arg(i)).toStdString();
      traxelo::testing::WriteBytes(path, traxelo::testing::MakeReplayFile(m_data[i], stored[i]));
      m_files << QString::fromStdString(path);
    }
    m_out = m_dir.filePath(QStringLiteral("out.png"));
  }

  // What the command must have drawn: the same files loaded in order, drawn once.
  QImage expected(int w, int h, const GraphView& view, const std::vector<int>& hidden,
                  int recolour = -1, PackedColor colour = 0) {
    // The replays are loaded in the order of m_files, because replay numbers in the options count
    // from 0 in that order.
    ReplayStore store;
    for (const QString& f : m_files) EXPECT_TRUE(LoadReplay(store, f.toStdString()));
    // There is room for eight replays, and the numbers in hidden must stay below that. The span
    // passed on is cut to the replays loaded.
    bool visible[8] = {true, true, true, true, true, true, true, true};
    for (const int n : hidden) visible[n] = false;
    store.SetVisibility(std::span<const bool>(visible, store.Count()));
    // A recolour of -1 leaves the colours stored in the files.
    if (recolour >= 0) store.SetColor(recolour, colour);
    BackBuffer buffer(w, h);
    GraphLayout layout;
    DrawScratch scratch;
    DrawGraph(store, buffer, LoadGlyphSheet(), view, GraphExtras{}, layout, scratch);
    // RGB888 has no alpha or padding byte, so comparing with a PNG converted the same way compares
    // colours alone.
    return buffer.image().convertToFormat(QImage::Format_RGB888);
  }

  QTemporaryDir m_dir;
  std::vector<ReplayData> m_data;
  QStringList m_files;
  QString m_out;
};

TEST_F(RenderCli, DefaultsDrawTheDesignedSurfaceWithAccelerationAndButtons) {
  const CliRun r = runRender(QStringList{QStringLiteral("-o"), m_out} + m_files);
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  EXPECT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
  QFile f(m_out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // 26 bytes reach just past the two fields of interest: 8 of signature, 4 of chunk length, 4 of
  // chunk type, 4 each of width and height, then bit depth at index 24 and colour type at 25.
  const QByteArray head = f.read(26);
  // PNG IHDR: bit depth 8, colour type 2 (RGB).
  ASSERT_EQ(head.size(), 26);
  EXPECT_EQ(head.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(static_cast<int>(head[24]), 8);
  EXPECT_EQ(static_cast<int>(head[25]), 2);
  const QImage png = QImage(m_out).convertToFormat(QImage::Format_RGB888);
  EXPECT_EQ(png.size(), QSize(593, 249));
  // GraphView{} is passed unchanged, so the command's defaults have to agree with the defaults of
  // the drawing code.
  EXPECT_TRUE(png == expected(593, 249, GraphView{}, {}));
}

TEST_F(RenderCli, OptionsReachTheRedraw) {
  // This view is the command line below in another form, so the two must be changed together.
  GraphView view;
  view.Zoom = 7;
  view.Scroll = 1500;
  view.Steering = view.Brakes = view.Buttons = true;
  // Acceleration is on by default and missing from --channels, so the list has to replace the
  // default set and not add to it.
  view.Acceleration = false;
  // At zoom 7 on a surface 801 wide the scroll may go up to (7 - 1) * 801 = 4806, so 1500 is in
  // range.
  const CliRun r = runRender(
      QStringList{QStringLiteral("--size"), QStringLiteral("801x300"), QStringLiteral("--zoom"),
                  QStringLiteral("7"), QStringLiteral("--scroll=1500"),
                  QStringLiteral("--channels"), QStringLiteral("brakes,steering,buttons"),
                  QStringLiteral("--hide"), QStringLiteral("1"), QStringLiteral("--color"),
                  QStringLiteral("2=#10A0F0"), QStringLiteral("-o"), m_out} +
      m_files);
  ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
  const QImage png = QImage(m_out).convertToFormat(QImage::Format_RGB888);
  // #10A0F0 is red 0x10, green 0xA0, blue 0xF0.
  EXPECT_TRUE(png == expected(801, 300, view, {1}, 2, 0x10 + 256 * 0xA0 + 65536 * 0xF0));
  // With the stored colour for replay 2 the picture must differ, otherwise the match above would
  // say nothing about --color.
  EXPECT_FALSE(png == expected(801, 300, view, {1}));
  // Looks for one pixel of exactly the requested colour, which also shows that red and blue were
  // not swapped. Both loops stop at the first hit.
  bool found = false;
  for (int y = 0; y < png.height() && !found; ++y)
    for (int x = 0; x < png.width() && !found; ++x)
      found = png.pixel(x, y) == qRgb(0x10, 0xA0, 0xF0);
  EXPECT_TRUE(found);
}

// Offsets, warp and delta draw what the window's session draws with the same settings.
TEST_F(RenderCli, OffsetsWarpAndDeltaDrawTheSessionsPicture) {
  struct Case {
    QStringList Args;
    // Offsets are in samples here but in seconds on the command line, at 32 samples a second: 2.5
    // becomes 80, 1 becomes 32 and -0.03125 becomes -1.
    std::vector<std::pair<int, long long>> Offsets;
    int WarpTo;  // −1: none
    bool Delta;
  };
  // In --offset=2=-0.03125 the first equals sign ends the option's name and the second parts the
  // replay number from its value.
  const Case cases[] = {
      {{QStringLiteral("--offset"), QStringLiteral("1=2.5"), QStringLiteral("--offset=2=-0.03125")},
       {{1, 80}, {2, -1}},
       -1,
       false},
      {{QStringLiteral("--offset"), QStringLiteral("0=1"), QStringLiteral("--warp-to"),
        QStringLiteral("2")},
       {{0, 32}},
       2,
       false},
      {{QStringLiteral("--warp-to=0"), QStringLiteral("--delta"), QStringLiteral("--zoom"),
        QStringLiteral("3"), QStringLiteral("--scroll"), QStringLiteral("400")},
       {},
       0,
       true},
  };
  for (const Case& c : cases) {
    const CliRun r =
        runRender(c.Args +
                  QStringList{QStringLiteral("--channels"), QStringLiteral("steering,buttons"),
                              QStringLiteral("-o"), m_out} +
                  m_files);
    ASSERT_EQ(r.Status, 0) << r.Err.toStdString();
    ReplayStore store;
    for (const QString& f : m_files) ASSERT_TRUE(LoadReplay(store, f.toStdString()));
    ViewSession session(store);
    // Only the last case sets a zoom. The others use the defaults, zoom 1 and scroll 0.
    const bool zoomed = c.Args.contains(QStringLiteral("--zoom"));
    session.setZoom(zoomed ? 3 : 1);
    // The range is the zoomed width minus the visible width: (3 - 1) * 593 = 1186 at zoom 3, which
    // leaves room for 400, and 0 at zoom 1.
    session.setScrollMaximum((session.zoom() - 1) * 593);
    session.setScroll(zoomed ? 400 : 0);
    // Matches --channels steering,buttons: buttons are on by default, so only steering has to be
    // added and acceleration taken away.
    session.setChannel(Channel::Steering, true);
    session.setChannel(Channel::Acceleration, false);
    for (const auto& [n, samples] : c.Offsets) session.setOffset(n, samples);
    // Drawn after the offsets and before the warp, so any difference from the final picture comes
    // from the warp and delta alone.
    const QImage plain =
        RenderPicture(session, LoadGlyphSheet()).convertToFormat(QImage::Format_RGB888);
    if (c.WarpTo >= 0) {
      // The reference and the switches are set first, then alignMissing works out the alignments
      // with the function it is given.
      session.setReference(c.WarpTo);
      session.setWarp(true);
      session.setTimeDelta(c.Delta);
      session.alignMissing(align::JudgedCorrespondence);
    }
    // warped() gives null for a replay drawn without a warp, so this tells whether the warp had
    // any effect on this session.
    bool anyWarped = false;
    for (int i = 0; i < session.count(); ++i) anyWarped = anyWarped || session.warped(i) != nullptr;
    const QImage png = QImage(m_out).convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(png ==
                RenderPicture(session, LoadGlyphSheet()).convertToFormat(QImage::Format_RGB888))
        << c.Args.join(' ').toStdString();
    // expected() takes over the session's zoom, scroll and channels but knows nothing of offsets
    // or warp. When either is in force the pictures must differ, or the option was ignored.
    if (anyWarped || !c.Offsets.empty()) {
      EXPECT_FALSE(png == expected(593, 249, session.view(), {})) << c.Args.join(' ').toStdString();
    }
    // Runs the alignment does not trust are drawn as they were; trusted ones move.
    if (anyWarped) {
      EXPECT_FALSE(png == plain) << c.Args.join(' ').toStdString();
    }
  }
}

TEST_F(RenderCli, FailuresExitWithStatusAndWriteNothing) {
  const QString missing = m_dir.filePath(QStringLiteral("missing.krx"));
  const QString out = m_out;
  // As in the usage text, status 2 is for arguments that cannot be understood or are incomplete,
  // and 1 is for values out of range and files that fail.
  struct Case {
    QStringList args;
    int status;
  };
  // Several cases sit one step past a limit: zoom 21 and 0, scroll 594 where zoom 2 allows (2 - 1)
  // * 593 = 593, and replay 1 when a single file makes 0 the only number.
  const std::vector<Case> cases = {
      {{QStringLiteral("-o"), out, m_files[0], missing}, 1},
      {{QStringLiteral("--zoom"), QStringLiteral("21"), QStringLiteral("-o"), out, m_files[0]}, 1},
      {{QStringLiteral("--zoom"), QStringLiteral("0"), QStringLiteral("-o"), out, m_files[0]}, 1},
      {{QStringLiteral("--zoom"), QStringLiteral("2"), QStringLiteral("--scroll"),
        QStringLiteral("594"), QStringLiteral("-o"), out, m_files[0]},
       1},
      {{QStringLiteral("--scroll"), QStringLiteral("-1"), QStringLiteral("-o"), out, m_files[0]},
       1},
      {{QStringLiteral("--hide"), QStringLiteral("1"), QStringLiteral("-o"), out, m_files[0]}, 1},
      {{QStringLiteral("--color"), QStringLiteral("3=#FFFFFF"), QStringLiteral("-o"), out,
        m_files[0]},
       1},
      {{QStringLiteral("--size"), QStringLiteral("0x249"), QStringLiteral("-o"), out, m_files[0]},
       1},
      {{QStringLiteral("--size"), QStringLiteral("593"), QStringLiteral("-o"), out, m_files[0]}, 2},
      {{QStringLiteral("--zoom"), QStringLiteral("x"), QStringLiteral("-o"), out, m_files[0]}, 2},
      {{QStringLiteral("--channels"), QStringLiteral("throttle"), QStringLiteral("-o"), out,
        m_files[0]},
       2},
      {{QStringLiteral("--color"), QStringLiteral("0=red"), QStringLiteral("-o"), out, m_files[0]},
       2},
      {{QStringLiteral("--frobnicate"), QStringLiteral("-o"), out, m_files[0]}, 2},
      {{QStringLiteral("--offset"), QStringLiteral("1=2"), QStringLiteral("-o"), out, m_files[0]},
       1},
      {{QStringLiteral("--offset"), QStringLiteral("0=1e9"), QStringLiteral("-o"), out, m_files[0]},
       1},
      {{QStringLiteral("--offset"), QStringLiteral("0=soon"), QStringLiteral("-o"), out,
        m_files[0]},
       2},
      {{QStringLiteral("--offset"), QStringLiteral("0"), QStringLiteral("-o"), out, m_files[0]}, 2},
      {{QStringLiteral("--warp-to"), QStringLiteral("1"), QStringLiteral("-o"), out, m_files[0]},
       1},
      {{QStringLiteral("--warp-to"), QStringLiteral("first"), QStringLiteral("-o"), out,
        m_files[0]},
       2},
      {{QStringLiteral("--delta"), QStringLiteral("-o"), out, m_files[0]}, 2},
      {{m_files[0]}, 2},                 // no -o
      {{QStringLiteral("-o"), out}, 2},  // no files
      {{QStringLiteral("-o")}, 2},       // -o without its value
      {{QStringLiteral("-o"), QDir(m_dir.path()).filePath(QStringLiteral("no/such/dir/x.png")),
        m_files[0]},
       1},
  };
  for (const Case& c : cases) {
    const CliRun r = runRender(c.args);
    EXPECT_EQ(r.Status, c.status) << c.args.join(' ').toStdString();
    // The prefix is required for each failure, so scripts can tell which command the message came
    // from.
    EXPECT_TRUE(r.Err.startsWith(QStringLiteral("traxelo-cli render: "))) << r.Err.toStdString();
    // Usage errors point to the help; failures of files and ranges do not.
    EXPECT_EQ(r.Err.endsWith(QStringLiteral("\nTry 'traxelo-cli render --help'.\n")), c.status == 2)
        << r.Err.toStdString();
    // Counts lines: one for the message, and a second for the pointer to the help after a usage
    // error.
    EXPECT_EQ(r.Err.count(QLatin1Char('\n')), c.status == 2 ? 2 : 1) << r.Err.toStdString();
    // The path is checked even in the cases that do not name it.
    EXPECT_FALSE(QFile::exists(out)) << c.args.join(' ').toStdString();
  }
  // A load failure names the file and the run time's message.
  const CliRun r = runRender({QStringLiteral("-o"), out, missing});
  // The path must stand directly before the message, so the user sees which of several files
  // failed.
  EXPECT_TRUE(r.Err.contains(missing + QStringLiteral(": File not found"))) << r.Err.toStdString();
}

// The picture a PNG holds, in the format the command encodes.
QImage Decoded(const QByteArray& png) {
  // Bytes that are not a PNG give a null image, which stays null when converted and is unequal to
  // any real picture.
  return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB888);
}

// Also used on a FIFO, where opening waits for a writer and reading goes on until the writer
// closes. A file that cannot be opened gives an empty array.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// lstat looks at the entry itself, so a symbolic link is reported as a link and not as its target.
// If nothing is there the result is 0, which matches none of the types compared with.
mode_t FileType(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Where -o points decides how the picture gets there: regular files and new names by a
// complete temporary renamed into place, devices and FIFOs by writing into them, "-" to stdout.
TEST_F(RenderCli, OutputTargetsKeepTheirKind) {
  // One reference serves all targets, because the options are the same throughout and only the
  // destination changes.
  const QImage png = expected(593, 249, GraphView{}, {});
  const QString dir = m_dir.path() + QStringLiteral("/out");
  ASSERT_TRUE(QDir().mkpath(dir));
  const auto at = [&](const char* name) { return dir + QLatin1Char('/') + QLatin1String(name); };

  // For each case prepare() sets up the target, the command runs, the kind of entry is compared
  // with typeAfter, and written() fetches what arrived.
  struct Case {
    const char* name;
    std::function<bool()> prepare;  // false: the case cannot be set up here
    QString output;                 // the -o value
    mode_t typeAfter;
    std::function<QByteArray()> written;
  };
  // Lives outside the cases because two lambdas share it: prepare() starts the reader and
  // written() collects its result.
  std::future<QByteArray> fifoReader;
  QByteArray stdoutBytes;
  const std::vector<Case> cases = {
      {"new name", [] { return true; }, at("new.png"), S_IFREG,
       [&] { return ReadAll(at("new.png")); }},
      {"existing regular file",
       [&] {
         // The file starts with other contents, which have to be gone completely for the PNG to
         // match.
         QFile f(at("old.png"));
         return f.open(QIODevice::WriteOnly) &&
                f.write("previous contents, longer than nothing") > 0;
       },
       at("old.png"), S_IFREG, [&] { return ReadAll(at("old.png")); }},
      {"link to a regular file keeps the link",
       [&] {
         // Creates an empty target first. The picture must end up in it, with the link still a
         // link.
         QFile(at("target.png")).open(QIODevice::WriteOnly);
         return QFile::link(at("target.png"), at("link.png"));
       },
       at("link.png"), S_IFLNK, [&] { return ReadAll(at("target.png")); }},
      {"character device (like /dev/null)",
       [&] {
         // Device 1, 3 is the null device on Linux. Creating a node needs root, so for other users
         // the test is cut short before mknod and the case is skipped.
         return ::geteuid() == 0 && ::mknod(QFile::encodeName(at("null")).constData(),
                                            S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       at("null"), S_IFCHR, [] { return QByteArray(); }},
      {"FIFO with a reader",
       [&] {
         if (::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600) != 0) return false;
         // Opening a FIFO for reading blocks until a writer appears, so the reader has its own
         // thread and starts before the command. The path is captured by value because the thread
         // outlives this call.
         fifoReader = std::async(std::launch::async, [path = at("fifo")] { return ReadAll(path); });
         return true;
       },
       at("fifo"), S_IFIFO,
       [&] {
         // Should the command never open the FIFO, a writer of our own releases the reader.
         if (fifoReader.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
           // O_NONBLOCK makes the open fail at once when nobody is reading, where it would
           // otherwise hang. If the reader is waiting, opening and closing gives it an end of file
           // and it returns nothing.
           const int fd = ::open(QFile::encodeName(at("fifo")).constData(), O_WRONLY | O_NONBLOCK);
           if (fd >= 0) ::close(fd);
         }
         // Waits for the reader to finish and hands over its bytes. A future gives its result
         // once, so written() may be called only once for this case.
         return fifoReader.get();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.prepare()) {
      std::printf("[ SKIPPED  ] %s: cannot be set up here (mknod needs root)\n", c.name);
      continue;
    }
    const CliRun r = runRender(QStringList{QStringLiteral("-o"), c.output} + m_files);
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    // A temporary renamed over a link, device or FIFO would turn it into a regular file, and this
    // is where that would show.
    EXPECT_EQ(FileType(c.output), c.typeAfter);
    // Fetched once into a variable, since for the FIFO a second call would fail.
    const QByteArray got = c.written();
    // A device swallows the picture; everything else must hold exactly the PNG.
    if (c.typeAfter != S_IFCHR) {
      // Checks the signature as well as the pixels, because QImage could otherwise accept no more
      // than a matching decode.
      EXPECT_TRUE(got.startsWith("\x89PNG\r\n\x1a\n") && Decoded(got) == png)
          << got.size() << " bytes";
    }
  }
  // No temporary is left beside the targets.
  for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
    EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();

  // "-" is standard output, not a file of that name.
  QProcess p;
  // A file called "-" would be created in the working directory, so that is set to the directory
  // searched at the end.
  p.setWorkingDirectory(dir);
  p.start(
      QStringLiteral(TRAXELO_CLI_PATH),
      QStringList{QStringLiteral("render"), QStringLiteral("-o"), QStringLiteral("-")} + m_files);
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0);
  // Standard output must hold the picture and nothing before it, or the bytes would not decode as
  // a PNG.
  EXPECT_TRUE(Decoded(p.readAllStandardOutput()) == png);
  EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/-")));
}

TEST_F(RenderCli, OutputSpellingsAllWork) {
  const QImage png = expected(593, 249, GraphView{}, {});
  const QString out = m_dir.filePath(QStringLiteral("spelled.png"));
  // Covers the value as the next argument, joined to the short option, and after an equals sign.
  // In -o=path the sign must not become part of the name, or the file would not be found at out.
  for (const QStringList& spelling :
       {QStringList{QStringLiteral("-o"), out}, QStringList{QStringLiteral("-o") + out},
        QStringList{QStringLiteral("-o=") + out}, QStringList{QStringLiteral("--output=") + out},
        QStringList{QStringLiteral("--output"), out}}) {
    SCOPED_TRACE(spelling.join(' ').toStdString());
    // Each spelling has to create the file itself, with nothing left from the one before.
    QFile::remove(out);
    // The files come first here and the option last, so options must also be accepted after file
    // names.
    const CliRun r = runRender(m_files + spelling);
    EXPECT_EQ(r.Status, 0) << r.Err.toStdString();
    EXPECT_TRUE(Decoded(ReadAll(out)) == png);
  }
}

// A full disk is named as such, whether the picture goes to a device or to stdout.
TEST_F(RenderCli, FullDiskSaysSo) {
  // /dev/full is a Linux device on which writing fails with "No space left on device". Where it
  // does not exist the test is skipped.
  if (FileType(QStringLiteral("/dev/full")) != S_IFCHR) GTEST_SKIP() << "no /dev/full";
  const CliRun direct = runRender({QStringLiteral("-o"), QStringLiteral("/dev/full"), m_files[0]});
  EXPECT_EQ(direct.Status, 1);
  EXPECT_EQ(direct.Err.toStdString(),
            "traxelo-cli render: cannot write /dev/full: No space left on device\n");
  // The failed write must leave the device node in place and not put a regular file there.
  EXPECT_EQ(FileType(QStringLiteral("/dev/full")), static_cast<mode_t>(S_IFCHR));

  // Standard output is redirected to the full device, while the message is still read from
  // standard error.
  const CliRun piped = runRender({QStringLiteral("-o"), QStringLiteral("-"), m_files[0]}, QString(),
                                 QStringLiteral("/dev/full"));
  EXPECT_EQ(piped.Status, 1);
  EXPECT_EQ(piped.Err.toStdString(),
            "traxelo-cli render: cannot write the picture to standard output: No space left on "
            "device\n");
}

TEST_F(RenderCli, DirectoryAsOutputFailsAndStaysADirectory) {
  // The target is the test's own directory, which exists and holds the replays.
  const CliRun r = runRender({QStringLiteral("-o"), m_dir.path(), m_files[0]});
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(r.Err.endsWith(QStringLiteral(": Is a directory\n"))) << r.Err.toStdString();
  // The directory must not have been replaced by a picture.
  EXPECT_EQ(FileType(m_dir.path()), static_cast<mode_t>(S_IFDIR));
}

TEST_F(RenderCli, HelpPrintsUsage) {
  // Neither -o nor a replay is given, so help must be handled before the checks that report these
  // as missing. The text goes to standard output, where the failures above use standard error.
  const CliRun r = runRender({QStringLiteral("--help")});
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(r.Out.startsWith(QStringLiteral("Usage: traxelo-cli render")));
}

}  // namespace
}  // namespace traxelo
