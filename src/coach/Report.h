#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AxisBands.h"
#include "coach/Coach.h"
#include "data/TimeText.h"

namespace traxelo::coach {

/// "left" or "right".
std::string DirectionName(int direction);

/// A confidence with two decimals ("0.83").
std::string ConfidenceText(double confidence);

/// The reason in plain words with the figure behind it ("brakes 0.28 s earlier than the
/// reference").
std::string ExplainLoss(const CornerLoss& loss);

/// One opportunity in a line: "Lap 2, T7 (left): −0.31 s — brakes 0.28 s earlier than the
/// reference".
std::string OpportunityLine(const CornerLoss& loss);

/// The stretches that lose time, biggest first, at most `count`.
std::vector<const CornerLoss*> TopOpportunities(std::span<const CornerLoss> losses,
                                                std::size_t count);

/// The corner's fields in the output's order; values as JSON (strings quoted, absent figures
/// null) or as CSV fields (absent figures empty).
std::vector<std::pair<const char*, std::string>> CornerFields(const std::string& run,
                                                              const CornerLoss& loss, bool json);

/// The header line of the corners' CSV.
std::string CornersCsvHeader();
/// One corner as a CSV line (no line break).
std::string CornerCsvLine(const std::string& run, const CornerLoss& loss);
/// The whole CSV of one run: the header and a line per corner, each ending in "\n".
std::string CornersCsv(const std::string& run, std::span<const CornerLoss> losses);

/// How evenly a run drives one corner over the laps: standard deviations, empty when fewer than
/// two laps give the figure.
struct CornerSpread {
  int Number = 1;                           ///< the corner's number within the lap
  std::optional<double> BrakeOnsetSeconds;  ///< of the run's brake onset
  std::optional<double> StretchSeconds;     ///< of the run's time through the stretch
};

/// Per corner number, in order, the spreads of the run's laps in `losses`.
std::vector<CornerSpread> Consistency(std::span<const CornerLoss> losses);

/// The bands that shade `corners` on a time axis where the reference's sample k is at axis
/// sample k + `offset`: from the turn-in to the stretch's end, so the straights between them
/// stay clear, labelled "T7" at the apex; empty corners are left out.
std::vector<AxisBand> CornerBands(std::span<const Corner> corners, long long offset);

}  // namespace traxelo::coach
