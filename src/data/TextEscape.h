#pragma once

#include <string>
#include <string_view>

namespace traxelo {

/// `text` made safe for a terminal and for one line of a table or message: control characters
/// (C0, DEL, C1) and bytes that are not UTF-8 become backslash escapes, a backslash is doubled,
/// everything else (printable UTF-8) comes out as given.
std::string EscapeText(std::string_view text);

/// `text` as a JSON string literal, quotes included: control characters (C0, DEL, C1) escaped
/// as JSON says, each byte that is not UTF-8 replaced by U+FFFD, which JSON text can carry.
std::string JsonString(std::string_view text);

}  // namespace traxelo
