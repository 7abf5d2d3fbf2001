#pragma once

#include <cstdint>

namespace traxelo::drivermodel {

/// The model's random numbers. Our own generator: the standard distributions differ between library
/// versions, and the
// samples must come out byte for byte the same everywhere.
class Random {
 public:
  /// `stream` keeps two models that take the same seed on streams of their own.
  explicit Random(std::uint64_t seed, std::uint64_t stream = 0x632BE59BD9B4E019ull)
      : m_state(seed * 0x9E3779B97F4A7C15ull + stream) {}
  std::uint64_t Next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * ((Next() >> 11) * 0x1.0p-53); }
  bool Chance(double p) { return Uniform(0, 1) < p; }
  // Roughly normal: the sum of three uniforms, scaled to unit spread.
  double Normal() { return (Uniform(-1, 1) + Uniform(-1, 1) + Uniform(-1, 1)); }

 private:
  std::uint64_t m_state;
};

}  // namespace traxelo::drivermodel
