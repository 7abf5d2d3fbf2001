#pragma once

#include "data/ReplayStore.h"

namespace traxelo {

/// Contrast ratio of a colour against black, as the web's accessibility guidelines define it:
/// (L + 0.05) / 0.05 with L the relative luminance of the sRGB colour, 1 … 21.
double ContrastOnBlack(PackedColor color);

/// The least contrast a run's colour needs on the black graph to be read at a glance.
inline constexpr double MinimumContrastOnBlack = 3.0;

/// `color` itself when its contrast against black is at least MinimumContrastOnBlack, else the
/// nearest mix of it with white that reaches it: the hue stays, the colour gets lighter. Black
/// itself becomes the grey that just reaches the contrast.
PackedColor ReadableOnBlack(PackedColor color);

}  // namespace traxelo
