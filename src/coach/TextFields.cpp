/*
 * Escapes text for one CSV field, leaving plain text unchanged.
 */
#include "coach/TextFields.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace traxelo::coach {

std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    // Inner quotes are doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

}  // namespace traxelo::coach
