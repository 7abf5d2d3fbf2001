/*
 * Turns the visible replays of a session into a scene ready to paint: lane boxes, time ticks,
 * traces, button marks and label bands. Zoomed out, a trace is one span of rows per pixel column,
 * taken from summaries in cached pyramids; zoomed in, it is one point per sample. The builder
 * settles the layout, looks up the pyramids and reserves the traces on the calling thread, then
 * lets workers fill them, and joins the button marks at the end in row order. The free functions
 * at the end convert between samples and columns and serve the readout, with the same colours as
 * the traces.
 */
#include "analysis/AnalysisScene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/Workers.h"
#include "graph/GraphGeometry.h"

namespace traxelo {

namespace {

// Labels of the time axis at least this far apart (logical pixels).
constexpr double kTickSpacing = 70;
// The delta lane gets a tick per this many logical pixels of its height, two at least.
constexpr int kDeltaTickSpacing = 28;

// std::lround inline for the rows of a redraw, a few hundred thousand of them: y − trunc(y) is
// exact, so halves go away from zero as there.
int RoundRow(double y) {
  // A double beyond the range of the integer type must not be cast, so far-off rows are held at a
  // large finite value first.
  y = std::clamp(y, -1e9, 1e9);
  const auto i = static_cast<long long>(y);
  const double f = y - static_cast<double>(i);
  // 2.5 gives i = 2 and f = 0.5, hence 3; −2.5 gives i = −2 and f = −0.5, hence −3.
  return static_cast<int>(i + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0));
}

// A run for which the extras carry samples of their own is drawn from those, any other straight
// from the store. The reference returned is only good while the session keeps that data.
const ReplayData& SourceData(const ViewSession& s, const GraphExtras& e, int i) {
  const ReplaySource src = e.source(i);
  return src.Data != nullptr ? *src.Data : s.store().Data()[static_cast<std::size_t>(i)];
}

bool DeltaShown(const ViewSession& s) { return s.reference() >= 0 && s.warp() && s.timeDelta(); }

// Rounded rows of every value of a value lane, with the line's thickness around them.
struct RowTable {
  std::array<int, 256> Row{};  ///< by value + 128 for steering, by value otherwise
  // Shifts signed steering onto the table: −128 reads entry 0 and 127 entry 255. Values outside
  // the lane's range must not be passed, as the index is not checked.
  int Bias = 0;

  int at(int value) const { return Row[static_cast<std::size_t>(value + Bias)]; }
};

// Works out all 256 rows once per trace, so that the extent of a column costs two lookups. It
// rounds as the mean line does, which keeps the line and the extent on matching rows.
RowTable MakeRowTable(const LaneBox& box, double scale) {
  RowTable t;
  t.Bias = box.Which == Lane::Steering ? 128 : 0;
  const ValueRows row(box, scale);
  for (int i = 0; i < 256; ++i) t.Row[static_cast<std::size_t>(i)] = RoundRow(row(i - t.Bias));
  return t;
}

// Seconds over which a delta must grow to count as losing time: single steps of a sample would
// mark every stair of a steady loss, and not much else.
constexpr long long kRisingWindow = SamplesPerSecond;

// The extent's rows and the mean line's from the previous column's mean to this one's.
ColumnSpan SpanOf(int lowRow, int highRow, int lineFrom, int lineTo, int lineWidth) {
  // LineSpan sorts its two rows, so it does not matter that the highest throttle value has the
  // smallest row while the highest steering value has the largest.
  ColumnSpan span = LineSpan(lowRow, highRow, lineWidth);
  const ColumnSpan line = LineSpan(lineFrom, lineTo, lineWidth);
  span.LineTop = line.Top;
  span.LineBottom = line.Bottom;
  return span;
}

// Samples are stored in blocks of one second, so k splits into a block and a place in it. k counts
// from the run's own first sample and must lie within the run.
int SampleValue(const ReplayData& d, Lane lane, long long k) {
  const auto block = static_cast<std::size_t>(k / SamplesPerSecond);
  const auto at = static_cast<std::size_t>(k % SamplesPerSecond);
  switch (lane) {
    case Lane::Steering:
      // The stored byte is read as signed: 255 counts as −1.
      return static_cast<std::int8_t>(d.Steering[block][at]);
    case Lane::Throttle:
      return d.Acceleration[block][at];
    case Lane::Brake:
      return d.Brakes[block][at];
    default:
      return 0;
  }
}

// Anything but steering and throttle falls through to the brakes, so this is only for the three
// value lanes.
Channel ChannelOf(Lane lane) {
  return lane == Lane::Steering   ? Channel::Steering
         : lane == Lane::Throttle ? Channel::Acceleration
                                  : Channel::Brakes;
}

// Builds one scene and is then spent: build() appends to m_runs and m_colors without clearing
// them, so a second call on the same object would list the runs twice.
class SceneBuilder {
 public:
  SceneBuilder(const ViewSession& session, const AnalysisView& view, PyramidCache& cache,
               AnalysisScene& scene, int workers)
      : m_session(session), m_view(view), m_cache(cache), m_scene(scene), m_workers(workers) {}

  void build();

 private:
  // One trace, or one run's row of button marks, filled on whichever thread takes it: each
  // writes only its own trace or row.
  enum class JobKind { Value, Delta, FlatDelta, Buttons };
  // The pointers are borrowed from the scene's layout and the pyramid cache, so neither may change
  // until the jobs are done.
  struct Job {
    JobKind Kind = JobKind::Value;
    // An index and not a pointer, since reserving a later trace can move the vector.
    std::size_t Index = 0;  ///< in m_scene.Traces, or the run's row
    const LaneBox* Box = nullptr;
    const MinMaxPyramid* Replay = nullptr;
    const DeltaPyramid* Delta = nullptr;
    // The place on the time axis of the run's first sample; subtracting it from an axis sample
    // gives the run's own sample.
    long long Offset = 0;
  };

  std::size_t nextTrace(Lane lane, int replay, PackedColor color);
  void run(const Job& job, std::vector<RunSummary>& summaries);
  void valueTrace(LaneTrace& t, const LaneBox& box, const MinMaxPyramid& p, long long offset,
                  std::vector<RunSummary>& summaries) const;
  void deltaTrace(LaneTrace& t, const LaneBox& box, const DeltaPyramid& p, long long from,
                  std::vector<RunSummary>& summaries) const;
  void flatDelta(LaneTrace& t, const LaneBox& box, long long from, long long count) const;
  void buttonRow(int row, PackedColor color, const MinMaxPyramid& p, long long offset,
                 std::vector<ButtonMark>& marks) const;
  void columnStarts();
  DeltaAxis deltaAxis(const LaneBox& box);

  const ViewSession& m_session;
  const AnalysisView& m_view;
  PyramidCache& m_cache;
  AnalysisScene& m_scene;
  GraphExtras m_extras;
  // Whether traces are filled as columns (true) or as points; set once in build() before any trace
  // is reserved.
  bool m_envelope = false;
  double m_pixelsPerSample = 0;
  std::vector<int> m_runs;  ///< visible store indices in row order
  // Runs parallel to m_runs: the same index means the same row.
  std::vector<PackedColor> m_colors;
  int m_workers = 1;
  std::vector<std::vector<ButtonMark>> m_rowMarks;  ///< each run's, joined in row order
};

// Column c covers the samples from ColumnStart[c] up to, but without, ColumnStart[c + 1], which is
// why there is one entry more than columns. Range 0 to 1000 on 400 columns starts them at 0, 3, 5,
// 8, so they hold three or two samples in turn.
void SceneBuilder::columnStarts() {
  const int w = m_view.Width;
  const TimeRange r = m_view.Range;
  std::vector<long long>& starts = m_scene.ColumnStart;
  starts.resize(static_cast<std::size_t>(w) + 1);
  for (int c = 0; c <= w; ++c) {
    // The inverse formula can miss by a sample through rounding. The two loops move the guess
    // until it is the first sample that EnvelopeColumn puts at c or later, so both agree on every
    // column edge. They rely on a positive span.
    auto k = static_cast<long long>(std::ceil(r.From + c * r.span() / w));
    while (EnvelopeColumn(r, w, k - 1) >= c) --k;
    while (EnvelopeColumn(r, w, k) < c) ++k;
    starts[static_cast<std::size_t>(c)] = k;
  }
}

// Takes over a trace left from an earlier build where there is one, so its vectors keep their
// storage. Only the first TraceCount traces belong to the current scene; those past it are stale.
std::size_t SceneBuilder::nextTrace(Lane lane, int replay, PackedColor color) {
  if (m_scene.TraceCount == m_scene.Traces.size()) m_scene.Traces.emplace_back();
  LaneTrace& t = m_scene.Traces[m_scene.TraceCount];
  t.Which = lane;
  t.Replay = replay;
  t.Color = color;
  t.Envelope = m_envelope;
  t.Points.clear();
  // An envelope's loop writes every column.
  if (m_envelope)
    t.Columns.resize(static_cast<std::size_t>(m_view.Width));
  else
    t.Columns.clear();
  return m_scene.TraceCount++;
}

// Called from the worker threads. `summaries` is the worker's own scratch space, whose contents
// mean nothing from one job to the next.
void SceneBuilder::run(const Job& job, std::vector<RunSummary>& summaries) {
  switch (job.Kind) {
    case JobKind::Value:
      valueTrace(m_scene.Traces[job.Index], *job.Box, *job.Replay, job.Offset, summaries);
      break;
    case JobKind::Delta:
      deltaTrace(m_scene.Traces[job.Index], *job.Box, *job.Delta, job.Offset, summaries);
      break;
    case JobKind::FlatDelta:
      // The reference has no delta pyramid; its replay pyramid only tells how long the line is.
      flatDelta(m_scene.Traces[job.Index], *job.Box, job.Offset, job.Replay->samples());
      break;
    case JobKind::Buttons:
      buttonRow(static_cast<int>(job.Index), m_colors[job.Index], *job.Replay, job.Offset,
                m_rowMarks[job.Index]);
      break;
  }
}

// Fills one steering, throttle or brake trace. Columns show the extent of their samples plus a
// line through their means, points show the samples themselves.
void SceneBuilder::valueTrace(LaneTrace& t, const LaneBox& box, const MinMaxPyramid& p,
                              long long offset, std::vector<RunSummary>& summaries) const {
  const long long n = p.samples();
  const ReplayData& d = p.data();
  const int lw = m_scene.LineWidth;
  const ValueRows valueRow(box, m_view.Scale);
  if (m_envelope) {
    const RowTable rows = MakeRowTable(box, m_view.Scale);
    // Every column's summary first, then their rows: the rows' divisions then follow one
    // another instead of each waiting behind a column's branches.
    summaries.resize(static_cast<std::size_t>(m_view.Width));
    p.summaries(ChannelOf(t.Which), m_scene.ColumnStart, offset, summaries);
    bool hasPrevious = false;
    int previous = 0;
    for (int c = 0; c < m_view.Width; ++c) {
      const RunSummary& s = summaries[static_cast<std::size_t>(c)];
      if (s.Count == 0) {
        t.Columns[static_cast<std::size_t>(c)] = ColumnSpan{};
        // Breaks the mean line, so that it does not run across columns without samples.
        hasPrevious = false;
        continue;
      }
      // The mean is seldom a whole number, so it goes through the formula and not the table:
      // samples 0, 255 and 255 give 170, but 0 and 255 give 127.5.
      const int now = RoundRow(valueRow(static_cast<double>(s.Sum) / static_cast<double>(s.Count)));
      t.Columns[static_cast<std::size_t>(c)] = SpanOf(rows.at(s.Extent.Min), rows.at(s.Extent.Max),
                                                      hasPrevious ? previous : now, now, lw);
      previous = now;
      hasPrevious = true;
    }
    return;
  }
  const TimeRange r = m_view.Range;
  // Takes in a sample beyond each edge so that the line reaches the border of the picture, but
  // stays within the run. A view from 10.5 to 20.5 takes samples 9 to 22; a run wholly out of view
  // leaves from > to and no points.
  const long long from = std::max(static_cast<long long>(std::floor(r.From)) - 1, offset);
  const long long to = std::min(static_cast<long long>(std::ceil(r.To)) + 1, offset + n - 1);
  for (long long k = from; k <= to; ++k) {
    const int v = SampleValue(d, t.Which, k - offset);
    t.Points.push_back({static_cast<float>((static_cast<double>(k) - r.From) * m_pixelsPerSample),
                        static_cast<float>(valueRow(v)), false});
  }
}

// Like valueTrace, with deltas for values and a thicker line where the delta grows. The scene's
// delta axis must be set before this runs.
void SceneBuilder::deltaTrace(LaneTrace& t, const LaneBox& box, const DeltaPyramid& p,
                              long long from, std::vector<RunSummary>& summaries) const {
  const DeltaAxis& axis = *m_scene.Delta;
  const long long n = p.count();
  const int lw = m_scene.LineWidth;
  const int rising = m_scene.RisingLineWidth;
  const DeltaRows deltaRow(box, m_view.Scale, axis);
  const auto row = [&](long long samples) {
    return RoundRow(deltaRow(static_cast<double>(samples)));
  };
  if (m_envelope) {
    summaries.resize(static_cast<std::size_t>(m_view.Width));
    p.summaries(m_scene.ColumnStart, from, summaries);
    bool hasPrevious = false;
    int previous = 0;
    for (int c = 0; c < m_view.Width; ++c) {
      const RunSummary& s = summaries[static_cast<std::size_t>(c)];
      if (s.Count == 0) {
        t.Columns[static_cast<std::size_t>(c)] = ColumnSpan{};
        hasPrevious = false;
        continue;
      }
      const ValueExtent e = s.Extent;
      // The column's last sample in the run's own count. The column may reach past the run's end,
      // hence the cap on the next line.
      const long long last = m_scene.ColumnStart[static_cast<std::size_t>(c) + 1] - 1 - from;
      const long long b = std::min(last, n - 1);
      const int now = RoundRow(deltaRow(static_cast<double>(s.Sum) / static_cast<double>(s.Count)));
      // Judged at the column's last sample alone, against the delta kRisingWindow samples before
      // it. The run's first second has nothing to compare with and never counts as rising.
      const bool up = b >= kRisingWindow && p.at(b) > p.at(b - kRisingWindow);
      ColumnSpan& span = t.Columns[static_cast<std::size_t>(c)];
      span = SpanOf(row(e.Min), row(e.Max), hasPrevious ? previous : now, now, up ? rising : lw);
      // Set after SpanOf, whose result replaces the whole span and would wipe the flag.
      span.Rising = up;
      previous = now;
      hasPrevious = true;
    }
    return;
  }
  const TimeRange r = m_view.Range;
  const long long kFrom = std::max(static_cast<long long>(std::floor(r.From)) - 1, from);
  const long long kTo = std::min(static_cast<long long>(std::ceil(r.To)) + 1, from + n - 1);
  for (long long k = kFrom; k <= kTo; ++k) {
    const long long i = k - from;
    const long long d = p.at(i);
    t.Points.push_back({static_cast<float>((static_cast<double>(k) - r.From) * m_pixelsPerSample),
                        static_cast<float>(deltaRow(static_cast<double>(d))),
                        i >= kRisingWindow && d > p.at(i - kRisingWindow)});
  }
}

// The reference differs from itself by nothing, so its trace is a level line on the row of zero,
// as long as the run.
void SceneBuilder::flatDelta(LaneTrace& t, const LaneBox& box, long long from,
                             long long count) const {
  const int y = static_cast<int>(std::lround(DeltaRow(box, m_view.Scale, *m_scene.Delta, 0)));
  if (m_envelope) {
    for (int c = 0; c < m_view.Width; ++c) {
      const long long first = m_scene.ColumnStart[static_cast<std::size_t>(c)];
      const long long end = m_scene.ColumnStart[static_cast<std::size_t>(c) + 1];
      // Left blank where the column ends before the run, starts after it or holds no sample at
      // all.
      t.Columns[static_cast<std::size_t>(c)] = end <= from || first >= from + count || first >= end
                                                   ? ColumnSpan{}
                                                   : SpanOf(y, y, y, y, m_scene.LineWidth);
    }
    return;
  }
  const TimeRange r = m_view.Range;
  // Two end points are enough for a level line. A run of 100 samples from 0 in a view from 200 to
  // 300 gives a = 199 and b = 99, and nothing is drawn.
  const double a = std::max(static_cast<double>(from), std::floor(r.From) - 1);
  const double b = std::min(static_cast<double>(from + count - 1), std::ceil(r.To) + 1);
  if (a > b) return;
  t.Points.push_back({static_cast<float>((a - r.From) * m_pixelsPerSample), static_cast<float>(y)});
  t.Points.push_back({static_cast<float>((b - r.From) * m_pixelsPerSample), static_cast<float>(y)});
}

// Collects one run's marks from left to right, joining presses of one kind that overlap or touch
// on screen. The joining looks only at a kind's last mark, so columns and samples must come in
// rising order.
void SceneBuilder::buttonRow(int row, PackedColor color, const MinMaxPyramid& p, long long offset,
                             std::vector<ButtonMark>& marks) const {
  marks.clear();
  // Each kind's last mark, which a press that touches it lengthens.
  std::array<long long, 6> open{};
  open.fill(-1);
  // A one-sample press stays a visible mark at any zoom.
  const int shortest = DevicePixels(2, m_view.Scale);
  // Bit k of `kinds` stands for kind k. Only the lowest six bits may be set, as `open` has no
  // entry beyond them.
  const auto addKinds = [&](unsigned kinds, int left, int right) {
    right = std::max(right, left + shortest);
    for (int kind = 0; kinds != 0; ++kind, kinds >>= 1) {
      if ((kinds & 1u) == 0) continue;
      long long& last = open[static_cast<std::size_t>(kind)];
      // With marks at least 2 wide, a press in column 10 covers 10 to 12. One in column 11
      // lengthens it to 13, and one in column 14 starts a new mark.
      if (last >= 0 && marks[static_cast<std::size_t>(last)].Right >= left) {
        ButtonMark& m = marks[static_cast<std::size_t>(last)];
        m.Right = std::max(m.Right, right);
        continue;
      }
      // Remembers an index, because adding marks can move the vector.
      last = std::ssize(marks);
      marks.push_back({row, kind, left, right, color});
    }
  };
  const long long n = p.samples();
  if (m_envelope) {
    for (int c = 0; c < m_view.Width; ++c) {
      const long long first = m_scene.ColumnStart[static_cast<std::size_t>(c)] - offset;
      const long long last = m_scene.ColumnStart[static_cast<std::size_t>(c) + 1] - 1 - offset;
      // Columns before or after the run, or without a sample, have no buttons to ask for.
      if (last < 0 || first >= n || first > last) continue;
      addKinds(p.buttonKinds(first, last), c, c + 1);
    }
    return;
  }
  const TimeRange r = m_view.Range;
  const long long from = std::max(static_cast<long long>(std::floor(r.From)) - 1, offset);
  const long long to = std::min(static_cast<long long>(std::ceil(r.To)) + 1, offset + n - 1);
  for (long long k = from; k <= to; ++k) {
    const unsigned kinds =
        ButtonKindBit(p.data().Buttons[static_cast<std::size_t>((k - offset) / SamplesPerSecond)]
                                      [static_cast<std::size_t>((k - offset) % SamplesPerSecond)]);
    if (kinds == 0) continue;
    const auto left =
        static_cast<int>(std::floor((static_cast<double>(k) - r.From) * m_pixelsPerSample));
    const auto right =
        static_cast<int>(std::floor((static_cast<double>(k + 1) - r.From) * m_pixelsPerSample));
    // Neighbouring samples share an edge, so a held button becomes one mark: at 2.5 pixels per
    // sample, samples 1 and 2 give 2 to 5 and 5 to 7, joined to 2 to 7.
    addKinds(kinds, left, std::max(left + 1, right));
  }
}

// Fits the delta scale to the part of the visible runs that is in view, so it changes with zooming
// and scrolling. Both bounds start at zero, which keeps the reference's line inside.
DeltaAxis SceneBuilder::deltaAxis(const LaneBox& box) {
  long long lowest = 0;
  long long highest = 0;
  const int ref = m_session.reference();
  const TimeRange r = m_view.Range;
  for (const int i : m_runs) {
    if (i == ref) continue;
    const WarpedReplay* w = m_session.warped(i);
    if (w == nullptr) continue;
    const DeltaPyramid& p = m_cache.delta(m_session.id(i), m_session.id(ref), w->deltaMap());
    const long long from = m_extras.source(i).Offset;
    // The view is given in axis samples, the pyramid counts from the run's first one.
    const ValueExtent e = p.extent(static_cast<long long>(std::floor(r.From)) - from,
                                   static_cast<long long>(std::ceil(r.To)) - from);
    if (e.empty()) continue;
    lowest = std::min<long long>(lowest, e.Min);
    highest = std::max<long long>(highest, e.Max);
  }
  // A lane 105 pixels high at scale 1 allows 105 / 28 = 3 steps.
  const int ticks = std::max(2, box.Height / DevicePixels(kDeltaTickSpacing, m_view.Scale));
  return ComputeDeltaAxis(lowest, highest, ticks);
}

// The order matters: the layout comes before the jobs that point into it, the column starts before
// anything filled by column, and the delta axis before the delta jobs.
void SceneBuilder::build() {
  const ReplayStore& store = m_session.store();
  m_extras = m_session.extras();
  for (int i = 0; i < store.Count(); ++i) {
    if (store.Visible()[static_cast<std::size_t>(i)] == 0) continue;
    // Hidden runs are skipped, yet colours go by the place in the store, so hiding one run does
    // not recolour the others.
    m_runs.push_back(i);
    m_colors.push_back(RunDrawColor(store.ColorValue(i), i, m_view.Palette));
  }
  LaneSet lanes = m_view.Lanes;
  // Dropped before the layout, so that the other lanes share its room.
  if (!DeltaShown(m_session)) lanes.set(Lane::Delta, false);
  m_scene.Layout = LayOutLanes(m_view.Width, m_view.Height, m_view.Scale, lanes,
                               static_cast<int>(m_runs.size()));
  m_scene.LineWidth = DevicePixels(1, m_view.Scale);
  m_scene.RisingLineWidth = DevicePixels(3, m_view.Scale);
  m_scene.Ticks = TimeAxisTicks(m_view.Range, m_view.Width, kTickSpacing * m_view.Scale);
  m_scene.TraceCount = 0;
  m_scene.Marks.clear();
  m_scene.Delta.reset();
  // An empty picture still gets its layout and an empty scene. The negated test also stops a span
  // that is not a number, and the division below needs a positive one.
  if (m_view.Width <= 0 || !(m_view.Range.span() > 0)) return;
  m_pixelsPerSample = m_view.Width / m_view.Range.span();
  // More than one sample per pixel: 6000 samples on 1500 pixels make columns of four, 1000 samples
  // on 1500 pixels make points.
  m_envelope = m_view.Range.span() > m_view.Width;
  if (m_envelope) columnStarts();

  m_cache.beginFrame();
  const int ref = m_session.reference();
  const auto pyramidOf = [&](int i) -> const MinMaxPyramid& {
    const bool warped = m_extras.source(i).Data != nullptr;
    // Warped samples depend on the reference, so its id is part of the key; 0 marks the replay's
    // own samples. Without it a change of reference could find the wrong pyramid.
    return m_cache.replay(m_session.id(i), warped ? m_session.id(ref) : 0,
                          SourceData(m_session, m_extras, i));
  };
  // The pyramids are found or built here, on this thread; the jobs only read them.
  std::vector<Job> jobs;
  for (const Lane lane : {Lane::Steering, Lane::Throttle, Lane::Brake}) {
    const LaneBox* box = m_scene.Layout.find(lane);
    if (box == nullptr) continue;
    for (std::size_t row = 0; row < m_runs.size(); ++row) {
      const int i = m_runs[row];
      jobs.push_back({JobKind::Value, nextTrace(lane, i, m_colors[row]), box, &pyramidOf(i),
                      nullptr, m_extras.source(i).Offset});
    }
  }
  if (m_scene.Layout.find(Lane::Buttons) != nullptr) {
    // Sized before the jobs start, so that each can write its own entry while the vector itself
    // stays put.
    m_rowMarks.resize(m_runs.size());
    for (std::size_t row = 0; row < m_runs.size(); ++row) {
      const int i = m_runs[row];
      jobs.push_back(
          {JobKind::Buttons, row, nullptr, &pyramidOf(i), nullptr, m_extras.source(i).Offset});
    }
  }
  if (const LaneBox* box = m_scene.Layout.find(Lane::Delta)) {
    // Must be there before any delta job runs, as both kinds read it without a check.
    m_scene.Delta = deltaAxis(*box);
    for (std::size_t row = 0; row < m_runs.size(); ++row) {
      const int i = m_runs[row];
      const long long offset = m_extras.source(i).Offset;
      if (i == ref) {
        jobs.push_back({JobKind::FlatDelta, nextTrace(Lane::Delta, i, m_colors[row]), box,
                        &pyramidOf(i), nullptr, offset});
        continue;
      }
      const WarpedReplay* w = m_session.warped(i);
      // Without a correspondence to the reference there is no delta to draw; the run's other lanes
      // are not affected.
      if (w == nullptr) continue;
      const DeltaPyramid& p = m_cache.delta(m_session.id(i), m_session.id(ref), w->deltaMap());
      jobs.push_back(
          {JobKind::Delta, nextTrace(Lane::Delta, i, m_colors[row]), box, nullptr, &p, offset});
    }
  }
  // One scratch vector per worker, so that no two threads share one; RunJobs must hand out worker
  // numbers below this count.
  std::vector<std::vector<RunSummary>> summaries(static_cast<std::size_t>(std::max(1, m_workers)));
  RunJobs(jobs.size(), m_workers, [&](std::size_t job, int worker) {
    run(jobs[job], summaries[static_cast<std::size_t>(worker)]);
  });
  // Needs every button job finished. Joining by row makes the order of marks independent of which
  // thread was quicker.
  for (const std::vector<ButtonMark>& marks : m_rowMarks)
    m_scene.Marks.insert(m_scene.Marks.end(), marks.begin(), marks.end());
  m_cache.endFrame();
}

}  // namespace

// Rows are inclusive at both ends, and an even width puts its extra row below: rows 5 to 8 at
// width 4 become 4 to 10, at width 1 they stay 5 to 8.
ColumnSpan LineSpan(int a, int b, int lineWidth) {
  ColumnSpan span;
  span.Top = std::min(a, b) - (lineWidth - 1) / 2;
  span.Bottom = std::max(a, b) + (lineWidth - 1 - (lineWidth - 1) / 2);
  span.LineTop = span.Top;
  span.LineBottom = span.Bottom;
  return span;
}

TimeRange WholeRace(const ViewSession& session) {
  // Every replay where its own samples lie: a warped run is drawn inside its reference's span,
  // so the range depends neither on visibility nor on which correspondences have arrived.
  const ReplayStore& store = session.store();
  // Starting from 0 and RaceStartSample gives a range even when no replay is loaded.
  long long from = 0;
  long long to = RaceStartSample;
  for (int i = 0; i < store.Count(); ++i) {
    const long long offset = session.offset(i);
    from = std::min(from, offset);
    to = std::max(to, offset + MinMaxPyramid::SamplesOf(store.Data()[static_cast<std::size_t>(i)]));
  }
  return {static_cast<double>(from), static_cast<double>(to)};
}

// The inverse of ColumnOf. A view without width gives the start of the range and avoids a division
// by zero.
double AxisSampleAt(TimeRange range, int width, double x) {
  return width > 0 ? range.From + x * range.span() / width : range.From;
}

double ColumnOf(TimeRange range, int width, double k) {
  return range.span() > 0 ? (k - range.From) * width / range.span() : 0;
}

// Rounds down, not towards zero: a sample just left of the view, at −0.4, belongs to column −1 and
// must not slip into column 0. The span must not be zero.
long long EnvelopeColumn(TimeRange range, int width, long long k) {
  return static_cast<long long>(
      std::floor((static_cast<double>(k) - range.From) * width / range.span()));
}

void BuildAnalysisScene(const ViewSession& session, const AnalysisView& view, PyramidCache& cache,
                        AnalysisScene& scene, int workers) {
  // A fresh builder for every scene, while `scene` itself can be passed in again to reuse its
  // traces.
  SceneBuilder(session, view, cache, scene, workers).build();
  scene.Bands =
      PlaceBands(view.Bands, view.Range, view.Width, DevicePixels(BandLabelWidth, view.Scale));
}

void AnalysisReadout(const ViewSession& session, long long k, RunPalette palette,
                     std::vector<ReadoutRow>& rows) {
  ReadoutThrough(session.store(), session.mappings(), k, rows);
  // Goes by the replay's place in the store, as the traces do, so a readout row has the colour of
  // its line.
  for (ReadoutRow& row : rows) row.Color = RunDrawColor(row.Color, row.Replay, palette);
}

}  // namespace traxelo
