// The boxes that open inside the real program's main window, on a real X server's screen: the
// Infobox and the error box.
#include <gtest/gtest.h>

#include "RealWindow.h"

namespace traxelo::testing {
namespace {

// The Infobox opens wholly inside the main window, over the graph's black: on the screen it
// must show its face, its "Close" button and the replay's colour, each time it is opened.
TEST_F(RealWindow, InfoboxShowsItsContentsOnTheScreen) {
  Child app(QStringLiteral(TRAXELO_BIN), {m_replay}, m_env);
  const std::optional<Geometry> frame = startProgram(app);
  ASSERT_TRUE(frame.has_value()) << "the main window did not come up";
  const std::optional<XwdImage> start = screen();
  ASSERT_TRUE(start.has_value());
  const std::uint32_t face = start->at(frame->x + 4, frame->y + 300);
  ASSERT_NE(face, 0u);

  // The box's designed client area and places in it.
  constexpr int BoxWidth = 338, BoxHeight = 177;
  const Geometry closeButton{56, 144, 75, 25};
  const Geometry colorInside{252, 145, 23, 23};  // colorShape less its black outline

  for (int opening = 1; opening <= 2; ++opening) {
    SCOPED_TRACE(opening == 1 ? "first opening" : "second opening");
    QString box;
    for (int attempt = 0; attempt < 3 && box.isEmpty(); ++attempt) {
      // The first item of the list, clear of its check box, then "Stats / Color".
      ASSERT_TRUE(Click(frame->x + 8 + 8 + 70, frame->y + 48 + 8, m_env));
      ASSERT_TRUE(Click(frame->x + 8 + 8 + 73 / 2, frame->y + 112 + 17 / 2, m_env));
      box = FindWindow("^Infobox$", m_env, 8000);
    }
    ASSERT_FALSE(box.isEmpty()) << "the Infobox did not appear";
    const std::optional<Geometry> where = WindowGeometry(box, m_env);
    ASSERT_TRUE(where.has_value());
    ASSERT_EQ(where->width, BoxWidth);
    ASSERT_EQ(where->height, BoxHeight);
    const Geometry close =
        On(*where, closeButton.x, closeButton.y, closeButton.width, closeButton.height);
    const Geometry color =
        On(*where, colorInside.x, colorInside.y, colorInside.width, colorInside.height);
    const std::optional<XwdImage> shot = waitForScreen(
        [&](const XwdImage& s) {
          return s.at(where->x + 4, where->y + 4) == face &&
                 CountColor(s, color, ReplayRgb) == color.width * color.height &&
                 ColorShare(s, close, 0) < 0.2;
        },
        10000);
    ASSERT_TRUE(shot.has_value());
    SaveForLooking(*shot, QStringLiteral("e2e-infobox-%1.png").arg(opening));
    EXPECT_EQ(shot->at(where->x + 4, where->y + 4), face) << "the Infobox's face is not shown";
    EXPECT_EQ(shot->at(where->x + BoxWidth - 5, where->y + BoxHeight - 5), face)
        << "the Infobox's face is not shown";
    EXPECT_LT(ColorShare(*shot, close, 0), 0.2) << "the \"Close\" button is black";
    EXPECT_EQ(CountColor(*shot, color, ReplayRgb), color.width * color.height)
        << "the colour shape does not show the replay's colour";
    // And so do screenshot tools that read the screen through the colormaps (see the error box).
    const QString rootShot = m_work.filePath("root.xwd");
    ASSERT_EQ(RunTool("xwd", {"-root", "-silent", "-out", rootShot}, m_env).exitCode, 0);
    const std::optional<XwdImage> viaXwd = ReadXwd(rootShot.toStdString());
    ASSERT_TRUE(viaXwd.has_value());
    EXPECT_EQ(CountColor(*viaXwd, color, ReplayRgb), color.width * color.height)
        << "xwd -root shows the Infobox black";

    // "Close" hides the box; the next opening shows it again.
    ASSERT_TRUE(Click(close.x + close.width / 2, close.y + close.height / 2, m_env));
    QElapsedTimer clock;
    clock.start();
    while (!FindWindow("^Infobox$", m_env, 0).isEmpty() && clock.elapsed() < 10000)
      QThread::msleep(100);
    ASSERT_TRUE(FindWindow("^Infobox$", m_env, 0).isEmpty()) << "\"Close\" left the box open";
  }
}

// An error box centres over the main window and so lies wholly inside it: on the screen it must
// show its face, not black.
TEST_F(RealWindow, ErrorBoxShowsOnTheScreen) {
  Child app(QStringLiteral(TRAXELO_BIN), {m_work.filePath("missing.krx")}, m_env);
  ASSERT_TRUE(app.started()) << "cannot start " << TRAXELO_BIN;
  const QString box = FindWindow("^Traxelo$", m_env, 20000);
  ASSERT_FALSE(box.isEmpty()) << "no error box came up for a missing file";
  const QString window = FindWindow("^Kavra Traxelo$", m_env, 20000);
  ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
  const std::optional<Geometry> frame = WindowGeometry(window, m_env);
  const std::optional<Geometry> where = WindowGeometry(box, m_env);
  ASSERT_TRUE(frame.has_value());
  ASSERT_TRUE(where.has_value());
  ASSERT_GT(where->width, 0);
  ASSERT_GT(where->height, 0);
  EXPECT_TRUE(where->x >= frame->x && where->y >= frame->y &&
              where->x + where->width <= frame->x + frame->width &&
              where->y + where->height <= frame->y + frame->height)
      << "the error box no longer opens inside the main window, where it came out black";

  // The main window's face, below the settings box, is the error box's face too.
  const std::optional<XwdImage> shot = waitForScreen(
      [&](const XwdImage& s) {
        const std::uint32_t face = s.at(frame->x + 4, frame->y + 300);
        return face != 0 && s.at(where->x + 4, where->y + 4) == face &&
               ColorShare(s, *where, face) >= 0.5;
      },
      15000);
  ASSERT_TRUE(shot.has_value());
  SaveForLooking(*shot, QStringLiteral("e2e-error-box.png"));
  const std::uint32_t face = shot->at(frame->x + 4, frame->y + 300);
  ASSERT_NE(face, 0u) << "the main window was never painted";
  EXPECT_EQ(shot->at(where->x + 4, where->y + 4), face) << "the error box's face is not shown";
  EXPECT_GE(ColorShare(*shot, *where, face), 0.5) << "the error box is not shown";
  EXPECT_LT(ColorShare(*shot, *where, 0), 0.2) << "the error box is black on the screen";

  // Screenshot tools read the screen through the windows' colormaps: `xwd -root` read a Qt box
  // lying wholly inside the main window through the main window (black) while the windows had a
  // colormap of their own. They share the screen's now, so the tools see what the screen shows.
  const QString rootShot = m_work.filePath("root.xwd");
  ASSERT_EQ(RunTool("xwd", {"-root", "-silent", "-out", rootShot}, m_env).exitCode, 0);
  const std::optional<XwdImage> viaXwd = ReadXwd(rootShot.toStdString());
  ASSERT_TRUE(viaXwd.has_value());
  SaveForLooking(*viaXwd, QStringLiteral("e2e-error-box-xwd.png"));
  EXPECT_GE(ColorShare(*viaXwd, *where, face), 0.5) << "xwd -root shows the error box black";
  EXPECT_LT(ColorShare(*viaXwd, *where, 0), 0.2) << "xwd -root shows the error box black";
}

}  // namespace
}  // namespace traxelo::testing
