#pragma once

#include <QFont>

namespace traxelo {

/// The forms' designed fonts on Linux: the platform's sans face at the designed pixel height
/// (a font height of −11 means 11 pixels).
inline QFont FormFont(int pixelHeight, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

}  // namespace traxelo
