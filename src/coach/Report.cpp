/*
 * Turns corner losses into sentences and CSV, and condenses them into a ranking, per-corner
 * spreads and axis bands. CornerFields alone sets the names, order and formatting of the columns;
 * the CSV header and lines both loop over it, so a column added there appears in both.
 * OpportunityLine puts the lap, corner and time in front of the cause that ExplainLoss words.
 * Nothing is kept between calls, but TopOpportunities returns pointers into the caller's losses,
 * which must outlive them.
 */
#include "coach/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "coach/TextFields.h"
#include "data/TextEscape.h"

namespace traxelo::coach {

// Zero counts as right.
std::string DirectionName(int direction) { return direction < 0 ? "left" : "right"; }

std::string ConfidenceText(double confidence) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", confidence);
  return text;
}

// The chosen reason decides which figure is quoted; a figure that is absent prints as 0 instead of
// failing.
std::string ExplainLoss(const CornerLoss& c) {
  char text[96];
  switch (c.Why) {
    case Reason::EarlyBraking:
      // An early onset is negative, so the sign is turned for the wording: -0.28 reads "0.28 s
      // earlier".
      std::snprintf(text, sizeof text, "brakes %.2f s earlier than the reference",
                    -c.BrakeOnset.value_or(0));
      return text;
    case Reason::LateBraking:
      std::snprintf(text, sizeof text, "brakes %.2f s later than the reference",
                    c.BrakeOnset.value_or(0));
      return text;
    case Reason::Coasting:
      std::snprintf(text, sizeof text, "coasts %.2f s longer than the reference",
                    c.Coast.value_or(0));
      return text;
    case Reason::LateThrottle:
      std::snprintf(text, sizeof text, "picks up the throttle %.2f s later than the reference",
                    c.ThrottlePickup.value_or(0));
      return text;
    case Reason::Corrections:
      std::snprintf(text, sizeof text, "corrects the steering %d times more than the reference",
                    c.Corrections.value_or(0));
      return text;
    case Reason::SlowerMidCorner:
      return "slower through the middle of the corner";
    case Reason::None:
      break;
  }
  // Reached by Reason::None and by a value that no case names.
  return "no cause in the inputs";
}

std::string OpportunityLine(const CornerLoss& c) {
  char head[64];
  std::snprintf(head, sizeof head, "Lap %d, T%d (%s): ", c.Ref.Lap, c.Ref.Number,
                DirectionName(c.Ref.Direction).c_str());
  std::string line = head;
  // The loss goes in negated, as the time to be gained: 0.31 s lost is passed as -0.31.
  line.append(SignedSeconds(-c.TimeLost, false)).append(" \u2014 ").append(ExplainLoss(c));
  return line;
}

std::vector<const CornerLoss*> TopOpportunities(std::span<const CornerLoss> losses,
                                                std::size_t count) {
  std::vector<const CornerLoss*> order;
  for (const CornerLoss& c : losses)
    if (c.TimeLost > 0) order.push_back(&c);
  // Stable, so stretches with equal losses keep their order from `losses`.
  std::stable_sort(order.begin(), order.end(),
                   [](auto* a, auto* b) { return a->TimeLost > b->TimeLost; });
  // Only ever shortens: resizing up to a larger `count` would append null pointers.
  if (order.size() > count) order.resize(count);
  return order;
}

std::vector<std::pair<const char*, std::string>> CornerFields(const std::string& run,
                                                              const CornerLoss& c, bool json) {
  // Only the text columns pass through here; numbers go out bare, unquoted in JSON too.
  const auto text = [&](const std::string& s) { return json ? JsonString(s) : CsvField(s); };
  const auto seconds = [&](const std::optional<double>& v) {
    return v ? FixedSeconds(*v) : std::string(json ? "null" : "");
  };
  return {{"run", text(run)},
          {"lap", std::to_string(c.Ref.Lap)},
          {"corner", std::to_string(c.Ref.Number)},
          {"direction", text(DirectionName(c.Ref.Direction))},
          {"ref_start", std::to_string(c.Ref.Start)},
          {"ref_apex", std::to_string(c.Ref.Apex)},
          {"ref_end", std::to_string(c.Ref.End)},
          {"time_lost", FixedSeconds(c.TimeLost)},
          {"entry_lost", FixedSeconds(c.EntryLost)},
          {"mid_lost", FixedSeconds(c.MidLost)},
          {"exit_lost", FixedSeconds(c.ExitLost)},
          {"reason", text(std::string(ReasonName(c.Why)))},
          {"confidence", ConfidenceText(c.Confidence)},
          {"brake_onset", seconds(c.BrakeOnset)},
          {"coast", seconds(c.Coast)},
          {"throttle_pickup", seconds(c.ThrottlePickup)},
          {"corrections", c.Corrections ? std::to_string(*c.Corrections)
                          : json        ? "null"
                                        : ""}};
}

std::string CornersCsvHeader() {
  std::string line;
  // The run and the corner are dummies: just the keys are used.
  for (const auto& [key, value] : CornerFields({}, CornerLoss{}, false)) {
    if (!line.empty()) line += ',';
    line += key;
  }
  return line;
}

std::string CornerCsvLine(const std::string& run, const CornerLoss& loss) {
  std::string line;
  // A flag, not a test for an empty line as in the header: an empty run name leaves the line empty
  // after the first field, and its comma would be lost.
  bool first = true;
  for (const auto& [key, value] : CornerFields(run, loss, false)) {
    if (!first) line += ',';
    first = false;
    line += value;
  }
  return line;
}

std::string CornersCsv(const std::string& run, std::span<const CornerLoss> losses) {
  std::string out = CornersCsvHeader();
  out += '\n';
  for (const CornerLoss& c : losses) {
    out.append(CornerCsvLine(run, c));
    out += '\n';
  }
  return out;
}

namespace {

// The spread of 1.0 and 1.2 is sqrt(0.02 / 1), about 0.14. A single value gives none, since the
// divisor would be 0.
std::optional<double> Spread(const std::vector<double>& v) {
  if (v.size() < 2) return std::nullopt;
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double sum = 0;
  for (double x : v) sum += (x - mean) * (x - mean);
  // Sample deviation: with two or three laps the plain one would flatter the driver.
  return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

}  // namespace

std::vector<CornerSpread> Consistency(std::span<const CornerLoss> losses) {
  std::map<int, std::pair<std::vector<double>, std::vector<double>>> byNumber;
  for (const CornerLoss& c : losses) {
    // The entry is made on first sight, so a corner without any brake onset is still listed, with
    // an empty onset spread. The map's order puts the result in order of corner number.
    auto& [onsets, times] = byNumber[c.Ref.Number];
    // Onsets are timed against the reference's at the same place on each lap; its own scatter
    // is small beside a player's, so the spread is the run's.
    if (c.BrakeOnset) onsets.push_back(*c.BrakeOnset);
    // The run's own time is the reference's plus the loss: a stretch from sample 320 to 416 is 96
    // / 32 = 3 s, and with 0.25 s lost the run took 3.25 s.
    times.push_back(static_cast<double>(c.Ref.End - c.Ref.Start) / SamplesPerSecond + c.TimeLost);
  }
  std::vector<CornerSpread> out;
  for (const auto& [number, figures] : byNumber)
    out.push_back({number, Spread(figures.first), Spread(figures.second)});
  return out;
}

std::vector<AxisBand> CornerBands(std::span<const Corner> corners, long long offset) {
  std::vector<AxisBand> bands;
  const auto at = [offset](int sample) { return static_cast<double>(sample + offset); };
  for (const Corner& c : corners) {
    // A turn-in that lies before the stretch must not pull the band back into the previous one.
    const int from = std::max(c.Start, c.TurnIn);
    // Besides dropping empty bands, this keeps the clamp's limits below in order, with `from` at
    // most End - 1.
    if (c.End <= from) continue;
    // Appended, not "T" + …: GCC 12 warns falsely about the concatenation.
    std::string label = "T";
    label.append(std::to_string(c.Number));
    // An apex outside the band moves to its nearest sample: with `from` 100 and End 140, an apex
    // at 150 is labelled at 139.
    bands.push_back({at(from), at(c.End), at(std::clamp(c.Apex, from, c.End - 1)), label});
  }
  return bands;
}

}  // namespace traxelo::coach
