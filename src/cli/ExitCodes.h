#pragma once

namespace traxelo::cli {

// Scripts rely on these: 0 success, 1 a file or the output failed, 2 the command line was wrong.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

}  // namespace traxelo::cli
