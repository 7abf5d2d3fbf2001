// Bands placed on the picture: columns for a range and width, clipped, and labels that would
// collide dropped.

#include <gtest/gtest.h>

#include <vector>

#include "analysis/AxisBands.h"

namespace {

using namespace traxelo;

TEST(AxisBands, ColumnsFollowTheRangeAndClipToThePicture) {
  // 100 samples across 200 columns: two columns a sample, axis sample 1000 at column 0.
  const TimeRange range{1000, 1100};
  struct Case {
    const char* Name;
    AxisBand Band;
    bool Shown;
    int Left, Right, LabelX;
  };
  const Case cases[] = {
      {"inside", {1010, 1020, 1015, "T1"}, true, 20, 40, 30},
      {"fractional edges widen outwards", {1010.25, 1019.75, 1015, "T2"}, true, 20, 40, 30},
      {"starts left of the picture", {990, 1005, 1000, "T3"}, true, 0, 10, 0},
      {"ends right of the picture", {1090, 1200, 1150, "T4"}, true, 180, 200, 300},
      {"narrower than a column", {1050.1, 1050.2, 1050.1, "T5"}, true, 100, 101, 100},
      {"wholly left", {900, 1000, 950, "T6"}, false, 0, 0, 0},
      {"wholly right", {1100, 1110, 1105, "T7"}, false, 0, 0, 0},
      {"empty", {1030, 1030, 1030, "T8"}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto placed = PlaceBands({c.Band}, range, 200, 0);
    ASSERT_EQ(placed.size(), c.Shown ? 1u : 0u);
    if (!c.Shown) continue;
    EXPECT_EQ(placed[0].Left, c.Left);
    EXPECT_EQ(placed[0].Right, c.Right);
    EXPECT_EQ(placed[0].LabelX, c.LabelX);
    EXPECT_EQ(placed[0].Label, c.Band.Label);
  }
}

TEST(AxisBands, LabelsThatWouldTouchThePreviousAreDropped) {
  // Labels 20 pixels wide want 10 more between them: centres at least 30 apart.
  const std::vector<AxisBand> bands = {{0, 10, 5, "T1"},   {10, 20, 15, "T2"}, {20, 30, 25, "T3"},
                                       {30, 40, 35, "T4"}, {40, 50, 45, "T5"}, {50, 60, 55, "T6"},
                                       {95, 99, 98, "T7"}};
  // One sample a column over 0 … 100.
  const auto placed = PlaceBands(bands, {0, 100}, 100, 20);
  ASSERT_EQ(placed.size(), bands.size());
  const bool labelled[] = {true, false, false, true, false, false, true};
  for (std::size_t k = 0; k < placed.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(placed[k].Labelled, labelled[k]);
  }
  // The shading stays even where the label goes: bands tile without gaps.
  for (std::size_t k = 1; k + 1 < placed.size(); ++k)
    EXPECT_EQ(placed[k - 1].Right, placed[k].Left);
}

}  // namespace
