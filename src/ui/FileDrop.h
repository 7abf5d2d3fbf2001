#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace traxelo {

/// The local files a drag carries, in the order given; links to anything but a local file are
/// left out, so a drag from a browser offers nothing to load.
QStringList LocalFilesIn(const QMimeData& data);

/// The error box text for files a drop could not load because the list was full: the load
/// button's "8 files max" and the files' names without their folders.
QString SkippedFilesText(const QStringList& paths);

}  // namespace traxelo
