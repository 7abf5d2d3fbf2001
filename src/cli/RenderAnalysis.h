#pragma once

namespace traxelo::cli {

/// True when a `render` command line asks for the analysis picture (`--analysis` before any
/// `--`); argv[0] is "render".
bool AsksForAnalysis(int argc, char** argv);

/// `traxelo-cli render --analysis …`: the analysis window's lanes as a PNG. Returns the exit
/// status.
int RunRenderAnalysis(int argc, char** argv);

}  // namespace traxelo::cli
