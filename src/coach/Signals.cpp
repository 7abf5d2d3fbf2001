#include "coach/Signals.h"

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
  const int n = static_cast<int>(values.size());
  std::vector<long long> prefix(values.size() + 1, 0);
  for (int i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + values[i];
  std::vector<double> out(values.size());
  for (int i = 0; i < n; ++i) {
    const int a = i - half < 0 ? 0 : i - half;
    const int b = i + half + 1 > n ? n : i + half + 1;
    out[i] = static_cast<double>(prefix[b] - prefix[a]) / (b - a);
  }
  return out;
}

}  // namespace traxelo::coach
