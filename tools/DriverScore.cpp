// The driver model's truth: where each sample of one run is in the other, and how far an
// alignment is from it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "DriverModel.h"

namespace traxelo::drivermodel {
namespace {
constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;
}  // namespace

Run Truncate(const Run& run, int samples) {
  const int seconds = std::clamp(samples / SamplesPerSecond, 0, run.Data.Seconds);
  const int n = seconds * SamplesPerSecond;
  Run cut;
  cut.Data.Seconds = seconds;
  cut.Data.Steering.assign(run.Data.Steering.begin(), run.Data.Steering.begin() + seconds);
  cut.Data.Acceleration.assign(run.Data.Acceleration.begin(),
                               run.Data.Acceleration.begin() + seconds);
  cut.Data.Brakes.assign(run.Data.Brakes.begin(), run.Data.Brakes.begin() + seconds);
  cut.Data.Buttons.assign(run.Data.Buttons.begin(), run.Data.Buttons.begin() + seconds);
  cut.Position.assign(run.Position.begin(), run.Position.begin() + n);
  for (int e : run.BrakeOnsets)
    if (e < n) cut.BrakeOnsets.push_back(e);
  for (int e : run.Apexes)
    if (e < n) cut.Apexes.push_back(e);
  for (const Stop& s : run.Stops)
    if (s.Slowing < n) cut.Stops.push_back(s);
  return cut;
}

std::vector<int> TrueCorrespondence(const Run& reference, const Run& run) {
  const int nR = reference.Samples();
  const int nS = run.Samples();
  std::vector<int> j(static_cast<std::size_t>(nR), 0);
  if (nS == 0) return j;
  const auto begin = run.Position.begin() + std::min(nS - 1, LeadInSamples);
  for (int i = 0; i < nR; ++i) {
    if (i <= LeadInSamples || nS <= LeadInSamples) {
      j[i] = std::min(i, nS - 1);
      continue;
    }
    const double place = reference.Position[i];
    const auto it = std::lower_bound(begin, run.Position.end(), place);
    if (it == run.Position.end()) {
      j[i] = nS - 1;
      continue;
    }
    int k = static_cast<int>(it - run.Position.begin());
    if (k > LeadInSamples && place - run.Position[k - 1] < *it - place) --k;
    j[i] = k;
  }
  return j;
}

namespace {

// The reference samples around a stop of either run: from where the car slows down for it to the
// first apex after it rejoins, as [first, second) of the reference's samples.
std::vector<std::pair<int, int>> StopWindows(const Run& reference, const Run& run) {
  std::vector<std::pair<int, int>> windows;
  const int nR = reference.Samples();
  const auto firstAt = [&](double place) {
    const auto from = reference.Position.begin() + std::min(nR, LeadInSamples);
    return static_cast<int>(std::lower_bound(from, reference.Position.end(), place) -
                            reference.Position.begin());
  };
  const auto apexAfter = [](const Run& r, int sample) {
    const auto it = std::lower_bound(r.Apexes.begin(), r.Apexes.end(), sample);
    return it == r.Apexes.end() ? r.Samples() - 1 : *it;
  };
  for (const Stop& s : reference.Stops)
    windows.emplace_back(s.Slowing, std::min(nR, apexAfter(reference, s.Rejoin)));
  for (const Stop& s : run.Stops) {
    const int apex = apexAfter(run, s.Rejoin);
    windows.emplace_back(firstAt(run.Position[s.Slowing]), firstAt(run.Position[apex]));
  }
  return windows;
}

}  // namespace

Score ScoreCorrespondence(const std::vector<int>& j, const Run& reference, const Run& run) {
  Score score;
  const auto truth = TrueCorrespondence(reference, run);
  const int nR = std::min(reference.Samples(), static_cast<int>(j.size()));
  const auto windows = StopWindows(reference, run);
  std::vector<std::uint8_t> left(static_cast<std::size_t>(std::max(nR, 0)), 0);
  for (const auto& [a, b] : windows)
    for (int i = std::max(a, 0); i < std::min(b, nR); ++i) left[i] = 1;
  const auto rank = [](std::vector<int>& errors, double q) {
    if (errors.empty()) return 0.0;
    std::sort(errors.begin(), errors.end());
    const auto r = static_cast<std::size_t>(std::ceil(q * errors.size())) - 1;
    return static_cast<double>(errors[std::min(r, errors.size() - 1)]);
  };
  // Where the reference has gone past the last place the run reached (it retired, or drove a
  // lap less), the truth is only "the run's last sample": a correspondence that stops there is
  // right by construction, and counting those samples would hide the errors before them.
  const double reached = run.Position.empty() ? 0 : run.Position.back();
  std::vector<int> errors;
  for (int i = LeadInSamples; i < nR; ++i)
    if (!left[i] && reference.Position[i] <= reached) errors.push_back(std::abs(j[i] - truth[i]));
  score.Median = rank(errors, 0.5);
  score.P95 = rank(errors, 0.95);
  // Recovered: right at the first apex after the rejoin, and staying so.
  for (const auto& [a, b] : windows) {
    ++score.Stops;
    if (b >= nR) continue;
    std::vector<int> after;
    for (int i = b; i < nR; ++i) after.push_back(std::abs(j[i] - truth[i]));
    const int first = after.front();
    const double p95 = rank(after, 0.95);
    score.Recoveries.push_back({b, first, p95});
    if (first <= 8 && p95 <= 8) ++score.Recovered;
  }
  // Events only where the run reached the same place.
  int hits = 0;
  double* shares[2] = {&score.BrakeShare, &score.ApexShare};
  int which = 0;
  for (const auto* events : {&reference.BrakeOnsets, &reference.Apexes}) {
    int scored = 0, hit = 0;
    for (int e : *events) {
      if (e >= nR || reference.Position[e] > reached || left[e]) continue;
      ++scored;
      if (std::abs(j[e] - truth[e]) <= 3) ++hit;
    }
    *shares[which++] = scored ? static_cast<double>(hit) / scored : 1.0;
    score.Events += scored;
    hits += hit;
  }
  score.EventShare = score.Events ? static_cast<double>(hits) / score.Events : 1.0;
  return score;
}

}  // namespace traxelo::drivermodel
