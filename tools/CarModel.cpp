#include "CarModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ModelRandom.h"

namespace traxelo::carmodel {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;
constexpr double Dt = 1.0 / SamplesPerSecond;
constexpr int SubSteps = 4;

// The car: full throttle and full brake, the drag when coasting, and the top speed.
constexpr double EngineAccel = 9.0;
constexpr double BrakeDecel = 15.0;
constexpr double TopSpeed = 95.0;
// The driver plans braking at this share of the brake's force, so scatter rarely runs out of it.
constexpr double PlannedDecel = 13.5;
// Every unit the wheel jumps from its smooth path scrubs this much speed per second.
constexpr double ScrubPerUnit = 0.06;
constexpr double CooldownSeconds = 5;

// The driver model's generator on a stream of the car model's own.
constexpr std::uint64_t CarStream = 0x2545F4914F6CDD1Dull;
struct Random : drivermodel::Random {
  explicit Random(std::uint64_t seed) : drivermodel::Random(seed, CarStream) {}
};

double Drag(double v) { return 0.4 + 0.00045 * v * v; }

// The grip's speed through a corner's middle.
double GripSpeed(const Corner& c) { return 72 - 52 * c.Severity; }

// One lap's habits at one corner: the reference driver's own scatter.
struct Habit {
  double Speed = 1;       // share of the planned corner speed
  double BrakeShift = 0;  // metres added to the braking distance
  double Lift = 0.12;     // seconds off the throttle before the brake
  double Pickup = 0.1;    // seconds from the apex to the throttle
  double Steer = 1;
  bool Perturbed = false;
};

int ClampByte(double v, int lo, int hi) {
  const long r = std::lround(v);
  return r < lo ? lo : r > hi ? hi : static_cast<int>(r);
}

}  // namespace

Circuit MakeCircuit(std::uint32_t seed, int corners) {
  Random rnd(seed ^ 0xCA7Du);
  Circuit c;
  double at = rnd.Uniform(150, 300);
  for (int i = 0; i < corners; ++i) {
    Corner k;
    k.Severity = rnd.Uniform(0.1, 1.0);
    k.Direction = rnd.Uniform(0, 1) < 0.5 ? -1 : 1;
    k.Length = rnd.Uniform(50, 100) + 60 * (1 - k.Severity);
    k.Start = at;
    c.Corners.push_back(k);
    at += k.Length + rnd.Uniform(90, 420);
  }
  // The line sits on the final straight, well clear of the last corner's exit.
  c.LapLength = at + rnd.Uniform(60, 160);
  return c;
}

Run Drive(const Circuit& circuit, const Driver& driver, int laps) {
  Random rnd(driver.Seed);
  const int count = static_cast<int>(circuit.Corners.size());
  const double lapLength = circuit.LapLength;
  const double raceDistance = laps * lapLength;
  std::vector<Habit> habits(static_cast<std::size_t>((laps + 1) * count));
  for (int lap = 0; lap <= laps; ++lap) {
    for (int c = 0; c < count; ++c) {
      Habit& h = habits[static_cast<std::size_t>(lap * count + c)];
      h.Speed = driver.Pace * (0.97 + 0.006 * rnd.Normal());
      h.BrakeShift = 1.5 * rnd.Normal();
      h.Lift = 0.12 + 0.02 * rnd.Normal();
      h.Pickup = 0.1 + 0.02 * rnd.Normal();
      h.Steer = 1 + 0.02 * rnd.Normal();
      h.Perturbed =
          driver.Injected != Cause::None &&
          std::find(driver.Perturbed.begin(), driver.Perturbed.end(), c) != driver.Perturbed.end();
    }
  }
  const auto habit = [&](int lap, int c) -> const Habit& {
    return habits[static_cast<std::size_t>(std::min(lap, laps) * count + c)];
  };
  const auto injected = [&](const Habit& h, Cause cause) {
    return h.Perturbed && driver.Injected == cause;
  };

  Run run;
  std::vector<int> steer, throttle, brake;
  for (int k = 0; k < LeadInSamples; ++k) {
    run.Position.push_back(0);
    steer.push_back(0);
    brake.push_back(0);
    // Revs on the grid in the last two seconds.
    const bool revs = k >= LeadInSamples - 2 * SamplesPerSecond && (k / 5) % 2 == 0;
    throttle.push_back(revs ? static_cast<int>(rnd.Uniform(80, 200)) : 0);
  }
  double x = 0, v = 0, wander = 0, lastNoise = 0;
  int brakingFor = -1;  // lap × count + corner the driver is braking for
  int pickupAt = -1, pickupCorner = -1, slidCorner = -1;
  int finish = -1;
  for (int k = LeadInSamples;; ++k) {
    if (finish >= 0 && k >= finish + CooldownSeconds * SamplesPerSecond &&
        k % SamplesPerSecond == 0)
      break;
    run.Position.push_back(x);
    if (finish < 0 && x >= raceDistance) finish = k;
    const int lap = static_cast<int>(x / lapLength);
    const double inLap = x - lap * lapLength;
    int c = 0;
    while (c < count && circuit.Corners[c].Start + circuit.Corners[c].Length <= inLap) ++c;
    int nextLap = lap;
    if (c == count) c = 0, nextLap = lap + 1;
    const Corner& corner = circuit.Corners[c];
    const Habit& h = habit(nextLap, c);
    const int id = nextLap * count + c;
    const double target =
        GripSpeed(corner) * h.Speed * (injected(h, Cause::SlowerMidCorner) ? 0.9 : 1.0);
    const double plannedTarget = GripSpeed(corner) * h.Speed;
    const double cornerAt = nextLap * lapLength + corner.Start;
    const double into = (x - cornerAt) / corner.Length;

    double t = 0, b = 0, shape = 0;
    double grip = std::numeric_limits<double>::infinity();
    if (finish >= 0) {
      b = k >= finish + SamplesPerSecond ? 0.3 : 0;
    } else if (into >= 0) {
      shape = std::pow(std::sin(Pi * std::clamp(into, 0.0, 1.0)), 1.5);
      grip = GripSpeed(corner) * (into < 0.5 ? 1.0 : 1 + (into - 0.5));
      if (into < 0.5) {
        if (v > target + 0.3) {
          b = std::min(1.0, (v - target) * 0.2);
        } else {
          t = Drag(v) / (EngineAccel * (1 - v / TopSpeed)) + (target - v) * 0.1;
        }
      } else {
        if (pickupCorner != id) {
          pickupCorner = id;
          double delay = h.Pickup + (injected(h, Cause::LateThrottle) ? 0.55 : 0);
          if (slidCorner == id) delay += 0.6;  // ran wide: the car has to be gathered first
          pickupAt = k + static_cast<int>(std::lround(delay * SamplesPerSecond));
        }
        if (k >= pickupAt) {
          t = std::min(1.0, 0.3 + (k - pickupAt) / 8.0);
        } else {
          t = Drag(v) / (EngineAccel * (1 - v / TopSpeed));
        }
      }
    } else {
      const double dist = cornerAt - x;
      double need = std::max(0.0, (v * v - plannedTarget * plannedTarget) / (2 * PlannedDecel));
      // Early and late by a share of a second at the approach speed: a fixed time off the
      // reference's point, whatever the corner.
      if (injected(h, Cause::EarlyBraking)) need += 0.4 * v;
      if (injected(h, Cause::LateBraking)) need = std::max(0.0, need - 0.3 * v);
      need += h.BrakeShift;
      const double lift = injected(h, Cause::Coasting) ? h.Lift + 0.7 : h.Lift;
      if (brakingFor == id || (v > target && dist <= need)) {
        if (v > target + 0.2) {
          brakingFor = id;
          b = std::clamp((v * v - target * target) / (2 * std::max(dist, 1.0)) / BrakeDecel, 0.1,
                         1.0);
        } else {
          t = Drag(v) / (EngineAccel * (1 - v / TopSpeed)) + (target - v) * 0.1;
        }
      } else if (v > target && dist <= need + v * lift) {
        t = 0;
      } else {
        t = 1;
      }
    }
    t = std::clamp(t, 0.0, 1.0);

    // The wheel: the corner's arc, the hand's wander and jitter, and injected sawing.
    const bool sliding = slidCorner == id && into >= 0.5 && into < 1;
    wander = 0.97 * wander + 0.25 * rnd.Normal();
    double noise = wander + 0.8 * rnd.Normal();
    if (into >= 0.15 && into < 0.85 && injected(h, Cause::Corrections))
      noise += 14 * std::sin(2 * Pi * k / 9.0);
    const double wheel =
        corner.Direction * corner.Lock() * h.Steer * shape * (sliding ? 1.2 : 1.0) + noise;
    const double scrub = ScrubPerUnit * std::fabs(noise - lastNoise) * SamplesPerSecond / 8;
    lastNoise = noise;

    steer.push_back(ClampByte(wheel, -128, 127));
    throttle.push_back(ClampByte(255 * t, 0, 255));
    brake.push_back(ClampByte(255 * b, 0, 255));
    // The car follows what the pedals and the wheel did over the sample.
    const double tq = throttle.back() / 255.0, bq = brake.back() / 255.0;
    for (int s = 0; s < SubSteps; ++s) {
      double a =
          tq * EngineAccel * std::max(0.0, 1 - v / TopSpeed) - bq * BrakeDecel - Drag(v) - scrub;
      if (v < 0.5 && a < 0) a = 0;
      v = std::max(0.0, v + a * Dt / SubSteps);
      if (v > grip) {
        // Over the grip the car slides wide: the speed drops below the limit and the exit waits.
        v = grip * 0.85;
        slidCorner = id;
      }
      x += v * Dt / SubSteps;
    }
    if (into >= 1 && brakingFor == id) brakingFor = -1;
  }

  const int n = static_cast<int>(run.Position.size());
  for (int m = 1; m <= laps; ++m) {
    const auto it =
        std::lower_bound(run.Position.begin() + LeadInSamples, run.Position.end(), m * lapLength);
    if (it != run.Position.end())
      run.Crossings.push_back(static_cast<int>(it - run.Position.begin()));
  }
  for (int lap = 0; lap < laps; ++lap) {
    for (int c = 0; c < count; ++c) {
      const Corner& corner = circuit.Corners[c];
      const auto it = std::lower_bound(run.Position.begin() + LeadInSamples, run.Position.end(),
                                       lap * lapLength + corner.Apex());
      if (it == run.Position.end()) continue;
      run.Corners.push_back({lap + 1, c, static_cast<int>(it - run.Position.begin()),
                             corner.Direction, corner.Lock(), habit(lap, c).Perturbed});
    }
  }

  const int seconds = n / SamplesPerSecond;
  run.Position.resize(static_cast<std::size_t>(seconds * SamplesPerSecond));
  ReplayData& d = run.Data;
  d.Seconds = seconds;
  d.Steering.resize(seconds);
  d.Acceleration.resize(seconds);
  d.Brakes.resize(seconds);
  d.Buttons.resize(seconds);
  for (int i = 0; i < seconds * SamplesPerSecond; ++i) {
    const auto s = static_cast<std::size_t>(i / SamplesPerSecond);
    const int o = i % SamplesPerSecond;
    d.Steering[s][o] = static_cast<std::uint8_t>(static_cast<std::int8_t>(steer[i]));
    d.Acceleration[s][o] = static_cast<std::uint8_t>(throttle[i]);
    d.Brakes[s][o] = static_cast<std::uint8_t>(brake[i]);
    // Gear changes: down when braking starts, up when the throttle is floored again.
    const bool brakeOn = i > LeadInSamples && brake[i] > 0 && brake[i - 1] == 0;
    const bool floored = i > LeadInSamples && throttle[i] == 255 && throttle[i - 1] < 255;
    d.Buttons[s][o] = brakeOn ? 3 : floored ? 2 : 0;
  }
  return run;
}

Run Truncate(const Run& run, int samples) {
  const int seconds = std::clamp(samples / SamplesPerSecond, 0, run.Data.Seconds);
  const int n = seconds * SamplesPerSecond;
  Run cut;
  cut.Data.Seconds = seconds;
  const auto first = [&](const std::vector<SampleBlock>& v) {
    return std::vector<SampleBlock>(v.begin(), v.begin() + seconds);
  };
  cut.Data.Steering = first(run.Data.Steering);
  cut.Data.Acceleration = first(run.Data.Acceleration);
  cut.Data.Brakes = first(run.Data.Brakes);
  cut.Data.Buttons = first(run.Data.Buttons);
  cut.Position.assign(run.Position.begin(), run.Position.begin() + n);
  for (int c : run.Crossings)
    if (c < n) cut.Crossings.push_back(c);
  for (const CornerPass& p : run.Corners)
    if (p.Apex < n) cut.Corners.push_back(p);
  return cut;
}

std::vector<double> TrueDelta(const Run& reference, const Run& run) {
  const int n = reference.Samples();
  const int m = run.Samples();
  std::vector<double> delta(static_cast<std::size_t>(n), 0.0);
  int j = LeadInSamples;
  for (int i = LeadInSamples + 1; i < n; ++i) {
    const double p = reference.Position[i];
    while (j + 1 < m && run.Position[j + 1] < p) ++j;
    if (j + 1 >= m) {
      delta[i] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    const double a = run.Position[j], b = run.Position[j + 1];
    const double t = j + (b > a ? std::clamp((p - a) / (b - a), 0.0, 1.0) : 0.0);
    delta[i] = (t - i) / SamplesPerSecond;
  }
  return delta;
}

}  // namespace traxelo::carmodel
