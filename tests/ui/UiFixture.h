#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "ReplayWriter.h"
#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace traxelo::testing {

/// Dialogs that answer from a script and record what they were asked.
class FakeDialogs : public Dialogs {
 public:
  QList<std::optional<QString>> files;  ///< answers of the open dialog, in order
  std::optional<TColor> color;          ///< answer of the colour dialog
  QStringList errors;                   ///< texts of the error boxes shown
  int openCalls = 0;
  int colorCalls = 0;
  TColor colorInitial = 0;
  std::optional<QString> savePath;  ///< answer of the save dialog
  QString saveSuggested;
  int saveCalls = 0;

  std::optional<QString> openReplayFile(QWidget*) override {
    ++openCalls;
    return files.isEmpty() ? std::nullopt : files.takeFirst();
  }
  std::optional<TColor> chooseColor(QWidget*, TColor initial) override {
    ++colorCalls;
    colorInitial = initial;
    return color;
  }
  std::optional<QString> savePictureFile(QWidget*, const QString& suggested) override {
    ++saveCalls;
    saveSuggested = suggested;
    return savePath;
  }
  void showError(QWidget*, const QString& text) override { errors.append(text); }
  std::optional<double> offset;  ///< answer of the time offset dialog
  double offsetInitial = 0;
  int offsetCalls = 0;
  std::optional<double> timeOffset(QWidget*, double seconds) override {
    ++offsetCalls;
    offsetInitial = seconds;
    return offset;
  }
};

/// The three forms wired as the program's start-up wires them, with the about box reading from
/// a temporary folder.
struct Forms {
  QTemporaryDir dir;
  FakeDialogs dialogs;
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm3> form3;

  Forms();
  ~Forms();

  /// Writes a replay file into the folder and returns its path.
  QString writeReplay(const QString& name, const TInputData& data, TReplayColor stored = {});
  /// Writes raw bytes into the folder and returns the path.
  QString writeFile(const QString& name, const QByteArray& bytes);
  /// Loads through "Load Replay File" with the open dialog answering `path`.
  void load(const QString& path);
  const QImage& graph() const;
};

/// `seconds` seconds of constant throttle `throttle`, no steering or brakes, and one button
/// press (code 2) at the start of second `pressAt`.
TInputData ConstantDrive(int seconds, int throttle, int pressAt = 10);

/// The colour value of a pixel of the graph.
TColor PixelValue(const QImage& image, int x, int y);
/// True when some pixel in rows y0 … y1 − 1 is not black.
bool RowsHaveInk(const QImage& image, int y0, int y1);
/// True when some pixel has exactly this colour value.
bool HasColor(const QImage& image, TColor value);

}  // namespace traxelo::testing
