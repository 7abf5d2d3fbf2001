// traxelo-make-samples DIR: writes the synthetic sample replays that `make run` shows: four
// drivers of the driver model on one invented circuit, wheel and keyboard. They come from our
// own writer, not from the game, and are reproducible byte for byte.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "DriverModel.h"
#include "ReplayWriter.h"

namespace {

using traxelo::ReplayColor;
using traxelo::drivermodel::InputStyle;

struct Sample {
  const char* FileName;
  const char* Description;
  std::uint32_t Seed;
  InputStyle Style;
  ReplayColor StoredColor;
};

const Sample Samples[] = {
    {"smooth-wheel.krx", "wheel and pedals", 11, InputStyle::Wheel, {40, 110, 200}},
    {"keyboard.krx", "keyboard, taps on the keys", 12, InputStyle::Keyboard, {20, 12, 45}},
    {"late-braking.krx", "wheel and pedals, another driver", 13, InputStyle::Wheel, {215, 45, 20}},
    {"cautious.krx", "keyboard, another driver", 14, InputStyle::Keyboard, {0, 0, 0}},
};

constexpr std::uint32_t CircuitSeed = 7;
constexpr double Laps = 2.5;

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
    const auto circuit = traxelo::drivermodel::MakeCircuit(CircuitSeed, 10);
    for (const Sample& sample : Samples) {
      const auto run = traxelo::drivermodel::Drive(circuit, {sample.Seed, sample.Style}, Laps);
      const auto bytes = traxelo::testing::MakeReplayFile(run.Data, sample.StoredColor);
      const std::string path = dir + "/" + sample.FileName;
      traxelo::testing::WriteBytes(path, bytes);
      std::printf("%s: %d s, %s\n", path.c_str(), run.Data.Seconds, sample.Description);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "traxelo-make-samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
