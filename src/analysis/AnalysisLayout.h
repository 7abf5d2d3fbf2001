#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/ReplayStore.h"
#include "data/TimeText.h"

namespace traxelo {

/// The analysis view's lanes, top to bottom.
enum class Lane { Steering, Throttle, Brake, Buttons, Delta };
inline constexpr int LaneCount = 5;
inline constexpr std::array<Lane, LaneCount> AllLanes = {Lane::Steering, Lane::Throttle,
                                                         Lane::Brake, Lane::Buttons, Lane::Delta};

/// The lane's caption ("Steering", "Throttle", "Brake", "Buttons", "Time delta").
const char* LaneName(Lane lane);
/// The name `--lanes` takes: steering, throttle, brake, buttons, delta.
const char* LaneKey(Lane lane);

/// Which lanes show.
class LaneSet {
 public:
  LaneSet() = default;
  /// Steering, throttle, brake and buttons; delta on top when `delta`.
  static LaneSet defaults(bool delta);
  bool shows(Lane lane) const { return m_shown[static_cast<std::size_t>(lane)]; }
  void set(Lane lane, bool shown) { m_shown[static_cast<std::size_t>(lane)] = shown; }
  friend bool operator==(const LaneSet&, const LaneSet&) = default;

 private:
  std::array<bool, LaneCount> m_shown{};
};

/// Sizes in logical pixels; the layout multiplies them by the screen's scale.
inline constexpr int TimeAxisHeight = 20;
inline constexpr int LaneGap = 6;
inline constexpr int ButtonRowHeight = 14;  ///< six 2-pixel kinds and a 2-pixel gap
inline constexpr int ButtonKindHeight = 2;
inline constexpr int ButtonLanePadding = 4;
inline constexpr int LanePadding = 3;  ///< between a trace lane's edge and its extreme values

/// One lane's box in device pixels: rows Top … Top + Height − 1, the whole width.
struct LaneBox {
  Lane Which = Lane::Steering;
  int Top = 0;
  int Height = 0;

  int bottom() const { return Top + Height - 1; }
  friend bool operator==(const LaneBox&, const LaneBox&) = default;
};

/// Where the lanes and the time axis lie on a picture of width × height device pixels.
struct LaneLayout {
  int Width = 0;
  int Height = 0;
  double Scale = 1;
  std::vector<LaneBox> Lanes;  ///< the shown lanes, top to bottom
  int AxisTop = 0;             ///< the time axis line's row; labels below it

  /// The box of `lane`, nullptr when it is hidden.
  const LaneBox* find(Lane lane) const;
};

/// Device pixels of a logical length at `scale`, rounded (at least 1 for a positive length).
int DevicePixels(double logical, double scale);

/// Lays out the shown lanes on width × height device pixels at `scale`: the time axis at the
/// bottom, the buttons lane `buttonRows` rows high, the trace lanes (steering, throttle, brake,
/// delta) sharing what is left equally, the first ones taking a spare pixel each.
LaneLayout LayOutLanes(int width, int height, double scale, LaneSet lanes, int buttonRows);

/// y (device pixels, fractional) of a value in a lane: steering −128 … 127 with 0 on the middle
/// line and full lock at the edges, throttle and brake 0 at the bottom and 255 at the top.
double ValueRow(const LaneBox& box, double scale, double value);

/// ValueRow of one lane with its bounds worked out once, for the many values of a redraw.
class ValueRows {
 public:
  ValueRows(const LaneBox& box, double scale);
  double operator()(double value) const {
    if (m_steering) return m_middle + m_half * (value / 128.0);
    return m_bottom - m_height * (value / 255.0);
  }

 private:
  bool m_steering = false;
  double m_bottom = 0;
  double m_height = 0;
  double m_middle = 0;
  double m_half = 0;
};

/// The delta lane's scale: Low … High seconds with ticks every Step.
struct DeltaAxis {
  double Low = -0.1;
  double High = 0.1;
  double Step = 0.1;
  std::vector<double> Ticks;  ///< in seconds, low to high, zero among them
};

/// The delta lane's scale for deltas from `lowest` to `highest` samples: a nice step of 0.01,
/// 0.02, 0.05 … 30 or 60 seconds (whole minutes beyond) that gives at most `maxTicks` steps,
/// the bounds rounded out to it, zero always inside.
DeltaAxis ComputeDeltaAxis(long long lowest, long long highest, int maxTicks);

/// y of a delta in samples in the delta lane: High at the top, Low at the bottom.
double DeltaRow(const LaneBox& box, double scale, const DeltaAxis& axis, double samples);

/// DeltaRow of one lane and axis with its bounds worked out once.
class DeltaRows {
 public:
  DeltaRows(const LaneBox& box, double scale, const DeltaAxis& axis);
  double operator()(double samples) const {
    const double seconds = samples / SamplesPerSecond;
    return m_bottom - m_height * (seconds - m_low) / m_span;
  }

 private:
  double m_bottom = 0;
  double m_height = 0;
  double m_low = 0;
  double m_span = 1;
};

/// Left edge of the readout box, `boxWidth` wide, for the pointer at column x of a view `width`
/// wide (logical pixels): at the far side of the half away from the pointer, so that it hides
/// none of the traces around the pointer it describes; a box too wide for that sits beside the
/// pointer, `gap` from it, on the side where it fits.
int ReadoutBoxLeft(int pointerX, int boxWidth, int width, int margin, int gap);

/// Run colours in the analysis view.
enum class RunPalette { File, Distinct };

/// Eight colours that colour-blind readers tell apart, all readable on black.
inline constexpr std::array<PackedColor, 8> DistinctColours = {
    0x009FE6,  // orange (colour values are red + 256 × green + 65536 × blue)
    0xE9B456,  // sky blue
    0x739E00,  // bluish green
    0x42E4F0,  // yellow
    0xB27200,  // blue
    0x005ED5,  // vermillion
    0xA779CC,  // reddish purple
    0xE0E0E0,  // light grey
};

/// The colour run `row` (its position among the loaded replays) is drawn in: the file's colour
/// made readable on black, or the palette's.
PackedColor RunDrawColor(PackedColor fileColor, int row, RunPalette palette);

}  // namespace traxelo
