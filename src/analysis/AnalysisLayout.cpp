/*
 * Does the arithmetic of the analysis picture: where the lanes, the values in them and the readout
 * box lie, with no drawing and no state kept between calls. LayOutLanes turns logical sizes into
 * device pixels and stacks the boxes; ValueRows and DeltaRows take such a box and map values to
 * fractional rows inside it. The delta lane needs ComputeDeltaAxis first, since DeltaRows reads
 * its bounds. Rows grow downwards, so larger throttle, brake and delta values get smaller rows.
 */
#include "analysis/AnalysisLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graph/ReadableColor.h"

namespace traxelo {

namespace {

// In ascending order, because ComputeDeltaAxis takes the first step that fits, which has to be the
// finest.
constexpr double kDeltaSteps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60};

}  // namespace

const char* LaneName(Lane lane) {
  switch (lane) {
    case Lane::Steering:
      return "Steering";
    case Lane::Throttle:
      return "Throttle";
    case Lane::Brake:
      return "Brake";
    case Lane::Buttons:
      return "Buttons";
    case Lane::Delta:
      return "Time delta";
  }
  return "";
}

const char* LaneKey(Lane lane) {
  switch (lane) {
    case Lane::Steering:
      return "steering";
    case Lane::Throttle:
      return "throttle";
    case Lane::Brake:
      return "brake";
    case Lane::Buttons:
      return "buttons";
    case Lane::Delta:
      return "delta";
  }
  return "";
}

LaneSet LaneSet::defaults(bool delta) {
  LaneSet s;
  for (const Lane l : {Lane::Steering, Lane::Throttle, Lane::Brake, Lane::Buttons}) s.set(l, true);
  s.set(Lane::Delta, delta);
  return s;
}

const LaneBox* LaneLayout::find(Lane lane) const {
  for (const LaneBox& b : Lanes)
    if (b.Which == lane) return &b;
  return nullptr;
}

int DevicePixels(double logical, double scale) {
  if (logical <= 0) return 0;
  return std::max(1, static_cast<int>(std::lround(logical * scale)));
}

// Height 400 at scale 1 with the four default lanes and two button rows: the axis is at 380, the
// buttons take 2 × 4 + 2 × 14 = 36, five gaps take 30, and 314 are left for three traces, which
// get 105, 105 and 104.
LaneLayout LayOutLanes(int width, int height, double scale, LaneSet lanes, int buttonRows) {
  LaneLayout out;
  out.Width = std::max(0, width);
  out.Height = std::max(0, height);
  out.Scale = scale;
  out.AxisTop = std::max(0, out.Height - DevicePixels(TimeAxisHeight, scale));
  const int gap = DevicePixels(LaneGap, scale);
  int traces = 0;
  int shown = 0;
  for (const Lane l : AllLanes) {
    if (!lanes.shows(l)) continue;
    ++shown;
    if (l != Lane::Buttons) ++traces;
  }
  if (shown == 0) return out;
  const int buttonsHeight = lanes.shows(Lane::Buttons)
                                ? DevicePixels(ButtonLanePadding, scale) * 2 +
                                      std::max(1, buttonRows) * DevicePixels(ButtonRowHeight, scale)
                                : 0;
  // One gap above the first lane, between lanes and above the axis.
  const int free = std::max(0, out.AxisTop - gap * (shown + 1) - buttonsHeight);
  const int each = traces > 0 ? free / traces : 0;
  int spare = traces > 0 ? free % traces : 0;
  int y = gap;
  for (const Lane l : AllLanes) {
    if (!lanes.shows(l)) continue;
    int h = buttonsHeight;
    if (l != Lane::Buttons) {
      h = each + (spare > 0 ? 1 : 0);
      if (spare > 0) --spare;
    }
    out.Lanes.push_back({l, y, h});
    y += h + gap;
  }
  return out;
}

ValueRows::ValueRows(const LaneBox& box, double scale) {
  const double pad = DevicePixels(LanePadding, scale);
  const double top = box.Top + pad;
  m_bottom = box.bottom() - pad;
  m_height = m_bottom - top;
  m_steering = box.Which == Lane::Steering;
  m_middle = (top + m_bottom) / 2;
  m_half = m_height / 2;
}

double ValueRow(const LaneBox& box, double scale, double value) {
  return ValueRows(box, scale)(value);
}

DeltaAxis ComputeDeltaAxis(long long lowest, long long highest, int maxTicks) {
  DeltaAxis axis;
  const double low = std::min(0.0, static_cast<double>(lowest) / SamplesPerSecond);
  const double high = std::max(0.0, static_cast<double>(highest) / SamplesPerSecond);
  // Zero is always inside, so a coarse step may still need one interval on either side of it; with
  // fewer than two allowed, the search below could not end.
  maxTicks = std::max(2, maxTicks);
  double step = 0;
  for (const double s : kDeltaSteps) {
    // The 1e-9 keeps a bound that lies on a tick, but for rounding, from taking one more step.
    // From −0.3 to 0.45 s with four steps allowed, 0.2 needs 3 + 2 = 5 and 0.5 needs 1 + 1 = 2, so
    // 0.5 is taken.
    if ((std::ceil(high / s - 1e-9) - std::floor(low / s + 1e-9)) <= maxTicks) {
      step = s;
      break;
    }
  }
  if (step == 0) {
    // Beyond the table: whole minutes.
    const double minutes = std::ceil((high - low) / 60 / maxTicks);
    // Only a first guess: rounding both bounds outwards can cost another step. From −100 to 380 s
    // with four allowed it gives 120 s, which needs five, so the loop goes on to 180 s.
    step = 60 * std::max(1.0, minutes);
    while ((std::ceil(high / step - 1e-9) - std::floor(low / step + 1e-9)) > maxTicks) step += 60;
  }
  axis.Step = step;
  axis.Low = std::floor(low / step + 1e-9) * step;
  axis.High = std::ceil(high / step - 1e-9) * step;
  // The bounds are whole steps apart, so less than half a step means they are equal, and DeltaRows
  // would divide by a span of zero.
  if (axis.High - axis.Low < step / 2) {
    // No delta in view: a small scale around zero.
    axis.Low = -step;
    axis.High = step;
  }
  // Ticks are multiples of a whole number, not a running sum, so zero is exact and errors do not
  // add up.
  const auto first = std::llround(axis.Low / step);
  const auto last = std::llround(axis.High / step);
  for (long long i = first; i <= last; ++i) axis.Ticks.push_back(static_cast<double>(i) * step);
  return axis;
}

DeltaRows::DeltaRows(const LaneBox& box, double scale, const DeltaAxis& axis) {
  const double pad = DevicePixels(LanePadding, scale);
  const double top = box.Top + pad;
  m_bottom = box.bottom() - pad;
  m_height = m_bottom - top;
  m_low = axis.Low;
  m_span = axis.High - axis.Low;
}

double DeltaRow(const LaneBox& box, double scale, const DeltaAxis& axis, double samples) {
  return DeltaRows(box, scale, axis)(samples);
}

int ReadoutBoxLeft(int pointerX, int boxWidth, int width, int margin, int gap) {
  const int atRight = width - margin - boxWidth;
  if (pointerX < width / 2) {
    if (pointerX + gap <= atRight) return atRight;
  } else if (margin + boxWidth + gap <= pointerX) {
    return margin;
  }
  if (pointerX + gap + boxWidth <= width - margin) return pointerX + gap;
  // A box that fits on neither side is held at the left margin and may cover the pointer: box 600,
  // margin 10, gap 20 and pointer 400 in a width of 1000 give max(10, −220) = 10.
  return std::max(margin, pointerX - gap - boxWidth);
}

// Distinct colours repeat after eight, so run 8 looks like run 0.
PackedColor RunDrawColor(PackedColor fileColor, int row, RunPalette palette) {
  if (palette == RunPalette::Distinct)
    return ReadableOnBlack(DistinctColours[static_cast<std::size_t>(row) % DistinctColours.size()]);
  return ReadableOnBlack(fileColor);
}

}  // namespace traxelo
