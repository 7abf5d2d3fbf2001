#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ReplayStore.h"
#include "graph/GraphTypes.h"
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
class AnalysisWindow;
class GraphActions;
class GraphInput;
class GraphOverlay;
class ImageControl;
class SurfaceWidget;
class InfoBox;
class AboutBox;

/// The main window: the replay list, the channel and zoom settings, the graph and the buttons
/// that open the Infobox and the about box.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(Dialogs& dialogs, QWidget* parent = nullptr);
  ~MainWindow() override;

  /// The two dialogs the buttons open; both live as long as this window.
  void setDialogForms(InfoBox* infobox, AboutBox* aboutBox);

  /// The entries' data, visibility and colour, as the session holds them.
  const ReplayStore& store() const { return m_session->store(); }
  /// What the graph shows and the owner of every replay's state; the handlers translate the
  /// controls into it, and this window shows each change (see `showSession`).
  ViewSession& session() { return *m_session; }
  const GraphLayout& layout() const { return m_session->layout(); }

  /// Redraws the whole graph from the session onto the surface.
  void drawGraph();

  /// Sets zoom and scroll together, with the zoom bar, its label and the scroll bar following,
  /// and redraws once if anything changed.
  void setZoomAndScroll(int zoom, int scroll);
  /// The pointer, wheel, keys and context menu of the graph.
  GraphInput& graphInput() { return *m_graphInput; }
  /// Offsets, line-up, warp, delta and the picture export.
  GraphActions& graphActions() { return *m_graphActions; }
  /// The markers, the readout and "Aligning…" over the graph.
  const GraphOverlay& graphOverlay() const { return *m_graphOverlay; }
  const PatternSheet& glyphs() const { return m_glyphs; }
  Dialogs& dialogs() { return m_dialogs; }

  /// The replay last selected in the list (or the one that took its place), else −1.
  int currentReplay() const;

  /// Loads each file as "Load Replay File" would with that file picked, the names as bytes
  /// for the file system. Files beyond the eighth are not loaded. One error box names every
  /// file that failed and those skipped.
  void openFiles(const std::vector<std::string>& names);
  /// The same for names as the window system gives them (a drop).
  void openFiles(const QStringList& paths);
  /// Opens "Traxelo Analysis" on this window's session (made on first use) and raises it.
  AnalysisWindow& showAnalysisWindow();
  /// The file an entry was loaded from (by session id), empty for none.
  QString pathOf(long long id) const { return m_paths.value(id); }
  /// The analysis window once it has been opened, else nullptr.
  AnalysisWindow* analysisWindow() const { return m_analysis.get(); }

  // The controls; each one's designed name is its Qt object name.
  ImageControl* leftImage = nullptr;
  ImageControl* rightImage = nullptr;
  ImageControl* waldoSpot = nullptr;
  ImageControl* waldoPicture = nullptr;
  QLabel* highResolutionLabel = nullptr;
  QGroupBox* settingsBox = nullptr;
  QLabel* replayListLabel = nullptr;
  QListWidget* replayList = nullptr;
  QPushButton* loadButton = nullptr;
  QPushButton* statsButton = nullptr;
  QPushButton* removeButton = nullptr;
  QGroupBox* channelBox = nullptr;
  QCheckBox* accelerationBox = nullptr;
  QCheckBox* brakesBox = nullptr;
  QCheckBox* steeringBox = nullptr;
  QCheckBox* buttonsBox = nullptr;
  QSlider* zoomBar = nullptr;
  QLabel* zoomLabel = nullptr;
  QPushButton* aboutButton = nullptr;
  QPushButton* helpButton = nullptr;
  SurfaceWidget* graphSurface = nullptr;
  QScrollBar* scrollBar = nullptr;
  QPushButton* quitButton = nullptr;

  // Handlers.
  void fitToWidth();
  void loadReplayFile();
  void listSelectionChanged();
  void listCheckChanged();
  void openInfoBox();
  void removeCurrentReplay();
  void zoomBarChanged();
  void scrollBarChanged();
  /// Any of the four channel boxes.
  void channelBoxClicked();
  void openAboutBox();
  void quitProgram();
  void showWaldo();
  void hideWaldo();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  /// The graph's keys that work anywhere in the window reach here from controls that do not
  /// use them.
  void keyPressEvent(QKeyEvent* event) override;
  /// The same keys before the replay list would take them as a search.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void createSession();
  void connectHandlers();
  /// Loads one file (its name as bytes) into the session; the reader's message when it failed.
  std::optional<std::string> loadReplay(const std::string& name, const QString& shown);
  /// The list items' swatches from the store's colours.
  void syncLegend();
  /// Shows the session in the controls: the list's items, names and check marks, the zoom bar,
  /// its label and the scroll bar, and "Load Replay File" while there is room.
  void showSession();
  /// The window's part in a session change: the controls, then one redraw if the picture
  /// depends on what changed.
  void sessionChanged(SessionChange changes);
  /// The four channel boxes into the session.
  void channelsFromBoxes();

  Dialogs& m_dialogs;
  InfoBox* m_infobox = nullptr;
  AboutBox* m_aboutBox = nullptr;
  QHash<long long, QString> m_paths;  ///< by session id, for tool tips
  std::unique_ptr<ViewSession> m_session;
  std::unique_ptr<AnalysisWindow> m_analysis;  ///< observes m_session, so goes first
  GraphActions* m_graphActions = nullptr;
  std::unique_ptr<GraphOverlay> m_graphOverlay;
  GraphInput* m_graphInput = nullptr;
  PatternSheet m_glyphs;
  bool m_showingSession = false;  ///< the list is being made to follow the session
};

}  // namespace traxelo
