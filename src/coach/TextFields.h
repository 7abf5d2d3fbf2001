#pragma once

#include <string>
#include <string_view>

namespace traxelo::coach {

/// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view s);

/// Seconds with five decimals ("-0.31250"); losses are kept in whole 1e-5 s, so this is exact.
std::string FixedSeconds(double seconds);

}  // namespace traxelo::coach
