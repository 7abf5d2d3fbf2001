#pragma once

#include <QGuiApplication>
#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandLine.h"
#include "data/ReplayStore.h"

namespace traxelo {
class ViewSession;
}

namespace traxelo::cli {

/// `traxelo-cli render …`: argv[0] is the program, argv[1] is "render". Returns the exit status.
int RunRender(int argc, char** argv);

/// Whether a picture of width × height device pixels can be drawn and encoded with the memory
/// this process may still take (asked for and given back at once).
bool RoomForPicture(int width, int height);

/// What both pictures of `render` start from: the output checked against the replays, the
/// replays loaded into `session` in order, hidden and recoloured as asked.
std::optional<Refusal> LoadPictureSession(ViewSession& session, const std::string& output,
                                          const std::vector<std::string>& files,
                                          const std::vector<int>& hidden,
                                          const std::vector<std::pair<int, PackedColor>>& colors);

/// The time options both pictures share: each replay's offset, then, with a reference, the warp
/// onto it (and its delta) through correspondences found from the inputs.
void ApplyTimeOptions(ViewSession& session, const std::vector<std::pair<int, long long>>& offsets,
                      std::optional<int> warpTo, bool delta);

/// The application text needs (the font database), offscreen; none when one exists already.
std::unique_ptr<QGuiApplication> StartPictureApplication(const char* program);

/// Encodes `picture` as PNG into `output` ("-": standard output). Returns the exit status,
/// having said what went wrong.
int WritePicture(const QImage& picture, const std::string& output);

}  // namespace traxelo::cli
