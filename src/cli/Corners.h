#pragma once

namespace traxelo::cli {

/// `traxelo-cli corners …`: argv[0] is "corners". Returns the exit status.
int RunCorners(int argc, char** argv);

}  // namespace traxelo::cli
