#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "data/ReplayStore.h"
#include "graph/ViewSession.h"

class QLabel;
class QPushButton;

namespace traxelo {

class Dialogs;

/// A filled rectangle with a black outline that shows a colour.
class ColorShape : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  void setBrushColor(PackedColor color);
  PackedColor brushColor() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PackedColor m_color = 0xFFFFFF;
};

/// The Infobox: statistics and colour of one replay, and a new colour for it.
class InfoBox : public QWidget {
  Q_OBJECT

 public:
  /// `redrawGraph` redraws the main window's graph (after "Close", for a changed colour).
  InfoBox(ViewSession& session, std::function<void()> redrawGraph, Dialogs& dialogs,
          QWidget* parent = nullptr);

  /// Fills the box for replay a, whose list text is `fileName`, and shows it (modeless).
  void openFor(int a, const QString& fileName);

  /// The store index the box was last opened for.
  std::int32_t selectedReplay() const { return m_selectedReplay; }
  /// The colour the colour dialog opens with.
  PackedColor dialogColor() const { return m_dialogColor; }

  QLabel* fileNameLabel = nullptr;
  QLabel* fullAccelerationCaption = nullptr;
  QLabel* fullThrottleCaption = nullptr;
  QLabel* brakingCaption = nullptr;
  QLabel* fullAccelerationLabel = nullptr;
  QLabel* fullThrottleLabel = nullptr;
  QLabel* brakingLabel = nullptr;
  ColorShape* colorShape = nullptr;
  QPushButton* closeButton = nullptr;
  QPushButton* colorButton = nullptr;

  void closeBox();
  void pickColor();

 private:
  ViewSession& m_session;
  std::function<void()> m_redrawGraph;
  Dialogs& m_dialogs;
  std::int32_t m_selectedReplay = 0;
  PackedColor m_dialogColor = 0x0000FF;  // red
};

}  // namespace traxelo
