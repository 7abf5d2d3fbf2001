#pragma once

namespace traxelo::cli {

/// `traxelo-cli render …`: argv[0] is the program, argv[1] is "render". Returns the exit status.
int RunRender(int argc, char** argv);

}  // namespace traxelo::cli
