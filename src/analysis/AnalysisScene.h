#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/AnalysisLayout.h"
#include "analysis/AnalysisTime.h"
#include "analysis/AxisBands.h"
#include "analysis/PyramidCache.h"
#include "analysis/Workers.h"
#include "graph/Readout.h"
#include "graph/ViewSession.h"

namespace traxelo {

/// The analysis view's own settings: its time range, lanes and palette, and the picture's size
/// in device pixels on a screen of `Scale`.
struct AnalysisView {
  TimeRange Range;
  LaneSet Lanes = LaneSet::defaults(false);
  RunPalette Palette = RunPalette::File;
  int Width = 0;
  int Height = 0;
  double Scale = 1;
  std::vector<AxisBand> Bands;  ///< stretches shaded behind the traces (corners); none by default
};

/// One pixel column of an envelope: rows Top … Bottom hold every sample of the column (Top >
/// Bottom: none; the painter draws its edges, joined to the neighbours'), and LineTop …
/// LineBottom is the solid line from the previous column's mean to this one's. Drawing the
/// extent as edges rather than filled keeps a run that toggles (keys) from hiding the others,
/// and its mean shows how much it pressed.
struct ColumnSpan {
  int Top = 1;
  int Bottom = 0;
  int LineTop = 1;
  int LineBottom = 0;
  bool Rising = false;  ///< delta lane: the run lost time over the second up to this column
};

/// Rows of a line `lineWidth` thick through rows a and b.
ColumnSpan LineSpan(int a, int b, int lineWidth);

/// A sample's point of a trace drawn as a line, in device pixels.
struct TracePoint {
  float X = 0;
  float Y = 0;
  bool Rising = false;  ///< delta lane: the run lost time over the second up to this sample
};

/// One run's trace in one lane: a span per pixel column where a column covers more than one
/// sample (the envelope), else a line through the samples.
struct LaneTrace {
  Lane Which = Lane::Steering;
  int Replay = 0;  ///< store index
  PackedColor Color = 0;
  bool Envelope = false;
  std::vector<ColumnSpan> Columns;  ///< Width entries when Envelope
  std::vector<TracePoint> Points;   ///< consecutive samples, when not
};

/// A merged stretch of presses of one button kind in one run's row.
struct ButtonMark {
  int Row = 0;    ///< the run's row in the buttons lane
  int Kind = 0;   ///< the glyph pattern, 0 … 5
  int Left = 0;   ///< first device column
  int Right = 0;  ///< one past the last
  PackedColor Color = 0;
};

/// Everything the analysis painter draws, in device pixels.
struct AnalysisScene {
  LaneLayout Layout;
  std::vector<TimeAxisTick> Ticks;
  std::optional<DeltaAxis> Delta;  ///< set while the delta lane shows
  std::vector<LaneTrace> Traces;   ///< in drawing order; only the first TraceCount are current
  std::size_t TraceCount = 0;
  std::vector<ButtonMark> Marks;
  int LineWidth = 1;                   ///< device pixels of a trace
  int RisingLineWidth = 3;             ///< device pixels of a delta trace where it rises
  std::vector<long long> ColumnStart;  ///< envelope: first axis sample of each column, and the end
  std::vector<BandColumns> Bands;      ///< the view's bands on the picture
};

/// Logical pixels a band's label is given on the axis ("T12").
inline constexpr int BandLabelWidth = 24;

/// The whole race on the time axis: from the earliest start to the latest end of every loaded
/// replay's own samples at its offset, lead-in included; hidden replays count too.
TimeRange WholeRace(const ViewSession& session);

/// The axis sample under device column x (fractional columns allowed).
double AxisSampleAt(TimeRange range, int width, double x);
/// The device column (fractional) of axis sample k.
double ColumnOf(TimeRange range, int width, double k);
/// The column whose envelope holds axis sample k: floor((k − From) × width / span).
long long EnvelopeColumn(TimeRange range, int width, long long k);

/// Lays out the lanes and the time axis and fills every trace and button mark of the session's
/// visible replays for `view`, reusing `scene`'s memory; pyramids come from `cache`. The traces
/// are shared among up to `workers` threads; the scene is the same for any number.
void BuildAnalysisScene(const ViewSession& session, const AnalysisView& view, PyramidCache& cache,
                        AnalysisScene& scene, int workers = RedrawWorkers());

/// The readout at axis sample k: ReadoutThrough's rows with each run's drawing colour.
void AnalysisReadout(const ViewSession& session, long long k, RunPalette palette,
                     std::vector<ReadoutRow>& rows);

}  // namespace traxelo
