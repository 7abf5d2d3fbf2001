#pragma once

#include <QString>
#include <QStringList>

class QDropEvent;
class QMimeData;

namespace traxelo {

/// The local files a drag carries, in the order given; links to anything but a local file are
/// left out, so a drag from a browser offers nothing to load.
QStringList LocalFilesIn(const QMimeData& data);

/// Takes a drag that carries a local file, as a copy: a file manager offering a move must not
/// delete the replay once it has been read. False (and the drag refused) otherwise.
bool AcceptFileDrag(QDropEvent* event);

/// The load button's caption once the list is full, "8 files max".
QString FullCaption();

/// The error box text for files a drop could not load because the list was full: the load
/// button's "8 files max" and the files' names without their folders.
QString SkippedFilesText(const QStringList& paths);

}  // namespace traxelo
