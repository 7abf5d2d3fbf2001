#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "analysis/AnalysisLayout.h"
#include "graph/ViewSession.h"

class QCheckBox;
class QMenu;
class QSplitter;
class QTableWidget;

namespace traxelo {

class AnalysisLanes;
class AnalysisOverview;
class CoachPanel;
class Dialogs;

/// "Traxelo Analysis": the session's runs in stacked lanes for reading, beside the main window.
/// It shows the same session (replays, colours, visibility, offsets, reference, warp, delta,
/// markers) and follows every change to it; its time range, lanes and palette are its own.
class AnalysisWindow : public QWidget {
  Q_OBJECT

 public:
  /// `pathOf` gives the file of an entry's id for the legend's tool tips.
  AnalysisWindow(ViewSession& session, Dialogs& dialogs,
                 std::function<QString(long long)> pathOf = {}, QWidget* parent = nullptr);
  ~AnalysisWindow() override;

  AnalysisLanes& lanes() { return *m_lanes; }
  QTableWidget& legend() { return *m_legend; }
  QSplitter& splitter() { return *m_splitter; }
  /// The corner table under the legend.
  CoachPanel& coach() { return *m_coach; }
  /// The toggle row's box of a lane.
  QCheckBox& laneBox(Lane lane) { return *m_laneBoxes[static_cast<std::size_t>(lane)]; }

  /// The lanes' context menu: lane toggles, "Distinct Colours", "Save Picture As…", "Copy
  /// Picture".
  std::unique_ptr<QMenu> makeContextMenu();
  void setLaneShown(Lane lane, bool shown);
  void setDistinctColours(bool on);
  /// The lanes and the time axis as shown, at device resolution.
  QImage picture();
  void savePictureAs();
  /// An opaque PNG on the clipboard, as image/png.
  void copyPicture();

 private:
  void sessionChanged(SessionChange changes);
  void fillLegend();
  void legendClicked(int row, int column);
  void legendDoubleClicked(int row);

  ViewSession& m_session;
  Dialogs& m_dialogs;
  std::function<QString(long long)> m_pathOf;
  int m_subscription = 0;
  AnalysisLanes* m_lanes = nullptr;
  AnalysisOverview* m_overview = nullptr;
  QTableWidget* m_legend = nullptr;
  CoachPanel* m_coach = nullptr;
  QSplitter* m_splitter = nullptr;
  std::array<QCheckBox*, LaneCount> m_laneBoxes{};
  bool m_filling = false;
};

}  // namespace traxelo
