#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "coach/Coach.h"
#include "graph/ViewSession.h"

class QLabel;
class QMenu;
class QTableWidget;

namespace traxelo {

class AnalysisLanes;
class Dialogs;

/// The analysis window's corner table: where the current run (or, when it is the reference, the
/// first other visible one) loses time against the reference and why, the three biggest
/// opportunities above it. Coaching runs off the window's thread
/// whenever the reference, the current run or their correspondence change.
class CoachPanel : public QWidget {
  Q_OBJECT

 public:
  /// Asks where to save the corners' CSV, starting from a suggested name; nothing when
  /// cancelled. A seam the tests replace.
  using AskPath = std::function<std::optional<QString>(QWidget*, const QString&)>;

  enum Column {
    LapColumn,
    CornerColumn,
    DirectionColumn,
    LostColumn,
    ReasonColumn,
    ConfidenceColumn,
    BrakeSpreadColumn,
    TimeSpreadColumn,
    ColumnCount
  };

  CoachPanel(ViewSession& session, AnalysisLanes& lanes, Dialogs& dialogs,
             QWidget* parent = nullptr);
  /// Waits for the coaching under way; its result is dropped.
  ~CoachPanel() override;

  QTableWidget& table() { return *m_table; }
  /// The run against the reference with its total, then the three biggest opportunities.
  QLabel& opportunities() { return *m_opportunities; }
  /// True while coaching is under way.
  bool busy() const { return m_pending; }
  /// The current run's coaching as last computed (empty when there is none).
  const coach::RunCoaching& coaching() const { return m_coaching; }
  /// The reference's noise floor in seconds, the default minimum loss.
  double noiseFloor() const { return m_noiseFloor; }
  /// Rows show stretches losing at least this many seconds, or gaining any; empty: the noise
  /// floor.
  void setMinimumLoss(std::optional<double> seconds);
  double minimumLoss() const { return m_minimumLoss.value_or(m_noiseFloor); }
  void setAskPath(AskPath ask) { m_askPath = std::move(ask); }

  /// The table's context menu: "Minimum Loss" choices and "Export Corners…".
  std::unique_ptr<QMenu> makeContextMenu();
  /// Writes the CSV of `traxelo-cli corners --csv` for the current run; false on failure.
  bool exportCorners(const QString& path, QString& error) const;
  void exportCornersAs();
  /// Zooms the lanes to row `row`'s stretch and puts markers A and B at its ends.
  void showRow(int row);
  /// Follows a change of the session: starts coaching when its inputs changed.
  void sessionChanged();

 private:
  struct Result;
  void start();
  void finished(std::uint64_t generation, std::shared_ptr<Result> result);
  void fill();
  /// The reference's corners on the lanes while there is coaching to show.
  void showBands();
  void reapWorkers(bool all);

  ViewSession& m_session;
  AnalysisLanes& m_lanes;
  Dialogs& m_dialogs;
  QLabel* m_opportunities = nullptr;
  QTableWidget* m_table = nullptr;
  AskPath m_askPath;

  // What the shown coaching was computed from.
  long long m_referenceId = -1, m_runId = -1;
  const void* m_map = nullptr;
  std::string m_runName, m_referenceName;
  long long m_referenceOffset = 0;
  std::shared_ptr<const coach::Reference> m_reference;
  long long m_readReferenceId = -1;
  coach::RunCoaching m_coaching;
  double m_noiseFloor = 0;
  std::optional<double> m_minimumLoss;

  std::uint64_t m_generation = 0;
  bool m_pending = false;
  struct Worker {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Finished;
  };
  std::vector<Worker> m_workers;
};

}  // namespace traxelo
