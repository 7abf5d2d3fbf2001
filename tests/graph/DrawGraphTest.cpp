// The redraw on the core raster: the designed picture (for both renderers) and the product
// renderer's identity with the plain one.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "DrawGraphReference.h"
#include "GraphCases.h"
#include "PositionsAt.h"
#include "RasterSurface.h"
#include "ReplayWriter.h"
#include "graph/DrawGraph.h"
#include "graph/GraphGeometry.h"

namespace traxelo {
namespace {

using traxelo::testing::MakeChannels;
using traxelo::testing::TestGlyphSheet;

using Renderer = void (*)(const ReplayStore&, Surface&, const PatternSheet&, const GraphView&,
                          GraphLayout&);

// Runs one set of picture checks against two renderers that share a signature, then compares the
// product renderer pixel by pixel with the reference. In the first part a store and a view go
// through the fixture's draw, which leaves pixels in the surface and numbers in the fixture's
// layout, and the test reads both. In the second part sameBuffers renders one GraphCase twice,
// from random cases, random cases with extras, or a list of edge cases. The designed numbers all
// follow from the surface size, the longest visible replay, the zoom and the scroll.
constexpr PackedColor kBlackColor = 0;

// A store of replays whose four channels are constant.
ReplayStore constantReplays(const std::vector<int>& seconds, int steering, int throttle, int brakes,
                            int buttons, const std::vector<ReplayColor>& colors) {
  ReplayStore s;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    s.AddReplaySlot();
    // Colours repeat by modulo when there are fewer of them than replays, so `colors` must hold at
    // least one entry as soon as `seconds` does.
    s.SetEntry(
        static_cast<int>(i),
        MakeChannels(seconds[i],
                     [&](int, int, int c) {
                       // Channel order in a sample is steering, throttle, brakes, buttons; a test
                       // that swaps two arguments gets curves in the wrong rows, not an error.
                       return c == 0 ? steering : c == 1 ? throttle : c == 2 ? brakes : buttons;
                     }),
        colors[i % colors.size()]);
  }
  return s;
}

// The row range is half open: (229, 230) looks at the axis row alone. Columns run over the full
// width.
std::set<PackedColor> colorsInRows(const RasterSurface& s, int y0, int y1) {
  std::set<PackedColor> out;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < s.width(); ++x) out.insert(s.colorAt(x, y));
  return out;
}

// Each test body runs once per renderer, with the function pointer as its parameter.
class BothRenderers : public ::testing::TestWithParam<Renderer> {
 protected:
  void draw(const ReplayStore& store, RasterSurface& surface, const GraphView& view) {
    GetParam()(store, surface, m_glyphs, view, m_layout);
  }
  PatternSheet m_glyphs = TestGlyphSheet();
  // Kept between draws of one test, so after two draws it describes the second.
  GraphLayout m_layout;
};

TEST_P(BothRenderers, NoVisibleReplayShowsOnlyTheAxisLine) {
  for (const int scroll : {0, 300}) {
    ReplayStore store = constantReplays({68}, 0, 255, 255, 2, {{255, 0, 0}});
    // The flag means visible, so false hides replay 0.
    const bool hidden[] = {false};
    store.SetVisibility(hidden);
    RasterSurface surface(593, 249);
    GraphView view;
    view.Zoom = 2;
    view.Scroll = scroll;
    view.Steering = view.Brakes = true;
    draw(store, surface, view);
    // Checks the whole surface, which shows that scroll 300 leaves the axis unmoved and that no
    // tick or label is drawn. The axis is at 249 − 20 = 229.
    for (int y = 0; y < 249; ++y)
      for (int x = 0; x < 593; ++x)
        ASSERT_EQ(surface.colorAt(x, y), y == 229 ? clGray : kBlackColor) << x << "," << y;
    EXPECT_EQ(surface.presentCount(), 1);
    EXPECT_TRUE(m_layout.VisibleRows.empty());
    // The hidden 68-second replay does not count towards the length; 8 is what remains with
    // nothing visible.
    EXPECT_EQ(m_layout.MaxSeconds, 8);
  }
}

// A visible replay without samples must leave the same pixels as an empty store, with all four
// channels switched on.
TEST_P(BothRenderers, ReplayOfZeroSecondsDrawsNothing) {
  const ReplayStore zero = constantReplays({0}, 0, 255, 255, 2, {{255, 0, 0}});
  const ReplayStore none;
  GraphView view;
  view.Steering = view.Acceleration = view.Brakes = view.Buttons = true;
  RasterSurface a(593, 249), b(593, 249);
  draw(zero, a, view);
  draw(none, b, view);
  EXPECT_EQ(a.pixels(), b.pixels());
  EXPECT_EQ(m_layout.VisibleRows, std::vector<int>{});
}

TEST_P(BothRenderers, DesignedRowsAndTicks) {
  // 68 seconds, full throttle, steering centred, brakes off.
  const ReplayStore store = constantReplays({68}, 0, 255, 0, 0, {{0, 255, 0}});
  RasterSurface surface(593, 249);
  GraphView view;
  view.Steering = view.Acceleration = view.Brakes = true;
  view.Buttons = false;
  draw(store, surface, view);
  EXPECT_EQ(m_layout.MaxSeconds, 68);
  EXPECT_EQ(m_layout.Baseline, 229);
  // Both heights come from the surface: 249 − 20 = 229 for the baseline and 249 − 30 = 219 for the
  // graph.
  EXPECT_EQ(m_layout.GraphHeight, 219);
  EXPECT_EQ(m_layout.GraphWidth, 593);
  const PackedColor green = 0x00FF00;
  for (const int x : {100, 300, 500}) {
    EXPECT_EQ(surface.colorAt(x, 6), green) << "throttle 255 at row 6, x " << x;
    EXPECT_EQ(surface.colorAt(x, 114), green) << "steering 0 at row 114, x " << x;
    EXPECT_EQ(surface.colorAt(x, 224), green) << "brakes 0 at row 224, x " << x;
    // Black directly above and below row 6 shows that a level curve is one pixel thick.
    EXPECT_EQ(surface.colorAt(x, 5), kBlackColor);
    EXPECT_EQ(surface.colorAt(x, 7), kBlackColor);
  }
  // The first throttle segment rises from the axis at x 0 to the first sample.
  EXPECT_EQ(surface.colorAt(0, 229), green);
  // Long ticks reach Baseline + 8, short ones Baseline + 2 (labels start at row 234); no grid
  // below zoom 10.
  for (const int x : {70, 157, 244, 332, 419, 506}) {
    for (int y = 230; y <= 233; ++y) EXPECT_EQ(surface.colorAt(x, y), clGray) << x << "," << y;
    // A label drawn after its tick may cover the tick's lower end.
    for (int y = 234; y <= 237; ++y) EXPECT_NE(surface.colorAt(x, y), kBlackColor) << x << "," << y;
  }
  // Column 79 is the short tick one second after the one at 70; it must end at row 231, which the
  // two black rows below it confirm.
  for (int y = 230; y <= 231; ++y) EXPECT_EQ(surface.colorAt(79, y), clGray) << y;
  EXPECT_EQ(surface.colorAt(79, 232), kBlackColor);
  EXPECT_EQ(surface.colorAt(79, 233), kBlackColor);
  EXPECT_EQ(surface.colorAt(70, 150), kBlackColor);
  // Labels in silver below the ticks.
  EXPECT_TRUE(colorsInRows(surface, 234, 249).count(clSilver));
}

// With these channels off and the others left at their defaults no curve is drawn, so whatever
// shows above the axis is grid.
TEST_P(BothRenderers, DottedGridFromZoom10) {
  const ReplayStore store = constantReplays({68}, 0, 0, 0, 0, {{0, 255, 0}});
  GraphView view;
  view.Acceleration = view.Buttons = false;
  view.Zoom = 10;
  view.Scroll = 400;
  RasterSurface surface(593, 249);
  draw(store, surface, view);
  const std::vector<TimeTick> ticks = testing::TimeScaleAt(m_layout, 400);
  // The step is 2.725 at zoom 10. Sample 256 falls at 257 × 2.725 − 400 = 300, and the following
  // seconds at 388, 475 and 562; the next one, at 649, is past the right edge.
  EXPECT_EQ(ticks.size(), 4u);
  ASSERT_FALSE(ticks.empty());
  for (const TimeTick& t : ticks) {
    // A position just under 593 can round to 593, one column past the last.
    if (t.X >= 593) continue;
    for (int y = 228; y >= 1; --y)
      ASSERT_EQ(surface.colorAt(t.X, y), (228 - y) % 2 == 0 ? clGray : kBlackColor)
          << "grid at " << t.X << "," << y;
    // By parity row 0 would be a grey dot too, so this pins the grid's upper end at row 1.
    EXPECT_EQ(surface.colorAt(t.X, 0), kBlackColor);
  }
  view.Zoom = 9;
  RasterSurface below(593, 249);
  draw(store, below, view);
  EXPECT_EQ(colorsInRows(below, 0, 228), std::set<PackedColor>{kBlackColor});
}

TEST_P(BothRenderers, GlyphRowsAtTwentyRPlusTen) {
  // Eight replays, each pressing a button at one sample only; glyph r is centred on that
  // sample's x and starts at row 20 r + 10.
  ReplayStore store;
  for (int r = 0; r < 8; ++r) {
    store.AddReplaySlot();
    store.SetEntry(r,
                   MakeChannels(68,
                                [&](int s, int k, int c) {
                                  // Sample 0 of second 10 + 5r carries code 2 to 5, which selects
                                  // pattern 0 to 3; the other samples carry 0 and draw no glyph.
                                  return c == 3 && s == 10 + 5 * r && k == 0 ? 2 + (r % 4) : 0;
                                }),
                   {100, 100, 100});
  }
  GraphView view;
  view.Acceleration = false;
  RasterSurface surface(593, 249);
  draw(store, surface, view);
  const PatternSheet sheet = TestGlyphSheet();
  const float step = m_layout.SampleStep;
  for (int r = 0; r < 8; ++r) {
    float x = 0;
    const int k = (10 + 5 * r) * 32;
    // Repeats the renderer's running float sum, because k + 1 additions can round differently from
    // one multiplication. For r = 0, 321 steps of 0.2725 give 87.48, so x rounds to 87 and the
    // glyph's left column is 79.
    for (int i = 0; i <= k; ++i) x = x + step;
    const int left = RoundPixel(x) - 8;
    const int pattern = r % 4;
    for (int y = 0; y < 16; ++y)
      for (int dx = 0; dx < 16; ++dx) {
        // Patterns are stacked 17 rows apart in a sheet 17 pixels wide, and the last row and
        // column of each cell are the gap. Zero pixels are transparent and therefore not compared.
        const PackedColor src = sheet.Pixels[static_cast<std::size_t>(pattern * 17 + y) * 17 + dx];
        if (src != 0) {
          ASSERT_EQ(surface.colorAt(left + dx, 20 * r + 10 + y), src) << "row " << r;
        }
      }
    EXPECT_EQ(surface.colorAt(left - 1, 20 * r + 10), kBlackColor);
    EXPECT_EQ(surface.colorAt(left + 16, 20 * r + 10), kBlackColor);  // the gap is never drawn
  }
}

TEST_P(BothRenderers, IdenticalReplaysShowOnlyTheLaterColour) {
  const PackedColor first = 0x0000FF, later = 0xFF0000;
  const ReplayStore store = constantReplays(
      {68, 68}, 30, 200, 90, 0, {ReplayColorFromValue(first), ReplayColorFromValue(later)});
  GraphView view;
  view.Steering = view.Brakes = true;
  RasterSurface surface(593, 249);
  draw(store, surface, view);
  // Both replays have equal samples, so their curves coincide pixel for pixel and one uncovered
  // pixel of the first would fail the test.
  const std::set<PackedColor> seen = colorsInRows(surface, 0, 249);
  EXPECT_TRUE(seen.count(later));
  EXPECT_FALSE(seen.count(first));
}

TEST_P(BothRenderers, LostSurfaceDrawsAndPresentsNothingButLayoutIsSet) {
  const ReplayStore store = constantReplays({100}, 0, 255, 0, 0, {{0, 255, 0}});
  RasterSurface surface(700, 300);
  surface.setLost(true);
  draw(store, surface, GraphView{});
  EXPECT_EQ(surface.presentCount(), 0);
  EXPECT_EQ(colorsInRows(surface, 0, 300), std::set<PackedColor>{kBlackColor});
  // The layout still follows the surface, 700 wide and 300 − 20 = 280 for the baseline, although
  // nothing was painted.
  EXPECT_EQ(m_layout.GraphWidth, 700);
  EXPECT_EQ(m_layout.Baseline, 280);
  EXPECT_EQ(m_layout.MaxSeconds, 100);
}

TEST_P(BothRenderers, StuckRunningSumStillEnds) {
  // Scrolled so far that the step is below half the float spacing: the plain loop would
  // never end. Nothing but the axis shows.
  const ReplayStore store = constantReplays({68}, 0, 255, 0, 2, {{0, 255, 0}});
  GraphView view;
  view.Steering = view.Brakes = true;
  // Near 1e9 floats lie 64 apart, so adding a step of about 0.27 gives back the same number.
  view.Scroll = 1'000'000'000;
  RasterSurface surface(593, 249);
  draw(store, surface, view);
  EXPECT_EQ(colorsInRows(surface, 0, 229), std::set<PackedColor>{kBlackColor});
  EXPECT_EQ(colorsInRows(surface, 229, 230), std::set<PackedColor>{clGray});
}

// The product without extras, as the reference's plain overload takes it.
void product(const ReplayStore& store, Surface& surface, const PatternSheet& glyphs,
             const GraphView& view, GraphLayout& layout) {
  // A new scratch per call keeps these tests independent of earlier redraws.
  DrawScratch scratch;
  DrawGraph(store, surface, glyphs, view, GraphExtras{}, layout, scratch);
}

// DrawGraphReference is overloaded; the declared type Renderer picks the overload without extras,
// and gives both test parameters one type.
const Renderer kProduct = &product;
const Renderer kReference = &DrawGraphReference;

INSTANTIATE_TEST_SUITE_P(Graph, BothRenderers, ::testing::Values(kProduct, kReference),
                         [](const ::testing::TestParamInfo<Renderer>& info) {
                           return info.param == kProduct ? std::string("Product")
                                                         : std::string("Reference");
                         });

// Product and reference must leave the identical buffer. The product keeps one scratch
// across all cases, as a session does across redraws, so nothing may leak from one redraw
// into the next.
::testing::AssertionResult sameBuffers(const traxelo::testing::GraphCase& c) {
  // Static, so every test that calls this function in the same process shares it, whatever surface
  // sizes and replay lengths came before.
  static DrawScratch scratch;
  RasterSurface product(c.Width, c.Height), reference(c.Width, c.Height);
  const PatternSheet glyphs = TestGlyphSheet();
  GraphLayout a, b;
  DrawGraph(c.Store, product, glyphs, c.View, c.Extras, a, scratch);
  DrawGraphReference(c.Store, reference, glyphs, c.View, c.Extras, b);
  // The step is compared exactly, as one differing bit could shift later samples by a pixel.
  // Layouts come first so that such a difference is not reported as a stray pixel.
  if (a.GraphWidth != b.GraphWidth || a.MaxSeconds != b.MaxSeconds ||
      a.SampleStep != b.SampleStep || a.VisibleRows != b.VisibleRows)
    return ::testing::AssertionFailure() << "layouts differ: " << c.Description;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x)
      if (product.pixel(x, y) != reference.pixel(x, y))
        return ::testing::AssertionFailure()
               << "first difference at (" << x << ", " << y << "): product " << std::hex
               << product.pixel(x, y) << " reference " << reference.pixel(x, y) << std::dec
               << " in case " << c.Description;
  return ::testing::AssertionSuccess();
}

TEST(ProductRenderer, IdenticalToReferenceOnRandomCases) {
  std::mt19937 rng(20261215);
  for (int n = 0; n < 400; ++n) {
    // The seed is fixed, but all cases draw from one generator, so case n can be repeated only by
    // generating the ones before it. Replays of 3608 seconds are allowed in 8 of the 400 cases to
    // limit the run time.
    const auto c = traxelo::testing::RandomGraphCase(rng, /*allowLong=*/n % 50 == 0);
    ASSERT_TRUE(sameBuffers(c)) << "case " << n;
  }
}

TEST(ProductRenderer, IdenticalToReferenceWithOffsetsWarpsAndDeltas) {
  std::mt19937 rng(20270101);
  for (int n = 0; n < 300; ++n) {
    auto c = traxelo::testing::RandomGraphCase(rng, /*allowLong=*/n % 50 == 0);
    // Must follow the filling of the store, whose count and data it reads. The extras point into
    // data that `c` holds, so `c` has to outlive the comparison.
    traxelo::testing::AddRandomExtras(c, rng);
    ASSERT_TRUE(sameBuffers(c)) << "case " << n;
  }
}

TEST(ProductRenderer, IdenticalToReferenceOnEdgeCases) {
  std::mt19937 rng(5);
  struct Edge {
    int width, height, zoom, scroll;
    std::vector<int> seconds;
  };
  // The largest scroll is (zoom − 1) × width: 19 × 593 = 11267 and 19 × 1393 = 26467.
  const Edge edges[] = {
      {593, 249, 1, 0, {8}},  // reaches exactly the right edge
      {593, 249, 1, 0, {68, 3}},
      {593, 249, 20, 11267, {68}},  // largest scroll
      {593, 249, 20, 0, {1, 0, 2}},
      {1393, 249, 1, 0, {3608, 3608}},  // hundreds of samples per column
      {593, 249, 2, 300, {900, 900, 60, 900, 900, 900, 900, 900}},  // eight runs over each other
      {1393, 249, 20, 26467, {3608}},
      {593, 20, 3, 50, {40, 40}},  // some values draw no segment
      {593, 29, 1, 0, {40}},
      {593, 1, 5, 7, {40}},
      {1, 249, 1, 0, {40}},
      {593, 249, 20, 30'000'000, {1}},  // scrolled far beyond any real position
  };
  for (const Edge& e : edges) {
    traxelo::testing::GraphCase c;
    c.Width = e.width;
    c.Height = e.height;
    c.View.Zoom = e.zoom;
    c.View.Scroll = e.scroll;
    c.View.Steering = c.View.Acceleration = c.View.Brakes = c.View.Buttons = true;
    for (std::size_t i = 0; i < e.seconds.size(); ++i) {
      c.Store.AddReplaySlot();
      // The red part wraps in a byte but stays distinct for eight replays: 90, 150, 210, 14, 74,
      // 134, 194, 254. Which replay is on top therefore shows in the pixels.
      c.Store.SetEntry(static_cast<int>(i), traxelo::testing::RandomChannels(e.seconds[i], rng),
                       {static_cast<std::uint8_t>(60 * i + 90), 80, 200});
    }
    c.Description = std::to_string(e.width) + "x" + std::to_string(e.height) + " zoom " +
                    std::to_string(e.zoom) + " scroll " + std::to_string(e.scroll);
    // EXPECT lets the remaining sizes run after one has failed.
    EXPECT_TRUE(sameBuffers(c));
  }
}

}  // namespace
}  // namespace traxelo
