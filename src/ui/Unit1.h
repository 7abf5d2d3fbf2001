#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "data/ReplayStore.h"
#include "graph/DrawGraph.h"
#include "graph/Surface.h"
#include "graph/ViewSession.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;

namespace traxelo {

class Dialogs;
class GraphInput;
class ImageControl;
class SurfaceWidget;
class TForm2;
class TForm3;
class AnalysisWindow;

/// The main window: the replay list, the channel and zoom settings, the graph and the buttons
/// that open the Infobox and the about box.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
  ~TForm1() override;

  /// The two dialogs the buttons open; both live as long as this window.
  void setDialogForms(TForm2* infobox, TForm3* aboutBox);

  /// The entries' data, visibility and colour, as the session holds them.
  const TInput& Inputs() const { return m_session->store(); }
  /// What the graph shows and the owner of every replay's state; the handlers translate the
  /// controls into it, and this window shows each change (see `showSession`).
  ViewSession& Session() { return *m_session; }
  const GraphLayout& Layout() const { return m_session->layout(); }

  /// Redraws the whole graph from the session onto the surface.
  void DrawGraph();

  /// Sets zoom and scroll together, with the zoom bar, its label and the scroll bar following,
  /// and redraws once if anything changed.
  void SetZoomAndScroll(int zoom, int scroll);
  /// The pointer, wheel, keys and context menu of the graph.
  GraphInput& Graph() { return *m_graphInput; }
  const PatternSheet& Glyphs() const { return m_glyphs; }
  Dialogs& DialogSeam() { return m_dialogs; }

  /// The list's current item if it names a store entry, else −1.
  int CurrentReplay() const { return currentReplay(); }

  /// Loads each file as "Load Replay File" would with that file picked. Files beyond the
  /// eighth are not loaded; their names are returned.
  QStringList LoadFiles(const QStringList& paths);
  /// Loads dropped files as `LoadFiles` does and names the files it skipped in one error box.
  void DropFiles(const QStringList& paths);
  /// Opens "Traxelo Analysis" on this window's session (made on first use) and raises it.
  AnalysisWindow& ShowAnalysisWindow();
  /// The file an entry was loaded from (by session id), empty for none.
  QString PathOf(long long id) const { return m_paths.value(id); }
  /// The analysis window once it has been opened, else nullptr.
  AnalysisWindow* Analysis() const { return m_analysis.get(); }

  // Controls under their designer names.
  ImageControl* Image1 = nullptr;
  ImageControl* Image2 = nullptr;
  ImageControl* Waldo1 = nullptr;
  ImageControl* Waldo2 = nullptr;
  QLabel* Label2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QListWidget* CheckListBox = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QCheckBox* CB1 = nullptr;
  QCheckBox* CB2 = nullptr;
  QCheckBox* CB3 = nullptr;
  QCheckBox* CB4 = nullptr;
  QSlider* ZoomBar = nullptr;
  QLabel* LabelZoom = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button6 = nullptr;
  SurfaceWidget* CoordSurface = nullptr;
  QScrollBar* ScrollBar = nullptr;
  QPushButton* Button5 = nullptr;

  // Handlers.
  void FormCreate();
  void FormResize();
  void Button1Click();
  void CheckListBoxClick();
  void CheckListBoxClickCheck();
  void Button2Click();
  void Button3Click();
  void ZoomBarChange();
  void ScrollBarChange();
  void CB1Click();
  void CB2Click();
  void CB3Click();
  void Button4Click();
  void Button5Click();
  void Waldo1Click();
  void Waldo2Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void createControls();
  void connectHandlers();
  /// Loads one file into the store and the list; false when it failed (the error box told,
  /// naming the file when `nameInError`).
  bool loadReplay(const QString& path, bool nameInError);
  /// The list items' swatches from the store's colours.
  void syncLegend();
  /// Shows the session in the controls: the list's items, names and check marks, the zoom bar,
  /// its label and the scroll bar, and "Load Replay File" while there is room.
  void showSession();
  /// The window's part in a session change: the controls, then one redraw if the picture
  /// depends on what changed.
  void sessionChanged(SessionChange changes);
  /// The list's current item if it names a store entry, else −1.
  int currentReplay() const;
  /// The four channel boxes into the session.
  void channelsFromBoxes();

  Dialogs& m_dialogs;
  QHash<long long, QString> m_paths;  ///< by session id, for tool tips
  TForm2* m_infobox = nullptr;
  TForm3* m_aboutBox = nullptr;
  std::unique_ptr<ViewSession> m_session;
  std::unique_ptr<AnalysisWindow> m_analysis;  ///< observes m_session, so goes first
  GraphInput* m_graphInput = nullptr;
  PatternSheet m_glyphs;
};

}  // namespace traxelo
