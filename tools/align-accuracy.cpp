// traxelo-align-accuracy --write SECONDS DIR: writes the benchmarks' pair of that length as
// DIR/reference.krx and DIR/run.krx, to measure traxelo-cli align from outside.
// traxelo-align-accuracy [SECONDS...]: scores the alignment against the driver model's truth on
// pairs of runs of the given race lengths (default 2 minutes to 1 hour), all style mixes.
// Prints one line per pair and the summary per length: median and 95th percentile of |j − j_true|
// in samples, and the share of brake onsets and apexes placed within 3 samples.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "DriverModel.h"
#include "ReplayWriter.h"
#include "align/Align.h"

using namespace traxelo;
using drivermodel::InputStyle;

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--write") {
    const auto pair =
        drivermodel::MakePair(9, std::atof(argv[2]), InputStyle::Wheel, InputStyle::Keyboard);
    const std::string dir = argv[3];
    testing::WriteBytes(dir + "/reference.krx", testing::MakeReplayFile(pair.Reference.Data));
    testing::WriteBytes(dir + "/run.krx", testing::MakeReplayFile(pair.Other.Data));
    return 0;
  }
  std::vector<double> lengths;
  for (int i = 1; i < argc; ++i) lengths.push_back(std::atof(argv[i]));
  if (lengths.empty()) lengths = {120, 300, 600, 1200, 1800, 3600};
  const InputStyle styles[][2] = {{InputStyle::Wheel, InputStyle::Wheel},
                                  {InputStyle::Wheel, InputStyle::Keyboard},
                                  {InputStyle::Keyboard, InputStyle::Wheel},
                                  {InputStyle::Keyboard, InputStyle::Keyboard}};
  const int seedsPerLength = std::getenv("PAIRS") ? std::atoi(std::getenv("PAIRS")) : 4;
  std::printf("%8s %8s %5s %6s %6s %7s %6s %6s %6s %8s\n", "seconds", "seed", "style", "median",
              "p95", "events", "share", "brakes", "apexes", "ms");
  for (double seconds : lengths) {
    std::vector<double> medians, p95s;
    int events = 0;
    double hits = 0;
    for (int k = 0; k < seedsPerLength; ++k) {
      const auto seed = static_cast<std::uint32_t>(1000 * seconds + k);
      const auto& st = styles[k % 4];
      const auto pair = drivermodel::MakePair(seed, seconds, st[0], st[1]);
      const auto t0 = std::chrono::steady_clock::now();
      const auto j32 = align::AlignReplays(pair.Reference.Data, pair.Other.Data);
      const auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const std::vector<int> j(j32.begin(), j32.end());
      const auto score = drivermodel::ScoreCorrespondence(j, pair.Reference, pair.Other);
      std::printf("%8.0f %8u %3c/%c %6.1f %6.1f %7d %6.3f %6.3f %6.3f %8.1f\n", seconds, seed,
                  st[0] == InputStyle::Wheel ? 'W' : 'K', st[1] == InputStyle::Wheel ? 'W' : 'K',
                  score.Median, score.P95, score.Events, score.EventShare, score.BrakeShare,
                  score.ApexShare, ms);
      medians.push_back(score.Median);
      p95s.push_back(score.P95);
      events += score.Events;
      hits += score.EventShare * score.Events;
    }
    std::printf("%8.0f  all: worst median %.1f, worst p95 %.1f, event share %.3f of %d\n", seconds,
                *std::max_element(medians.begin(), medians.end()),
                *std::max_element(p95s.begin(), p95s.end()), events ? hits / events : 1.0, events);
  }
  return 0;
}
