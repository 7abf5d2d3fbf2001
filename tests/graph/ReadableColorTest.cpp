#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "graph/ReadableColor.h"

namespace traxelo {
namespace {

// Hue in degrees of an RGB colour; grey has none (−1).
double Hue(ReplayColor c) {
  const int mx = std::max({c.Red, c.Green, c.Blue});
  const int mn = std::min({c.Red, c.Green, c.Blue});
  if (mx == mn) return -1;
  const double d = mx - mn;
  double h = 0;
  if (mx == c.Red)
    h = std::fmod((c.Green - c.Blue) / d, 6.0);
  else if (mx == c.Green)
    h = (c.Blue - c.Red) / d + 2;
  else
    h = (c.Red - c.Green) / d + 4;
  h *= 60;
  return h < 0 ? h + 360 : h;
}

TEST(ReadableColor, ContrastMatchesTheGuidelinesEnds) {
  EXPECT_DOUBLE_EQ(ContrastOnBlack(0), 1.0);
  EXPECT_NEAR(ContrastOnBlack(0xFFFFFF), 21.0, 1e-9);
  // Pure blue is the darkest primary: 2.44 : 1 on black.
  EXPECT_NEAR(ContrastOnBlack(ColorValue({0, 0, 255})), 2.44, 0.01);
}

TEST(ReadableColor, DarkColoursAreLightenedKeepingTheirHueOthersStay) {
  struct Case {
    ReplayColor In;
    bool Changes;
  };
  const Case cases[] = {
      {{0, 0, 128}, true},       // navy
      {{0, 0, 255}, true},       // blue
      {{128, 128, 128}, false},  // grey: 4.0 : 1 already
      {{64, 64, 64}, true},      // dark grey
      {{0, 0, 0}, true},         // black
      {{128, 0, 0}, true},       // maroon
      {{216, 46, 21}, false},    // a sample's red
      {{0, 128, 0}, false},      // green: 4.0 : 1
      {{255, 255, 0}, false},
  };
  for (const Case& c : cases) {
    const PackedColor in = ColorValue(c.In);
    const PackedColor out = ReadableOnBlack(in);
    SCOPED_TRACE(testing::Message()
                 << int(c.In.Red) << "," << int(c.In.Green) << "," << int(c.In.Blue));
    EXPECT_EQ(out != in, c.Changes);
    EXPECT_GE(ContrastOnBlack(out), MinimumContrastOnBlack);
    const double hueIn = Hue(c.In);
    const double hueOut = Hue(ReplayColorFromValue(out));
    if (hueIn < 0) {
      EXPECT_LT(hueOut, 0);
    } else {
      EXPECT_NEAR(hueOut, hueIn, 2.0);
    }
    if (c.Changes) {
      // The least lightening: one step less white would fall short.
      EXPECT_LT(ContrastOnBlack(out), MinimumContrastOnBlack + 0.15);
    }
  }
}

}  // namespace
}  // namespace traxelo
