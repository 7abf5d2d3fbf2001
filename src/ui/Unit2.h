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
  void setBrushColor(TColor color);
  TColor brushColor() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor m_color = 0xFFFFFF;
};

/// The Infobox: statistics and colour of one replay, and a new colour for it.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  /// `redrawGraph` redraws the main window's graph (after "Close", for a changed colour).
  TForm2(ViewSession& session, std::function<void()> redrawGraph, Dialogs& dialogs,
         QWidget* parent = nullptr);

  /// Fills the box for replay a, whose list text is `fileName`, and shows it (modeless).
  void OpenFor(int a, const QString& fileName);

  /// The store index the box was last opened for.
  std::int32_t SelectedReplay() const { return m_selectedReplay; }
  /// The colour the colour dialog opens with.
  TColor DialogColor() const { return m_dialogColor; }

  QLabel* LabelFilename = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* LabelFF = nullptr;
  QLabel* LabelFull = nullptr;
  QLabel* LabelBrake = nullptr;
  ColorShape* ShapeCol = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

  void Button1Click();
  void Button2Click();

 private:
  ViewSession& m_session;
  std::function<void()> m_redrawGraph;
  Dialogs& m_dialogs;
  std::int32_t m_selectedReplay = 0;
  TColor m_dialogColor = 0x0000FF;  // red
};

}  // namespace traxelo
