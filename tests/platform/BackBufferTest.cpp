// The Qt back buffer: the line rule and patterns through the core raster on QImage memory,
// text with QPainter, the compiled-in pictures, and the product renderer's identity with the
// plain one on the buffer that ships.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DrawGraphReference.h"
#include "GraphCases.h"
#include "ReplayWriter.h"
#include "graph/DrawGraph.h"
#include "graph/GraphGeometry.h"
#include "graph/Raster.h"
#include "platform/BackBuffer.h"

namespace traxelo {
namespace {

// Draws on small back buffers, through the canvas, drawPattern or DrawGraph, and reads the result
// back pixel by pixel. colorAt turns image pixels into colour values, and the helpers that collect
// or search for ink build on it. Text tests release the canvas before they read pixels. The last
// two tests give the same random cases to DrawGraph and to DrawGraphReference and demand equal
// images, naming the first pixel that differs.
constexpr PackedColor kRed = 0x0000FF;  // colour value: red is the low byte

// QImage gives a pixel as 0xAARRGGBB, with red high and alpha on top. The conversion puts red in
// the low byte and drops the alpha, so 0xFFFF0000 reads as kRed and opaque black as 0.
PackedColor colorAt(const BackBuffer& b, int x, int y) {
  return ColorFromPixel(static_cast<std::uint32_t>(b.image().pixel(x, y)));
}

// Collects the coordinates of all pixels that are not black. Anything drawn in black cannot be
// told from an untouched buffer.
std::set<std::pair<int, int>> inked(const BackBuffer& b) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (colorAt(b, x, y) != 0) s.insert({x, y});
  return s;
}

TEST(BackBufferTest, LineToDrawsTheStartPixelAndNotTheEndInEveryDirection) {
  const int dirs[][2] = {{6, 0},   {6, 2},   {2, 6},  {0, 6},  {-2, 6}, {-6, 2}, {-6, 0},
                         {-6, -2}, {-2, -6}, {0, -6}, {2, -6}, {6, -2}, {0, 0}};
  for (const auto& d : dirs) {
    // With the start in the middle and steps of up to 6, the ends lie within 1 … 13, so no line is
    // clipped and the pixel counts are exact.
    BackBuffer b(15, 15);
    Canvas& c = b.canvas();
    c.setPenColor(kRed);
    c.moveTo(7, 7);
    c.lineTo(7 + d[0], 7 + d[1]);
    const auto px = inked(b);
    // A line has one pixel per step along its longer axis: (6, 2) gives six, at x 7 … 12. The line
    // of length zero gives none.
    EXPECT_EQ(px.size(), static_cast<std::size_t>(std::max(std::abs(d[0]), std::abs(d[1]))))
        << d[0] << "," << d[1];
    if (d[0] != 0 || d[1] != 0) {
      EXPECT_TRUE(px.count({7, 7})) << d[0] << "," << d[1];
      EXPECT_FALSE(px.count({7 + d[0], 7 + d[1]})) << d[0] << "," << d[1];
      EXPECT_EQ(colorAt(b, 7, 7), kRed);
    }
  }
}

TEST(BackBufferTest, LinesAreClippedAtTheEdgesAndDottedLinesAlternate) {
  BackBuffer b(10, 8);
  Canvas& c = b.canvas();
  c.setPenColor(kRed);
  // Both ends lie far outside, yet the ten visible columns must all be drawn.
  c.moveTo(-1000000, 3);
  c.lineTo(1000000, 3);
  c.setPenStyle(PenStyle::Dotted);
  c.moveTo(4, 7);
  // The pattern starts with ink at the start pixel, so y 7, 5 and 1 are red and y 6, 4, 2 and 0
  // keep the black ground.
  c.lineTo(4, -5);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(colorAt(b, x, 3), kRed) << x;
  for (int y = 7; y >= 0; --y) {
    // Row 3 already holds the solid line and says nothing about the dots.
    if (y != 3) {
      EXPECT_EQ(colorAt(b, 4, y), (7 - y) % 2 == 0 ? kRed : 0u) << y;
    }
  }
}

TEST(BackBufferTest, MadeAnewAndBlackOnlyWhenTheSizeChanges) {
  BackBuffer b(20, 10);
  b.canvas().setPenColor(kRed);
  b.canvas().moveTo(0, 0);
  b.canvas().lineTo(5, 0);
  b.setSize(20, 10);
  EXPECT_EQ(colorAt(b, 2, 0), kRed);  // same size: picture kept
  b.setSize(30, 12);
  EXPECT_EQ(b.width(), 30);
  EXPECT_EQ(b.height(), 12);
  EXPECT_EQ(b.image().format(), QImage::Format_RGB32);
  // The new picture starts black; the line drawn before is not carried over.
  EXPECT_TRUE(inked(b).empty());
  b.setSize(0, 0);
  EXPECT_FALSE(b.canDraw());
}

TEST(BackBufferTest, ACopyOfThePictureIsNotDrawnInto) {
  BackBuffer b(20, 10);
  // Copies of a QImage share their pixels until one of them is written to. The raster writes
  // straight into that memory, so the buffer has to part from the copy first, or this image would
  // change too.
  const QImage before = b.image();
  Canvas& c = b.canvas();
  c.setPenColor(kRed);
  c.moveTo(0, 5);
  c.lineTo(20, 5);
  // Placed at x 10, so pixel (13, 1) shows column 3, row 1 of the pattern.
  b.drawPattern(traxelo::testing::TestGlyphSheet(), 0, 10, 0);
  EXPECT_EQ(colorAt(b, 3, 5), kRed);
  EXPECT_NE(colorAt(b, 13, 1), 0u);
  // Still opaque black, as before the drawing.
  EXPECT_EQ(before.pixel(3, 5), 0xFF000000u);
  EXPECT_EQ(before.pixel(13, 1), 0xFF000000u);
}

TEST(BackBufferTest, PatternsAreTransparentAndClipped) {
  const PatternSheet sheet = traxelo::testing::TestGlyphSheet();
  // The first position cuts the pattern at the left and top, the second at the right and bottom.
  // The third fits in width but loses its lowest four rows, as 2 + 16 = 18 exceeds 12.
  for (const auto& at : {std::pair{-5, -7}, std::pair{10, 4}, std::pair{2, 2}}) {
    BackBuffer b(20, 12);
    b.drawPattern(sheet, 3, at.first, at.second);
    b.drawPattern(sheet, 6, 0, 0);  // no such pattern
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 20; ++x) {
        const int sx = x - at.first, sy = y - at.second;
        const bool in = sx >= 0 && sx < 16 && sy >= 0 && sy < 16;
        // Patterns are stacked 17 rows apart and the sheet is 17 wide, but 16 × 16 pixels are
        // drawn. Row 2, column 5 of pattern 3 is at (51 + 2) · 17 + 5 = 906.
        const PackedColor want =
            in ? sheet.Pixels[static_cast<std::size_t>(3 * 17 + sy) * 17 + sx] : 0;
        ASSERT_EQ(colorAt(b, x, y), want)
            << at.first << "," << at.second << " px " << x << "," << y;
      }
  }
}

TEST(BackBufferTest, TextIsDejaVuSansFromItsTopLeftWithoutBackground) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // Qt silently substitutes another font when one is not installed; QFontInfo names the font
  // really used. Without this check the measures below could belong to a different face.
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
  BackBuffer b(120, 40);
  Canvas& c = b.canvas();
  // A background of vertical grey lines that text must not wipe out between its strokes.
  c.setPenColor(clGray);
  for (int x = 0; x < 120; x += 2) {
    c.moveTo(x, 0);
    // The end pixel is left out, so ending at 40 fills rows 0 … 39.
    c.lineTo(x, 40);
  }
  c.setBrushClear();
  c.setFontColor(clSilver);
  const int width = c.textWidth("Start");
  EXPECT_GT(width, 15);
  EXPECT_LT(width, 40);
  EXPECT_GT(c.textWidth("57"), 0);
  c.textOut(30, 12, "Start");
  // Ends the painting before the pixels are read back.
  b.releaseCanvas();
  // The limits start outside the picture, so the first silver pixel sets all four.
  int top = 1000, bottom = -1, left = 1000, right = -1, grey = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const PackedColor col = colorAt(b, x, y);
      if (col == clSilver) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      } else {
        // A pixel that is not pure silver must be exactly the background. Smoothed letter edges in
        // mixed shades would therefore fail here as well.
        ASSERT_TRUE(col == (x % 2 == 0 ? clGray : 0u)) << "unexpected pixel at " << x << "," << y;
        // Counts the grey left inside the text's own box; a filled background would bring it to 0.
        if (col == clGray && x >= 30 && x < 30 + width && y >= 12 && y < 23) ++grey;
      }
    }
  EXPECT_GE(top, 12);  // the cap height sits below the top-left corner
  EXPECT_LE(top, 15);
  EXPECT_LE(bottom, 12 + 11);
  EXPECT_GE(left, 30);
  EXPECT_LT(right, 30 + width);
  EXPECT_GT(grey, 20);  // the background shows between the letters
}

TEST(BackBufferTest, PresentCallsTheHandler) {
  BackBuffer b(5, 5);
  int presents = 0;
  b.setPresentHandler([&] { ++presents; });
  b.present();
  GraphLayout layout;
  DrawScratch scratch;
  // Even with an empty store and no patterns, drawing presents once, which together with the
  // direct call makes two.
  DrawGraph(ReplayStore{}, b, PatternSheet{}, GraphView{}, GraphExtras{}, layout, scratch);
  EXPECT_EQ(presents, 2);
}

TEST(Pictures, CompiledInAndOfTheDesignedSizes) {
  const PatternSheet glyphs = LoadGlyphSheet();
  EXPECT_EQ(glyphs.Width, 17);
  EXPECT_EQ(glyphs.Height, 102);
  // 102 rows at 17 per pattern make six.
  ASSERT_EQ(glyphs.PatternCount(), 6);
  for (int p = 0; p < 6; ++p) {
    int visible = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        visible += glyphs.Pixels[static_cast<std::size_t>(p * 17 + y) * 17 + x] != 0;
    EXPECT_GT(visible, 20) << "pattern " << p;
  }
  // Column 16 lies between the drawn area and the sheet's edge and has to stay empty.
  for (int y = 0; y < 102; ++y) EXPECT_EQ(glyphs.Pixels[static_cast<std::size_t>(y) * 17 + 16], 0u);
  // A picture missing from the resources would load as a null image of size 0 × 0 and fail here.
  EXPECT_EQ(QImage(QStringLiteral(":/image1.xpm")).size(), QSize(20, 250));
  EXPECT_EQ(QImage(QStringLiteral(":/image2.xpm")).size(), QSize(20, 250));
  EXPECT_EQ(QImage(QStringLiteral(":/waldo2.xpm")).size(), QSize(17, 17));
}

TEST(Pictures, SeeThroughPixelsBecomeTheTransparentBlack) {
  QImage picture(17, 17, QImage::Format_ARGB32);
  // White with alpha 0: the alpha has to decide, not the colour, or the pixel would be drawn as
  // white.
  picture.fill(qRgba(255, 255, 255, 0));  // see-through, whatever colour it carries
  picture.setPixel(3, 4, qRgb(0x12, 0x34, 0x56));
  const PatternSheet sheet = PatternSheetFromImage(picture);
  ASSERT_EQ(sheet.Pixels.size(), 17u * 17u);
  EXPECT_EQ(sheet.Pixels[0], sheet.TransparentColor);
  EXPECT_EQ(sheet.Pixels[4 * 17 + 3], 0x563412u);  // red + 256 green + 65536 blue
  BackBuffer b(20, 20);
  b.drawPattern(sheet, 0, 0, 0);
  EXPECT_EQ(inked(b), (std::set<std::pair<int, int>>{{3, 4}}));
}

// The ink of `text` drawn alone: its pixels relative to the first one.
std::vector<std::pair<int, int>> inkOf(const std::string& text) {
  // Wide enough for a label at x 10. The ground is black, so nothing but the text can be silver.
  BackBuffer alone(200, 20);
  alone.canvas().setBrushClear();
  alone.canvas().setFontColor(clSilver);
  alone.canvas().textOut(10, 2, text);
  alone.releaseCanvas();
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < alone.height(); ++y)
    for (int x = 0; x < alone.width(); ++x)
      if (colorAt(alone, x, y) == clSilver) ink.emplace_back(x, y);
  // The first pixel found is the topmost, and the leftmost in its row, so lower pixels can have a
  // negative x offset. The loop starts at 1 because the others still need the first pixel's
  // position; it is set to (0, 0) last.
  for (std::size_t i = 1; i < ink.size(); ++i)
    ink[i] = {ink[i].first - ink[0].first, ink[i].second - ink[0].second};
  if (!ink.empty()) ink[0] = {0, 0};
  return ink;
}

// Whether every pixel of `ink` shows silver somewhere in rows top … bottom − 1 of `b`.
bool showsWhole(const BackBuffer& b, const std::vector<std::pair<int, int>>& ink, int top,
                int bottom) {
  // Tries each pixel as the place of the ink's first pixel. The rows limit just that pixel; the
  // rest may reach below them.
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < b.width(); ++x) {
      // Stays true for an empty ink list, which therefore matches at the first place tried.
      bool all = true;
      for (const auto& [dx, dy] : ink) {
        const int px = x + dx;
        const int py = y + dy;
        // Ink that would fall outside the picture counts as missing, so a label cut off at an edge
        // is not whole.
        if (px < 0 || px >= b.width() || py < 0 || py >= b.height() ||
            colorAt(b, px, py) != clSilver) {
          all = false;
          break;
        }
      }
      if (all) return true;
    }
  return false;
}

// The delta scale's labels stand whole in the picture, inside its right edge and over the
// button glyphs of the runs' presses along the top, at every scale's width of text
// ("+0.25 s" … "+10.00 s" … "+100.00 s").
TEST(BackBufferTest, DeltaLabelsStandWholeOverTheGlyphsInsideTheRightEdge) {
  struct Case {
    long long Delta;  // samples
    const char* Top;
    const char* Bottom;
  };
  // The scale is the round value above the largest delta, at 32 samples per second: 5 samples are
  // 0.16 s, 300 are 9.4 s and 3000 are 93.75 s.
  const std::vector<Case> cases = {
      {5, "+0.25 s", "-0.25 s"},
      {300, "+10.00 s", "-10.00 s"},
      {3000, "+100.00 s", "-100.00 s"},
  };
  ReplayStore store;
  for (int i = 0; i < 3; ++i) {
    store.AddReplaySlot();
    store.SetEntry(i, traxelo::testing::MakeSyntheticDrive(200, 4 + i),
                   {0, static_cast<std::uint8_t>(100 + 50 * i), 0});
  }
  const PatternSheet glyphs = LoadGlyphSheet();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Top);
    // One entry for each of the 200 · 32 = 6400 samples, each shifted by the same Delta, so the
    // trace is level.
    std::vector<std::int32_t> map(200 * SamplesPerSecond);
    for (std::size_t i = 0; i < map.size(); ++i)
      map[i] = static_cast<std::int32_t>(static_cast<long long>(i) + c.Delta);
    GraphExtras extras;
    extras.Deltas.push_back({0x00FFFF, 0, map});
    GraphView view;  // every channel and the buttons
    view.Steering = view.Acceleration = view.Brakes = view.Buttons = true;
    for (const int width : {593, 300}) {
      BackBuffer b(width, 249);
      GraphLayout layout;
      DrawScratch scratch;
      DrawGraph(store, b, glyphs, view, extras, layout, scratch);
      // The upper label is sought in rows 0 … 123, the lower one from row 124 to the baseline,
      // which DrawGraph has filled into the layout by now.
      EXPECT_TRUE(showsWhole(b, inkOf(c.Top), 0, 249 / 2)) << "width " << width;
      EXPECT_TRUE(showsWhole(b, inkOf(c.Bottom), 249 / 2, layout.Baseline)) << "width " << width;
    }
  }
}

// The differential test again, on the buffer that ships (QPainter text, real glyphs).
TEST(BackBufferTest, ProductIdenticalToReferenceOnRandomCases) {
  // A fixed seed gives the same cases on each run, so a reported case number can be found again.
  std::mt19937 rng(77);
  const PatternSheet glyphs = LoadGlyphSheet();
  for (int n = 0; n < 80; ++n) {
    // Long replays are allowed in cases 0, 20, 40 and 60.
    const auto c = traxelo::testing::RandomGraphCase(rng, /*allowLong=*/n % 20 == 0);
    BackBuffer product(c.Width, c.Height), reference(c.Width, c.Height);
    GraphLayout a, b;
    DrawScratch scratch;
    DrawGraph(c.Store, product, glyphs, c.View, GraphExtras{}, a, scratch);
    DrawGraphReference(c.Store, reference, glyphs, c.View, b);
    // Comparing whole images settles the usual case quickly; the loops below serve to find the
    // first differing pixel for the message.
    if (product.image() == reference.image()) continue;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        if (product.image().pixel(x, y) != reference.image().pixel(x, y))
          FAIL() << "case " << n << " (" << c.Description << "): first difference at (" << x << ", "
                 << y << ")";
  }
}

// The same with offsets, warps and delta traces (their scale labels are real text here).
TEST(BackBufferTest, ProductIdenticalToReferenceWithOffsetsWarpsAndDeltas) {
  std::mt19937 rng(78);
  const PatternSheet glyphs = LoadGlyphSheet();
  for (int n = 0; n < 60; ++n) {
    auto c = traxelo::testing::RandomGraphCase(rng, /*allowLong=*/false);
    // Draws from the same generator as the case itself, so adding or removing a random draw
    // changes all cases after it.
    traxelo::testing::AddRandomExtras(c, rng);
    BackBuffer product(c.Width, c.Height), reference(c.Width, c.Height);
    GraphLayout a, b;
    DrawScratch scratch;
    DrawGraph(c.Store, product, glyphs, c.View, c.Extras, a, scratch);
    // Both renderers get the same extras but separate layouts, so neither can lean on values the
    // other has worked out.
    DrawGraphReference(c.Store, reference, glyphs, c.View, c.Extras, b);
    if (product.image() == reference.image()) continue;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        if (product.image().pixel(x, y) != reference.image().pixel(x, y))
          FAIL() << "case " << n << " (" << c.Description << "): first difference at (" << x << ", "
                 << y << ")";
  }
}

}  // namespace
}  // namespace traxelo
