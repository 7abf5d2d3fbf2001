// The analysis view's antialiased lines: the exact pixels of level lines, the thickness kept along
// steep and shallow ones, nothing outside the clip, pieces of a polyline meeting without a
// brighter joint, every sample's pixel lit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/SmoothLine.h"

namespace traxelo {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kCanary = 0xFF123456u;

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Bits;

  Picture(int w, int h, std::uint32_t fill = kBlack)
      : Width(w), Height(h), Bits(static_cast<std::size_t>(w * h), fill) {}
  RasterView view() { return {Bits.data(), Width, Height, Width}; }
  std::uint32_t at(int x, int y) const { return Bits[static_cast<std::size_t>(y * Width + x)]; }
  int green(int x, int y) const { return static_cast<int>((at(x, y) >> 8) & 0xFF); }
};

PixelClip Whole(const Picture& p) { return {0, 0, p.Width - 1, p.Height - 1}; }

TEST(SmoothLine, LevelLinesOnARowCentreAreExactPixels) {
  struct Case {
    const char* Name;
    double X0, Y0, X1, Y1;
    int Width;
    int FirstColumn, LastColumn;
    std::vector<std::pair<int, int>> Rows;  // row, green level
  };
  const std::vector<Case> cases = {
      // From the start point's column up to the one before the end point's: 2 … 9; row 5 whole.
      {"one pixel", 2, 5, 10, 5, 1, 2, 9, {{5, 255}}},
      {"drawn backwards", 10, 5, 2, 5, 1, 3, 10, {{5, 255}}},
      // Three rows thick: rows 4 … 6 whole, nothing beside them.
      {"three pixels", 2, 5, 10, 5, 3, 2, 9, {{4, 255}, {5, 255}, {6, 255}}},
      // Two rows thick on a row's centre: one row whole, half of each neighbour.
      {"two pixels", 2, 5, 10, 5, 2, 2, 9, {{4, 128}, {5, 255}, {6, 128}}},
      // Halfway between rows 5 and 6: both at half.
      {"between rows", 2, 5.5, 10, 5.5, 1, 2, 9, {{5, 128}, {6, 128}}},
      {"fractional ends", 2.3, 5, 9.1, 5, 1, 2, 8, {{5, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Picture p(16, 12);
    BlendLine(p.view(), Whole(p), c.X0, c.Y0, c.X1, c.Y1, c.Width, kWhite);
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x) {
        int expected = 0;
        if (x >= c.FirstColumn && x <= c.LastColumn)
          for (const auto& [row, level] : c.Rows)
            if (row == y) expected = level;
        EXPECT_NEAR(p.green(x, y), expected, 1) << x << "," << y;
      }
  }
}

// Along the longer axis every step carries the line's whole thickness, shared between the
// pixels across it.
TEST(SmoothLine, EveryStepCarriesTheWholeThickness) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> at(20, 80);
  for (int i = 0; i < 200; ++i) {
    const double x0 = at(rng), y0 = at(rng), x1 = at(rng), y1 = at(rng);
    const int width = 1 + i % 4;
    SCOPED_TRACE(::testing::Message()
                 << x0 << "," << y0 << " - " << x1 << "," << y1 << " w " << width);
    Picture p(100, 100);
    BlendLine(p.view(), Whole(p), x0, y0, x1, y1, width, kWhite);
    const bool shallow = std::fabs(x1 - x0) >= std::fabs(y1 - y0);
    int steps = 0;
    for (int m = 0; m < 100; ++m) {
      int total = 0;
      for (int n = 0; n < 100; ++n) total += shallow ? p.green(m, n) : p.green(n, m);
      if (total == 0) continue;
      ++steps;
      // Up to one level lost to rounding in each of the width + 1 pixels.
      EXPECT_NEAR(total, 255 * width, width + 1) << "step " << m;
    }
    // One step per pixel centre passed along the longer axis.
    const double length = shallow ? std::fabs(x1 - x0) : std::fabs(y1 - y0);
    EXPECT_NEAR(steps, length, 1.0);
  }
}

TEST(SmoothLine, NothingOutsideTheClipChanges) {
  struct Case {
    const char* Name;
    double X0, Y0, X1, Y1;
    int Width;
  };
  const std::vector<Case> cases = {
      {"across everything", -50, -40, 90, 70, 2},
      {"steep through the top and bottom", 30, -100, 33, 200, 3},
      {"level along the clip's edge", -10, 10, 100, 10, 6},
      {"far outside", -1e9, 15, 1e9, 17, 2},
      {"huge and steep", 20, -1e12, 21, 1e12, 1},
  };
  const PixelClip clip{10, 10, 49, 29};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Picture p(60, 40, kCanary);
    BlendLine(p.view(), clip, c.X0, c.Y0, c.X1, c.Y1, c.Width, kWhite);
    int inside = 0;
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x) {
        const bool in = x >= clip.Left && x <= clip.Right && y >= clip.Top && y <= clip.Bottom;
        if (!in)
          EXPECT_EQ(p.at(x, y), kCanary) << x << "," << y;
        else
          inside += p.at(x, y) != kCanary;
      }
    EXPECT_GT(inside, 0);
  }
}

TEST(SmoothLine, NothingIsDrawnForAnEmptyOrBrokenLine) {
  const double nan = std::nan("");
  const double inf = INFINITY;
  struct Case {
    const char* Name;
    double X0, Y0, X1, Y1;
    int Width;
  };
  const std::vector<Case> cases = {
      {"no length", 5, 5, 5, 5, 2},
      {"no width", 1, 1, 15, 9, 0},
      {"not a number", nan, 5, 10, 5, 1},
      {"infinite", 2, 5, inf, 5, 1},
      {"inside one column", 3.1, 5, 3.9, 5.2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Picture p(16, 12);
    BlendLine(p.view(), Whole(p), c.X0, c.Y0, c.X1, c.Y1, c.Width, kWhite);
    for (const std::uint32_t px : p.Bits) ASSERT_EQ(px, kBlack);
  }
}

// A polyline's pieces meet without drawing their shared point twice or leaving a gap: every
// step of the longer axis from the first point's to the last's carries one thickness, shallow
// and steep, forwards and backwards.
TEST(SmoothLine, PiecesMeetWithoutGapOrOverlap) {
  struct Case {
    const char* Name;
    bool Shallow;
    std::vector<std::pair<double, double>> Points;
  };
  const std::vector<Case> cases = {
      {"shallow", true, {{3.2, 10.3}, {17.7, 14.9}, {30.1, 12.8}, {44.9, 23.5}}},
      {"shallow backwards", true, {{44.9, 23.5}, {30.1, 18.8}, {17.7, 24.9}, {3.2, 14.3}}},
      {"steep", false, {{20.2, 2.1}, {23.3, 15.7}, {19.1, 23.6}, {28.4, 38.2}}},
      {"steep upwards", false, {{28.4, 38.2}, {25.1, 23.6}, {29.3, 15.7}, {20.2, 2.1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const int width : {1, 2, 3}) {
      Picture p(50, 40);
      const auto& pts = c.Points;
      for (std::size_t i = 1; i < pts.size(); ++i)
        BlendLine(p.view(), Whole(p), pts[i - 1].first, pts[i - 1].second, pts[i].first,
                  pts[i].second, width, kWhite);
      // The cells of the first and the last point on the longer axis.
      const auto cell = [&](const std::pair<double, double>& pt) {
        return static_cast<int>(c.Shallow ? std::floor(pt.first) : std::floor(pt.second + 0.5));
      };
      const int a = cell(pts.front());
      const int b = cell(pts.back());
      for (int m = std::min(a, b); m <= std::max(a, b); ++m) {
        int total = 0;
        for (int n = 0; n < (c.Shallow ? 40 : 50); ++n)
          total += c.Shallow ? p.green(m, n) : p.green(n, m);
        // The last point's cell is the next segment's: none here.
        if (m == b)
          EXPECT_EQ(total, 0) << "width " << width << " step " << m;
        else
          EXPECT_NEAR(total, 255 * width, width + 1) << "width " << width << " step " << m;
      }
    }
  }
}

TEST(SmoothLine, EverySamplesPixelIsLit) {
  // A trace of a narrow range: samples 8 columns apart, values all over the lane.
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> value(2, 97);
  for (const int width : {1, 2}) {
    Picture p(400, 100);
    std::vector<std::pair<double, double>> pts;
    for (int k = 0; k < 50; ++k) pts.emplace_back(0.37 + 8 * k, value(rng));
    for (std::size_t i = 1; i < pts.size(); ++i)
      BlendLine(p.view(), Whole(p), pts[i - 1].first, pts[i - 1].second, pts[i].first,
                pts[i].second, width, kWhite);
    for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
      const auto x = static_cast<int>(std::floor(pts[i].first));
      const auto y = static_cast<int>(std::lround(pts[i].second));
      EXPECT_GT(p.green(x, y), 0) << "sample " << i << " width " << width;
    }
  }
}

}  // namespace
}  // namespace traxelo
