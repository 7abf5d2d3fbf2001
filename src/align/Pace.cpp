// A speed from the pedals. The steering says where the corners are; between them, on a straight
// or in a braking zone, only the pedals say how each car's speed changes, and two cars that
// brake at different points or get going at different rates spend their time there unevenly.

#include "align/Pace.h"

#include <algorithm>
#include <cmath>

namespace traxelo::align {
namespace {

// The brake as on or off: keys press it fully or not at all, a wheel's pedal by degree, so how
// hard each driver presses differs with the device more than with the car's speed.
constexpr float BrakeOn = 0.1f;
// Never quite at rest: a car that holds its brake through a spin still moves, and the share of
// a stretch must grow with every sample.
constexpr double Crawl = 0.02;

}  // namespace

std::vector<double> PedalDistance(const RaceChannels& channels, double brakeScale,
                                  const PedalCar& car, int tapPeriod) {
  const int n = channels.Size();
  std::vector<double> distance(static_cast<std::size_t>(n), 0.0);
  // Untapped only for keys: a pedal's throttle is read as it is, without a copy.
  const std::vector<float> untapped =
      tapPeriod >= 2 ? Untapped(channels.Throttle, tapPeriod) : std::vector<float>{};
  const std::vector<float>& throttle = tapPeriod >= 2 ? untapped : channels.Throttle;
  constexpr double Dt = 1.0 / SamplesPerSecond;
  double v = 0, x = 0;
  for (int k = 0; k < n; ++k) {
    distance[k] = x;
    const double brake = channels.Brake[k] > BrakeOn ? car.Braking * brakeScale : 0.0;
    const double drive = std::clamp((throttle[k] - car.Holding) / (1 - car.Holding), 0.0, 1.0);
    const double a = car.Power * drive * (1 - v) - brake - car.Drag * v * v;
    v = std::clamp(v + a * Dt, 0.0, 1.0);
    x += std::max(v, Crawl) * Dt;
  }
  return distance;
}

std::vector<double> PlacesByDistance(const std::vector<double>& referenceDistance,
                                     const std::vector<double>& runDistance, int i0, int i1, int j0,
                                     int j1) {
  std::vector<double> places;
  if (j1 <= j0 || i1 <= i0) return places;
  const double r0 = referenceDistance[i0], rSpan = referenceDistance[i1] - r0;
  const double s0 = runDistance[j0], sSpan = runDistance[j1] - s0;
  if (!(rSpan > 0 && sSpan > 0)) return places;
  // Both estimates scaled to the same total: the places at the ends are right, only the shape
  // between them comes from the pedals.
  places.reserve(static_cast<std::size_t>(i1 - i0 - 1));
  int j = j0;
  for (int k = i0 + 1; k < i1; ++k) {
    const double target = s0 + sSpan * (referenceDistance[k] - r0) / rSpan;
    while (j + 1 < j1 && runDistance[j + 1] < target) ++j;
    const double a = runDistance[j], b = runDistance[j + 1];
    places.push_back(j + std::clamp((target - a) / (b - a), 0.0, 1.0));
  }
  return places;
}

namespace {

// |ln(run samples per reference sample)|
constexpr double SamePace = 0.05;    // 5 %
constexpr double MuchSlower = 0.12;  // 12 %

bool PaceBeyond(int i0, int i1, int j0, int j1, double limit) {
  return j1 > j0 && std::fabs(std::log(static_cast<double>(j1 - j0) / (i1 - i0))) > limit;
}

}  // namespace

bool PacesDiffer(int i0, int i1, int j0, int j1) { return PaceBeyond(i0, i1, j0, j1, SamePace); }

bool OneMuchSlower(int i0, int i1, int j0, int j1) {
  return PaceBeyond(i0, i1, j0, j1, MuchSlower);
}

}  // namespace traxelo::align
