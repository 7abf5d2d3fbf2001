/*
 * Builds the analysis window and keeps its parts in step with the session. User actions in the
 * legend go to the session, whose subscription then calls sessionChanged() to refill the legend
 * and update the lanes, the overview and the coach panel. Lane toggles and the palette bypass the
 * session and go straight to the lanes, which hold that state. The m_filling flag separates the
 * legend's own writes from the user's ticks. Pictures for saving and copying both come from the
 * lanes.
 */
#include "ui/AnalysisWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/TimeText.h"
#include "graph/Readout.h"
#include "platform/Picture.h"
#include "ui/AnalysisLanes.h"
#include "ui/AnalysisOverview.h"
#include "ui/CoachPanel.h"
#include "ui/Dialogs.h"

namespace traxelo {

namespace {

// The values are the legend's column numbers, so their order must match the header labels;
// ColumnCount has to stay last to give the number of columns.
enum LegendColumn { Shown, Name, Length, EndDelta, Reference, ColumnCount };

// The lead-in is not part of the race, so it is taken off first, with a floor of zero for a replay
// shorter than it. 125 seconds left over read as "2:05", the seconds padded to two digits.
QString RaceLength(const ReplayData& d) {
  const long long seconds = std::max(0, d.Seconds - LeadInSeconds);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QIcon Swatch(PackedColor color) {
  QPixmap p(12, 12);
  p.fill(ToQColor(color));
  return QIcon(p);
}

}  // namespace

// The lanes are created first, because the check boxes read their starting state from them and the
// overview and the coach panel keep a reference to them.
AnalysisWindow::AnalysisWindow(ViewSession& session, Dialogs& dialogs,
                               std::function<QString(long long)> pathOf, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_session(session),
      m_dialogs(dialogs),
      m_pathOf(std::move(pathOf)) {
  setWindowTitle(QStringLiteral("Traxelo Analysis"));
  setMinimumSize(640, 400);
  resize(1100, 680);

  m_splitter = new QSplitter(Qt::Horizontal, this);
  auto* main = new QWidget(m_splitter);
  auto* column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* toggles = new QHBoxLayout;
  toggles->setContentsMargins(4, 2, 4, 0);
  m_lanes = new AnalysisLanes(session, main);
  for (const Lane lane : AllLanes) {
    auto* box = new QCheckBox(QString::fromUtf8(LaneName(lane)), main);
    // Set before the signal is connected: setLaneShown() reads this lane's entry in m_laneBoxes,
    // which is still null at this point.
    box->setChecked(m_lanes->lanes().shows(lane));
    connect(box, &QCheckBox::toggled, this, [this, lane](bool on) { setLaneShown(lane, on); });
    m_laneBoxes[static_cast<std::size_t>(lane)] = box;
    toggles->addWidget(box);
  }
  toggles->addStretch();
  column->addLayout(toggles);
  m_overview = new AnalysisOverview(session, *m_lanes, main);
  column->addWidget(m_overview);
  column->addWidget(m_lanes, 1);

  auto* side = new QSplitter(Qt::Vertical, m_splitter);
  m_legend = new QTableWidget(0, ColumnCount, side);
  m_legend->setHorizontalHeaderLabels({QString(), QStringLiteral("Replay"),
                                       QStringLiteral("Length"), QStringLiteral("Δ end"),
                                       QString()});
  m_legend->verticalHeader()->hide();
  m_legend->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_legend->setSelectionMode(QAbstractItemView::SingleSelection);
  m_legend->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_legend->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
  for (const int c : {Shown, Length, EndDelta, Reference})
    m_legend->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  connect(m_legend, &QTableWidget::cellClicked, this, &AnalysisWindow::legendClicked);
  connect(m_legend, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { legendDoubleClicked(row); });
  // The signal also comes when code sets an item, so writes made by fillLegend() are dropped by
  // m_filling. The row can serve as the run's index because fillLegend() puts run i in row i and
  // the legend is not sorted.
  connect(m_legend, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (m_filling || item->column() != Shown) return;
    m_session.setVisible(item->row(), item->checkState() == Qt::Checked);
  });
  m_coach = new CoachPanel(session, *m_lanes, dialogs, side);
  side->addWidget(m_legend);
  side->addWidget(m_coach);
  side->setSizes({160, 520});
  m_splitter->addWidget(main);
  m_splitter->addWidget(side);
  m_splitter->setStretchFactor(0, 1);
  m_splitter->setSizes({640, 460});

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_splitter);

  // exec() returns only when the menu closes, so the temporary unique_ptr keeps the menu alive
  // long enough and deletes it afterwards.
  connect(m_lanes, &AnalysisLanes::contextMenuAt, this,
          [this](QPoint at) { makeContextMenu()->exec(at); });
  // The shortcuts belong to the window, so the keys work without the context menu, whose actions
  // exist only while it does.
  auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  connect(save, &QShortcut::activated, this, &AnalysisWindow::savePictureAs);
  auto* copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), this);
  connect(copy, &QShortcut::activated, this, &AnalysisWindow::copyPicture);

  // Subscribed after the widgets are built, since the callback uses the legend, the lanes, the
  // overview and the coach panel.
  m_subscription = m_session.subscribe([this](SessionChange c) { sessionChanged(c); });
  fillLegend();
  m_lanes->setFocus();
}

// The callback holds this, so it must be gone before the window is. The child widgets are still
// alive here; QWidget's destructor deletes them later.
AnalysisWindow::~AnalysisWindow() { m_session.unsubscribe(m_subscription); }

void AnalysisWindow::sessionChanged(SessionChange changes) {
  // The main graph's own view is not ours.
  if (changes == SessionChange::View) return;
  fillLegend();
  m_lanes->sessionChanged();
  m_overview->update();
  m_coach->sessionChanged();
}

// Rebuilds the rows from the session, with the run's index as the row number. m_filling stays set
// throughout, otherwise setting the check states would be passed back to the session as if the
// user had ticked them.
void AnalysisWindow::fillLegend() {
  m_filling = true;
  m_legend->setRowCount(m_session.count());
  const int reference = m_session.reference();
  for (int i = 0; i < m_session.count(); ++i) {
    const ReplayData& d = m_session.store().Data()[static_cast<std::size_t>(i)];
    auto* shown = new QTableWidgetItem;
    shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    shown->setCheckState(m_session.visible(i) ? Qt::Checked : Qt::Unchecked);
    shown->setIcon(Swatch(RunDrawColor(m_session.color(i), i, m_lanes->palette())));
    m_legend->setItem(i, Shown, shown);
    const QString name = QString::fromStdString(m_session.name(i));
    auto* nameItem = new QTableWidgetItem(name);
    const QString path = m_pathOf ? m_pathOf(m_session.id(i)) : QString();
    // The tool tip falls back to the name when no path function was given or it returns an empty
    // path.
    nameItem->setToolTip(path.isEmpty() ? name : path);
    m_legend->setItem(i, Name, nameItem);
    m_legend->setItem(i, Length, new QTableWidgetItem(RaceLength(d)));
    QString delta;
    // The label is the last map entry's value less its own index. With 1000 entries ending in
    // 1012, it is 1012 - 999 = 13 samples. A run without a map gets an empty cell.
    if (const WarpedReplay* w = m_session.warped(i); w != nullptr && !w->Map.empty())
      delta = QString::fromStdString(
          DeltaLabel(w->Map.back() - static_cast<long long>(w->Map.size()) + 1));
    m_legend->setItem(i, EndDelta, new QTableWidgetItem(delta));
    m_legend->setItem(i, Reference,
                      new QTableWidgetItem(i == reference ? QStringLiteral("REF") : QString()));
  }
  // Selecting from code does not emit cellClicked, so this does not set the current run again.
  if (const int current = m_session.current(); current >= 0)
    m_legend->selectRow(current);
  else
    m_legend->clearSelection();
  m_filling = false;
}

void AnalysisWindow::legendClicked(int row, int) {
  if (m_session.isIndex(row)) m_session.setCurrent(row);
}

void AnalysisWindow::legendDoubleClicked(int row) {
  if (!m_session.isIndex(row)) return;
  const std::optional<PackedColor> chosen = m_dialogs.chooseColor(this, m_session.color(row));
  // The row is tested again because the session may have changed while the dialog was open. A
  // cancelled dialog leaves the colour alone.
  if (chosen && m_session.isIndex(row)) m_session.setColor(row, *chosen);
}

// Serves both the check boxes and the context menu. From the menu, setChecked() makes the box emit
// toggled, which enters here a second time; by then the box agrees with the wanted state, so the
// chain ends.
void AnalysisWindow::setLaneShown(Lane lane, bool shown) {
  LaneSet lanes = m_lanes->lanes();
  lanes.set(lane, shown);
  m_lanes->setLanes(lanes);
  QCheckBox* box = m_laneBoxes[static_cast<std::size_t>(lane)];
  if (box->isChecked() != shown) box->setChecked(shown);
}

// The lanes do not tell the legend about a new palette, and its swatches are coloured by it, so it
// is refilled here.
void AnalysisWindow::setDistinctColours(bool on) {
  m_lanes->setPalette(on ? RunPalette::Distinct : RunPalette::File);
  fillLegend();
}

// The caller owns the menu although it has this window as parent: a deleted QObject takes itself
// off its parent's list, so it is not deleted twice. The check marks are set before connecting, so
// building the menu toggles nothing.
std::unique_ptr<QMenu> AnalysisWindow::makeContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  for (const Lane lane : AllLanes) {
    QAction* a = menu->addAction(QString::fromUtf8(LaneName(lane)));
    a->setCheckable(true);
    a->setChecked(m_lanes->lanes().shows(lane));
    connect(a, &QAction::toggled, this, [this, lane](bool on) { setLaneShown(lane, on); });
  }
  menu->addSeparator();
  QAction* distinct = menu->addAction(QStringLiteral("Distinct Colours"));
  distinct->setCheckable(true);
  distinct->setChecked(m_lanes->palette() == RunPalette::Distinct);
  connect(distinct, &QAction::toggled, this, &AnalysisWindow::setDistinctColours);
  menu->addSeparator();
  QAction* save =
      menu->addAction(QStringLiteral("Save Picture As…"), this, &AnalysisWindow::savePictureAs);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  QAction* copy =
      menu->addAction(QStringLiteral("Copy Picture"), this, &AnalysisWindow::copyPicture);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  return menu;
}

QImage AnalysisWindow::picture() { return m_lanes->picture(); }

void AnalysisWindow::savePictureAs() {
  QString suggested = QStringLiteral("traxelo-analysis.png");
  // The first run's name up to its first dot gives the suggestion: "lap.one.rpl" becomes
  // "lap-analysis.png". An empty session keeps the plain name.
  if (m_session.count() > 0)
    suggested = QString::fromStdString(m_session.name(0)).section(QLatin1Char('.'), 0, 0) +
                QStringLiteral("-analysis.png");
  const std::optional<QString> path = m_dialogs.savePictureFile(this, suggested);
  // No path means the dialog was cancelled, which is not an error and shows no message.
  if (!path) return;
  QString error;
  if (!SavePicture(picture(), *path, error))
    m_dialogs.showError(this, QStringLiteral("Cannot save %1: %2.").arg(*path, error));
}

// Offers the picture in two forms, as finished PNG bytes and as image data, so that programs
// asking for either can paste it. The PNG has to be written into the buffer before setData() takes
// the bytes.
void AnalysisWindow::copyPicture() {
  const QImage image = picture();
  QByteArray png;
  QBuffer sink(&png);
  sink.open(QIODevice::WriteOnly);
  image.save(&sink, "PNG");
  // Not deleted here: the clipboard takes ownership in setMimeData().
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/png"), png);
  data->setImageData(image);
  QApplication::clipboard()->setMimeData(data);
}

}  // namespace traxelo
