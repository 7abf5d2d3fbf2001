#pragma once

#include <string>

// Every seconds text the program shows, in one place. Sample counts are exact multiples of
// 1/32 s: their texts are worked out exactly and round halves to even.

namespace traxelo {

/// Seconds of a sample count with two decimals ("-8.00", "1.53").
std::string SecondsWithHundredths(long long samples);

/// A time difference of a sample count that says which way it goes: "+0.25 s", "-0.25 s",
/// "+0.00 s".
std::string DeltaLabel(long long samples);

/// Seconds of a sample count rounded to whole seconds ("12"; "-0" just before zero).
std::string RoundedSeconds(long long samples);

/// Appends the exact seconds of a sample count with five decimals ("-7.96875", "0.00000").
void AppendExactSeconds(std::string& out, long long samples);

/// The exact seconds of a sample count without trailing zeros ("1.5", "7", "0.03125").
std::string ShortestSeconds(long long samples);

/// Seconds kept in whole 1e-5 s, with five decimals, exactly ("-0.31250").
std::string FixedSeconds(double seconds);

/// Seconds with two decimals and a unit, a negative with a minus sign (U+2212), a positive
/// with "+" when `plus` is set ("+0.53 s", "−1.20 s", "0.00 s").
std::string SignedSeconds(double seconds, bool plus);

/// A lap's time as lap times are read, m:ss.sss ("1:02.375").
std::string LapTimeText(double seconds);

/// A race time as the axis labels it: seconds ("12", "-0.5") while the range stays within a
/// minute of the start, m:ss ("1:05", "-0:08", "1:05.5") beyond; tenths only for steps under a
/// second.
std::string TimeAxisLabel(double seconds, double step, bool minutes);

/// A delta axis tick's label in seconds for ticks `step` apart, "+0.25", "0", "-1.5".
std::string DeltaTickLabel(double seconds, double step);

}  // namespace traxelo
