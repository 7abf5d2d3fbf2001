/*
 * Formats times as text for labels and exact output. One group of functions takes whole sample
 * counts, 32 to the second, and the other takes seconds as a double. `DeltaLabel` adds a sign and
 * unit to `SecondsWithHundredths`, and `ShortestSeconds` trims what `AppendExactSeconds` writes.
 */
#include "data/TimeText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "data/Design.h"

namespace traxelo {

// With the default rounding mode halves go to even: 4 samples are 12.5 hundredths and give "0.12",
// 12 samples are 37.5 and give "0.38".
std::string SecondsWithHundredths(long long samples) {
  // 100 / 32 = 25 / 8: the hundredths are exact in extended precision before rounding.
  const auto hundredths =
      static_cast<long long>(std::nearbyint(static_cast<long double>(samples) * 25 / 8));
  const long long whole = std::llabs(hundredths);
  std::string text = hundredths < 0 ? "-" : "";
  text += std::to_string(whole / 100);
  text += '.';
  text += static_cast<char>('0' + whole % 100 / 10);
  text += static_cast<char>('0' + whole % 10);
  return text;
}

std::string DeltaLabel(long long samples) {
  // A delta says which way it goes: "+0.00 s" too.
  std::string text = samples < 0 ? "" : "+";
  // A negative count brings its own minus from here.
  text += SecondsWithHundredths(samples);
  text += " s";
  return text;
}

std::string RoundedSeconds(long long samples) {
  // A sample count divided by 32 is exact in a double, and printf rounds it halves to even.
  char text[40];
  // 48 samples are 1.5 and give "2"; 80 samples are 2.5 and give "2" as well.
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(samples) / SamplesPerSecond);
  return text;
}

void AppendExactSeconds(std::string& out, long long samples) {
  // A 32nd is 0.03125, so five decimals never round.
  const std::uint64_t a =
      samples < 0 ? 0u - static_cast<std::uint64_t>(samples) : static_cast<std::uint64_t>(samples);
  if (samples < 0) out += '-';
  char whole[24];
  const auto end = std::to_chars(whole, whole + sizeof whole, a / SamplesPerSecond).ptr;
  out.append(whole, end);
  out += '.';
  auto frac = static_cast<unsigned>(a % SamplesPerSecond) * SampleHundredThousandths;
  char digits[5];
  // Filled from the last digit back, so a small fraction keeps its leading zeros: 1 sample ends as
  // "0.03125".
  for (int i = 4; i >= 0; --i, frac /= 10) digits[i] = static_cast<char>('0' + frac % 10);
  out.append(digits, sizeof digits);
}

std::string ShortestSeconds(long long samples) {
  std::string text;
  AppendExactSeconds(text, samples);
  while (text.back() == '0') text.pop_back();
  // The point stops the trimming above, so whole seconds keep their zeros: "10.00000" becomes
  // "10." and then "10".
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string FixedSeconds(double seconds) {
  const long long units = std::llround(seconds * 1e5);
  // The sign is taken after rounding, so -0.000001 gives "0.00000" without a minus.
  const unsigned long long a = units < 0 ? 0ull - static_cast<unsigned long long>(units)
                                         : static_cast<unsigned long long>(units);
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu.%05llu", units < 0 ? "-" : "", a / 100000, a % 100000);
  return text;
}

std::string SignedSeconds(double seconds, bool plus) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds < 0 ? -seconds : seconds);
  // The minus is U+2212, which printf would not write, so the number above is formatted without
  // its sign.
  std::string out = seconds < 0 ? "\u2212" : plus && seconds > 0 ? "+" : "";
  out.append(text);
  return out;
}

std::string LapTimeText(double seconds) {
  char text[32];
  // 83.5 seconds split into 1 minute and 23.5 seconds, "1:23.500"; the width of 6 pads seconds
  // below ten with a zero.
  std::snprintf(text, sizeof text, "%d:%06.3f", static_cast<int>(seconds / 60),
                seconds - 60 * static_cast<int>(seconds / 60));
  return text;
}

std::string TimeAxisLabel(double seconds, double step, bool minutes) {
  const bool tenths = step < 1;
  // Whole tenths, so that 0.3 shows as 0.3 however it was summed.
  const long long t = std::llround(std::fabs(seconds) * 10);
  const char* sign = seconds < 0 && t != 0 ? "-" : "";
  char text[48];
  if (minutes) {
    // 600 tenths make a minute: 75.4 seconds are 754 tenths, so 1 and 154, shown as "1:15.4".
    const long long m = t / 600;
    const long long s = t % 600;
    if (tenths)
      std::snprintf(text, sizeof text, "%s%lld:%02lld.%lld", sign, m, s / 10, s % 10);
    else
      std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, m, s / 10);
  } else if (tenths) {
    std::snprintf(text, sizeof text, "%s%lld.%lld", sign, t / 10, t % 10);
  } else {
    std::snprintf(text, sizeof text, "%s%lld", sign, t / 10);
  }
  return text;
}

std::string DeltaTickLabel(double seconds, double step) {
  // The small margin lets a step summed to just under 0.1 or 1 still count as that step.
  const int decimals = step < 0.1 - 1e-12 ? 2 : step < 1 - 1e-12 ? 1 : 0;
  const double rounded = std::round(seconds * std::pow(10, decimals)) / std::pow(10, decimals);
  // Rounding comes first, so -0.004 at a step of 0.1 gives a plain "0", not a signed zero.
  if (rounded == 0) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%+.*f", decimals, rounded);
  return text;
}

}  // namespace traxelo
