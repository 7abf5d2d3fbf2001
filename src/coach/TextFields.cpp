#include "coach/TextFields.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace traxelo::coach {

std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string FixedSeconds(double seconds) {
  const long long units = std::llround(seconds * 1e5);
  const unsigned long long a = units < 0 ? 0ull - static_cast<unsigned long long>(units)
                                         : static_cast<unsigned long long>(units);
  char text[48];
  std::snprintf(text, sizeof text, "%s%llu.%05llu", units < 0 ? "-" : "", a / 100000, a % 100000);
  return text;
}

}  // namespace traxelo::coach
