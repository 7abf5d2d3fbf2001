#include "coach/Laps.h"

#include <algorithm>
#include <cmath>

#include "coach/Signals.h"

namespace traxelo::coach {
namespace {

// A finish is a lift that never ends: at least this long without throttle up to the file's end …
constexpr int FinishTailSamples = 5 * SamplesPerSecond / 2;
// … and no brake at first, which tells it from a long braking zone where the file was cut.
constexpr int FinishCoastSamples = 29;
// The pattern searched for: the steering of this long before the finish line.
constexpr int PatternSamples = 30 * SamplesPerSecond;
// A crossing is placed by this long of steering either side of it.
constexpr int SpanSamples = 15 * SamplesPerSecond;
// The shortest lap looked for; a lap must hold the whole pattern.
constexpr int MinLapSamples = 35 * SamplesPerSecond;
// The longest lap looked for before a finish.
constexpr int MaxLapSamples = 600 * SamplesPerSecond;
// The first lap may take this much longer than a flying one: the standing start.
constexpr int StandingStartSamples = 10 * SamplesPerSecond;
// A lap this many times the pattern's length (a spin, a stop) is still looked for.
constexpr int SlowLapFactor = 3;
// Steering is compared through a moving average this wide either side: it evens out sawing at
// the wheel, which differs from lap to lap.
constexpr int LapSmoothing = 4;
// The coarse search runs on averages of this many samples.
constexpr int Coarse = 16;
constexpr int BroadBlocks = 1;
// … and the refinement on averages of this many.
constexpr int Mid = 4;
// Lap-to-lap and driver-to-driver pace stays within these time scales of the pattern.
constexpr double MinScale = 0.86, MaxScale = 1.14, ScaleStep = 0.02;
// One driver's laps stay within this many scale steps of each other.
constexpr int ScaleReach = 2;
// A repetition of the pattern correlates at least this well with it.
constexpr double MinCorrelation = 0.7;
// A whole lap repeats less exactly than its last half minute: pace drifts over a lap.
constexpr double LapCorrelation = 0.6;
// A last lap's start repeats nearly as well as the best start found further back.
constexpr double RepeatMargin = 0.2;
// … and its last half minute within this of the best match of it.
constexpr double TailMargin = 0.05;

// Normalised correlation of a zero-mean, unit-norm pattern with Y[end − length, end). With
// `prefix` the window's sums come from running totals (for the coarse series, matched at every
// place); without, they are summed on the spot (for the long series, matched at a few).
class Matcher {
 public:
  Matcher(const std::vector<double>& y, bool prefix) : m_y(y) {
    if (!prefix) return;
    m_prefix.assign(y.size() + 1, 0);
    m_prefix2.assign(y.size() + 1, 0);
    for (std::size_t i = 0; i < y.size(); ++i) {
      m_prefix[i + 1] = m_prefix[i] + y[i];
      m_prefix2[i + 1] = m_prefix2[i] + y[i] * y[i];
    }
  }
  double At(const std::vector<double>& p, int end) const {
    const int len = static_cast<int>(p.size());
    const int a = end - len;
    if (a < 0 || end > static_cast<int>(m_y.size())) return -1;
    double dot = 0, sum = 0, sum2 = 0;
    if (m_prefix.empty()) {
      for (int k = 0; k < len; ++k) {
        const double v = m_y[a + k];
        dot += p[k] * v;
        sum += v;
        sum2 += v * v;
      }
    } else {
      for (int k = 0; k < len; ++k) dot += p[k] * m_y[a + k];
      sum = m_prefix[end] - m_prefix[a];
      sum2 = m_prefix2[end] - m_prefix2[a];
    }
    const double var = sum2 - sum * sum / len;
    return var <= 1e-9 ? 0 : dot / std::sqrt(var);
  }

 private:
  const std::vector<double>& m_y;
  std::vector<double> m_prefix, m_prefix2;
};

// `values` less their mean, scaled to unit norm.
std::vector<double> Normalised(std::vector<double> values) {
  double mean = 0;
  for (double v : values) mean += v;
  mean /= values.empty() ? 1 : static_cast<double>(values.size());
  double norm = 0;
  for (double& v : values) {
    v -= mean;
    norm += v * v;
  }
  norm = std::sqrt(norm);
  if (norm > 0)
    for (double& v : values) v /= norm;
  return values;
}

// `values` stretched to `length` samples by linear interpolation, zero-mean, unit norm.
std::vector<double> Resampled(const std::vector<double>& values, int length) {
  std::vector<double> out(static_cast<std::size_t>(length));
  const int n = static_cast<int>(values.size());
  for (int k = 0; k < length; ++k) {
    const double x = length > 1 ? static_cast<double>(k) * (n - 1) / (length - 1) : 0;
    const int i = std::min(n - 2, static_cast<int>(x));
    out[k] = values[i] + (values[i + 1] - values[i]) * (x - i);
  }
  return Normalised(std::move(out));
}

// Coarse values averaged with their neighbours, `BroadBlocks` either side: the coarse search
// compares corners as broad humps, so that being a few samples off does not hide a repeat.
std::vector<double> Broad(const std::vector<double>& coarse) {
  const int n = static_cast<int>(coarse.size());
  std::vector<double> out(coarse.size());
  for (int i = 0; i < n; ++i) {
    const int a = std::max(0, i - BroadBlocks), b = std::min(n, i + BroadBlocks + 1);
    double sum = 0;
    for (int k = a; k < b; ++k) sum += coarse[k];
    out[i] = sum / (b - a);
  }
  return out;
}

std::vector<double> Averaged(const std::vector<double>& v, int by) {
  std::vector<double> out(v.size() / by);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double s = 0;
    for (int k = 0; k < by; ++k) s += v[i * by + k];
    out[i] = s / by;
  }
  return out;
}

// A file's smoothed steering at the full rate and in coarse averages, ready to match against.
class Series {
 public:
  explicit Series(std::vector<double> fine)
      : m_fine(std::move(fine)),
        m_mid(Averaged(m_fine, Mid)),
        m_coarse(Broad(Averaged(m_fine, Coarse))),
        m_fineMatch(m_fine, false),
        m_midMatch(m_mid, false),
        m_coarseMatch(m_coarse, true) {}
  const std::vector<double>& Fine() const { return m_fine; }
  const Matcher& FineMatch() const { return m_fineMatch; }
  int Samples() const { return static_cast<int>(m_fine.size()); }
  const Matcher& MidMatch() const { return m_midMatch; }
  const Matcher& CoarseMatch() const { return m_coarseMatch; }

 private:
  std::vector<double> m_fine, m_mid, m_coarse;
  Matcher m_fineMatch, m_midMatch, m_coarseMatch;
};

// A pattern of steering, stretched to every time scale a repeat may take, coarse.
struct Pattern {
  std::vector<double> Fine;  // full rate, as taken from the file
  std::vector<std::vector<double>> Scaled;
  explicit Pattern(std::vector<double> fine) : Fine(std::move(fine)) {
    const std::vector<double> coarse = Broad(Averaged(Fine, Coarse));
    for (int k = 0; MinScale + k * ScaleStep <= MaxScale + 1e-9; ++k) {
      const double s = MinScale + k * ScaleStep;
      Scaled.push_back(Resampled(coarse, static_cast<int>(std::lround(coarse.size() * s))));
    }
  }
  int Samples() const { return static_cast<int>(Fine.size()); }
};

struct Match {
  int End = 0;  // sample where the pattern ends
  double Score = -1;
  int Scale = 0;
};

// The best place in [from, to] (samples) for the pattern to end, at the coarse rate; at every
// scale, or within `ScaleReach` steps of `near`.
Match BestEnd(const Pattern& p, const Series& y, int from, int to, int near = -1) {
  Match best;
  const int count = static_cast<int>(p.Scaled.size());
  const int lo = near < 0 ? 0 : std::max(0, near - ScaleReach);
  const int hi = near < 0 ? count - 1 : std::min(count - 1, near + ScaleReach);
  for (int e = std::max(1, from / Coarse); e <= to / Coarse; ++e) {
    for (int s = lo; s <= hi; ++s) {
      const double c = y.CoarseMatch().At(p.Scaled[s], e);
      if (c > best.Score) best = {e * Coarse, c, s};
    }
  }
  return best;
}

// The match's end to the sample. Laps follow each other, so the pattern's last seconds
// followed by its first ones span the crossing; where the file ends too soon for that, its last
// half minute alone (as for a pattern that is not a whole lap). First on averages of `Mid` samples
// over a few coarse steps and scales, then at the full rate.
int Refine(const Pattern& p, const Series& y, const Match& m, bool wholeLap) {
  const int head = std::min(p.Samples() / 2, SpanSamples);
  const bool span = wholeLap && m.End + static_cast<int>(head * MaxScale) + Coarse < y.Samples();
  std::vector<double> around(
      p.Fine.end() - std::min(p.Samples(), span ? SpanSamples : PatternSamples), p.Fine.end());
  if (span) around.insert(around.end(), p.Fine.begin(), p.Fine.begin() + head);
  const int after = span ? head : 0;
  const std::vector<double> midAround = Averaged(around, Mid);
  const double s0 = MinScale + m.Scale * ScaleStep;
  double top = -2, scale = s0;
  int at = m.End / Mid;
  for (int k = -4; k <= 4; ++k) {
    const double s = s0 + k * ScaleStep / 4;
    const int shift = static_cast<int>(std::lround(after * s));
    const auto scaled = Resampled(midAround, static_cast<int>(std::lround(midAround.size() * s)));
    for (int end = (m.End - 2 * Coarse + shift) / Mid; end <= (m.End + 2 * Coarse + shift) / Mid;
         ++end) {
      const double c = y.MidMatch().At(scaled, end);
      if (c > top) top = c, at = end * Mid - shift, scale = s;
    }
  }
  const int shift = static_cast<int>(std::lround(after * scale));
  const auto scaled = Resampled(around, static_cast<int>(std::lround(around.size() * scale)));
  top = -2;
  int sample = at;
  for (int end = at - Mid; end <= at + Mid; ++end) {
    const double c = y.FineMatch().At(scaled, end + shift);
    if (c > top) top = c, sample = end;
  }
  return sample;
}

// The steering of the last whole lap before a finish: it starts at the latest repeat of the
// finish's last half minute whose whole lap repeats just before it. A race of one lap gives
// that lap.
std::optional<std::vector<double>> LapPattern(const Signals& s, const Series& y) {
  const auto finish = FindFinish(s);
  if (!finish || *finish - RaceStart < MinLapSamples) return std::nullopt;
  const Pattern tail(std::vector<double>(y.Fine().begin() + (*finish - PatternSamples),
                                         y.Fine().begin() + *finish));
  // Candidate lap starts: peaks of the tail's match, most of a lap apart.
  const int lo = std::max(RaceStart + PatternSamples, *finish - MaxLapSamples);
  std::vector<Match> scores;
  for (int e = lo / Coarse; e <= (*finish - MinLapSamples) / Coarse; ++e)
    scores.push_back(BestEnd(tail, y, e * Coarse, e * Coarse));
  // The strongest first; a weaker one within most of a lap of a stronger one is the same.
  std::vector<Match> order;
  for (const Match& m : scores)
    if (m.Score >= MinCorrelation) order.push_back(m);
  std::sort(order.begin(), order.end(),
            [](const Match& a, const Match& b) { return a.Score > b.Score; });
  // The line itself matches the finish's last half minute almost exactly; a place that only
  // looks like it does not.
  std::vector<Match> peaks;
  for (const Match& m : order) {
    if (m.Score < order.front().Score - TailMargin) break;
    bool clear = true;
    for (const Match& p : peaks) clear = clear && std::abs(p.End - m.End) >= MinLapSamples * 3 / 4;
    if (clear) peaks.push_back(m);
  }
  int from = RaceStart;
  std::vector<std::pair<int, double>> verified;
  for (const Match& m : peaks) {
    const int c = Refine(tail, y, m, false);
    // The lap from c to the finish, matched against the same length just before c.
    const Pattern lap(std::vector<double>(y.Fine().begin() + c, y.Fine().begin() + *finish));
    // Before the first lap only the part after the start can be compared.
    const int room = (c - RaceStart) / Coarse;
    if (room * Coarse < PatternSamples) continue;
    double score = -1;
    for (const std::vector<double>& scaled : lap.Scaled) {
      const int keep = std::min(static_cast<int>(scaled.size()), room);
      const auto part = Normalised(std::vector<double>(scaled.end() - keep, scaled.end()));
      score = std::max(score, y.CoarseMatch().At(part, c / Coarse));
    }
    verified.emplace_back(c, score);
  }
  // Two laps back repeat as well as one: the nearest that repeats is the last lap's start. A
  // place that only looks like the line (part of a lap) does not repeat as a whole lap.
  double top = -1;
  for (const auto& [c, score] : verified) top = std::max(top, score);
  for (const auto& [c, score] : verified)
    if (score >= MinCorrelation && score >= top - RepeatMargin) from = std::max(from, c);
  return std::vector<double>(y.Fine().begin() + from, y.Fine().begin() + *finish);
}

}  // namespace

std::optional<int> FindFinish(const TInputData& data) { return FindFinish(Flatten(data)); }

std::optional<int> FindFinish(const Signals& s) {
  const int n = s.Samples();
  int last = n - 1;
  while (last >= RaceStart && s.Throttle[last] == 0) --last;
  const int finish = last + 1;
  if (finish <= RaceStart || n - finish < FinishTailSamples) return std::nullopt;
  for (int k = finish; k < finish + FinishCoastSamples; ++k)
    if (s.Brake[k] > 0) return std::nullopt;
  return finish;
}

std::vector<Lap> FindLaps(const TInputData& data, std::span<const TInputData* const> donors) {
  return FindLaps(Flatten(data), donors);
}

std::vector<Lap> FindLaps(const Signals& s, std::span<const TInputData* const> donors) {
  const int n = s.Samples();
  const Series y(Smooth(s.Steering, LapSmoothing));
  const int start = std::min(RaceStart, n);
  std::vector<int> crossings;
  auto lapSteering = LapPattern(s, y);
  for (const TInputData* donor : donors) {
    if (lapSteering) break;
    if (donor) {
      const Signals d = Flatten(*donor);
      lapSteering = LapPattern(d, Series(Smooth(d.Steering, LapSmoothing)));
    }
  }
  const auto finish = FindFinish(s);
  if (lapSteering) {
    // Lap by lap: the next crossing within a lap's time at any pace from the last one. The
    // first lap adds the standing start; a lap far slower than the pattern is looked for
    // further on before giving up.
    const Pattern flying(std::move(*lapSteering));
    const int length = flying.Samples();
    // The standing start shifts the first lap's opening seconds: it is matched without them.
    const Pattern firstLap(std::vector<double>(
        flying.Fine.begin() + std::min(StandingStartSamples, length / 4), flying.Fine.end()));
    int last = start;
    int scale = -1;  // after the first lap, the last lap's pace give or take a little
    for (bool first = true;; first = false) {
      const Pattern& lap = first ? firstLap : flying;
      const int from = last + static_cast<int>(length * MinScale);
      if (from >= n) break;
      const int slack = first ? StandingStartSamples : 0;
      const int to = last + static_cast<int>(length * MaxScale) + slack;
      Match m = BestEnd(lap, y, from, std::min(n, to), scale);
      if (m.Score < LapCorrelation)
        m = BestEnd(lap, y, from, std::min(n, last + SlowLapFactor * length));
      if (m.Score < LapCorrelation) break;
      const int c = Refine(flying, y, m, true);
      if (c <= last || c + SamplesPerSecond > n) break;
      crossings.push_back(c);
      last = c;
      scale = first ? -1 : m.Scale;
    }
    // The finish is a crossing by definition, found exactly from the lift.
    if (finish) {
      std::erase_if(crossings, [&](int c) { return c > *finish - length / 2; });
      crossings.push_back(*finish);
    }
  } else if (finish && *finish - start >= MinLapSamples) {
    crossings.push_back(*finish);
  }
  // A race of one lap or less is one incomplete lap, even when it reaches the finish: with no
  // lap before it, nothing confirms that the lift was at the line.
  if (finish && crossings.size() == 1 && crossings.front() == *finish) crossings.clear();
  std::vector<Lap> laps;
  int from = start;
  for (int c : crossings) {
    if (c <= from) continue;
    laps.push_back({static_cast<int>(laps.size()) + 1, from, c, true});
    from = c;
  }
  laps.push_back({static_cast<int>(laps.size()) + 1, from, n, false});
  return laps;
}

}  // namespace traxelo::coach
