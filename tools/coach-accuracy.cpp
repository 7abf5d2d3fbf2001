// Scores laps, corners, losses and reasons against the car model's truth over many seeds:
//   traxelo-coach-accuracy [SEEDS [LAPS [-v]]]    (-v: one line per seed)
// Every seed drives a circuit of its own with a reference, a null run (the same driver, no
// injected cause) and a perturbation run (one cause at three corners).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "CarModel.h"
#include "CoachScore.h"
#include "align/Align.h"
#include "coach/Coach.h"

namespace {

using namespace traxelo;

// Takes the vector by value, so sorting leaves the caller's order alone. The result is an element
// of the data at the nearest rank, without interpolation: four values at q = 0.5 give 0.5 * 3 +
// 0.5 = 2, the third smallest. An empty vector gives NAN, which prints as nan.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

// Prints pooled quantiles over all samples, then the spread of the per-seed medians. An empty
// perSeed drops that second part, as for the apex error.
void Line(const char* name, const std::vector<double>& all, const std::vector<double>& perSeed,
          const char* unit) {
  std::printf("%-34s median %7.3f  p95 %7.3f  max %7.3f %-8s", name, Quantile(all, 0.5),
              Quantile(all, 0.95), Quantile(all, 1.0), unit);
  if (!perSeed.empty())
    std::printf(" per seed median: median %6.3f … worst %6.3f", Quantile(perSeed, 0.5),
                Quantile(perSeed, 1.0));
  std::printf("\n");
}

// The first percentage pools the counts, so seeds with more cases weigh more, while the per-seed
// figures weigh each seed equally. With seeds of 1/1 and 0/9 the pooled share is 10 %, yet min is
// 0 % and max 100 %. perSeed holds fractions, not percentages.
void Share(const char* name, const std::vector<double>& perSeed, double hits, double total) {
  std::printf("%-34s %6.1f %% of %.0f   per seed: min %5.1f %%  median %5.1f %%  max %5.1f %%\n",
              name, total > 0 ? 100 * hits / total : NAN, total, 100 * Quantile(perSeed, 0),
              100 * Quantile(perSeed, 0.5), 100 * Quantile(perSeed, 1));
}

}  // namespace

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 40;
  const int laps = argc > 2 ? std::atoi(argv[2]) : 3;
  const bool verbose = argc > 3;
  using carmodel::Cause;
  coachscore::Tally all;
  std::vector<double> seedBoundary, seedLapSeconds, seedLost, seedRecall, seedFalse, seedNumbering,
      seedNamed, seedNull;
  for (int seed = 1; seed <= seeds; ++seed) {
    // Cycles through causes 1 to 6 and never yields 0: seed 1 gives 2, seed 5 gives 6, seed 6
    // gives 1. The default 40 seeds therefore use each cause six or seven times.
    const auto cause = static_cast<Cause>(1 + seed % 6);
    const coachscore::Case c = coachscore::MakeCase(static_cast<std::uint32_t>(seed), laps, cause);
    // A fresh tally for each seed keeps its medians and shares separate; it joins the pooled one
    // only at the end of the pass.
    coachscore::Tally t;
    coachscore::ScoreCase(c, t);
    seedBoundary.push_back(Quantile(t.BoundaryError, 0.5));
    seedLapSeconds.push_back(Quantile(t.LapSecondsError, 0.5));
    seedLost.push_back(Quantile(t.LostError, 0.5));
    seedRecall.push_back(t.Recall());
    seedFalse.push_back(t.FalseShare());
    seedNumbering.push_back(t.NumberingShare());
    seedNamed.push_back(t.NamedShare());
    seedNull.push_back(t.NullClaimShare());
    if (verbose) {
      // The cast needs Cause and Reason to number the same causes alike, as does the confusion
      // table below.
      std::printf(
          "seed %3d %-18s laps %d/%d (worst boundary %3.0f)  recall %5.1f %%  named %5.1f %%  "
          "claims %5.1f %%\n",
          seed, coach::ReasonName(static_cast<coach::Reason>(cause)).data(), t.LapCountsRight,
          t.LapCountsChecked, Quantile(t.BoundaryError, 1.0), 100 * t.Recall(),
          100 * t.NamedShare(), 100 * t.NullClaimShare());
    }
    all.Add(t);
  }
  std::printf("coach accuracy over %d seeds, %d laps each\n", seeds, laps);
  std::printf("complete laps counted exactly: %d of %d files\n", all.LapCountsRight,
              all.LapCountsChecked);
  Line("lap boundary error", all.BoundaryError, seedBoundary, "samples");
  Line("lap seconds error", all.LapSecondsError, seedLapSeconds, "s");
  Share("corner recall (>= 45 % lock)", seedRecall, all.CornersFound, all.CornersTrue);
  Line("apex error", all.ApexError, {}, "samples");
  // The denominator here is the corners detected, whereas recall divides by the true ones.
  Share("false corners", seedFalse, all.FalseCorners, all.CornersDetected);
  Share("numbered alike", seedNumbering, all.NumberedAlike, all.NumberedChecked);
  Line("time_lost error", all.LostError, seedLost, "s");
  std::printf("largest |sum time_lost - total_lost|: %.3g s\n", all.WorstSumGap);
  Share("injected cause named", seedNamed, all.Named, all.Perturbed);
  Share("untouched stretches claiming", seedNull, all.NullClaims, all.Untouched);
  std::printf("biggest-loss corner named: %d of %d clear cases\n", all.LeaderRight,
              all.LeaderChecked);
  std::printf("noise floor: median %.3f s\n", Quantile(all.NoiseFloors, 0.5));
  std::printf("\nconfusion (rows injected, columns claimed):\n%-18s", "");
  for (int r = 0; r < 7; ++r)
    std::printf("%-18s", coach::ReasonName(static_cast<coach::Reason>(r)).data());
  std::printf("\n");
  // Rows start at 1 because cause 0 is never injected, but the columns include reason 0.
  for (int i = 1; i < 7; ++i) {
    std::printf("%-18s", coach::ReasonName(static_cast<coach::Reason>(i)).data());
    for (int r = 0; r < 7; ++r) std::printf("%-18d", all.Confusion[i][r]);
    std::printf("\n");
  }
  // The exit status doesn't depend on the scores, so a poor result shows only in the printed text.
  return 0;
}
