#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace traxelo::cli {

/// A JSON string literal; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonText(std::string_view s);

/// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(std::string_view s);

/// Seconds with five decimals ("-0.31250"); losses are kept in whole 1e-5 s, so this is exact.
std::string FixedSeconds(double seconds);

/// Prints rows as columns padded to their widest cell; the last column is not padded.
void PrintColumns(const std::vector<std::vector<std::string>>& rows);

/// Flushes stdout; a closed pipe or a full disk turns `status` into the failure status.
int FinishStdout(int status);

}  // namespace traxelo::cli
