/*
 * Decides whether a drag can be taken and words the message for files left out. The drag check
 * uses the same file list as loading can, so a drag without a local file is refused.
 */
#include "ui/FileDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include "data/Design.h"

namespace traxelo {

QStringList LocalFilesIn(const QMimeData& data) {
  QStringList files;
  if (!data.hasUrls()) return files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) files.append(path);
  }
  return files;
}

QString FullCaption() { return QStringLiteral("%1 files max").arg(MaxShownReplays); }

QString SkippedFilesText(const QStringList& paths) {
  QStringList names;
  names.reserve(paths.size());
  for (const QString& path : paths) names.append(QFileInfo(path).fileName());
  // Both values go into one arg call, so a "%1" inside a file name stays as it is.
  return QStringLiteral("%1, not loaded: %2.").arg(FullCaption(), names.join(QStringLiteral(", ")));
}

bool AcceptFileDrag(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || LocalFilesIn(*data).isEmpty() ||
      !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  // Set before accept(), which then confirms copying even if the source proposed a move.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace traxelo
