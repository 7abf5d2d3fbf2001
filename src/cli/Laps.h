#pragma once

namespace traxelo::cli {

/// `traxelo-cli laps …`: argv[0] is "laps". Returns the exit status.
int RunLaps(int argc, char** argv);

}  // namespace traxelo::cli
