/*
 * Draws a session off screen and stores a picture as a PNG.
 */
#include "platform/Picture.h"

#include <QSaveFile>

#include "platform/BackBuffer.h"

namespace traxelo {

QImage RenderPicture(ViewSession& session, const PatternSheet& glyphs) {
  BackBuffer buffer(session.surfaceWidth(), session.surfaceHeight());
  session.render(buffer, glyphs);
  return buffer.image().convertToFormat(QImage::Format_RGB888);
}

bool SavePicture(const QImage& picture, const QString& path, QString& error) {
  QSaveFile file(path);
  // The steps short-circuit: if encoding fails, commit() is not reached and QSaveFile discards its
  // temporary file on destruction.
  if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

}  // namespace traxelo
