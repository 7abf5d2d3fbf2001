#pragma once

namespace traxelo::cli {

/// `traxelo-cli render …`: argv[0] is the program, argv[1] is "render". Returns the exit status.
int RunRender(int argc, char** argv);

/// Whether a picture of width × height device pixels can be drawn and encoded with the memory
/// this process may still take (asked for and given back at once).
bool RoomForPicture(int width, int height);

}  // namespace traxelo::cli
