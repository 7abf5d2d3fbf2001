#include "DriverModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ModelRandom.h"

namespace traxelo::drivermodel {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int LeadInSamples = LeadInSeconds * SamplesPerSecond;
constexpr double Dt = 1.0 / SamplesPerSecond;
constexpr double Grid = 0.5;  // metres between the points of the speed profile

double SmoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

int ClampByte(double v, int lo, int hi) {
  const long r = std::lround(v);
  return r < lo ? lo : r > hi ? hi : static_cast<int>(r);
}

// Where each section starts on the lap.
std::vector<double> SectionStarts(const Circuit& c) {
  std::vector<double> starts;
  double at = 0;
  for (const Section& s : c.Sections) {
    starts.push_back(at);
    at += s.Length;
  }
  return starts;
}

// Per-section habits of one driver on one lap.
struct SectionHabit {
  double Pace = 1;      // speed factor, within ±10 %
  double Pressure = 1;  // braking force factor, within ±15 %
  double Steer = 1;     // steering amplitude factor, within ±15 %
  bool Mistake = false;
};

}  // namespace

double Circuit::LapLength() const {
  double sum = 0;
  for (const Section& s : Sections) sum += s.Length;
  return sum;
}

Circuit MakeCircuit(std::uint32_t seed, int corners, double longStraights, double kinks) {
  Random rnd(seed ^ 0xC1C1u);
  // Their own streams, so that circuits without long straights or kinks stay as they were.
  Random flat(seed ^ 0xF1A7u);
  Random gentle(seed ^ 0x6E17u);
  Circuit c;
  for (int i = 0; i < corners; ++i) {
    // Now and then two corners follow closely: an S-bend or a double apex.
    double straight = rnd.Chance(0.25) ? rnd.Uniform(15, 50) : rnd.Uniform(80, 520);
    if (longStraights > 0 && flat.Chance(longStraights)) straight = flat.Uniform(600, 1600);
    c.Sections.push_back({straight, 0, 0});
    double severity = rnd.Uniform(0.15, 1.0);
    if (kinks > 0 && gentle.Chance(kinks)) severity = gentle.Uniform(0.0, 0.1);
    const int direction = rnd.Chance(0.5) ? -1 : 1;
    c.Sections.push_back({rnd.Uniform(45, 110) + 70 * (1 - severity), direction, severity});
  }
  return c;
}

Run Drive(const Circuit& circuit, const Driver& driver, double laps) {
  Random rnd(driver.Seed);
  const bool keyboard = driver.Style == InputStyle::Keyboard;
  const double lapLength = circuit.LapLength();
  const double raceDistance = laps * lapLength;
  const auto starts = SectionStarts(circuit);
  const int sectionCount = static_cast<int>(circuit.Sections.size());

  // The driver's lasting traits, then each lap's habits around them.
  const double basePace = rnd.Uniform(0.95, 1.05) * driver.PaceScale;
  const double basePressure = rnd.Uniform(0.9, 1.1);
  const double baseSteer = rnd.Uniform(0.9, 1.1);
  const double liftSeconds = rnd.Uniform(0.08, 0.35);
  const int totalLaps = static_cast<int>(std::ceil(laps)) + 1;
  std::vector<SectionHabit> habits(static_cast<std::size_t>(totalLaps * sectionCount));
  for (auto& h : habits) {
    h.Pace = basePace * rnd.Uniform(0.955, 1.045);
    h.Pressure = basePressure * rnd.Uniform(1 - driver.PressureSpread, 1 + driver.PressureSpread);
    h.Steer = baseSteer * rnd.Uniform(0.955, 1.045);
    h.Mistake = rnd.Chance(driver.MistakesPerLap / std::max(1, sectionCount / 2));
  }
  const auto habitAt = [&](int lap, int section) -> const SectionHabit& {
    return habits[static_cast<std::size_t>(std::min(lap, totalLaps - 1) * sectionCount + section)];
  };
  // The new habits draw from streams of their own, so that the drivers without them stay as
  // they were.
  Random earlyRnd(driver.Seed ^ 0xEA71u);
  std::vector<double> early(habits.size(), 0.0);
  if (driver.EarlyBraking > 0)
    for (double& e : early) e = earlyRnd.Uniform(0, driver.EarlyBraking);

  // The speed profile along the whole distance: limits from corners and straights, then what the
  // car can reach accelerating forwards and braking backwards.
  const double profileLength = raceDistance + lapLength * 0.5 + 400;
  const int points = static_cast<int>(profileLength / Grid) + 2;
  std::vector<double> limit(points), accel(points), decel(points), steerShape(points);
  std::vector<double> mistake(points, 0);
  for (int p = 0; p < points; ++p) {
    const double x = p * Grid;
    const int lap = static_cast<int>(x / lapLength);
    const double inLap = x - lap * lapLength;
    int s =
        static_cast<int>(std::upper_bound(starts.begin(), starts.end(), inLap) - starts.begin()) -
        1;
    s = std::clamp(s, 0, sectionCount - 1);
    const Section& sec = circuit.Sections[static_cast<std::size_t>(s)];
    const SectionHabit& h = habitAt(lap, s);
    const double into = (inLap - starts[static_cast<std::size_t>(s)]) / sec.Length;
    accel[p] = 8.5 * h.Pace;
    if (sec.Direction == 0) {
      limit[p] = 86 * h.Pace;
      steerShape[p] = 0;
    } else {
      const double cornerSpeed = (74 - 54 * sec.Severity) * h.Pace;
      limit[p] = h.Mistake && into > 0.4 ? cornerSpeed * 0.85 : cornerSpeed;
      // The wheel turns in over the first third, holds, and unwinds over the last third.
      const double shape = SmoothStep(into * 3) * SmoothStep((1 - into) * 3);
      const double extra = h.Mistake ? 1 + 0.3 * SmoothStep((into - 0.4) * 4) : 1;
      steerShape[p] = sec.Direction * (18 + 100 * sec.Severity) * h.Steer * extra * shape;
      if (h.Mistake && into > 0.4) mistake[p] = 1;
    }
    // Braking force comes from the next corner's habit: that is where the driver is heading.
    int next = s;
    int nextLap = lap;
    while (circuit.Sections[static_cast<std::size_t>(next)].Direction == 0) {
      if (++next == sectionCount) next = 0, ++nextLap;
      if (next == s) break;
    }
    decel[p] = 12.5 * habitAt(nextLap, next).Pressure;
    // Braking early: the corner's speed is reached that long before the corner.
    const double earlySeconds =
        early[static_cast<std::size_t>(std::min(nextLap, totalLaps - 1) * sectionCount + next)];
    if (sec.Direction == 0 && earlySeconds > 0) {
      const Section& corner = circuit.Sections[static_cast<std::size_t>(next)];
      const double cornerSpeed = (74 - 54 * corner.Severity) * habitAt(nextLap, next).Pace;
      const double ahead =
          (nextLap - lap) * lapLength + starts[static_cast<std::size_t>(next)] - inLap;
      if (ahead < earlySeconds * cornerSpeed) limit[p] = std::min(limit[p], cornerSpeed);
    }
  }
  // A stop: the car slows down to a stand there, and sets off again from rest.
  const double stopAt = driver.StopAtLap >= 0 ? driver.StopAtLap * lapLength : -1;
  if (stopAt >= 0) limit[std::clamp(static_cast<int>(stopAt / Grid), 0, points - 1)] = 0;
  std::vector<double> v(points);
  v[0] = 0;
  for (int p = 1; p < points; ++p) {
    const double a = accel[p - 1] * std::max(0.15, 1 - v[p - 1] / 95);
    v[p] = std::min(limit[p], std::sqrt(v[p - 1] * v[p - 1] + 2 * a * Grid));
  }
  for (int p = points - 2; p >= 0; --p)
    v[p] = std::min(v[p], std::sqrt(v[p + 1] * v[p + 1] + 2 * decel[p] * Grid));
  const auto at = [&](const std::vector<double>& f, double x) {
    const double g = std::clamp(x / Grid, 0.0, points - 1.001);
    const int p = static_cast<int>(g);
    return f[p] + (f[p + 1] - f[p]) * (g - p);
  };

  // Drive it: one step per sample, then the second in which the finish falls is completed.
  Run run;
  std::vector<double> steerWanted, throttleWanted, brakeWanted;
  std::vector<double> pos;
  for (int k = 0; k < LeadInSamples; ++k) pos.push_back(0);
  double x = 0;
  int k = LeadInSamples;
  int finish = -1;
  Stop stop{-1, -1, -1};
  while (true) {
    pos.push_back(x);
    if (stopAt >= 0 && stop.Still < 0 && x >= stopAt - Grid) {
      stop.Still = k;
      const int standing = static_cast<int>(std::lround(driver.StopSeconds * SamplesPerSecond));
      for (int m = 0; m < standing; ++m) pos.push_back(x), ++k;
      stop.Rejoin = k + 1;
    }
    if (finish < 0 && x >= raceDistance) finish = k;
    if (finish >= 0 && (k + 1) % SamplesPerSecond == 0) break;
    const double speed = std::max(1.0, at(v, x));
    const double mid = std::max(1.0, at(v, x + speed * Dt / 2));
    x += mid * Dt;
    ++k;
  }
  const int n = static_cast<int>(pos.size());
  run.Position = pos;
  const auto standing = [&](int i) { return i >= stop.Still && i < stop.Rejoin; };
  if (stop.Still >= 0) {
    // It slows down from where the speed last rose.
    stop.Slowing = stop.Still;
    while (stop.Slowing > LeadInSamples + 1 && pos[stop.Slowing] - pos[stop.Slowing - 1] <=
                                                   pos[stop.Slowing - 1] - pos[stop.Slowing - 2])
      --stop.Slowing;
    run.Stops.push_back(stop);
  }

  // What the driver wants from the pedals and the wheel, sample by sample.
  steerWanted.assign(n, 0);
  throttleWanted.assign(n, 0);
  brakeWanted.assign(n, 0);
  // Engine revs on the grid: the driver's own pattern in the last two seconds before the start.
  const double rev = rnd.Uniform(0.3, 0.8);
  for (int i = LeadInSamples - 2 * SamplesPerSecond; i < LeadInSamples; ++i)
    throttleWanted[i] = rev * (0.6 + 0.4 * std::sin(i * rnd.Uniform(0.1, 0.4)));
  double wander = 0;
  double blipLeft = 0, blipLength = 0, blipSize = 0;
  for (int i = LeadInSamples; i < n; ++i) {
    const double xi = pos[i];
    const double vi = std::max(1.0, at(v, xi));
    const double vNext = at(v, i + 1 < n ? pos[i + 1] : xi + vi * Dt);
    const double a = (vNext - at(v, xi)) / Dt;
    const double limitHere = at(limit, xi);
    if (a < -2.0) {
      brakeWanted[i] = std::min(1.0, -a / 12.5 * 0.8);
    } else if (a > 0.2) {
      throttleWanted[i] = std::min(1.0, 0.75 + a / 8.5);
    } else {
      // Holding a speed: full at the top of a straight, part throttle through a corner.
      throttleWanted[i] = vi > 80 ? 1.0 : 0.25 + 0.5 * vi / std::max(1.0, limitHere);
    }
    if (at(mistake, xi) > 0.5) throttleWanted[i] *= 0.3;
    // Small corrections: a slow wander and now and then a quick blip on the wheel.
    wander = 0.97 * wander + 0.6 * driver.Noise * rnd.Normal();
    if (blipLeft <= 0 && rnd.Chance(1.0 / (SamplesPerSecond * 9))) {
      blipLength = rnd.Uniform(8, 18);
      blipLeft = blipLength;
      blipSize = driver.Noise * rnd.Uniform(6, 16) * (rnd.Chance(0.5) ? -1 : 1);
    }
    double blip = 0;
    if (blipLeft > 0) {
      blip = blipSize * std::sin(Pi * (blipLength - blipLeft) / blipLength);
      blipLeft -= 1;
    }
    steerWanted[i] = at(steerShape, xi) + wander + blip + 1.2 * driver.Noise * rnd.Normal();
    if (standing(i)) {
      // Standing: feet off the pedals, the hands still on the wheel.
      steerWanted[i] = 0.5 * driver.Noise * rnd.Normal();
      throttleWanted[i] = 0;
      brakeWanted[i] = 0;
    }
  }
  if (stop.Still >= 0) {
    // Half the stops are spins: a catch of the wheel in the last second before the stand.
    Random spin(driver.Seed ^ 0x5B1Eu);
    if (spin.Chance(0.5)) {
      const double size = spin.Uniform(40, 110) * (spin.Chance(0.5) ? -1 : 1);
      for (int i = std::max(LeadInSamples, stop.Still - SamplesPerSecond); i < stop.Still; ++i)
        steerWanted[i] +=
            size * std::sin(Pi * (i - stop.Still + SamplesPerSecond) / SamplesPerSecond);
    }
  }
  // The throttle comes off a moment before each braking.
  const int lift = static_cast<int>(std::lround(liftSeconds * SamplesPerSecond));
  for (int i = LeadInSamples + 1; i < n; ++i) {
    if (brakeWanted[i] > 0 && brakeWanted[i - 1] == 0) {
      for (int b = std::max(LeadInSamples, i - lift); b < i; ++b) throttleWanted[b] = 0;
    }
  }

  // The wanted inputs as the game receives them.
  std::vector<int> steer(n, 0), throttle(n, 0), brake(n, 0), buttons(n, 0);
  if (keyboard) {
    // Keys are on or off; a gentle input is a pattern of taps, a share of every period held
    // down, centred in the period so that the taps follow the intent without lag; an uneven
    // hand starts each tap a little early or late.
    const int TapPeriod = std::max(2, driver.TapPeriod);
    // Its own stream, so that even hands leave the rest of the run as it was.
    Random tapRnd(driver.Seed ^ 0x7A95u);
    int steerKey = 0, steerHeld = 0, throttleHeld = 0, shift = 0;
    for (int i = 0; i < n; ++i) {
      const int phase = i % TapPeriod;
      if (phase == 0) {
        const int middle = std::min(n - 1, i + TapPeriod / 2);
        const double want = steerWanted[middle] / 127.0;
        steerKey = want > 0 ? 1 : -1;
        steerHeld = static_cast<int>(std::lround(std::min(1.0, std::fabs(want)) * TapPeriod));
        throttleHeld =
            static_cast<int>(std::lround(std::clamp(throttleWanted[middle], 0.0, 1.0) * TapPeriod));
        if (driver.TapJitter > 0)
          shift = static_cast<int>(tapRnd.Next() % (2 * driver.TapJitter + 1)) - driver.TapJitter;
      }
      const auto held = [&](int count) {
        const int from = std::clamp((TapPeriod - count) / 2 + shift, 0, TapPeriod - count);
        return phase >= from && phase < from + count;
      };
      steer[i] = held(steerHeld) ? (steerKey > 0 ? 127 : -128) : 0;
      throttle[i] = held(throttleHeld) ? 255 : 0;
      brake[i] = brakeWanted[i] > 0.15 ? 255 : 0;
      if (brake[i]) throttle[i] = 0;
    }
  } else {
    // A wheel and pedals: smooth, with the feet a little slower than the hands.
    double t = 0, b = 0;
    for (int i = 0; i < n; ++i) {
      steer[i] = ClampByte(steerWanted[i], -128, 127);
      t += (throttleWanted[i] - t) * (throttleWanted[i] > t ? 0.35 : 0.6);
      b += (brakeWanted[i] - b) * (brakeWanted[i] > b ? 0.5 : 0.3);
      throttle[i] = ClampByte(255 * t, 0, 255);
      brake[i] = b < 0.02 ? 0 : ClampByte(255 * b, 0, 255);
    }
  }
  // Gear changes: down when the braking starts, up when the throttle is floored again.
  for (int i = LeadInSamples + 1; i < n; ++i) {
    if (brake[i] > 0 && brake[i - 1] == 0) {
      buttons[i] = 3;
      run.BrakeOnsets.push_back(i);
    } else if (throttle[i] == 255 && throttle[i - 1] < 255 && brake[i] == 0) {
      buttons[i] = 2;
    }
  }
  // Apexes: the middle of every corner, as the car passes it.
  for (int lap = 0; lap <= totalLaps; ++lap) {
    for (int s = 0; s < sectionCount; ++s) {
      const Section& sec = circuit.Sections[static_cast<std::size_t>(s)];
      if (sec.Direction == 0) continue;
      const double middle = lap * lapLength + starts[static_cast<std::size_t>(s)] + sec.Length / 2;
      const auto it = std::lower_bound(pos.begin() + LeadInSamples, pos.end(), middle);
      if (it != pos.end()) run.Apexes.push_back(static_cast<int>(it - pos.begin()));
    }
  }

  const int seconds = n / SamplesPerSecond;
  run.Data = ReplayData{};
  run.Data.Seconds = seconds;
  run.Data.Steering.resize(seconds);
  run.Data.Acceleration.resize(seconds);
  run.Data.Brakes.resize(seconds);
  run.Data.Buttons.resize(seconds);
  for (int i = 0; i < n; ++i) {
    const auto s = static_cast<std::size_t>(i / SamplesPerSecond);
    const int o = i % SamplesPerSecond;
    run.Data.Steering[s][o] = static_cast<std::uint8_t>(static_cast<std::int8_t>(steer[i]));
    run.Data.Acceleration[s][o] = static_cast<std::uint8_t>(throttle[i]);
    run.Data.Brakes[s][o] = static_cast<std::uint8_t>(brake[i]);
    run.Data.Buttons[s][o] = static_cast<std::uint8_t>(buttons[i]);
  }
  return run;
}

Pair MakePair(std::uint32_t seed, double raceSeconds, InputStyle referenceStyle,
              InputStyle otherStyle) {
  Pair pair;
  pair.Track = MakeCircuit(seed * 7919u + 13u, 8 + static_cast<int>(seed % 9));
  // A lap at a typical 62 m/s; the drivers then finish within a few per cent of the target.
  const double laps = raceSeconds * 62 / pair.Track.LapLength();
  pair.Reference = Drive(pair.Track, {seed * 2u + 101u, referenceStyle}, laps);
  pair.Other = Drive(pair.Track, {seed * 2u + 102u, otherStyle}, laps);
  return pair;
}

Pair MakeVariedPair(std::uint32_t seed, double raceSeconds, InputStyle referenceStyle,
                    InputStyle otherStyle) {
  Random rnd(seed ^ 0x5EEDu);
  Pair pair;
  const double longStraights = rnd.Chance(0.5) ? rnd.Uniform(0.1, 0.4) : 0.0;
  pair.Track = MakeCircuit(seed * 7919u + 13u, 6 + static_cast<int>(seed % 13), longStraights);
  const double laps = raceSeconds * 62 / pair.Track.LapLength();
  const auto driver = [&](std::uint32_t driverSeed, InputStyle style) {
    Driver d{driverSeed, style};
    d.MistakesPerLap = rnd.Uniform(0, 0.9);
    d.TapPeriod = 6 + static_cast<int>(rnd.Next() % 5);
    d.TapJitter = static_cast<int>(rnd.Next() % 3);
    d.Noise = rnd.Uniform(0.5, 1.8);
    d.PressureSpread = rnd.Uniform(0.0, 0.045);
    return d;
  };
  pair.Reference = Drive(pair.Track, driver(seed * 2u + 101u, referenceStyle), laps);
  pair.Other = Drive(pair.Track, driver(seed * 2u + 102u, otherStyle), laps);
  return pair;
}

}  // namespace traxelo::drivermodel
