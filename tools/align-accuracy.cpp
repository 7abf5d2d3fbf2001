// traxelo-align-accuracy --write SECONDS DIR [KIND SEED]: writes the benchmarks' pair of that
// length (or a pair of that kind) as DIR/reference.krx and DIR/run.krx, to measure traxelo-cli
// align from outside.
// traxelo-align-accuracy [--varied] [SECONDS...]: scores the alignment against the driver model's
// truth on pairs of runs of the given race lengths (default 2 minutes to 1 hour), all style
// mixes, PAIRS pairs per length (environment, default 4). With --varied the drivers' knobs and
// the circuits' long straights are drawn from each pair's seed as well.
// Prints one line per pair, then per length and per style mix: the worst median and 95th
// percentile of |j − j_true| in samples, the share of brake onsets and apexes placed within 3
// samples over all pairs, and the worst pair's share.
// With MISSES=1 in the environment it also lists every event placed more than 3 samples off
// (with --kinds, and how each stop was recovered from).
// traxelo-align-accuracy --kinds SEEDS SECONDS [KIND...]: every kind of hard pair (or those
// named) on seeds 1 … SEEDS (or FIRST … LAST, given as FIRST-LAST): per pair the scores, the
// stops recovered, the match and, where the run ends early, how many samples the end it is
// given lies from the truth ("end"); per kind the spread over the seeds.
// traxelo-align-accuracy --trace KIND SEED SECONDS: every fourth (or every EVERY-th, from
// the environment) reference sample of one pair of a kind (its name, or its number as listed by
// --kinds, from 0): i, j_true, j, the error, the reference's steering, the run's steering at
// j_true, the reference's brake and the run's brake at j_true.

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

namespace {

struct Tally {
  double WorstMedian = 0;
  double WorstP95 = 0;
  double WorstShare = 1;
  double WorstBrakes = 1;
  int Events = 0;
  double Hits = 0;
  int Pairs = 0;
  void Add(const drivermodel::Score& s) {
    WorstMedian = std::max(WorstMedian, s.Median);
    WorstP95 = std::max(WorstP95, s.P95);
    WorstShare = std::min(WorstShare, s.EventShare);
    WorstBrakes = std::min(WorstBrakes, s.BrakeShare);
    Events += s.Events;
    Hits += s.EventShare * s.Events;
    ++Pairs;
  }
  void Print(const char* what, double seconds) const {
    if (Pairs == 0) return;
    std::printf(
        "%8.0f %5s: %2d pairs, worst median %.1f, worst p95 %.1f, event share %.3f of %d,"
        " worst pair %.3f (brakes %.3f)\n",
        seconds, what, Pairs, WorstMedian, WorstP95, Events ? Hits / Events : 1.0, Events,
        WorstShare, WorstBrakes);
  }
};

void ListMisses(const std::vector<int>& j, const drivermodel::Pair& pair) {
  const auto truth = drivermodel::TrueCorrespondence(pair.Reference, pair.Other);
  const double reached = pair.Other.Position.back();
  const auto list = [&](const std::vector<int>& events, const char* what) {
    for (int e : events) {
      if (e >= static_cast<int>(j.size()) || pair.Reference.Position[e] > reached) continue;
      if (std::abs(j[e] - truth[e]) > 3)
        std::printf("    %s at %d: j %d, true %d (%+d)\n", what, e, j[e], truth[e],
                    j[e] - truth[e]);
    }
  };
  list(pair.Reference.BrakeOnsets, "brake");
  list(pair.Reference.Apexes, "apex");
}

// The smallest, middle and largest of some figures, "0.0/1.0/2.0".
std::string Spread(std::vector<double> x) {
  if (x.empty()) return "-";
  std::sort(x.begin(), x.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f/%.2f/%.2f", x.front(), x[x.size() / 2], x.back());
  return text;
}

int RunKinds(int first, int last, double seconds, const std::vector<std::string>& only) {
  const bool misses = std::getenv("MISSES") != nullptr;
  std::printf("%-13s %5s %6s %6s %6s %6s %6s %5s %6s %4s %7s %5s\n", "kind", "seed", "median",
              "p95", "share", "brakes", "apexes", "stops", "match", "conf", "ms", "end");
  for (const drivermodel::PairKind kind : drivermodel::AllKinds()) {
    const std::string name = drivermodel::KindName(kind);
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
    std::vector<double> medians, p95s, shares, matches;
    int stops = 0, recovered = 0, confident = 0;
    for (int seed = first; seed <= last; ++seed) {
      const auto pair = drivermodel::MakeKindPair(kind, static_cast<std::uint32_t>(seed), seconds);
      const auto t0 = std::chrono::steady_clock::now();
      const align::Alignment a = align::Align(pair.Reference.Data, pair.Other.Data);
      const auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const std::vector<int> j(a.Correspondence.begin(), a.Correspondence.end());
      const auto score = drivermodel::ScoreCorrespondence(j, pair.Reference, pair.Other);
      // Where the run ended early: how far the reference sample given as its end lies from
      // the first that passes the run's last place.
      const auto& place = pair.Reference.Position;
      const double reached = pair.Other.Position.back();
      const auto lastPlace = static_cast<long long>(
          std::lower_bound(
              place.begin() + std::min<std::size_t>(place.size(), LeadInSeconds * SamplesPerSecond),
              place.end(), reached) -
          place.begin());
      char end[16] = "-";
      if (lastPlace < static_cast<long long>(place.size()) - SamplesPerSecond)
        std::snprintf(end, sizeof end, "%lld", static_cast<long long>(a.DeltaSamples) - lastPlace);
      std::printf("%-13s %5d %6.1f %6.1f %6.3f %6.3f %6.3f %2d/%-2d %6.3f %4s %7.1f %5s\n",
                  name.c_str(), seed, score.Median, score.P95, score.EventShare, score.BrakeShare,
                  score.ApexShare, score.Recovered, score.Stops, a.Match,
                  a.Confident ? "yes" : "no", ms, end);
      if (misses) {
        ListMisses(j, pair);
        for (const auto& r : score.Recoveries)
          std::printf("    stop: first apex after the rejoin at %d, off by %d, p95 after %.0f\n",
                      r.Apex, r.Error, r.P95After);
      }
      medians.push_back(score.Median);
      p95s.push_back(score.P95);
      shares.push_back(score.EventShare);
      matches.push_back(a.Match);
      stops += score.Stops;
      recovered += score.Recovered;
      confident += a.Confident;
    }
    std::printf(
        "== %-13s median %s  p95 %s  share %s  stops recovered %d/%d  match %s  confident "
        "%d/%d\n",
        name.c_str(), Spread(medians).c_str(), Spread(p95s).c_str(), Spread(shares).c_str(),
        recovered, stops, Spread(matches).c_str(), confident, last - first + 1);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--trace") {
    // The kind by its name or by its number as --kinds lists them.
    const auto kinds = drivermodel::AllKinds();
    const std::string_view wanted = argv[2];
    auto kind = kinds.front();
    bool known = false;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (wanted == drivermodel::KindName(kinds[k]) || wanted == std::to_string(k)) {
        kind = kinds[k];
        known = true;
      }
    }
    if (!known) {
      std::fprintf(stderr, "traxelo-align-accuracy: no kind named %s\n", argv[2]);
      return 2;
    }
    const auto pair = drivermodel::MakeKindPair(
        kind, static_cast<std::uint32_t>(std::atoi(argv[3])), std::atof(argv[4]));
    const auto a = align::Align(pair.Reference.Data, pair.Other.Data);
    const auto truth = drivermodel::TrueCorrespondence(pair.Reference, pair.Other);
    const char* every = std::getenv("EVERY");
    const std::size_t step = every ? std::max(1, std::atoi(every)) : 4;
    for (std::size_t i = 0; i < truth.size(); i += step) {
      const auto at = [](const ReplayData& d, std::size_t k) {
        return static_cast<int>(
            static_cast<std::int8_t>(d.Steering[k / SamplesPerSecond][k % SamplesPerSecond]));
      };
      const std::size_t t = static_cast<std::size_t>(truth[i]);
      const auto brakeAt = [](const ReplayData& d, std::size_t k) {
        return static_cast<int>(d.Brakes[k / SamplesPerSecond][k % SamplesPerSecond]);
      };
      const bool inRun = t < static_cast<std::size_t>(pair.Other.Samples());
      std::printf("%zu %d %d %d %d %d %d %d\n", i, truth[i], a.Correspondence[i],
                  a.Correspondence[i] - truth[i], at(pair.Reference.Data, i),
                  inRun ? at(pair.Other.Data, t) : 0, brakeAt(pair.Reference.Data, i),
                  inRun ? brakeAt(pair.Other.Data, t) : 0);
    }
    return 0;
  }
  if (argc >= 4 && std::string_view(argv[1]) == "--kinds") {
    // SEEDS is a count from 1, or a range FIRST-LAST to validate on seeds not tuned on.
    const std::string_view seeds = argv[2];
    const auto dash = seeds.find('-');
    const int first = dash == std::string_view::npos ? 1 : std::atoi(argv[2]);
    const int last = std::atoi(argv[2] + (dash == std::string_view::npos ? 0 : dash + 1));
    return RunKinds(first, last, std::atof(argv[3]), {argv + 4, argv + argc});
  }
  if ((argc == 4 || argc == 6) && std::string_view(argv[1]) == "--write") {
    auto pair =
        drivermodel::MakePair(9, std::atof(argv[2]), InputStyle::Wheel, InputStyle::Keyboard);
    for (const drivermodel::PairKind kind : drivermodel::AllKinds()) {
      if (argc == 6 && drivermodel::KindName(kind) == std::string_view(argv[4]))
        pair = drivermodel::MakeKindPair(kind, static_cast<std::uint32_t>(std::atoi(argv[5])),
                                         std::atof(argv[2]));
    }
    const std::string dir = argv[3];
    testing::WriteBytes(dir + "/reference.krx", testing::MakeReplayFile(pair.Reference.Data));
    testing::WriteBytes(dir + "/run.krx", testing::MakeReplayFile(pair.Other.Data));
    return 0;
  }
  bool varied = false;
  std::vector<double> lengths;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--varied")
      varied = true;
    else
      lengths.push_back(std::atof(argv[i]));
  }
  if (lengths.empty()) lengths = {120, 300, 600, 1200, 1800, 3600};
  const InputStyle styles[][2] = {{InputStyle::Wheel, InputStyle::Wheel},
                                  {InputStyle::Wheel, InputStyle::Keyboard},
                                  {InputStyle::Keyboard, InputStyle::Wheel},
                                  {InputStyle::Keyboard, InputStyle::Keyboard}};
  const char* mixNames[] = {"W/W", "W/K", "K/W", "K/K"};
  const int seedsPerLength = std::getenv("PAIRS") ? std::atoi(std::getenv("PAIRS")) : 4;
  const bool misses = std::getenv("MISSES") != nullptr;
  std::printf("%8s %8s %5s %6s %6s %7s %6s %6s %6s %8s\n", "seconds", "seed", "style", "median",
              "p95", "events", "share", "brakes", "apexes", "ms");
  for (double seconds : lengths) {
    Tally all;
    Tally mixes[4];
    for (int k = 0; k < seedsPerLength; ++k) {
      const auto seed = static_cast<std::uint32_t>(1000 * seconds + k + (varied ? 500000 : 0));
      const auto& st = styles[k % 4];
      const auto pair = varied ? drivermodel::MakeVariedPair(seed, seconds, st[0], st[1])
                               : drivermodel::MakePair(seed, seconds, st[0], st[1]);
      const auto t0 = std::chrono::steady_clock::now();
      const auto j32 = align::AlignReplays(pair.Reference.Data, pair.Other.Data);
      const auto ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const std::vector<int> j(j32.begin(), j32.end());
      const auto score = drivermodel::ScoreCorrespondence(j, pair.Reference, pair.Other);
      std::printf("%8.0f %8u %5s %6.1f %6.1f %7d %6.3f %6.3f %6.3f %8.1f\n", seconds, seed,
                  mixNames[k % 4], score.Median, score.P95, score.Events, score.EventShare,
                  score.BrakeShare, score.ApexShare, ms);
      if (misses) ListMisses(j, pair);
      all.Add(score);
      mixes[k % 4].Add(score);
    }
    for (int m = 0; m < 4; ++m) mixes[m].Print(mixNames[m], seconds);
    all.Print("all", seconds);
  }
  return 0;
}
