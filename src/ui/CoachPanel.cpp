/*
 * Compares a run with the reference corner by corner on a worker thread and shows the losses as a
 * sortable table, a short summary and bands behind the lanes. sessionChanged() decides which pair
 * to compare and calls start(), which hands copies of the replays to a worker; its result returns
 * to the window's thread through finished(). A generation number marks the newest request, so late
 * results of older ones are dropped. showBands() and fill() then display whatever state the
 * members describe: no pair, pending, no match or corners. Clicking a row moves the lanes and the
 * session's markers to that corner.
 */
#include "ui/CoachPanel.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "align/Align.h"
#include "coach/Report.h"
#include "data/TimeText.h"
#include "ui/AnalysisLanes.h"
#include "ui/Dialogs.h"

namespace traxelo {

namespace {

// SortRole holds the number a cell sorts by. LossIndexRole, set on the lap cell, leads from a row
// back to its entry in m_coaching.Corners. LossRole gives the bar delegate its signed loss.
constexpr int SortRole = Qt::UserRole;
constexpr int LossIndexRole = Qt::UserRole + 1;
constexpr int LossRole = Qt::UserRole + 2;

// Sorts by the value behind the text: "T10" after "T9", "−0.31 s" before "+0.02 s".
class SortItem : public QTableWidgetItem {
 public:
  SortItem(const QString& text, double key) : QTableWidgetItem(text) { setData(SortRole, key); }
  // Both items need a key in SortRole; one without it would compare as 0.
  bool operator<(const QTableWidgetItem& other) const override {
    return data(SortRole).toDouble() < other.data(SortRole).toDouble();
  }
};

// The time lost as a bar behind its figure: red for a loss, green for a gain, as long as the
// loss against the biggest in the table.
class LossBarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Set by fill() before it adds the rows. At 0 no bars are drawn, which also keeps the division
  // below from having a zero divisor.
  double Biggest = 0;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const double loss = index.data(LossRole).toDouble();
    if (Biggest > 0 && loss != 0) {
      const QRect cell = option.rect.adjusted(2, 3, -2, -3);
      // A loss of 0.1 against a biggest of 0.4 fills a quarter of the cell: 20 of 80 pixels. The
      // bar is at least one pixel wide, so a tiny loss still shows its colour.
      const int width =
          static_cast<int>(std::lround(cell.width() * std::min(1.0, std::abs(loss) / Biggest)));
      painter->fillRect(QRect(cell.left(), cell.top(), std::max(1, width), cell.height()),
                        loss > 0 ? QColor(230, 120, 110) : QColor(120, 200, 120));
    }
    // Called last so that the figure lies over the bar.
    QStyledItemDelegate::paint(painter, option, index);
  }
};

QString SpreadText(const std::optional<double>& s) {
  return s ? QStringLiteral("±") + QString::fromStdString(SignedSeconds(*s, false)) : QString();
}

}  // namespace

// What a worker hands back to finished(). The reference is shared and const, so the panel can keep
// it and lend it to later workers without copying; its id tells which replay it was read from.
struct CoachPanel::Result {
  std::shared_ptr<const coach::Reference> Reference;
  long long ReferenceId = -1;
  coach::RunCoaching Coaching;
};

CoachPanel::CoachPanel(ViewSession& session, AnalysisLanes& lanes, Dialogs& dialogs,
                       QWidget* parent)
    : QWidget(parent), m_session(session), m_lanes(lanes), m_dialogs(dialogs) {
  m_askPath = [](QWidget* parent, const QString& suggested) -> std::optional<QString> {
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Corners"),
                                                      suggested, QStringLiteral("CSV (*.csv)"));
    // The file dialog returns an empty path when cancelled; as nullopt it makes exportCornersAs()
    // stop quietly.
    if (path.isEmpty()) return std::nullopt;
    return path;
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_opportunities = new QLabel(this);
  m_opportunities->setWordWrap(true);
  m_opportunities->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_opportunities->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_opportunities);
  m_table = new QTableWidget(0, ColumnCount, this);
  m_table->setHorizontalHeaderLabels({QStringLiteral("Lap"), QStringLiteral("Corner"),
                                      QStringLiteral("Dir"), QStringLiteral("Lost"),
                                      QStringLiteral("Reason"), QStringLiteral("Conf"),
                                      QStringLiteral("Brake ±"), QStringLiteral("Time ±")});
  m_table->horizontalHeaderItem(BrakeSpreadColumn)
      ->setToolTip(QStringLiteral("Spread of the brake onset across laps"));
  m_table->horizontalHeaderItem(TimeSpreadColumn)
      ->setToolTip(QStringLiteral("Spread of the time through the stretch across laps"));
  m_table->verticalHeader()->hide();
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One line a corner keeps the worst ones together at the top; the full reason is the tip.
  m_table->setWordWrap(false);
  // The table does not take ownership of a delegate, so it is given the table as parent to be
  // deleted with it.
  m_table->setItemDelegateForColumn(LostColumn, new LossBarDelegate(m_table));
  m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The reason is what the player reads: whole, with the spreads scrolled to if need be.
  m_table->horizontalHeader()->setStretchLastSection(true);
  m_table->setSortingEnabled(true);
  m_table->sortByColumn(LostColumn, Qt::DescendingOrder);
  m_table->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(m_table, 1);
  connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) { showRow(row); });
  connect(m_table, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { makeContextMenu()->exec(m_table->viewport()->mapToGlobal(at)); });
  // Shows the state the session already has; later changes are passed on by the owner of the
  // panel.
  sessionChanged();
}

// Waits for the running workers, however long they take: they use this to post their result, and
// destroying a std::thread that was not joined ends the program.
CoachPanel::~CoachPanel() { reapWorkers(true); }

// Joins and removes workers. With all false it takes only those whose flag is set, so the join
// hardly waits and the window stays responsive; with all true it blocks until each is done.
void CoachPanel::reapWorkers(bool all) {
  std::erase_if(m_workers, [all](Worker& w) {
    if (!all && !w.Finished->load()) return false;
    w.Thread.join();
    return true;
  });
}

// Picks the pair to compare and restarts the work only if the pair or its map has changed. The
// runs are remembered by id, not by index, because an index can come to mean another run when the
// session changes.
void CoachPanel::sessionChanged() {
  const int reference = m_session.reference();
  int run = m_session.current();
  // While warping the reference follows the current run: coach the first other visible one.
  if (run == reference) {
    // If no other run is visible, run stays -1 and the panel asks for a choice.
    run = -1;
    for (int i = 0; i < m_session.count() && run < 0; ++i)
      if (i != reference && m_session.visible(i)) run = i;
  }
  const long long referenceId = reference >= 0 ? m_session.id(reference) : -1;
  const long long runId = run >= 0 && reference >= 0 ? m_session.id(run) : -1;
  const WarpedReplay* warped = runId >= 0 ? m_session.warped(run) : nullptr;
  // The address serves only to tell one map from another and is never read through.
  const void* map = warped != nullptr && !warped->Map.empty() ? warped->Map.data() : nullptr;
  // Updated before the early return below, so that the bands follow a reference whose offset moved
  // while the pair stayed the same.
  if (reference >= 0) m_referenceOffset = m_session.offset(reference);
  // A missing map counts as no change, so turning the warp off keeps the finished table. A map at
  // another address than the remembered one starts the work again.
  if (referenceId == m_referenceId && runId == m_runId && (map == m_map || map == nullptr)) {
    // Markers, colours and the like leave the table alone: rebuilding it would lose the
    // player's place in it, and a row click sets markers.
    if (!m_pending) showBands();
    return;
  }
  m_referenceId = referenceId;
  m_runId = runId;
  m_map = map;
  m_coaching = {};
  if (referenceId < 0 || runId < 0) {
    // Makes a worker still running for the previous pair out of date, so finished() ignores its
    // result instead of filling a table that should be empty.
    ++m_generation;
    m_pending = false;
    showBands();
    fill();
    return;
  }
  m_runName = m_session.name(run);
  m_referenceName = m_session.name(reference);
  start();
}

// Expects m_referenceId and m_runId to be ids of runs in the session, as sessionChanged() has
// checked; the indexes looked up from them are used without a further test.
void CoachPanel::start() {
  reapWorkers(false);
  const std::uint64_t generation = ++m_generation;
  // Set before showBands() and fill(), which then clear the old bands and rows and show the
  // waiting text.
  m_pending = true;
  showBands();
  fill();
  const auto& data = m_session.store().Data();
  const int reference = m_session.indexOf(m_referenceId);
  const int run = m_session.indexOf(m_runId);
  // Copies: the store may change while the worker reads them.
  auto referenceData = std::make_shared<ReplayData>(data[static_cast<std::size_t>(reference)]);
  auto runData = std::make_shared<ReplayData>(data[static_cast<std::size_t>(run)]);
  // The other replays lend a finish to a reference without one, in the store's order as the
  // command line takes its files.
  auto donorData = std::make_shared<std::vector<ReplayData>>();
  // The donors matter only when the reference has to be read, so a cached reference saves copying
  // the other replays.
  if (m_readReferenceId != m_referenceId)
    for (int i = 0; i < m_session.count(); ++i)
      if (i != reference) donorData->push_back(data[static_cast<std::size_t>(i)]);
  std::vector<std::int32_t> map;
  if (const WarpedReplay* w = m_session.warped(run)) map = w->Map;
  // Reading the reference is skipped when the last accepted result was for the same one, such as
  // when only the compared run changes.
  std::shared_ptr<const coach::Reference> known =
      m_readReferenceId == m_referenceId ? m_reference : nullptr;
  const long long referenceId = m_referenceId;
  auto done = std::make_shared<std::atomic<bool>>(false);
  // The worker works on its captured copies and touches neither the session nor the widgets; this
  // serves only to post the result.
  std::thread thread([this, generation, referenceId, referenceData, runData, donorData,
                      map = std::move(map), known, done]() mutable {
    auto result = std::make_shared<Result>();
    result->Reference = known;
    result->ReferenceId = referenceId;
    if (!result->Reference) {
      std::vector<const ReplayData*> donors;
      for (const ReplayData& d : *donorData) donors.push_back(&d);
      result->Reference =
          std::make_shared<const coach::Reference>(coach::ReadReference(*referenceData, donors));
    }
    // Without warp the session has no correspondence yet: find it here, off the window.
    if (map.empty()) map = align::AlignReplays(*referenceData, *runData);
    // Comes last because it needs both the reference and a map, either of which may just have been
    // worked out above.
    result->Coaching = coach::CoachRun(*result->Reference, *runData, map);
    // Widgets may be used only on their own thread, so the queued call makes finished() run there,
    // from the event loop. If the panel is destroyed first, Qt discards the waiting call.
    QMetaObject::invokeMethod(
        this, [this, generation, result] { finished(generation, result); }, Qt::QueuedConnection);
    // Set after posting, when the thread has nothing left to do, so that joining it is quick.
    done->store(true);
  });
  m_workers.push_back({std::move(thread), std::move(done)});
}

void CoachPanel::finished(std::uint64_t generation, std::shared_ptr<Result> result) {
  // The worker that posted this result may not have set its flag yet; it is then joined by a later
  // call or by the destructor.
  reapWorkers(false);
  // If request 5 was started while 4 was running, the counter is 5 and the result of 4 is dropped
  // here.
  if (generation != m_generation) return;
  m_pending = false;
  // Reference and id are stored together, since start() relies on the id to decide whether the
  // cached reference fits.
  m_reference = result->Reference;
  m_readReferenceId = result->ReferenceId;
  m_noiseFloor = m_reference->NoiseFloor;
  m_coaching = std::move(result->Coaching);
  showBands();
  fill();
}

// Bands are shown only for a finished, matching comparison; in other states the list stays empty
// and clears those left from before.
void CoachPanel::showBands() {
  std::vector<AxisBand> bands;
  if (!m_pending && m_reference && m_runId >= 0 && m_coaching.Matches) {
    // The corners are in samples of the reference, which the lanes draw at its offset.
    bands = coach::CornerBands(m_reference->Corners, m_referenceOffset);
  }
  // With nothing shown and nothing to show, the lanes are left alone.
  if (bands.empty() && m_lanes.bands().empty()) return;
  m_lanes.setBands(std::move(bands));
}

// nullopt stands for the menu's noise floor choice. Only the display depends on the minimum, so
// the table is refilled without a new comparison.
void CoachPanel::setMinimumLoss(std::optional<double> seconds) {
  m_minimumLoss = seconds;
  fill();
}

// Sorting is off while rows are filled: otherwise setting a cell in the sorted column could move
// its row, and the cells after it would land in another one. Each way out turns it on again, which
// also sorts the new rows by the column chosen in the header.
void CoachPanel::fill() {
  m_table->setSortingEnabled(false);
  m_table->setRowCount(0);
  if (m_referenceId < 0 || m_runId < 0) {
    m_opportunities->setText(
        QStringLiteral("Choose a reference and another run to see where it loses time."));
    m_table->setSortingEnabled(true);
    return;
  }
  if (m_pending) {
    m_opportunities->setText(QStringLiteral("Finding the corners…"));
    m_table->setSortingEnabled(true);
    return;
  }
  if (!m_coaching.Matches) {
    m_opportunities->setText(QStringLiteral("This run does not match the reference: no corners."));
    m_table->setSortingEnabled(true);
    return;
  }
  if (m_coaching.Corners.empty()) {
    // Corners are found on complete laps only; a race cut short has none.
    m_opportunities->setText(
        QStringLiteral("The reference has no complete lap: no corners to compare."));
    m_table->setSortingEnabled(true);
    return;
  }
  const double minimum = minimumLoss();
  std::vector<coach::CornerLoss> shown;
  std::vector<int> index;
  double biggest = 0;
  for (std::size_t k = 0; k < m_coaching.Corners.size(); ++k) {
    const coach::CornerLoss& c = m_coaching.Corners[k];
    // The size counts, not the sign: with a minimum of 0.1 s a gain of 0.2 s stays and a loss of
    // 0.05 s is left out. A loss equal to the minimum stays.
    if (std::abs(c.TimeLost) < minimum) continue;
    shown.push_back(c);
    // Keeps the position in the full list, as filtering and sorting both make the row number
    // useless for finding the corner again.
    index.push_back(static_cast<int>(k));
    biggest = std::max(biggest, std::abs(c.TimeLost));
  }
  QStringList lines;
  // The total is the comparison's own figure and does not change with the minimum loss, while the
  // lines below it come only from the corners shown.
  lines << QStringLiteral("%1 against %2: %3 in all")
               .arg(QString::fromStdString(m_runName), QString::fromStdString(m_referenceName),
                    QString::fromStdString(SignedSeconds(m_coaching.TotalLost, true)));
  for (const coach::CornerLoss* c : coach::TopOpportunities(shown, 3))
    lines << QString::fromStdString(coach::OpportunityLine(*c));
  if (lines.size() == 1) lines << QStringLiteral("No corner loses more than the minimum loss.");
  m_opportunities->setText(lines.join(QLatin1Char('\n')));

  std::map<int, coach::CornerSpread> spreads;
  // The spreads are taken over all the corners, including those hidden by the minimum, so changing
  // it does not alter them.
  for (const coach::CornerSpread& s : coach::Consistency(m_coaching.Corners)) spreads[s.Number] = s;
  // Must match the rows about to be added, as the bars are drawn in proportion to it. The cast
  // holds because the constructor put this delegate on the column.
  static_cast<LossBarDelegate*>(m_table->itemDelegateForColumn(LostColumn))->Biggest = biggest;
  m_table->setRowCount(static_cast<int>(shown.size()));
  for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
    const coach::CornerLoss& c = shown[static_cast<std::size_t>(row)];
    // A number without an entry gets an empty spread, which shows as blank cells.
    const coach::CornerSpread& spread = spreads[c.Ref.Number];
    // The corner number is a fraction behind the lap, so corners stay in order within a lap: lap 2
    // gives 2.009 for corner 9 and 2.010 for corner 10. This holds for numbers below 1000.
    auto* lap = new SortItem(QString::number(c.Ref.Lap), c.Ref.Lap + c.Ref.Number / 1000.0);
    lap->setData(LossIndexRole, index[static_cast<std::size_t>(row)]);
    m_table->setItem(row, LapColumn, lap);
    m_table->setItem(row, CornerColumn,
                     new SortItem(QStringLiteral("T%1").arg(c.Ref.Number), c.Ref.Number));
    m_table->setItem(row, DirectionColumn,
                     new SortItem(QString::fromStdString(coach::DirectionName(c.Ref.Direction)),
                                  c.Ref.Direction));
    auto* lost = new SortItem(QString::fromStdString(SignedSeconds(c.TimeLost, true)), c.TimeLost);
    lost->setData(LossRole, c.TimeLost);
    lost->setToolTip(QStringLiteral("entry %1, mid %2, exit %3")
                         .arg(QString::fromStdString(SignedSeconds(c.EntryLost, true)),
                              QString::fromStdString(SignedSeconds(c.MidLost, true)),
                              QString::fromStdString(SignedSeconds(c.ExitLost, true))));
    m_table->setItem(row, LostColumn, lost);
    // Sorted by the kind of reason instead of its wording, which brings equal reasons together.
    auto* reason =
        new SortItem(QString::fromStdString(coach::ExplainLoss(c)), static_cast<double>(c.Why));
    reason->setToolTip(reason->text());
    m_table->setItem(row, ReasonColumn, reason);
    m_table->setItem(
        row, ConfidenceColumn,
        new SortItem(QString::fromStdString(coach::ConfidenceText(c.Confidence)), c.Confidence));
    // A missing spread sorts as -1, apart from a real spread of zero.
    m_table->setItem(
        row, BrakeSpreadColumn,
        new SortItem(SpreadText(spread.BrakeOnsetSeconds), spread.BrakeOnsetSeconds.value_or(-1)));
    m_table->setItem(
        row, TimeSpreadColumn,
        new SortItem(SpreadText(spread.StretchSeconds), spread.StretchSeconds.value_or(-1)));
  }
  m_table->setSortingEnabled(true);
}

// Goes through the index stored in the lap cell, since after sorting the row says nothing about
// the corner's position in m_coaching.Corners.
void CoachPanel::showRow(int row) {
  const QTableWidgetItem* item = m_table->item(row, LapColumn);
  if (item == nullptr) return;
  const int k = item->data(LossIndexRole).toInt();
  if (k < 0 || k >= static_cast<int>(m_coaching.Corners.size())) return;
  const coach::Corner& c = m_coaching.Corners[static_cast<std::size_t>(k)].Ref;
  // The stretch is in samples of the reference, which the lanes draw at its offset.
  const long long from = c.Start + m_referenceOffset;
  const long long to = c.End + m_referenceOffset;
  // With an offset of 100, a stretch from 500 to 800 is shown and marked from 600 to 900. Both
  // ends are worked out beforehand, so nothing is read from the corner once the session starts
  // reporting the marker changes.
  m_lanes.setRange({static_cast<double>(from), static_cast<double>(to)});
  m_session.setMarkerA(from);
  m_session.setMarkerB(to);
}

std::unique_ptr<QMenu> CoachPanel::makeContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  QMenu* minimum = menu->addMenu(QStringLiteral("Minimum Loss"));
  const auto choice = [&](const QString& text, std::optional<double> seconds) {
    QAction* a = minimum->addAction(text);
    a->setCheckable(true);
    // Comparing optionals ticks the noise floor when no minimum was chosen. The figures compare
    // exactly because a chosen one comes from this same list.
    a->setChecked(m_minimumLoss == seconds);
    connect(a, &QAction::triggered, this, [this, seconds] { setMinimumLoss(seconds); });
  };
  const auto seconds = [](double s) { return QString::fromStdString(SignedSeconds(s, false)); };
  choice(QStringLiteral("Noise Floor (%1)").arg(seconds(m_noiseFloor)), std::nullopt);
  for (const double s : {0.0, 0.05, 0.1, 0.25, 0.5}) choice(seconds(s), s);
  menu->addSeparator();
  QAction* exportAction =
      menu->addAction(QStringLiteral("Export Corners…"), this, &CoachPanel::exportCornersAs);
  // Disabled while a comparison runs, as m_coaching is empty until its result arrives.
  exportAction->setEnabled(!m_pending && m_runId >= 0 && m_coaching.Matches &&
                           !m_coaching.Corners.empty());
  return menu;
}

// Writes the full list of corners, including those the minimum loss hides from the table. A short
// write counts as failure, and flush() brings out errors that buffering would otherwise hold back
// until the file closes. On failure error has the file's message.
bool CoachPanel::exportCorners(const QString& path, QString& error) const {
  const std::string csv = coach::CornersCsv(m_runName, m_coaching.Corners);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()) ||
      !file.flush()) {
    error = file.errorString();
    return false;
  }
  return true;
}

void CoachPanel::exportCornersAs() {
  // The run's name is cut at its first dot: "lap.one.rpl" suggests "lap-corners.csv".
  const QString suggested = QString::fromStdString(m_runName).section(QLatin1Char('.'), 0, 0) +
                            QStringLiteral("-corners.csv");
  const std::optional<QString> path = m_askPath(this, suggested);
  if (!path) return;
  QString error;
  if (!exportCorners(*path, error))
    m_dialogs.showError(this, QStringLiteral("Cannot save %1: %2.").arg(*path, error));
}

}  // namespace traxelo
