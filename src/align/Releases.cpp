// Brake releases as places both cars share. Where each driver starts to brake is their own
// choice (how hard they press, how much they leave in hand), but the braking mostly ends where
// the car has come down to the speed of the corner ahead: at its entry, whoever drives. On a
// circuit of gentle kinks, where the steering hardly says where a kink is, that is the surest
// place there is; the pins only correct the fill by a few samples, never move it further.

#include "align/Releases.h"

#include <algorithm>

#include "align/Pace.h"
#include "align/Stops.h"

namespace traxelo::align {
namespace {

// How far from the place the fill gives the run's release may lie. Not every driver lets go
// at the corner's entry: one who brakes early rolls up to it at its speed, one who comes in too
// fast brakes on into it. Their releases lie further apart than the fill errs on most stretches,
// and a pin there would hide the very difference a comparison is after.
constexpr int Reach = 6;

}  // namespace

std::vector<int> BrakeReleases(const std::vector<float>& brake) {
  std::vector<int> out;
  const int n = static_cast<int>(brake.size());
  for (int k = 1; k < n; ++k) {
    if (!(brake[k - 1] > 0 && brake[k] <= 0)) continue;
    int r = k;
    while (r > 1 && brake[r - 1] < brake[r - 2]) --r;
    out.push_back(r);
  }
  return out;
}

void PinReleases(std::vector<int>& path, const std::vector<int>& guesses,
                 std::vector<std::uint8_t>& informative, const std::vector<int>& reference,
                 const std::vector<int>& run, int runLast, const std::vector<int>& refStands,
                 const std::vector<int>& runStands) {
  const int n = static_cast<int>(path.size());
  int lastI = 0, lastJ = path.empty() ? 0 : path[0];
  for (const int at : reference) {
    if (at <= 0 || at >= n - 1 || informative[at]) continue;
    const int guess = guesses[at];
    if (guess >= runLast) break;
    // Two of the run's releases within reach: either could be this one.
    const auto from = std::lower_bound(run.begin(), run.end(), guess - Reach);
    const auto to = std::upper_bound(run.begin(), run.end(), guess + Reach);
    if (to - from != 1) continue;
    const int j = *from;
    if (at <= lastI || j <= lastJ) continue;
    // The steady stretch around it, between two places the warp knows.
    int a = at, b = at;
    while (a > 0 && !informative[a - 1]) --a;
    while (b < n - 1 && !informative[b + 1]) ++b;
    if (a == 0 || b == n - 1 || j <= path[a - 1] || j >= path[b + 1]) continue;
    if (StandWithin(refStands, a - 1, b + 1) || StandWithin(runStands, path[a - 1], path[b + 1]))
      continue;
    if (OneMuchSlower(a - 1, b + 1, path[a - 1], path[b + 1])) continue;
    path[at] = j;
    informative[at] = 1;
    lastI = at;
    lastJ = j;
  }
}

}  // namespace traxelo::align
