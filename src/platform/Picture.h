#pragma once

#include <QImage>
#include <QString>

#include "graph/Surface.h"
#include "graph/ViewSession.h"

namespace traxelo {

/// The session's graph as a picture: one render onto a fresh back buffer of the session's
/// surface size, as 8-bit RGB. The window's exports and `traxelo-cli render` both use it, so
/// the same state gives the same pixels.
QImage RenderPicture(ViewSession& session, const PatternSheet& glyphs);

/// Writes a PNG beside the target and renames it on success: a failed write leaves no file
/// and the old one, if any, untouched. On failure `error` says why.
bool SavePicture(const QImage& picture, const QString& path, QString& error);

}  // namespace traxelo
