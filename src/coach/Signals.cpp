#include "coach/Signals.h"

#include <algorithm>
#include <cstdint>

namespace traxelo::coach {

Signals Flatten(const TInputData& data) {
  Signals s;
  const std::size_t n = static_cast<std::size_t>(data.Seconds) * SamplesPerSecond;
  s.Steering.reserve(n);
  s.Throttle.reserve(n);
  s.Brake.reserve(n);
  for (std::int32_t second = 0; second < data.Seconds; ++second) {
    for (int k = 0; k < SamplesPerSecond; ++k) {
      s.Steering.push_back(static_cast<std::int8_t>(data.Steering[second][k]));
      s.Throttle.push_back(data.Acceleration[second][k]);
      s.Brake.push_back(data.Brakes[second][k]);
    }
  }
  return s;
}

std::vector<double> Smooth(const std::vector<int>& values, int half) {
  // A running sum: no second array of the replay's length to allocate and fill, and a plain
  // loop where the window is whole.
  const int n = static_cast<int>(values.size());
  std::vector<double> out;
  out.reserve(values.size());
  long long sum = 0;
  int a = 0, b = 0;  // the window [a, b) at the ends
  const auto edge = [&](int i) {
    const int wantA = i - half < 0 ? 0 : i - half;
    const int wantB = i + half + 1 > n ? n : i + half + 1;
    while (b < wantB) sum += values[b++];
    while (a < wantA) sum -= values[a++];
    out.push_back(static_cast<double>(sum) / (b - a));
  };
  const int firstWhole = std::min(n, half + 1), lastWhole = n - half;  // [firstWhole, lastWhole)
  for (int i = 0; i < firstWhole; ++i) edge(i);
  if (firstWhole < lastWhole) {
    const double scale = 1.0 / (2 * half + 1);
    for (int i = firstWhole; i < lastWhole; ++i) {
      sum += values[i + half] - values[i - half - 1];
      out.push_back(static_cast<double>(sum) * scale);
    }
    a = lastWhole - 1 - half;
    b = n;
  }
  for (int i = std::max(firstWhole, lastWhole); i < n; ++i) edge(i);
  return out;
}

}  // namespace traxelo::coach
