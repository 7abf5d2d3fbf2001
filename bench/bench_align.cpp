// Alignment benchmarks on two runs of the driver model (wheel against keyboard, the harder mix):
// six minutes, one hour and three hours of racing, so their ratios show whether the cost stays
// linear. Peak memory is measured from outside: /usr/bin/time -v traxelo-cli align on the files
// of `traxelo-align-accuracy --write SECONDS DIR`.

#include <benchmark/benchmark.h>

#include <map>

#include "DriverModel.h"
#include "align/Align.h"

namespace {

using namespace traxelo;

const drivermodel::Pair& PairOf(int raceSeconds) {
  static std::map<int, drivermodel::Pair> pairs;
  auto it = pairs.find(raceSeconds);
  if (it == pairs.end()) {
    it = pairs
             .emplace(raceSeconds,
                      drivermodel::MakePair(9, raceSeconds, drivermodel::InputStyle::Wheel,
                                            drivermodel::InputStyle::Keyboard))
             .first;
  }
  return it->second;
}

void BM_Align(benchmark::State& state, int raceSeconds) {
  const drivermodel::Pair& pair = PairOf(raceSeconds);
  for (auto _ : state) {
    auto j = align::AlignReplays(pair.Reference.Data, pair.Other.Data);
    benchmark::DoNotOptimize(j.data());
  }
  state.counters["ref_samples"] = static_cast<double>(pair.Reference.Samples());
}

}  // namespace

BENCHMARK_CAPTURE(BM_Align, six_minutes, 360)
    ->Name("BM_Align/six_minutes")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Align, one_hour, 3600)
    ->Name("BM_Align/one_hour")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Align, three_hours, 3 * 3600)
    ->Name("BM_Align/three_hours")
    ->Unit(benchmark::kMillisecond);
