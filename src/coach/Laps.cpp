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
// The shortest lap looked for; a lap must hold the whole pattern.
constexpr int MinLapSamples = 35 * SamplesPerSecond;
// Steering is compared through a moving average this wide either side: it evens out sawing at
// the wheel, which differs from lap to lap.
constexpr int LapSmoothing = 4;
// The coarse search runs on averages of this many samples.
constexpr int Coarse = 8;
// Lap-to-lap and driver-to-driver pace stays within these time scales of the pattern.
constexpr double MinScale = 0.86, MaxScale = 1.14, ScaleStep = 0.02;
// A repetition of the pattern correlates at least this well with it.
constexpr double MinCorrelation = 0.7;
// A whole lap repeats less exactly than its last half minute: pace drifts over a lap.
constexpr double LapCorrelation = 0.6;

// Normalised correlation of `pattern` resampled to `length` values with y[end − length, end).
struct Matcher {
  const std::vector<double>& Y;
  std::vector<double> Prefix, Prefix2;
  explicit Matcher(const std::vector<double>& y) : Y(y) {
    Prefix.assign(y.size() + 1, 0);
    Prefix2.assign(y.size() + 1, 0);
    for (std::size_t i = 0; i < y.size(); ++i) {
      Prefix[i + 1] = Prefix[i] + y[i];
      Prefix2[i + 1] = Prefix2[i] + y[i] * y[i];
    }
  }
  // `p` is zero-mean with unit norm.
  double At(const std::vector<double>& p, int end) const {
    const int len = static_cast<int>(p.size());
    const int a = end - len;
    if (a < 0 || end > static_cast<int>(Y.size())) return -1;
    const double sum = Prefix[end] - Prefix[a];
    const double var = Prefix2[end] - Prefix2[a] - sum * sum / len;
    if (var <= 1e-9) return 0;
    double dot = 0;
    for (int k = 0; k < len; ++k) dot += p[k] * Y[a + k];
    return dot / std::sqrt(var);
  }
};

// `values` stretched to `length` samples by linear interpolation, zero-mean, unit norm.
std::vector<double> Resampled(const std::vector<double>& values, int length) {
  std::vector<double> out(static_cast<std::size_t>(length));
  const int n = static_cast<int>(values.size());
  for (int k = 0; k < length; ++k) {
    const double x = length > 1 ? static_cast<double>(k) * (n - 1) / (length - 1) : 0;
    const int i = std::min(n - 2, static_cast<int>(x));
    out[k] = values[i] + (values[i + 1] - values[i]) * (x - i);
  }
  double mean = 0;
  for (double v : out) mean += v;
  mean /= length;
  double norm = 0;
  for (double& v : out) {
    v -= mean;
    norm += v * v;
  }
  norm = std::sqrt(norm);
  if (norm > 0)
    for (double& v : out) v /= norm;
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

// Samples where `pattern` ends in `steer`, at least `separation` apart, in order. The coarse
// search finds them; the last `PatternSamples` of the pattern place each end at the full rate.
std::vector<int> FindRepeats(const std::vector<double>& pattern, const std::vector<double>& steer,
                             int separation, double minCorrelation) {
  const std::vector<double> coarseSteer = Averaged(steer, Coarse);
  const std::vector<double> coarsePattern = Averaged(pattern, Coarse);
  const Matcher coarse(coarseSteer);
  const int m = static_cast<int>(coarseSteer.size());
  std::vector<std::vector<double>> scaled;
  for (double s = MinScale; s <= MaxScale + 1e-9; s += ScaleStep)
    scaled.push_back(
        Resampled(coarsePattern, static_cast<int>(std::lround(coarsePattern.size() * s))));
  std::vector<double> score(static_cast<std::size_t>(m) + 1, -1);
  std::vector<int> best(static_cast<std::size_t>(m) + 1, 0);
  const int first = (RaceStart + PatternSamples) / Coarse;
  for (int e = first; e <= m; ++e) {
    for (std::size_t s = 0; s < scaled.size(); ++s) {
      // A lap pattern longer than the race so far is matched on its part after the start.
      const double c = coarse.At(scaled[s], e);
      if (c > score[e]) score[e] = c, best[e] = static_cast<int>(s);
    }
  }
  // Peaks, strongest first, at least `separation` apart.
  std::vector<int> order;
  for (int e = first; e <= m; ++e)
    if (score[e] >= minCorrelation) order.push_back(e);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return score[a] > score[b]; });
  std::vector<int> peaks;
  for (int e : order) {
    bool clear = true;
    for (int p : peaks) clear = clear && std::abs(p - e) * Coarse >= separation;
    if (clear) peaks.push_back(e);
  }
  // Each end refined at the full rate on the pattern's tail, near its coarse place and scale.
  const std::vector<double> tail(
      pattern.end() - std::min<std::ptrdiff_t>(pattern.size(), PatternSamples), pattern.end());
  const Matcher fine(steer);
  std::vector<int> ends;
  for (int e : peaks) {
    const double s0 = MinScale + best[e] * ScaleStep;
    double top = -2;
    int at = e * Coarse;
    for (double s = s0 - ScaleStep; s <= s0 + ScaleStep + 1e-9; s += ScaleStep / 4) {
      const auto p = Resampled(tail, static_cast<int>(std::lround(tail.size() * s)));
      for (int end = e * Coarse - 2 * Coarse; end <= e * Coarse + 2 * Coarse; ++end) {
        const double c = fine.At(p, end);
        if (c > top) top = c, at = end;
      }
    }
    ends.push_back(at);
  }
  std::sort(ends.begin(), ends.end());
  return ends;
}

// How well steer[from, to) repeats just before `from`, at the best time scale.
double RepeatsBefore(const std::vector<double>& steer, int from, int to) {
  const std::vector<double> lap(steer.begin() + from, steer.begin() + to);
  const std::vector<double> coarseSteer = Averaged(steer, Coarse);
  const std::vector<double> coarseLap = Averaged(lap, Coarse);
  const Matcher coarse(coarseSteer);
  double best = -1;
  for (double s = MinScale; s <= MaxScale + 1e-9; s += ScaleStep) {
    const int len = static_cast<int>(std::lround(coarseLap.size() * s));
    // Before a lap at the start, only its part after the start can be compared.
    const int room = from / Coarse - RaceStart / Coarse;
    if (room < PatternSamples / Coarse) continue;
    const int keep = std::min(len, room);
    auto p = Resampled(coarseLap, len);
    p.erase(p.begin(), p.begin() + (len - keep));
    double mean = 0, norm = 0;
    for (double v : p) mean += v;
    mean /= p.size();
    for (double& v : p) {
      v -= mean;
      norm += v * v;
    }
    if (norm <= 0) continue;
    for (double& v : p) v /= std::sqrt(norm);
    best = std::max(best, coarse.At(p, from / Coarse));
  }
  return best;
}

// The steering of the last whole lap before a finish: the start of that lap is the latest
// repeat of the finish's tail whose whole lap repeats before it. A race of one lap gives that.
std::optional<std::vector<double>> LapPattern(const TInputData& data) {
  const auto finish = FindFinish(data);
  if (!finish || *finish - RaceStart < MinLapSamples) return std::nullopt;
  const std::vector<double> steer = Smooth(Flatten(data).Steering, LapSmoothing);
  const std::vector<double> tail(steer.begin() + (*finish - PatternSamples),
                                 steer.begin() + *finish);
  int from = RaceStart;
  double top = -1;
  std::vector<std::pair<int, double>> scored;
  for (int c : FindRepeats(tail, steer, MinLapSamples * 3 / 4, MinCorrelation)) {
    if (*finish - c < MinLapSamples) continue;
    const double score = RepeatsBefore(steer, c, *finish);
    scored.emplace_back(c, score);
    top = std::max(top, score);
  }
  // Two laps back repeats as well as one: the nearest good one is the last lap's start.
  for (const auto& [c, score] : scored)
    if (score >= MinCorrelation && score >= 0.85 * top) from = std::max(from, c);
  return std::vector<double>(steer.begin() + from, steer.begin() + *finish);
}

}  // namespace

std::optional<int> FindFinish(const TInputData& data) {
  const Signals s = Flatten(data);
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
  const int n = data.Seconds * SamplesPerSecond;
  const int start = std::min(RaceStart, n);
  std::vector<int> crossings;
  auto pattern = LapPattern(data);
  for (const TInputData* donor : donors) {
    if (pattern) break;
    if (donor) pattern = LapPattern(*donor);
  }
  if (pattern) {
    const std::vector<double> steer = Smooth(Flatten(data).Steering, LapSmoothing);
    const int separation = static_cast<int>(pattern->size()) * 3 / 4;
    for (int c : FindRepeats(*pattern, steer, separation, LapCorrelation)) {
      if (c - (crossings.empty() ? start : crossings.back()) >= separation &&
          c + SamplesPerSecond <= n)
        crossings.push_back(c);
    }
    // The finish is a crossing by definition, found exactly from the lift.
    if (const auto finish = FindFinish(data)) {
      std::erase_if(crossings, [&](int c) { return std::abs(c - *finish) < MinLapSamples / 2; });
      crossings.push_back(*finish);
      std::sort(crossings.begin(), crossings.end());
    }
  }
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
