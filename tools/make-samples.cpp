// traxelo-make-samples DIR: writes the synthetic sample replays that `make run` shows. They come
// from our own writer, not from the game, and are reproducible byte for byte.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "ReplayWriter.h"
#include "data/ReplayStore.h"

namespace {

using traxelo::LeadInSeconds;
using traxelo::SamplesPerSecond;
using traxelo::TInputData;
using traxelo::TReplayColor;
using traxelo::testing::MakeChannels;

constexpr double Pi = 3.14159265358979323846;

enum Channel { Steering = 0, Throttle = 1, Brakes = 2, Buttons = 3 };

struct Sample {
  const char* FileName;
  const char* Description;
  int RaceSeconds;  // after the lead-in
  TReplayColor StoredColor;
  TInputData (*Make)(int seconds);
};

int Clamp(double v, int lo, int hi) {
  const long r = std::lround(v);
  return r < lo ? lo : r > hi ? hi : static_cast<int>(r);
}

// Seconds since the race start of sample k of second s (negative in the lead-in).
double RaceTime(int s, int k) { return s - LeadInSeconds + k / double(SamplesPerSecond); }

// Button events are single samples; the rest of the channel is 0.
int ButtonAt(int s, int k, std::initializer_list<std::pair<int, int>> events) {
  for (const auto& [second, code] : events)
    if (s == second + LeadInSeconds && k == 12) return code;
  return 0;
}

// A pad with a wheel: steering follows smooth curves, throttle is analog and eases off before
// each corner, light trail braking. Full throttle is reached on the long straight.
TInputData SmoothWheel(int seconds) {
  return MakeChannels(seconds, [](int s, int k, int c) -> int {
    const double t = RaceTime(s, k);
    if (t < 0) return c == Throttle ? (s >= 5 ? 90 : 0) : 0;
    const double curve = std::sin(t * 2 * Pi / 14) + 0.35 * std::sin(t * 2 * Pi / 5.3 + 1);
    switch (c) {
      case Steering:
        return Clamp(95 * curve, -128, 127);
      case Throttle: {
        const bool straight = t >= 40 && t < 52;
        if (straight) return 255;
        return Clamp(235 - 120 * std::fabs(curve), 0, 255);
      }
      case Brakes:
        return std::fabs(curve) > 1.1 ? Clamp(140 * (std::fabs(curve) - 1.1), 0, 255) : 0;
      default:
        return ButtonAt(s, k, {{3, 5}, {44, 3}, {61, 4}, {77, 3}});
    }
  });
}

// A keyboard driver: every key is on or off, and the game ramps the value over a few samples.
TInputData Keyboard(int seconds) {
  // Key presses as (race second, length in seconds), one list per key.
  static constexpr double Left[][2] = {{4, 1.5}, {17, 0.8}, {29, 2.2}, {48, 1.0}, {63, 1.7}};
  static constexpr double Right[][2] = {{9, 1.2}, {22, 2.0}, {38, 0.6}, {55, 1.4}, {70, 0.9}};
  static constexpr double Brake[][2] = {{8, 0.7}, {21, 1.0}, {37, 0.5}, {54, 0.9}, {69, 0.6}};
  // The throttle key is let go a little before braking and pressed again after it.
  static constexpr double Lift[][2] = {{7.8, 1.3},  {20.7, 1.7}, {36.8, 1.0},
                                       {53.8, 1.5}, {68.7, 1.2}, {47.5, 0.4}};
  // How far a key ramp has got: 0 released … 1 held, over 4 samples each way.
  const auto ramp = [](const auto& presses, double t) {
    constexpr double RampSeconds = 4.0 / 32;
    double v = 0;
    for (const auto& p : presses) {
      const double up = (t - p[0]) / RampSeconds;
      const double down = (p[0] + p[1] - t) / RampSeconds;
      v = std::max(v, std::clamp(std::min(up, down + 1), 0.0, 1.0));
    }
    return v;
  };
  return MakeChannels(seconds, [&](int s, int k, int c) -> int {
    const double t = RaceTime(s, k);
    if (t < 0) return 0;
    switch (c) {
      case Steering:
        return Clamp(127 * ramp(Right, t) - 128 * ramp(Left, t), -128, 127);
      case Throttle:
        return Clamp(255 * (1 - ramp(Lift, t)), 0, 255);
      case Brakes:
        return Clamp(255 * ramp(Brake, t), 0, 255);
      default:
        return ButtonAt(s, k, {{1, 32}, {12, 16}, {30, 2}, {58, 16}});
    }
  });
}

// Flat out everywhere, then very late, very hard and very short braking before each corner.
TInputData LateBraking(int seconds) {
  static constexpr int CornerEvery = 13;
  return MakeChannels(seconds, [](int s, int k, int c) -> int {
    const double t = RaceTime(s, k);
    if (t < 0) return c == Throttle && s == LeadInSeconds - 1 ? 255 : 0;
    const double inLap = std::fmod(t, CornerEvery);
    const bool braking = inLap >= CornerEvery - 0.75;      // the last 24 samples before a turn
    const bool turning = inLap < 1.5 && t >= CornerEvery;  // the corner itself
    switch (c) {
      case Steering:
        return turning ? Clamp(-120 * std::sin(inLap / 1.5 * Pi), -128, 127)
                       : Clamp(6 * std::sin(t * 3), -128, 127);
      case Throttle:
        return braking ? 0 : turning ? Clamp(140 + 80 * inLap, 0, 255) : 255;
      case Brakes:
        return braking ? 255 : 0;
      default:
        return ButtonAt(s, k, {{2, 5}, {26, 4}, {52, 3}, {91, 32}});
    }
  });
}

// A careful beginner who never floors it: the highest throttle is 230 (0xE6).
TInputData Cautious(int seconds) {
  return MakeChannels(seconds, [](int s, int k, int c) -> int {
    const double t = RaceTime(s, k);
    if (t < 0) return 0;
    const double curve = std::sin(t * 2 * Pi / 20);
    switch (c) {
      case Steering:
        return Clamp(70 * curve + 12 * std::sin(t * 1.7), -128, 127);
      case Throttle:
        return Clamp(std::min(230.0, 120 + 140 * (1 - std::fabs(curve))), 0, 230);
      case Brakes:
        return std::fabs(curve) > 0.9 ? 90 : 0;
      default:
        return ButtonAt(s, k, {{5, 2}, {33, 16}});
    }
  });
}

const Sample Samples[] = {
    {"smooth-wheel.krx", "smooth wheel, analog throttle", 90, {40, 110, 200}, SmoothWheel},
    {"keyboard.krx", "keyboard, on/off steering and throttle", 75, {20, 12, 45}, Keyboard},
    {"late-braking.krx", "late, hard braking", 110, {215, 45, 20}, LateBraking},
    {"cautious.krx", "never full throttle", 64, {0, 0, 0}, Cautious},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
    std::fputs(
        "Usage: traxelo-make-samples DIR\n"
        "Writes the synthetic sample replays (*.krx) into DIR, which must exist.\n",
        argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  const std::string dir = argv[1];
  try {
    for (const Sample& sample : Samples) {
      const TInputData data = sample.Make(LeadInSeconds + sample.RaceSeconds);
      const auto bytes = traxelo::testing::MakeReplayFile(data, sample.StoredColor);
      const std::string path = dir + "/" + sample.FileName;
      traxelo::testing::WriteBytes(path, bytes);
      std::printf("%s: %d s, %s\n", path.c_str(), data.Seconds, sample.Description);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "traxelo-make-samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
