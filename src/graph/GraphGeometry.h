#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/GraphTypes.h"

namespace traxelo {

/// Rounds a coordinate to a pixel, halves to the even neighbour (clamped to int's range).
int RoundPixel(long double v);

/// The same for a single-precision coordinate, without a library call in the usual range:
/// adding 1.5 × 2^23 leaves a float whose spacing is 1, so the addition itself rounds
/// (halves to even) and the subtraction is exact.
inline int RoundPixel(float v) {
  if (v > -4194304.0f && v < 4194304.0f) {
    constexpr float kMagic = 12582912.0f;
    return static_cast<int>((v + kMagic) - kMagic);
  }
  return RoundPixel(static_cast<long double>(v));
}

/// `SampleStep`: GraphWidth / MaxSeconds / 32 × zoom, worked out in extended precision.
float ComputeSampleStep(int graphWidth, int maxSeconds, int zoom);

/// scaleY: GraphHeight / 256, worked out in extended precision.
float ComputeScaleY(int graphHeight);

/// y of an acceleration or brake value v (0…255): Baseline − v × scaleY − 5.
float ValueY(int baseline, float scaleY, int v);

/// y of a signed steering value s (−128…127): Baseline − (128 − s) × scaleY − 5.
float SteeringY(int baseline, float scaleY, int s);

/// y of the glyph row of a replay's row number.
constexpr int GlyphRowY(int row) { return GlyphRowPitch * row + GlyphRowTop; }

/// The scroll bar's maximum: the zoomed graph is `zoom` widths wide, one of them in view.
constexpr int ScrollMaximum(int zoom, int graphWidth) { return (zoom - 1) * graphWidth; }

/// Glyph pattern of a button code, or −1 for a code that draws nothing.
int GlyphPattern(std::uint8_t code);

/// The layout values for a surface size: `VisibleRows`, `GraphLeft`, `Baseline`, `GraphWidth`,
/// `GraphHeight`, `MaxSeconds`, and `SampleStep` for the zoom.
GraphLayout ComputeLayout(const ReplayStore& inputs, int surfaceWidth, int surfaceHeight, int zoom);

/// The same with shifted or warped replays: `MaxSeconds` covers every visible replay's last
/// sample where it is drawn (whole seconds, rounded up).
GraphLayout ComputeLayout(const ReplayStore& inputs, int surfaceWidth, int surfaceHeight, int zoom,
                          const GraphExtras& extras);

/// Where the running single-precision sum x(k + 1) = x(k) + step stands after k steps.
struct RunningSum {
  float X = 0;
  long long K = 0;
};

/// Advances the running sum from x(0) = x0 to the smallest k at which the next value
/// x(k + 1) reaches `limit` or equals x(k) (the sum has stopped growing), or to k = maxSteps,
/// whichever comes first. Gives exactly the floats of the step-by-step loop, but jumps across
/// runs of equal increments.
RunningSum AdvanceRunningSum(float x0, float step, float limit, long long maxSteps = LLONG_MAX);

/// Sample positions for origin x0 = GraphLeft − scroll, `SampleStep` and right edge, into `out`,
/// reusing its memory.
void ComputeSamplePositions(float x0, float step, int right, SamplePositions& out);

/// One whole second of the time scale.
struct TimeTick {
  long long Sample = 0;  ///< j
  int X = 0;             ///< m, the rounded position x(j + 1)
  bool Long = false;     ///< every tenth second from the start
  std::string Label;     ///< empty when the label is skipped
};

/// Ticks of the time scale that can show (x ≥ 0), in drawing order, with their labels.
std::vector<TimeTick> TimeScale(const SamplePositions& positions);

/// Rounded y of every byte value of one channel, and whether a sample of it draws a segment.
struct ChannelYTable {
  std::array<int, 256> Y{};
  std::array<bool, 256> Drawable{};
  bool AllDrawable = true;
  int StartY = 0;        ///< rounded y of the polyline's start point
  std::uint8_t KeyMask;  ///< y is monotone in (byte ^ KeyMask)
};

/// The axis samples of a redraw whose segments can show: from the first whose end x(k + 1)
/// rounds to column 0 or right of it, to the last the loops draw (the first to reach the right
/// edge). First > Last when none shows.
struct AxisRange {
  long long First = 0;
  long long Last = -1;
};
AxisRange VisibleAxisRange(float x0, float step, int right);

/// The delta of a trace at axis sample k in samples, if the trace holds k.
inline bool DeltaAt(const DeltaTrace& t, long long k, long long& delta) {
  const long long i = k - t.From;
  if (i < 0 || i >= static_cast<long long>(t.Map.size())) return false;
  delta = static_cast<long long>(t.Map[static_cast<std::size_t>(i)]) - i;
  return true;
}

/// The symmetric delta scale in samples for the largest |delta| in view: the first of ¼, ½,
/// 1, 2, 5, 10, 20, 50, … seconds that holds it.
long long DeltaScaleSamples(long long largest);

/// The scale for the delta traces over the axis samples of `range`.
long long DeltaScaleSamples(std::span<const DeltaTrace> traces, AxisRange range);

/// y of a delta (samples) on scale `scale`: 0 on the steering middle line, +scale at the top
/// of the steering range (the run behind), −scale at its bottom: Baseline − (128 + 128 × delta
/// / scale) × scaleY − 5.
float DeltaY(int baseline, float scaleY, long long delta, long long scale);

/// The y table of a trace channel (steering, acceleration or brakes) for the layout.
ChannelYTable MakeYTable(Channel channel, int baseline, float scaleY);

}  // namespace traxelo
