#pragma once

#include <string>
#include <string_view>

#include "data/TimeText.h"

namespace traxelo::coach {

/// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view s);

}  // namespace traxelo::coach
