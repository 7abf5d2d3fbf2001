// The raster under the canvas: the LineTo rule, its clipping, the dotted pen and pattern blits.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graph/Raster.h"

namespace traxelo {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kInk = 0xFF12AB34u;

struct Buffer {
  int W, H;
  std::vector<std::uint32_t> px;
  Buffer(int w, int h) : W(w), H(h), px(static_cast<std::size_t>(w) * h, kBlack) {}
  RasterView view() { return {px.data(), W, H, W}; }
  std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * W + x]; }
  std::set<std::pair<int, int>> inked() const {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (at(x, y) != kBlack) s.insert({x, y});
    return s;
  }
};

// The pixels of the whole line that fall inside a W × H window, found column by column (row by
// row for steep lines) from the closed form, without any clipping logic.
std::set<std::pair<int, int>> expectedInside(long long x0, long long y0, long long x1, long long y1,
                                             int W, int H, bool dotted = false) {
  std::set<std::pair<int, int>> s;
  const long long dx = x1 - x0, dy = y1 - y0;
  if (dx == 0 && dy == 0) return s;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long major = xMajor ? std::llabs(dx) : std::llabs(dy);
  const long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
  const long long sp = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long sq = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const long long p0 = xMajor ? x0 : y0, q0 = xMajor ? y0 : x0;
  const int pSize = xMajor ? W : H;
  for (int p = 0; p < pSize; ++p) {
    const long long i = (p - p0) * sp;
    if (i < 0 || i >= major) continue;
    if (dotted && i % 2 != 0) continue;
    const long long q = q0 + sq * LineMinorOffset(i, major, minor);
    const int qSize = xMajor ? H : W;
    if (q < 0 || q >= qSize) continue;
    s.insert(xMajor ? std::make_pair(p, static_cast<int>(q))
                    : std::make_pair(static_cast<int>(q), p));
  }
  return s;
}

TEST(LineRule, StartPixelDrawnEndPixelNotInAllEightDirections) {
  struct Case {
    int dx, dy;
  };
  const Case cases[] = {{7, 0},   {7, 3},  {3, 7},  {0, 7},  {-3, 7}, {-7, 3}, {-7, 0},  {-7, -3},
                        {-3, -7}, {0, -7}, {3, -7}, {7, -3}, {5, 5},  {-5, 5}, {-5, -5}, {5, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dx=" << c.dx << " dy=" << c.dy);
    Buffer b(21, 21);
    RasterLine(b.view(), 10, 10, 10 + c.dx, 10 + c.dy, kInk);
    EXPECT_EQ(b.at(10, 10), kInk);
    EXPECT_EQ(b.at(10 + c.dx, 10 + c.dy), kBlack);
    const auto pixels = b.inked();
    EXPECT_EQ(static_cast<int>(pixels.size()), std::max(std::abs(c.dx), std::abs(c.dy)));
    // One pixel per step along the major axis, each within half a pixel of the ideal line.
    for (const auto& [x, y] : pixels) {
      const double t =
          std::abs(c.dx) >= std::abs(c.dy) ? double(x - 10) / c.dx : double(y - 10) / c.dy;
      EXPECT_LE(std::abs(10 + t * c.dx - x), 0.5 + 1e-9);
      EXPECT_LE(std::abs(10 + t * c.dy - y), 0.5 + 1e-9);
    }
  }
}

TEST(LineRule, ZeroLengthDrawsNothing) {
  Buffer b(5, 5);
  RasterLine(b.view(), 2, 2, 2, 2, kInk);
  EXPECT_TRUE(b.inked().empty());
}

TEST(LineRule, PolylineOfLineTosDrawsEveryVertexButTheLast) {
  // Consecutive LineTo calls: each vertex is drawn as the start of the next segment.
  Buffer b(12, 12);
  const int pts[][2] = {{1, 1}, {8, 1}, {8, 8}, {1, 8}, {1, 2}};
  for (int i = 0; i + 1 < 5; ++i)
    RasterLine(b.view(), pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], kInk);
  for (int i = 0; i + 1 < 5; ++i) EXPECT_EQ(b.at(pts[i][0], pts[i][1]), kInk) << i;
  EXPECT_EQ(b.inked().size(), 7u + 7u + 7u + 6u);
}

TEST(LineRule, HalfwayPointsRoundAwayFromTheStart) {
  // 1 over 2: the middle pixel's ideal y is 0.5; the rule moves it away from the start point,
  // whichever way the line runs.
  EXPECT_EQ(LineMinorOffset(1, 2, 1), 1);
  Buffer b(4, 4);
  RasterLine(b.view(), 0, 0, 2, 1, kInk);
  EXPECT_EQ(b.inked(), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
  Buffer c(4, 4);
  RasterLine(c.view(), 2, 1, 0, 0, kInk);
  EXPECT_EQ(c.inked(), (std::set<std::pair<int, int>>{{2, 1}, {1, 0}}));
}

TEST(LineClipping, InsidePixelsEqualTheUnclippedLine) {
  std::mt19937 rng(7);
  const int W = 23, H = 17;
  std::uniform_int_distribution<int> near(-40, 60);
  for (int n = 0; n < 4000; ++n) {
    const int x0 = near(rng), y0 = near(rng), x1 = near(rng), y1 = near(rng);
    const bool dotted = n % 3 == 0;
    Buffer b(W, H);
    RasterLine(b.view(), x0, y0, x1, y1, kInk, dotted);
    ASSERT_EQ(b.inked(), expectedInside(x0, y0, x1, y1, W, H, dotted))
        << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ") dotted=" << dotted;
  }
}

TEST(LineClipping, FarAndHugeCoordinatesAreClippedExactly) {
  std::mt19937 rng(11);
  const int W = 31, H = 19;
  std::uniform_int_distribution<int> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int> onScreen(0, 30);
  for (int n = 0; n < 3000; ++n) {
    int x0 = any(rng), y0 = any(rng), x1 = any(rng), y1 = any(rng);
    if (n % 2 == 0) {  // make sure the line passes through the window
      x0 = onScreen(rng);
      y0 = onScreen(rng) % H;
    }
    Buffer b(W, H);
    RasterLine(b.view(), x0, y0, x1, y1, kInk);
    ASSERT_EQ(b.inked(), expectedInside(x0, y0, x1, y1, W, H))
        << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
  }
  // The extreme corners of int's range, both ways.
  const int corners[][4] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                            {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                            {INT32_MIN, 5, INT32_MAX, 5},
                            {7, INT32_MAX, 7, INT32_MIN},
                            {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}};
  for (const auto& c : corners) {
    Buffer b(W, H);
    RasterLine(b.view(), c[0], c[1], c[2], c[3], kInk);
    EXPECT_EQ(b.inked(), expectedInside(c[0], c[1], c[2], c[3], W, H));
  }
  Buffer b(W, H);
  RasterLine(b.view(), INT32_MIN, 5, INT32_MAX, 5, kInk);
  EXPECT_EQ(b.inked().size(), static_cast<std::size_t>(W));
}

// A layer drawn back to front must leave exactly the picture of the same lines drawn in order,
// each over the earlier ones: on a window with clipped, huge, dotted and vertical lines, with
// heights across a word of the cover (70 rows) and a buffer drawn on before the layer.
TEST(BackToFront, ReversedLinesGiveThePictureOfTheLinesInOrder) {
  std::mt19937 rng(41);
  const int W = 37, H = 70;
  std::uniform_int_distribution<int> near(-30, 100);
  std::uniform_int_distribution<int> any(INT32_MIN, INT32_MAX);
  for (int n = 0; n < 300; ++n) {
    struct Line {
      int x0, y0, x1, y1;
      std::uint32_t ink;
      bool dotted;
    };
    std::vector<Line> lines;
    for (int k = 0; k < 1 + n % 40; ++k) {
      Line l{near(rng),
             near(rng),
             near(rng),
             near(rng),
             0xFF000000u | static_cast<std::uint32_t>(rng() & 0xFFFFFF),
             rng() % 5 == 0};
      if (rng() % 3 == 0) l.x1 = l.x0;  // vertical, as a trace's column spans
      if (rng() % 20 == 0) l.y1 = any(rng);
      lines.push_back(l);
    }
    Buffer inOrder(W, H), reversed(W, H);
    RasterLine(inOrder.view(), 0, 3, W, 3, kInk);  // what lies under the layer
    RasterLine(reversed.view(), 0, 3, W, 3, kInk);
    for (const Line& l : lines) RasterLine(inOrder.view(), l.x0, l.y0, l.x1, l.y1, l.ink, l.dotted);
    ColumnCover cover;
    cover.reset(W, H);
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
      RasterLineUnder(reversed.view(), cover, l->x0, l->y0, l->x1, l->y1, l->ink, l->dotted);
    ASSERT_EQ(inOrder.px, reversed.px) << "case " << n;
  }
}

TEST(DottedPen, AlternatePixelsStartingOnAtTheStartPoint) {
  Buffer up(3, 12);
  RasterLine(up.view(), 1, 10, 1, 0, kInk, /*dotted=*/true);
  for (int y = 10; y >= 1; --y) EXPECT_EQ(up.at(1, y), (10 - y) % 2 == 0 ? kInk : kBlack) << y;
  EXPECT_EQ(up.at(1, 0), kBlack);
  // Starting outside the buffer keeps the phase of the whole line.
  Buffer clipped(3, 12);
  RasterLine(clipped.view(), 1, 15, 1, 0, kInk, true);
  for (int y = 11; y >= 1; --y) EXPECT_EQ(clipped.at(1, y), (15 - y) % 2 == 0 ? kInk : kBlack) << y;
}

// A 17 × 40 sheet: two whole 16 × 16 patterns and a partial third row; pattern p is filled with
// colour p + 1 except a transparent (black) diagonal, and the gaps are white.
PatternSheet smallSheet() {
  PatternSheet s;
  s.Width = 17;
  s.Height = 40;
  s.Pixels.assign(17 * 40, 0xFFFFFF);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 16 && p * 17 + y < 40; ++y)
      for (int x = 0; x < 16; ++x)
        s.Pixels[static_cast<std::size_t>(p * 17 + y) * 17 + x] = x == y ? 0 : PackedColor(p + 1);
  return s;
}

TEST(PatternBlit, CountsOnlyWholePatterns) {
  EXPECT_EQ(smallSheet().PatternCount(), 2);
  PatternSheet designed;
  designed.Width = 17;
  designed.Height = 102;
  designed.Pixels.assign(17 * 102, 1);
  EXPECT_EQ(designed.PatternCount(), 6);
  PatternSheet wide = designed;
  wide.Width = 50;  // three whole columns: the third starts at 34 and ends at 50
  wide.Pixels.assign(50 * 102, 1);
  EXPECT_EQ(wide.PatternCount(), 18);
  wide.Width = 49;
  wide.Pixels.assign(49 * 102, 1);
  EXPECT_EQ(wide.PatternCount(), 12);
}

TEST(PatternBlit, TransparentPixelsAndGapsLeaveTheBufferAlone) {
  const PatternSheet sheet = smallSheet();
  Buffer b(20, 20);
  RasterPattern(b.view(), sheet, 1, 2, 3);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x < 18 && y >= 3 && y < 19;
      const bool diagonal = x - 2 == y - 3;
      EXPECT_EQ(b.at(x, y), inside && !diagonal ? PixelFromColor(2) : kBlack) << x << "," << y;
    }
}

TEST(PatternBlit, ClippedAtEveryEdgeAndInvalidNumbersDrawNothing) {
  const PatternSheet sheet = smallSheet();
  struct Case {
    int x, y;
  };
  for (const Case c : {Case{-10, 4}, Case{12, -7}, Case{14, 13}, Case{-15, -15}, Case{-16, 0},
                       Case{20, 0}, Case{INT32_MIN, INT32_MIN}, Case{INT32_MAX, INT32_MAX}}) {
    Buffer b(20, 20);
    RasterPattern(b.view(), sheet, 0, c.x, c.y);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const long long sx = static_cast<long long>(x) - c.x, sy = static_cast<long long>(y) - c.y;
        const bool inside = sx >= 0 && sx < 16 && sy >= 0 && sy < 16 && sx != sy;
        ASSERT_EQ(b.at(x, y), inside ? PixelFromColor(1) : kBlack)
            << "pattern at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
  }
  for (const int invalid : {-1, 2, 3, 100}) {
    Buffer b(20, 20);
    RasterPattern(b.view(), sheet, invalid, 0, 0);
    EXPECT_TRUE(b.inked().empty()) << invalid;
  }
}

// Many patterns over each other, drawn back to front in one go, leave the picture of drawing
// them one by one in order: placements overlapping by a pixel or two (a glyph per column),
// clipped at every edge, out-of-range numbers, a buffer taller than a cover word, and a sheet
// too tall for the layer, which is drawn in order instead.
TEST(PatternBlit, ManyAtOnceGiveThePictureOfOneByOneInOrder) {
  std::mt19937 rng(23);
  PatternSheet tall;
  tall.Width = 17;
  tall.Height = 70;
  tall.PatternWidth = 16;
  tall.PatternHeight = 70;
  tall.Pixels.resize(17 * 70);
  for (std::size_t i = 0; i < tall.Pixels.size(); ++i)
    tall.Pixels[i] = i % 5 == 0 ? 0 : static_cast<PackedColor>(i);
  const PatternSheet small = smallSheet();
  for (int n = 0; n < 200; ++n) {
    const PatternSheet& sheet = n % 10 == 9 ? tall : small;
    const int W = 30 + n % 7, H = 20 + n % 60;
    std::vector<PatternPlacement> placements;
    int x = -20 + static_cast<int>(rng() % 10);
    for (int k = 0; k < 1 + n % 30; ++k) {
      x += static_cast<int>(rng() % 3);
      const int pattern =
          rng() % 9 == 0 ? static_cast<int>(rng() % 5) - 2 : static_cast<int>(rng() % 2);
      placements.push_back({pattern, x, static_cast<int>(rng() % (H + 40)) - 20});
    }
    Buffer oneByOne(W, H), atOnce(W, H);
    RasterLine(oneByOne.view(), 0, 5, W, 5, kInk);  // what lies under the patterns
    RasterLine(atOnce.view(), 0, 5, W, 5, kInk);
    for (const PatternPlacement& p : placements)
      RasterPattern(oneByOne.view(), sheet, p.Pattern, p.X, p.Y);
    PatternLayer layer;
    RasterPatterns(atOnce.view(), layer, sheet, placements);
    ASSERT_EQ(oneByOne.px, atOnce.px) << "case " << n;
  }
}

TEST(PixelFormat, ColourValueIsRedPlus256GreenPlus65536Blue) {
  EXPECT_EQ(PixelFromColor(0x0000FF), 0xFFFF0000u);  // red
  EXPECT_EQ(PixelFromColor(0x00FF00), 0xFF00FF00u);
  EXPECT_EQ(PixelFromColor(0xFF0000), 0xFF0000FFu);  // blue
  EXPECT_EQ(ColorFromPixel(PixelFromColor(0x123456)), 0x123456u);
}

}  // namespace
}  // namespace traxelo
