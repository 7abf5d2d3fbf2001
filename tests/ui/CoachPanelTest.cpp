// The analysis window's corner table: a run that brakes early against a reference on the car
// model's circuit, sorted and filtered as the player asks, a row click zooming to its stretch,
// and the export giving what `traxelo-cli corners --csv` prints.

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "CarModel.h"
#include "UiFixture.h"
#include "UiTests.h"
#include "align/Align.h"
#include "analysis/AnalysisScene.h"
#include "ui/AnalysisLanes.h"
#include "ui/AnalysisWindow.h"
#include "ui/CoachPanel.h"

namespace traxelo::testing {

namespace {

// A reference of three laps and a run that brakes early at two corners of every lap; the
// analysis window on both, reference first, the run current.
struct Coached {
  // Owns the main window from which the two pointers below are taken, so they are good only as
  // long as this fixture lives.
  Forms f;
  AnalysisWindow* window = nullptr;
  CoachPanel* panel = nullptr;

  // The load order fixes the session indices used by the tests: 0 is the reference and 1 the run.
  // Both are written under plain names because the tests look for those names in the panel's text
  // and pass them to the command line.
  Coached() {
    const carmodel::Circuit track = carmodel::MakeCircuit(11, 8);
    const carmodel::Run reference = carmodel::Drive(track, {4, 1.0, carmodel::Cause::None, {}}, 3);
    const carmodel::Run run =
        carmodel::Drive(track, {5, 1.0, carmodel::Cause::EarlyBraking, {2, 5}}, 3);
    f.load(f.writeReplay(QStringLiteral("reference.krx"), reference.Data));
    f.load(f.writeReplay(QStringLiteral("run.krx"), run.Data));
    window = &f.form1->showAnalysisWindow();
    panel = &window->coach();
    f.form1->session().setReference(0);
    f.form1->session().setCurrent(1);
  }
  // Runs the event loop until the panel has finished, and gives false after 30 seconds. Call it
  // after setting up or changing the session and before reading the table or `coaching()`, which
  // may otherwise still be on the way.
  bool ready() {
    return QTest::qWaitFor([this] { return !panel->busy(); }, 30000);
  }
};

// Reads the number stored under `Qt::UserRole`, not the cell's text, so order is checked by value
// and not by characters. The cell must exist, as the item is not tested for null.
double Key(const QTableWidget& t, int row, int column) {
  return t.item(row, column)->data(Qt::UserRole).toDouble();
}

// Sorting and filtering mean that a row number is no index into `Corners`, so the row is matched
// by its lap and corner cells. `mid(1)` drops the letter before the number: "T5" gives 5. The
// result points into the panel's own list and must not be kept once the coaching is worked out
// anew.
const coach::CornerLoss* LossOfRow(const CoachPanel& panel, const QTableWidget& t, int row) {
  const int lap = t.item(row, CoachPanel::LapColumn)->text().toInt();
  const int corner = t.item(row, CoachPanel::CornerColumn)->text().mid(1).toInt();
  for (const coach::CornerLoss& c : panel.coaching().Corners)
    if (c.Ref.Lap == lap && c.Ref.Number == corner) return &c;
  return nullptr;
}

// Sends a real click to the middle of the section, so the header's own sorting is what gets
// tested. A section at 120 that is 60 wide is clicked at x = 150. The position is relative to the
// viewport, so the column has to be scrolled into view.
void ClickHeader(QTableWidget& t, int column) {
  QHeaderView* header = t.horizontalHeader();
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// Searches depth first, so an entry is found without knowing its submenu. The text must match
// exactly, and the action returned belongs to the menu, which has to outlive its use.
QAction* FindAction(QMenu& menu, const QString& text) {
  for (QAction* a : menu.actions()) {
    if (a->text() == text) return a;
    if (a->menu() != nullptr)
      if (QAction* inner = FindAction(*a->menu(), text)) return inner;
  }
  return nullptr;
}

}  // namespace

void CoachPanelTest::tableLeadsWithTheBiggestLoss() {
  Coached c;
  QVERIFY(c.ready());
  QTableWidget& t = c.panel->table();
  const coach::RunCoaching& coaching = c.panel->coaching();
  QVERIFY(coaching.Matches);
  QVERIFY(!coaching.Corners.empty());
  QVERIFY(t.rowCount() > 0);

  // Every stretch losing or gaining at least the noise floor, biggest loss first.
  const double floor = c.panel->noiseFloor();
  // With a floor of zero every stretch would pass the filter, and the row count below would prove
  // nothing.
  QVERIFY(floor > 0);
  int expected = 0;
  // Each comparison adds 0 or 1. The absolute value keeps gains too: with a floor of 0.05, a
  // stretch of -0.08 counts and one of 0.03 does not.
  for (const coach::CornerLoss& l : coaching.Corners) expected += std::abs(l.TimeLost) >= floor;
  QCOMPARE(t.rowCount(), expected);
  for (int row = 1; row < t.rowCount(); ++row)
    QVERIFY(Key(t, row - 1, CoachPanel::LostColumn) >= Key(t, row, CoachPanel::LostColumn));
  // Starts far below any real loss and compares signed values, so a large gain cannot be taken for
  // the biggest loss.
  double biggest = -1e9;
  for (const coach::CornerLoss& l : coaching.Corners) biggest = std::max(biggest, l.TimeLost);
  const coach::CornerLoss* top = LossOfRow(*c.panel, t, 0);
  QVERIFY(top != nullptr);
  QCOMPARE(top->TimeLost, biggest);

  // The first opportunity is the first row, in the command line's words.
  const QStringList lines = c.panel->opportunities().text().split(QLatin1Char('\n'));
  // One heading line, then one to three opportunities.
  QVERIFY(lines.size() >= 2 && lines.size() <= 4);
  QVERIFY(lines[0].startsWith(QStringLiteral("run.krx against reference.krx: +")));
  const QString lost = t.item(0, CoachPanel::LostColumn)->text();
  QVERIFY(lost.startsWith(QLatin1Char('+')));
  // The table shows time lost with a plus, the opportunity shows the same figure as time to win: a
  // cell starting "+0.21" becomes "−0.21". The three strings go into one `arg` call so that a
  // percent sign in one of them is not taken for a place marker.
  QCOMPARE(lines[1], QStringLiteral("Lap %1, T%2 (%3): −%4 — %5")
                         .arg(top->Ref.Lap)
                         .arg(top->Ref.Number)
                         .arg(t.item(0, CoachPanel::DirectionColumn)->text(), lost.mid(1),
                              t.item(0, CoachPanel::ReasonColumn)->text()));
  // The early braking was injected: the worst row says so with its figure.
  QVERIFY2(t.item(0, CoachPanel::ReasonColumn)->text().startsWith(QStringLiteral("brakes ")),
           qPrintable(t.item(0, CoachPanel::ReasonColumn)->text()));

  // Three laps: every corner has a spread of its stretch time.
  for (int row = 0; row < t.rowCount(); ++row)
    QVERIFY(t.item(row, CoachPanel::TimeSpreadColumn)->text().startsWith(QStringLiteral("±")));

  // A header click sorts by that column, a second one the other way.
  ClickHeader(t, CoachPanel::CornerColumn);
  const int column = CoachPanel::CornerColumn;
  // The direction of the first click is read from the two ends of the table instead of being
  // assumed; the second click must then give the opposite one.
  const bool ascending = Key(t, 0, column) <= Key(t, t.rowCount() - 1, column);
  for (int row = 1; row < t.rowCount(); ++row)
    QVERIFY(ascending ? Key(t, row - 1, column) <= Key(t, row, column)
                      : Key(t, row - 1, column) >= Key(t, row, column));
  // If both ends had the same key the direction would be undecided, and a table that ignored the
  // second click could pass.
  QVERIFY(Key(t, 0, column) != Key(t, t.rowCount() - 1, column));
  ClickHeader(t, CoachPanel::CornerColumn);
  for (int row = 1; row < t.rowCount(); ++row)
    QVERIFY(ascending ? Key(t, row - 1, column) >= Key(t, row, column)
                      : Key(t, row - 1, column) <= Key(t, row, column));
}

void CoachPanelTest::rowClickZoomsToTheStretchAndSetsMarkers() {
  Coached c;
  QVERIFY(c.ready());
  QTableWidget& t = c.panel->table();
  QVERIFY(t.rowCount() > 2);
  // Row 2 goes first so that the click on row 0 has to replace markers and a range that are
  // already set.
  for (const int row : {2, 0}) {
    const coach::CornerLoss* l = LossOfRow(*c.panel, t, row);
    QVERIFY(l != nullptr);
    const QRect cell = t.visualItemRect(t.item(row, CoachPanel::ReasonColumn));
    QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, cell.center());
    // The markers it sets leave the table as it was: the clicked row stays selected.
    QCOMPARE(t.currentRow(), row);
    // Compares addresses, not values: the row must still lead to the same element of the panel's
    // list, so the click has neither reordered the rows nor replaced the coaching.
    QCOMPARE(LossOfRow(*c.panel, t, row), l);
    QCOMPARE(c.f.form1->session().markerA(), std::optional<long long>(l->Ref.Start));
    QCOMPARE(c.f.form1->session().markerB(), std::optional<long long>(l->Ref.End));
    // The lanes are expected to show the stretch as `ClampRange` fits it to the whole race, while
    // the markers keep its exact start and end.
    const TimeRange want =
        ClampRange({static_cast<double>(l->Ref.Start), static_cast<double>(l->Ref.End)},
                   WholeRace(c.f.form1->session()));
    QCOMPARE(c.window->lanes().range(), want);
  }
}

void CoachPanelTest::minimumLossFiltersTheRows() {
  Coached c;
  QVERIFY(c.ready());
  QTableWidget& t = c.panel->table();
  // Works out the expected number of rows from the unfiltered list, independently of the table.
  // Like the table, it counts gains as well as losses.
  const auto count = [&](double minimum) {
    int n = 0;
    for (const coach::CornerLoss& l : c.panel->coaching().Corners)
      n += std::abs(l.TimeLost) >= minimum;
    return n;
  };
  // The high limit comes first, so choosing zero afterwards must bring back rows that were
  // filtered out.
  for (const auto& [text, minimum] :
       {std::pair{QStringLiteral("0.25 s"), 0.25}, {QStringLiteral("0.00 s"), 0.0}}) {
    const std::unique_ptr<QMenu> menu = c.panel->makeContextMenu();
    QAction* choice = FindAction(*menu, text);
    QVERIFY(choice != nullptr);
    choice->trigger();
    QCOMPARE(c.panel->minimumLoss(), minimum);
    QCOMPARE(t.rowCount(), count(minimum));
  }
  QCOMPARE(t.rowCount(), static_cast<int>(c.panel->coaching().Corners.size()));
  const std::unique_ptr<QMenu> menu = c.panel->makeContextMenu();
  // The label shows the floor with two decimals, but the filter must use the full value. With a
  // floor of 0.0537 the entry reads 0.05, and a stretch of 0.052 still stays out.
  QAction* floor =
      FindAction(*menu, QStringLiteral("Noise Floor (%1 s)").arg(c.panel->noiseFloor(), 0, 'f', 2));
  QVERIFY(floor != nullptr);
  floor->trigger();
  QCOMPARE(c.panel->minimumLoss(), c.panel->noiseFloor());
  QCOMPARE(t.rowCount(), count(c.panel->noiseFloor()));
}

void CoachPanelTest::exportWritesTheCommandLinesCsv() {
  Coached c;
  QVERIFY(c.ready());
  const QString path = c.f.dir.filePath(QStringLiteral("corners.csv"));
  QString suggested;
  // Stands in for the file dialog: it notes the suggested name and answers with a fixed path. It
  // holds references to locals of this test, so the panel may ask only while they exist.
  c.panel->setAskPath([&](QWidget*, const QString& s) -> std::optional<QString> {
    suggested = s;
    return path;
  });
  const std::unique_ptr<QMenu> menu = c.panel->makeContextMenu();
  QAction* exportAction = FindAction(*menu, QStringLiteral("Export Corners…"));
  QVERIFY(exportAction != nullptr && exportAction->isEnabled());
  exportAction->trigger();
  QCOMPARE(suggested, QStringLiteral("run-corners.csv"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();

  QProcess cli;
  // Running in the fixture's folder lets the replays be passed by bare name.
  cli.setWorkingDirectory(c.f.dir.path());
  cli.start(QStringLiteral(TRAXELO_CLI_PATH),
            {QStringLiteral("corners"), QStringLiteral("--csv"), QStringLiteral("reference.krx"),
             QStringLiteral("run.krx")});
  QVERIFY(cli.waitForFinished(60000));
  QCOMPARE(cli.exitCode(), 0);
  QCOMPARE(written, cli.readAllStandardOutput());
  // Two empty outputs would also be equal, so more than one line is required.
  QVERIFY(written.count('\n') > 1);
  QVERIFY(c.f.dialogs.errors.isEmpty());

  // A folder that does not exist: an error box, no file.
  const QString bad = c.f.dir.filePath(QStringLiteral("missing/corners.csv"));
  c.panel->setAskPath([&](QWidget*, const QString&) -> std::optional<QString> { return bad; });
  c.panel->exportCornersAs();
  QCOMPARE(c.f.dialogs.errors.size(), 1);
  QVERIFY(c.f.dialogs.errors[0].startsWith(QStringLiteral("Cannot save ") + bad));
}

void CoachPanelTest::withWarpTheFirstOtherRunIsCoached() {
  Coached c;
  QVERIFY(c.ready());
  // The figures from before the change are the yardstick: the same pair of runs must give the same
  // rows and total when warp supplies the correspondence.
  const int rows = c.panel->table().rowCount();
  QVERIFY(rows > 0);
  const double total = c.panel->coaching().TotalLost;
  // Warp makes the current run the reference: the other run is still the one coached, now
  // through the session's own correspondence.
  ViewSession& session = c.f.form1->session();
  session.setWarp(true);
  session.setCurrent(0);
  session.alignMissing(align::JudgedCorrespondence);
  QCOMPARE(session.reference(), 0);
  QVERIFY(c.ready());
  QCOMPARE(c.panel->table().rowCount(), rows);
  QCOMPARE(c.panel->coaching().TotalLost, total);
  QVERIFY(!c.window->lanes().bands().empty());
  // With no other run to show, no corners and nothing to export.
  session.setVisible(1, false);
  QVERIFY(c.ready());
  QCOMPARE(c.panel->table().rowCount(), 0);
  QVERIFY(c.panel->coaching().Corners.empty());
  QVERIFY(c.window->lanes().bands().empty());
  const std::unique_ptr<QMenu> menu = c.panel->makeContextMenu();
  // The entry has to stay in the menu, greyed out. If it were left out, `FindAction` would return
  // null and this line would crash instead of failing.
  QVERIFY(!FindAction(*menu, QStringLiteral("Export Corners…"))->isEnabled());
}

void CoachPanelTest::cornerBandsAreTheCommandLines() {
  Coached c;
  ViewSession& session = c.f.form1->session();
  session.setWarp(true);
  session.setCurrent(0);
  session.alignMissing(align::JudgedCorrespondence);
  c.window->resize(1000, 600);
  // The lanes' width and height go to the command line below, so the window must have its final
  // layout first.
  QVERIFY(QTest::qWaitForWindowExposed(c.window));
  QVERIFY(c.ready());
  QVERIFY(!c.window->lanes().bands().empty());
  const QImage withBands = c.window->picture().convertToFormat(QImage::Format_RGB32);
  // The scale is passed on with 17 significant digits, enough to give back exactly the same
  // double; a rounded one could shift pixels.
  const AnalysisView view = c.window->lanes().view();
  const QString png = c.f.dir.filePath(QStringLiteral("cli.png"));
  QProcess cli;
  cli.setWorkingDirectory(c.f.dir.path());
  cli.start(QStringLiteral(TRAXELO_CLI_PATH),
            {QStringLiteral("render"), QStringLiteral("--analysis"), QStringLiteral("--warp-to"),
             QStringLiteral("0"), QStringLiteral("--corners"), QStringLiteral("--size"),
             QStringLiteral("%1x%2").arg(c.window->lanes().width()).arg(c.window->lanes().height()),
             QStringLiteral("--scale"), QString::number(view.Scale, 'g', 17), QStringLiteral("-o"),
             png, QStringLiteral("reference.krx"), QStringLiteral("run.krx")});
  QVERIFY(cli.waitForFinished(60000));
  QCOMPARE(cli.exitCode(), 0);
  // The pixels, whatever scale the screen gives the window's picture.
  QImage fromCli = QImage(png).convertToFormat(QImage::Format_RGB32);
  // `QCOMPARE` on images also looks at the device pixel ratio, which a PNG read from disk does not
  // carry.
  fromCli.setDevicePixelRatio(withBands.devicePixelRatio());
  QCOMPARE(fromCli, withBands);
  // The bands are drawn: without them the picture differs.
  c.window->lanes().setBands({});
  QVERIFY(c.window->picture().convertToFormat(QImage::Format_RGB32) != withBands);
}

}  // namespace traxelo::testing
