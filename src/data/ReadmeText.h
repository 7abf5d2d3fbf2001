#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/ByteSource.h"
#include "data/ReplayError.h"

namespace traxelo {

/// The most of a readme that is read and shown; a longer one is cut at a line end.
inline constexpr std::size_t MaxReadmeBytes = 1024 * 1024;

/// Splits a text file into lines the way the about box shows them: a line ends at CR, with or
/// without a following LF; a lone LF stays in the line; 0x1A ends the text; there is always at
/// least one line.
std::vector<std::string> SplitTextLines(std::string_view text);

/// What is shown of a text that may go on past `limit` bytes: `head` holds its first bytes, at
/// most limit + 1 of them, so that a longer head says the text goes on. A text that ends (or
/// reaches 0x1A) within the limit is kept whole; otherwise the lines that end (at a CR) within
/// the limit, and nothing when none does.
std::string_view FitTextLines(std::string_view head, std::size_t limit);

/// Reads at most `limit` bytes of text from the source (and one more, to know whether it goes
/// on) and splits what fits into lines as above.
Expected<std::vector<std::string>> ReadTextLines(ByteSource& source,
                                                 std::size_t limit = MaxReadmeBytes);

/// Reads a text file as above. A path that is not a regular file (a FIFO, a device, a folder)
/// counts as no file: it gives no lines at all, and nothing of it is read.
Expected<std::vector<std::string>> ReadTextLines(const std::string& path);

}  // namespace traxelo
