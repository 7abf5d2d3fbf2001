#pragma once

#include <QString>
#include <optional>

#include "data/ReplayStore.h"

class QColor;
class QWidget;

namespace traxelo {

/// The blocking dialogs the forms open: a seam that the tests replace.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  /// The replay file the user picked, or nothing when cancelled. The name need not exist.
  virtual std::optional<QString> openReplayFile(QWidget* parent) = 0;
  /// The colour the user picked, starting from `initial`, or nothing when cancelled.
  virtual std::optional<PackedColor> chooseColor(QWidget* parent, PackedColor initial) = 0;
  /// Where to save a picture (PNG), starting from `suggested`, or nothing when cancelled.
  virtual std::optional<QString> savePictureFile(QWidget* parent, const QString& suggested) = 0;
  /// The error box: critical icon, the application's title as caption.
  virtual void showError(QWidget* parent, const QString& text) = 0;
  /// The time offset of the replay named `replay` in seconds (steps of one sample, 1/32 s),
  /// starting from `seconds`, or nothing when cancelled.
  virtual std::optional<double> timeOffset(QWidget* parent, const QString& replay,
                                           double seconds) = 0;
};

/// The real dialogs on Qt.
class QtDialogs : public Dialogs {
 public:
  std::optional<QString> openReplayFile(QWidget* parent) override;
  std::optional<PackedColor> chooseColor(QWidget* parent, PackedColor initial) override;
  std::optional<QString> savePictureFile(QWidget* parent, const QString& suggested) override;
  void showError(QWidget* parent, const QString& text) override;
  std::optional<double> timeOffset(QWidget* parent, const QString& replay, double seconds) override;
};

/// The error box text for a failure message: the message with a full stop.
QString ErrorText(const std::string& message);
/// The error box text for a failure with a file that is one of several: the file's name
/// without its folder, a colon, then the text as `ErrorText` gives it.
QString FileErrorText(const QString& path, const std::string& message);

/// QColor and colour value (red + 256 × green + 65536 × blue) both ways.
QColor ToQColor(PackedColor value);
PackedColor FromQColor(const QColor& color);

}  // namespace traxelo
