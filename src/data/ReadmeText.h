#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/ReplayError.h"

namespace traxelo {

/// Splits a text file into lines the way the about box shows them: a line ends at CR, with or
/// without a following LF; a lone LF stays in the line; 0x1A ends the text; there is always at
/// least one line.
std::vector<std::string> SplitTextLines(std::string_view text);

/// Reads a text file and splits it into lines as above.
Expected<std::vector<std::string>> ReadTextLines(const std::string& path);

}  // namespace traxelo
