/*
 * Blocking Qt dialogs for files, colours, errors and time offsets, with helpers that build error
 * texts and convert colours. Each question runs its dialog to the end and returns an empty
 * optional when the user backs out, so callers can tell cancelling from an answer. The colour
 * question passes through both converters, because callers hold packed values while Qt's dialog
 * works on QColor. No state is kept between calls.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace traxelo {

namespace {

// What a title bar takes besides the caption: icon, buttons and margins.
constexpr int TitleBarAllowance = 160;

}  // namespace

std::optional<QString> QtDialogs::openReplayFile(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A typed name need not exist: the reader reports a missing file like any other failure.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Kavra replay file (*.krx)"));
  // Added when the typed name has no extension: "lap" comes back as "lap.krx".
  dialog.setDefaultSuffix(QStringLiteral("krx"));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // Calling first() on an empty list is invalid, so an accepted dialog without a file counts as
  // cancelled.
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

std::optional<PackedColor> QtDialogs::chooseColor(QWidget* parent, PackedColor initial) {
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent);
  // Qt reports a cancelled colour dialog as an invalid QColor.
  if (!chosen.isValid()) return std::nullopt;
  return FromQColor(chosen);
}

std::optional<QString> QtDialogs::savePictureFile(QWidget* parent, const QString& suggested) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("PNG picture (*.png)"));
  dialog.setDefaultSuffix(QStringLiteral("png"));
  dialog.selectFile(suggested);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

void QtDialogs::showError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

std::optional<double> QtDialogs::timeOffset(QWidget* parent, const QString& replay,
                                            double seconds) {
  QInputDialog dialog(parent);
  const QString title = QStringLiteral("Set Time Offset");
  dialog.setWindowTitle(title);
  dialog.setLabelText(QStringLiteral("Time offset of %1 in seconds:").arg(replay));
  // Wide enough for the whole caption beside the title bar's buttons.
  dialog.setMinimumWidth(dialog.fontMetrics().horizontalAdvance(title) + TitleBarAllowance);
  dialog.setInputMode(QInputDialog::DoubleInput);
  dialog.setDoubleDecimals(5);  // 1/32 s = 0.03125
  dialog.setDoubleStep(1.0 / SamplesPerSecond);
  // One day either way. The spin box rounds to its decimals and clamps to its range, so both are
  // set before the value; otherwise a starting offset could be altered.
  dialog.setDoubleRange(-86400.0, 86400.0);
  dialog.setDoubleValue(seconds);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.doubleValue();
}

QString ErrorText(const std::string& message) {
  // The full stop is appended unconditionally, so messages must come without one.
  return QString::fromStdString(message) + QLatin1Char('.');
}

QString FileErrorText(const QString& path, const std::string& message) {
  return QFileInfo(path).fileName() + QStringLiteral(": ") + ErrorText(message);
}

QColor ToQColor(PackedColor value) {
  const ReplayColor c = ReplayColorFromValue(value);
  return QColor(c.Red, c.Green, c.Blue);
}

PackedColor FromQColor(const QColor& color) {
  // The components lie in 0 to 255, so the casts lose nothing; alpha is dropped.
  return ColorValue(ReplayColor{static_cast<std::uint8_t>(color.red()),
                                static_cast<std::uint8_t>(color.green()),
                                static_cast<std::uint8_t>(color.blue())});
}

}  // namespace traxelo
