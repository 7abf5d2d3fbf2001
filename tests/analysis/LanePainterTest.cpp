// The lanes' painter against a plain one that writes each pixel where it lies: lane by lane the
// background, then the envelopes' spans a pixel at a time, then the lines, as the picture was
// painted before it went in column tiles and on threads. Sizes that are no multiple of the
// tiles, spans past their lane, bands, the time grid and the delta ticks, and lanes that share
// rows, each painted by one thread and by two.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/LanePainter.h"
#include "analysis/SmoothLine.h"

namespace traxelo {
namespace {

struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Bits;

  Picture(int w, int h) : Width(w), Height(h), Bits(static_cast<std::size_t>(w * h), 0xFF123456u) {}
  RasterView view() { return {Bits.data(), Width, Height, Width}; }
  std::uint32_t& at(int x, int y) { return Bits[static_cast<std::size_t>(y * Width + x)]; }
};

// The painter's pixels the plain way.
Picture PlainLanes(const AnalysisScene& scene, int width, int height) {
  Picture p(width, height);
  const LaneLayout& l = scene.Layout;
  std::vector<std::uint32_t> rowColor(static_cast<std::size_t>(height), 0xFF000000u);
  const auto setRow = [&](double y, std::uint32_t c) {
    const auto row = static_cast<int>(std::lround(y));
    if (row >= 0 && row < height) rowColor[static_cast<std::size_t>(row)] = c;
  };
  for (const LaneBox& b : l.Lanes)
    for (int y = b.Top; y <= b.bottom(); ++y) setRow(y, LaneBackgroundPixel);
  if (const LaneBox* b = l.find(Lane::Steering))
    setRow(ValueRow(*b, l.Scale, 0), LaneZeroLinePixel);
  if (const LaneBox* b = l.find(Lane::Delta); b != nullptr && scene.Delta)
    for (const double tick : scene.Delta->Ticks)
      setRow(DeltaRow(*b, l.Scale, *scene.Delta, tick * SamplesPerSecond),
             std::fabs(tick) < 1e-9 ? LaneZeroLinePixel : LaneGridPixel);
  const auto background = [&](int y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = rowColor[static_cast<std::size_t>(y)];
      if (c == LaneBackgroundPixel) {
        for (const BandColumns& b : scene.Bands)
          if (x >= b.Left && x < b.Right) c = LaneBandPixel;
        for (const TimeAxisTick& t : scene.Ticks)
          if (x == static_cast<int>(std::floor(t.X))) c = LaneGridPixel;
      }
      p.at(x, y) = c;
    }
  };
  for (int y = 0; y < height; ++y) background(y);
  // Lane after lane its rows afresh, then its envelopes: where lanes share rows the later one
  // covers the earlier one's.
  const int lw = scene.LineWidth;
  for (const LaneBox& b : l.Lanes) {
    for (int y = std::max(b.Top, 0); y <= std::min(b.bottom(), height - 1); ++y) background(y);
    const auto fill = [&](int x, int from, int to, std::uint32_t c) {
      for (int y = std::max({from, b.Top, 0}); y <= std::min({to, b.bottom(), height - 1}); ++y)
        p.at(x, y) = c;
    };
    for (std::size_t i = 0; i < scene.TraceCount; ++i) {
      const LaneTrace& t = scene.Traces[i];
      if (t.Which != b.Which || !t.Envelope) continue;
      const std::uint32_t line = PixelFromColor(t.Color);
      for (int x = 0; x < std::min(width, static_cast<int>(t.Columns.size())); ++x) {
        const ColumnSpan& s = t.Columns[static_cast<std::size_t>(x)];
        if (s.Top > s.Bottom) continue;
        fill(x, s.Top, s.Top + lw - 1, EnvelopeEdgePixel(line));
        fill(x, s.Bottom - lw + 1, s.Bottom, EnvelopeEdgePixel(line));
        fill(x, s.LineTop, s.LineBottom, line);
      }
    }
  }
  for (std::size_t i = 0; i < scene.TraceCount; ++i) {
    const LaneTrace& t = scene.Traces[i];
    const LaneBox* b = l.find(t.Which);
    if (b == nullptr || t.Envelope) continue;
    const PixelClip clip{0, b->Top, width - 1, b->bottom()};
    for (std::size_t k = 1; k < t.Points.size(); ++k)
      BlendLine(p.view(), clip, t.Points[k - 1].X, t.Points[k - 1].Y, t.Points[k].X, t.Points[k].Y,
                lw, PixelFromColor(t.Color));
    if (t.Which == Lane::Delta)
      for (std::size_t k = 1; k < t.Points.size(); ++k)
        if (t.Points[k].Rising)
          BlendLine(p.view(), clip, t.Points[k - 1].X, t.Points[k - 1].Y, t.Points[k].X,
                    t.Points[k].Y, scene.RisingLineWidth, PixelFromColor(t.Color));
  }
  return p;
}

struct LanesCase {
  const char* Name;
  int Width;
  int Height;
  double Scale;
  bool Envelope;  ///< else lines through points
  int Runs;
  bool Overlap;  ///< the throttle lane moved up over the steering lane's lower half
};

class LanePainterCases : public ::testing::TestWithParam<LanesCase> {};

// Random spans over and past each lane, or random polylines, for every run in every lane.
AnalysisScene RandomScene(const LanesCase& g, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto uniform = [&](int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<std::uint32_t>(hi - lo + 1));
  };
  AnalysisScene scene;
  scene.Layout = LayOutLanes(g.Width, g.Height, g.Scale, LaneSet::defaults(true), g.Runs);
  if (g.Overlap) {
    const LaneBox steering = *scene.Layout.find(Lane::Steering);
    for (LaneBox& b : scene.Layout.Lanes)
      if (b.Which == Lane::Throttle) b.Top = steering.Top + steering.Height / 2;
  }
  scene.LineWidth = DevicePixels(1, g.Scale);
  scene.RisingLineWidth = DevicePixels(3, g.Scale);
  scene.Delta = ComputeDeltaAxis(-70, 300, 5);
  for (int x = 3; x < g.Width; x += uniform(20, 90)) scene.Ticks.push_back({0, x + 0.75, ""});
  scene.Bands.push_back({g.Width / 5, g.Width / 5 + 37, 0, false, ""});
  scene.Bands.push_back({g.Width - 9, g.Width + 20, 0, false, ""});
  for (const Lane lane : {Lane::Steering, Lane::Throttle, Lane::Brake, Lane::Delta})
    for (int run = 0; run < g.Runs; ++run) {
      const LaneBox& b = *scene.Layout.find(lane);
      LaneTrace t;
      t.Which = lane;
      t.Replay = run;
      t.Color = static_cast<PackedColor>(rng() & 0xFFFFFF);
      t.Envelope = g.Envelope;
      if (g.Envelope) {
        // The last run's trace one column short: traces need not cover the picture.
        t.Columns.resize(static_cast<std::size_t>(g.Width - (run == g.Runs - 1 ? 1 : 0)));
        for (ColumnSpan& s : t.Columns) {
          if (rng() % 9 == 0) continue;  // a column with no samples
          const int a = uniform(b.Top - 6, b.bottom() + 6);
          const int c = uniform(b.Top - 6, b.bottom() + 6);
          s = LineSpan(a, c, scene.LineWidth);
          const ColumnSpan line =
              LineSpan(uniform(s.Top, s.Bottom), uniform(s.Top, s.Bottom), scene.LineWidth);
          s.LineTop = line.Top;
          s.LineBottom = line.Bottom;
        }
      } else {
        for (float x = -3.5f; x < static_cast<float>(g.Width) + 4; x += 0.5f + (rng() % 40) / 4.0f)
          t.Points.push_back(
              {x, static_cast<float>(uniform(b.Top - 8, b.bottom() + 8)) + 0.3f, rng() % 3 == 0});
      }
      scene.Traces.push_back(std::move(t));
    }
  scene.TraceCount = scene.Traces.size();
  return scene;
}

TEST_P(LanePainterCases, PixelsAreThePlainPaintersOnOneThreadAndOnTwo) {
  const LanesCase& g = GetParam();
  for (const std::uint32_t seed : {1u, 2u}) {
    const AnalysisScene scene = RandomScene(g, seed);
    Picture plain = PlainLanes(scene, g.Width, g.Height);
    for (const int workers : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << workers << " workers");
      Picture painted(g.Width, g.Height);
      PaintLanes(scene, painted.view(), workers);
      int wrong = 0;
      for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
          if (painted.at(x, y) != plain.at(x, y) && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << painted.at(x, y)
                          << " instead of " << plain.at(x, y);
      EXPECT_EQ(wrong, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanePainterCases,
    ::testing::Values(LanesCase{"EnvelopesOnWholeTiles", 320, 480, 1, true, 3, false},
                      LanesCase{"EnvelopesOnAPartTileAtScale2", 333, 517, 2, true, 8, false},
                      LanesCase{"NarrowerThanATile", 7, 301, 1.5, true, 2, false},
                      LanesCase{"Lines", 301, 403, 1, false, 3, false},
                      LanesCase{"ThickLinesAtScale2", 250, 600, 2, false, 4, false},
                      LanesCase{"LanesThatShareRows", 203, 450, 1, true, 3, true},
                      LanesCase{"LinesOnLanesThatShareRows", 203, 450, 1, false, 3, true}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace traxelo
