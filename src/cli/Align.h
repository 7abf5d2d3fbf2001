#pragma once

namespace traxelo::cli {

/// `traxelo-cli align …`: argv[0] is the program, argv[1] is "align". Returns the exit status.
int RunAlign(int argc, char** argv);

}  // namespace traxelo::cli
