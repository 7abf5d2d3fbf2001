#pragma once

#include <QEvent>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "ReplayWriter.h"
#include "ui/AboutBox.h"
#include "ui/Dialogs.h"
#include "ui/InfoBox.h"
#include "ui/MainWindow.h"

namespace traxelo::testing {

/// Dialogs that answer from a script and record what they were asked.
class FakeDialogs : public Dialogs {
 public:
  QList<std::optional<QString>> files;  ///< answers of the open dialog, in order
  std::optional<PackedColor> color;     ///< answer of the colour dialog
  QStringList errors;                   ///< texts of the error boxes shown
  int openCalls = 0;
  int colorCalls = 0;
  PackedColor colorInitial = 0;
  std::optional<QString> savePath;  ///< answer of the save dialog
  QString saveSuggested;
  int saveCalls = 0;

  std::optional<QString> openReplayFile(QWidget*) override {
    ++openCalls;
    return files.isEmpty() ? std::nullopt : files.takeFirst();
  }
  std::optional<PackedColor> chooseColor(QWidget*, PackedColor initial) override {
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
  QString offsetReplay;
  int offsetCalls = 0;
  std::optional<double> timeOffset(QWidget*, const QString& replay, double seconds) override {
    ++offsetCalls;
    offsetReplay = replay;
    offsetInitial = seconds;
    return offset;
  }
};

/// The three forms wired as the program's start-up wires them, with the about box reading from
/// a temporary folder.
struct Forms {
  QTemporaryDir dir;
  FakeDialogs dialogs;
  std::unique_ptr<MainWindow> form1;
  std::unique_ptr<InfoBox> form2;
  std::unique_ptr<AboutBox> form3;

  Forms();
  ~Forms();

  /// Writes a replay file into the folder and returns its path.
  QString writeReplay(const QString& name, const ReplayData& data, ReplayColor stored = {});
  /// Writes raw bytes into the folder and returns the path.
  QString writeFile(const QString& name, const QByteArray& bytes);
  /// Loads through "Load Replay File" with the open dialog answering `path`.
  void load(const QString& path);
  const QImage& graph() const;
  /// Writes run i ("run<i>.krx"): 20 s at a throttle of its own, 40 + 20 i.
  QString writeRun(int i);
};

/// `seconds` seconds of constant throttle `throttle`, no steering or brakes, and one button
/// press (code 2) at the start of second `pressAt`.
ReplayData ConstantDrive(int seconds, int throttle, int pressAt = 10);

/// Steering and throttle rising with the sample number, so every column reads differently;
/// brakes every third second, button code 5 every fourth.
ReplayData RampDrive(int seconds);

/// The graph's back buffer as RGB32, to compare with pictures.
QImage GraphBuffer(const Forms& f);

/// The colour value of a pixel of the graph.
PackedColor PixelValue(const QImage& image, int x, int y);
/// True when some pixel in rows y0 … y1 − 1 is not black.
bool RowsHaveInk(const QImage& image, int y0, int y1);
/// True when some pixel has exactly this colour value.
bool HasColor(const QImage& image, PackedColor value);

/// Synthetic pointer events sent straight to `w`, at `at` in its coordinates.
void Move(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Button(QWidget* w, QEvent::Type type, QPoint at,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier);
/// A press and a release of the left button.
void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Leave(QWidget* w);

}  // namespace traxelo::testing
