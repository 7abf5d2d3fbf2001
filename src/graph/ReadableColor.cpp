#include "graph/ReadableColor.h"

#include <cmath>

namespace traxelo {
namespace {

double Linear(double channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(ReplayColor c) {
  return 0.2126 * Linear(c.Red) + 0.7152 * Linear(c.Green) + 0.0722 * Linear(c.Blue);
}

ReplayColor MixWithWhite(ReplayColor c, int whiteOf255) {
  auto mix = [whiteOf255](std::uint8_t v) {
    // Rounded up, so that a mix never falls short of the contrast its weight reached.
    return static_cast<std::uint8_t>((v * (255 - whiteOf255) + 255 * whiteOf255 + 254) / 255);
  };
  return {mix(c.Red), mix(c.Green), mix(c.Blue)};
}

}  // namespace

double ContrastOnBlack(PackedColor color) {
  return (Luminance(ReplayColorFromValue(color)) + 0.05) / 0.05;
}

PackedColor ReadableOnBlack(PackedColor color) {
  const ReplayColor c = ReplayColorFromValue(color);
  if (ContrastOnBlack(ColorValue(c)) >= MinimumContrastOnBlack) return ColorValue(c);
  // Luminance grows with the share of white, so the least share that reaches the contrast is
  // found by bisection over the 256 possible weights.
  int low = 0;
  int high = 255;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (ContrastOnBlack(ColorValue(MixWithWhite(c, mid))) >= MinimumContrastOnBlack)
      high = mid;
    else
      low = mid + 1;
  }
  return ColorValue(MixWithWhite(c, low));
}

}  // namespace traxelo
