#pragma once

#include <vector>

#include "align/Features.h"

namespace traxelo::align {

/// How much each feature counts at a level of the pyramid.
struct Weights {
  float Steer = 1;
  float Turn = 1;
  float Pedals = 0;
};

/// The weights at `level` (0 the finest): the pedals only guide the coarse levels, towards the
/// right lap and straight; where each driver brakes is their own choice.
Weights WeightsAt(int level);

/// The cells of row i that the search may use: Lo[i] … Hi[i] of the run's samples.
struct Band {
  std::vector<int> Lo;
  std::vector<int> Hi;
};

/// The run's sample for every reference sample along the cheapest warp from (0, 0) to anywhere
/// in the last row, inside `band`; with `follow` > 0 the band is not given but follows the
/// search, `follow` cells either side of the previous row's best cell, and is filled in.
std::vector<int> Warp(const Features& r, const Features& s, Band& band, Weights w, int follow);

/// A finer level's band around a coarser level's path, `radius` cells either side.
Band BandAround(const std::vector<int>& coarse, int nR, int nS, int radius);

}  // namespace traxelo::align
