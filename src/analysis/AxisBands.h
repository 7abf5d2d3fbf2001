#pragma once

#include <string>
#include <vector>

#include "analysis/AnalysisTime.h"

namespace traxelo {

/// A stretch of the time axis to shade, such as a corner: [From, To) in axis samples.
struct AxisBand {
  double From = 0;
  double To = 0;
  double LabelAt = 0;  ///< axis sample the label is centred on
  std::string Label;   ///< "T7"
};

/// A band on the picture: device columns [Left, Right), clipped to it.
struct BandColumns {
  int Left = 0;
  int Right = 0;
  int LabelX = 0;         ///< the label's centre column
  bool Labelled = false;  ///< its label fits without touching the previous one
  std::string Label;
};

/// The bands of `bands` that show on `range` across `width` device pixels, left to right; a
/// band narrower than a column still gets one. Labels `labelWidth` pixels wide (plus a gap of
/// `labelWidth` / 2) that would overlap the previous shown one are dropped.
std::vector<BandColumns> PlaceBands(const std::vector<AxisBand>& bands, TimeRange range, int width,
                                    int labelWidth);

}  // namespace traxelo
