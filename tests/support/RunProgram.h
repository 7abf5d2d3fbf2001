#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace traxelo::testing {

/// What a finished program left behind: its exit status (128 + signal when killed), stdout and
/// stderr.
struct ProgramRun {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

/// Runs `program` with `args` (no shell, so names pass byte for byte) and collects both streams.
/// With `addressLimit` the child's address space is capped at that many bytes (RLIMIT_AS); a
/// child still running after `seconds` is killed (exit 128 + SIGALRM), so a hang fails a test
/// instead of stopping the suite.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::uint64_t> addressLimit = std::nullopt,
                      unsigned seconds = 300);

/// True when this build runs under AddressSanitizer, whose shadow memory an address space
/// limit does not allow.
bool UnderAddressSanitizer();

/// Checks one run of a memory sweep (with GoogleTest's expectations).
using SweepCheck = std::function<void(std::uint64_t limit, const ProgramRun& run)>;

/// Runs `args` under address-space limits from the least a program needs to start (found with
/// `--version`) upwards in `step` bytes until the run exits 0 or `ceiling` is passed, handing
/// each run to `check`. Returns the limits tried, so a test can tell that some of them were tight.
std::vector<std::uint64_t> SweepAddressLimits(const std::string& program,
                                              const std::vector<std::string>& args,
                                              std::uint64_t step, std::uint64_t ceiling,
                                              const SweepCheck& check);

}  // namespace traxelo::testing
