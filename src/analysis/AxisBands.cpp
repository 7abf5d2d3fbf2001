/*
 * Turns bands in axis samples into clipped pixel columns, keeping their input order. The label
 * test remembers just the last label shown, so it relies on labels arriving left to right.
 */
#include "analysis/AxisBands.h"

#include <algorithm>
#include <cmath>

namespace traxelo {

std::vector<BandColumns> PlaceBands(const std::vector<AxisBand>& bands, TimeRange range, int width,
                                    int labelWidth) {
  std::vector<BandColumns> out;
  if (width <= 0 || range.span() <= 0) return out;
  const double perSample = width / range.span();
  const auto column = [&](double k) { return (k - range.From) * perSample; };
  double lastLabelRight = -1e300;
  for (const AxisBand& b : bands) {
    if (b.To <= range.From || b.From >= range.To || b.To <= b.From) continue;
    BandColumns c;
    c.Left = std::clamp(static_cast<int>(std::floor(column(b.From))), 0, width - 1);
    // Left stops at width - 1, so Left + 1 stays within the picture.
    c.Right = std::clamp(static_cast<int>(std::ceil(column(b.To))), c.Left + 1, width);
    c.LabelX = static_cast<int>(std::lround(column(b.LabelAt)));
    c.Label = b.Label;
    const double left = c.LabelX - labelWidth / 2.0;
    c.Labelled = c.LabelX >= 0 && c.LabelX < width && left >= lastLabelRight;
    // With labelWidth 24, a label at 100 gives 88 + 24 + 12 = 124, so the next shows from 136.
    if (c.Labelled) lastLabelRight = left + labelWidth + labelWidth / 2.0;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace traxelo
