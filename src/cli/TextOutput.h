#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "coach/TextFields.h"

namespace traxelo::cli {

// The fields of JSON and CSV lines are shared with the analysis window's export.
using coach::CsvField;

/// Prints rows as columns padded to their widest cell; the last column is not padded.
void PrintColumns(const std::vector<std::vector<std::string>>& rows);

/// Flushes stdout; a closed pipe or a full disk turns `status` into the failure status.
int FinishStdout(int status);

}  // namespace traxelo::cli
