#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <utility>

#include "data/ReplayFile.h"
#include "platform/BackBuffer.h"
#include "platform/SurfaceWidget.h"
#include "ui/AboutBox.h"
#include "ui/AnalysisWindow.h"
#include "ui/Dialogs.h"
#include "ui/FileDrop.h"
#include "ui/FormControls.h"
#include "ui/FormFont.h"
#include "ui/GraphActions.h"
#include "ui/GraphInput.h"
#include "ui/GraphOverlay.h"
#include "ui/ImageControl.h"
#include "ui/InfoBox.h"
#include "ui/LegendDelegate.h"
#include "ui/ReplayList.h"
#include "ui/Shortcuts.h"

namespace traxelo {

namespace {

constexpr int DesignedClientWidth = 792;
constexpr int DesignedClientHeight = 303;
// The designed outer limits 640 and 1600 less the 8-pixel frame the design includes.
constexpr int MinClientWidth = 632;
constexpr int MaxClientWidth = 1592;

const QString LoadCaption = QStringLiteral("Load Replay File");

constexpr int ListItemHeight = 13;
// Fits the designed item height with a pixel to spare above and below.
constexpr QSize SwatchSize(9, 9);

}  // namespace

MainWindow::MainWindow(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Kavra Traxelo"));
  setFont(FormFont(11));
  setAutoFillBackground(true);
  createControls();
  move(189, 169);
  resize(DesignedClientWidth, DesignedClientHeight);
  setMinimumWidth(MinClientWidth);
  setMaximumWidth(MaxClientWidth);
  // Files dragged from a file manager onto any control land here, none takes them itself.
  setAcceptDrops(true);
  createSession();
  connectHandlers();
  m_graphActions = new GraphActions(*m_session, m_dialogs, m_glyphs, this);
  m_graphOverlay = std::make_unique<GraphOverlay>(*graphSurface, *m_session,
                                                  [this] { return m_graphActions->aligning(); });
  m_graphInput = new GraphInput(*graphSurface, *m_session, *m_graphActions, *m_graphOverlay);
  connect(m_graphActions, &GraphActions::changed, graphSurface, [this] { graphSurface->update(); });
  connect(m_graphActions, &GraphActions::analysisWindowRequested, this,
          [this] { showAnalysisWindow(); });
  replayList->installEventFilter(this);
  // Each does what its button does, and only when the button could be pressed.
  WindowShortcuts shortcuts;
  shortcuts.Load = [this] {
    if (loadButton->isEnabled()) loadReplayFile();
  };
  shortcuts.Remove = [this] {
    if (removeButton->isEnabled()) removeCurrentReplay();
  };
  shortcuts.About = [this] { openAboutBox(); };
  shortcuts.Quit = [this] { quitProgram(); };
  shortcuts.Save = [this] { m_graphActions->savePictureAs(); };
  shortcuts.Copy = [this] { m_graphActions->copyPicture(); };
  shortcuts.Analysis = [this] { showAnalysisWindow(); };
  InstallShortcuts(*this, *replayList, shortcuts);
}

MainWindow::~MainWindow() {
  // Before the surface it paints over and filters goes with the other children.
  delete m_graphInput;
  m_graphOverlay.reset();
  delete m_graphActions;  // ends the alignments under way
  m_analysis.reset();
  m_session.reset();
}

void MainWindow::setDialogForms(InfoBox* infobox, AboutBox* aboutBox) {
  m_infobox = infobox;
  m_aboutBox = aboutBox;
  if (infobox != nullptr && aboutBox != nullptr) InstallDialogShortcuts(*infobox, *aboutBox);
}

void MainWindow::createControls() {
  // The hint is part of the design but this picture never shows it.
  leftImage = MakeImage(this, QStringLiteral(":/image1.xpm"), {156, 8, 20, 250});
  rightImage = MakeImage(this, QStringLiteral(":/image2.xpm"), {769, 8, 20, 250},
                         QStringLiteral("stunning graphics eh?"));
  waldoSpot = MakeImage(this, {}, {160, 280, 17, 17}, QStringLiteral("You found Waldo!"));
  waldoPicture = MakeImage(this, QStringLiteral(":/waldo2.xpm"), {160, 280, 17, 17},
                           QStringLiteral("You found Waldo!"));
  waldoPicture->hide();

  highResolutionLabel =
      new QLabel(QStringLiteral("Oh dear, you have a mighty high resolution ;)"), this);
  highResolutionLabel->setFont(FormFont(19, true));
  // Sizes itself to its text, as designed; the designed width was measured for another face.
  highResolutionLabel->move(100, 1120);
  highResolutionLabel->adjustSize();

  settingsBox = new CaptionFrameBox(QStringLiteral("Settings"), this);
  settingsBox->setGeometry(8, 0, 145, 297);
  replayListLabel = MakeLabel(settingsBox, QStringLiteral("View replays:"), {8, 35});

  replayList = new QListWidget(settingsBox);
  replayList->setGeometry(8, 48, 129, 57);
  replayList->setUniformItemSizes(true);
  replayList->setIconSize(SwatchSize);
  replayList->setItemDelegate(new LegendDelegate(ListItemHeight, SwatchSize, replayList));
  replayList->setToolTip(QStringLiteral("This list shows all the replays you have loaded"));

  loadButton = MakeButton(settingsBox, LoadCaption, {8, 16, 129, 17},
                          QStringLiteral("Add a replay to the list below"));
  statsButton = MakeButton(settingsBox, QStringLiteral("Stats / Color"), {8, 112, 73, 17},
                           QStringLiteral("View selected replay's statistics and Change color"));
  statsButton->setEnabled(false);
  removeButton = MakeButton(settingsBox, QStringLiteral("Remove"), {80, 112, 57, 17},
                            QStringLiteral("Remove selected replay from list"));
  removeButton->setEnabled(false);

  channelBox = new CaptionFrameBox(QStringLiteral("Compare what?"), settingsBox);
  channelBox->setGeometry(8, 135, 129, 85);
  steeringBox = MakeCheckBox(channelBox, QStringLiteral("Steering"), {8, 16, 97, 17}, false);
  accelerationBox = MakeCheckBox(channelBox, QStringLiteral("Acceleration"), {8, 32, 97, 17}, true);
  brakesBox = MakeCheckBox(channelBox, QStringLiteral("Brakes"), {8, 48, 97, 17}, false);
  buttonsBox = MakeCheckBox(channelBox, QStringLiteral("Buttons"), {8, 64, 97, 17}, true);

  zoomBar = new QSlider(Qt::Horizontal, settingsBox);
  auto* trackStyle = new TrackBarStyle;
  trackStyle->setParent(zoomBar);
  zoomBar->setStyle(trackStyle);
  zoomBar->setGeometry(8, 224, 129, 29);
  zoomBar->setRange(MinZoom, MaxZoom);
  zoomBar->setValue(MinZoom);
  zoomBar->setSingleStep(1);
  zoomBar->setPageStep(2);
  zoomBar->setTickPosition(QSlider::TicksBelow);
  zoomBar->setTickInterval(1);
  zoomBar->setToolTip(QStringLiteral("Use this slider to adjust the zoom strength"));
  zoomLabel = MakeLabel(settingsBox, QStringLiteral("Zoom: 100%"), {16, 252});

  aboutButton = MakeButton(settingsBox, QStringLiteral("About..."), {16, 272, 57, 17},
                           QStringLiteral("Infos about this tool"));
  helpButton = MakeButton(settingsBox, QStringLiteral("HELP!"), {88, 272, 49, 17});

  graphSurface = new SurfaceWidget(this);
  graphSurface->setGeometry(176, 8, DefaultSurfaceWidth, DefaultSurfaceHeight);
  graphSurface->setFocusPolicy(Qt::TabFocus);
  graphSurface->setToolTip(QStringLiteral("This is the battlefield ;)"));

  scrollBar = new KeyScrollBar(Qt::Horizontal, this);
  scrollBar->setGeometry(176, 259, DefaultSurfaceWidth, 16);
  scrollBar->setRange(0, 0);
  scrollBar->setSingleStep(1);
  scrollBar->setPageStep(10);
  // Part of the designed focus order, so it takes the keyboard like the other controls.
  scrollBar->setFocusPolicy(Qt::StrongFocus);
  scrollBar->setToolTip(QStringLiteral("Use the scroll bar to scroll while zoom is > 100%"));

  quitButton = MakeButton(this, QStringLiteral("Quit!"), {712, 280, 73, 17},
                          QStringLiteral("This is driving me nuts! GET ME OUT! ;)"));

  // The design's names, for the control table, the window tests and outside tools.
  const std::pair<QWidget*, const char*> designed[] = {
      {leftImage, "Image1"},
      {rightImage, "Image2"},
      {waldoSpot, "Waldo1"},
      {waldoPicture, "Waldo2"},
      {highResolutionLabel, "Label2"},
      {settingsBox, "GroupBox1"},
      {replayListLabel, "Label1"},
      {replayList, "CheckListBox"},
      {loadButton, "Button1"},
      {statsButton, "Button2"},
      {removeButton, "Button3"},
      {channelBox, "GroupBox2"},
      {accelerationBox, "CB1"},
      {brakesBox, "CB2"},
      {steeringBox, "CB3"},
      {buttonsBox, "CB4"},
      {zoomBar, "ZoomBar"},
      {zoomLabel, "LabelZoom"},
      {aboutButton, "Button4"},
      {helpButton, "Button6"},
      {graphSurface, "CoordSurface"},
      {scrollBar, "ScrollBar"},
      {quitButton, "Button5"},
  };
  for (const auto& [widget, name] : designed) widget->setObjectName(QLatin1String(name));

  // Designed focus order: the settings box top to bottom, then the graph's scroll bar, the graph
  // and "Quit!".
  QWidget* const order[] = {replayList, loadButton, accelerationBox, brakesBox,    steeringBox,
                            buttonsBox, zoomBar,    statsButton,     removeButton, aboutButton,
                            helpButton, scrollBar,  graphSurface,    quitButton};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void MainWindow::connectHandlers() {
  connect(loadButton, &QPushButton::clicked, this, &MainWindow::loadReplayFile);
  // Only a click or a key in the list selects. Taking the focus makes the first item current
  // without selecting it, which must not count: the selection model reports no change then.
  connect(replayList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &MainWindow::listSelectionChanged);
  connect(replayList, &QListWidget::itemChanged, this, &MainWindow::listCheckChanged);
  connect(statsButton, &QPushButton::clicked, this, &MainWindow::openInfoBox);
  connect(removeButton, &QPushButton::clicked, this, &MainWindow::removeCurrentReplay);
  connect(zoomBar, &QSlider::valueChanged, this, &MainWindow::zoomBarChanged);
  connect(scrollBar, &QScrollBar::valueChanged, this, &MainWindow::scrollBarChanged);
  connect(accelerationBox, &QCheckBox::clicked, this, &MainWindow::channelBoxClicked);
  connect(brakesBox, &QCheckBox::clicked, this, &MainWindow::channelBoxClicked);
  connect(steeringBox, &QCheckBox::clicked, this, &MainWindow::channelBoxClicked);
  connect(buttonsBox, &QCheckBox::clicked, this, &MainWindow::channelBoxClicked);
  connect(aboutButton, &QPushButton::clicked, this, &MainWindow::openAboutBox);
  connect(helpButton, &QPushButton::clicked, this, &MainWindow::openAboutBox);
  connect(quitButton, &QPushButton::clicked, this, &MainWindow::quitProgram);
  connect(waldoSpot, &ImageControl::clicked, this, &MainWindow::showWaldo);
  connect(waldoPicture, &ImageControl::clicked, this, &MainWindow::hideWaldo);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitToWidth();
}

void MainWindow::createSession() {
  // The session starts with the designed surface's layout values and the grey axis.
  m_session = std::make_unique<ViewSession>();
  m_session->setSurfaceSize(graphSurface->width(), graphSurface->height());
  m_session->setAxisColor(clGray);
  channelsFromBoxes();
  m_glyphs = LoadGlyphSheet();
  m_session->subscribe([this](SessionChange changes) { sessionChanged(changes); });
}

AnalysisWindow& MainWindow::showAnalysisWindow() {
  if (!m_analysis) {
    // A window of its own, not a child: it stays open beside this one and is closed with it.
    m_analysis = std::make_unique<AnalysisWindow>(*m_session, m_dialogs,
                                                  [this](long long id) { return pathOf(id); });
    m_analysis->setWindowIcon(windowIcon());
  }
  m_analysis->show();
  m_analysis->raise();
  m_analysis->activateWindow();
  return *m_analysis;
}

void MainWindow::fitToWidth() {
  const int w = width();
  rightImage->move(w - 23, rightImage->y());
  graphSurface->resize(w - 199, graphSurface->height());
  scrollBar->resize(w - 199, scrollBar->height());
  quitButton->move(w - 80, quitButton->y());
  drawGraph();
}

void MainWindow::drawGraph() {
  m_session->render(graphSurface->surface(), m_glyphs);
  syncLegend();
}

void MainWindow::sessionChanged(SessionChange changes) {
  showSession();
  // A colour picked in the Infobox shows once the box closes, which redraws.
  const SessionChange drawn = SessionChange::Replays | SessionChange::Presentation |
                              SessionChange::Warp | SessionChange::Alignment | SessionChange::View;
  if (Any(changes, drawn) || (Any(changes, SessionChange::Reference) && m_session->warp()))
    drawGraph();
}

void MainWindow::showSession() {
  const ViewSession& session = *m_session;
  // The list's selection moves under the removals, in the list's old indices: the session
  // has moved the current replay already.
  m_showingSession = true;
  ShowReplays(*replayList, session);
  // A replay made current in another window (the analysis legend) becomes this list's too.
  const int current = session.current();
  if (current >= 0 && current < replayList->count() && !replayList->item(current)->isSelected())
    replayList->setCurrentRow(current);
  m_showingSession = false;
  const bool room = session.count() < MaxShownReplays;
  loadButton->setEnabled(room);
  loadButton->setText(room ? LoadCaption : FullCaption());

  // The bars tell their own observers; their handlers find the session already there.
  zoomBar->setValue(session.zoom());
  scrollBar->setMaximum(session.scrollMaximum());
  scrollBar->setValue(session.scroll());
  const QString zoomText = QStringLiteral("Zoom: %1%").arg(session.zoom() * 100);
  if (zoomLabel->text() != zoomText) {
    zoomLabel->setText(zoomText);
    zoomLabel->adjustSize();
  }
}

void MainWindow::syncLegend() {
  // The legend is the key to the picture just drawn, so it takes the colours at each redraw:
  // a colour picked in the Infobox reaches the list when it reaches the traces.
  ShowReplayColors(*replayList, *m_session);
}

void MainWindow::channelsFromBoxes() {
  const ViewSession::Batch oneChange(*m_session);
  m_session->setChannel(Channel::Steering, steeringBox->isChecked());
  m_session->setChannel(Channel::Acceleration, accelerationBox->isChecked());
  m_session->setChannel(Channel::Brakes, brakesBox->isChecked());
  m_session->setChannel(Channel::Buttons, buttonsBox->isChecked());
}

std::optional<std::string> MainWindow::loadReplay(const std::string& name, const QString& shown) {
  Expected<LoadedReplay> loaded = ReadReplay(name);
  // On failure the session is untouched, so the list gets no item either.
  if (!loaded) return loaded.error().Message;
  const int i = m_session->addReplay(std::move(loaded.value().Data), loaded.value().Color,
                                     QFileInfo(shown).fileName().toStdString());
  if (i >= 0) m_paths.insert(m_session->id(i), QFileInfo(shown).absoluteFilePath());
  return std::nullopt;
}

void MainWindow::loadReplayFile() {
  const std::optional<QString> path = m_dialogs.openReplayFile(this);
  if (!path) return;
  // The user has just picked this one file, so the box gives the reader's message alone.
  if (const auto error = loadReplay(QFile::encodeName(*path).toStdString(), *path))
    m_dialogs.showError(this, ErrorText(*error));
}

void MainWindow::openFiles(const std::vector<std::string>& names) {
  // Several files arrive at once here, so each line says which file it is about.
  QStringList problems;
  QStringList skipped;
  for (const std::string& name : names) {
    const QString shown = QFile::decodeName(QByteArray::fromStdString(name));
    if (!loadButton->isEnabled()) {
      skipped.append(shown);
      continue;
    }
    if (const auto error = loadReplay(name, shown)) problems.append(FileErrorText(shown, *error));
  }
  if (!skipped.isEmpty()) problems.append(SkippedFilesText(skipped));
  if (!problems.isEmpty()) m_dialogs.showError(this, problems.join(QLatin1Char('\n')));
}

void MainWindow::openFiles(const QStringList& paths) {
  std::vector<std::string> names;
  for (const QString& path : paths) names.push_back(QFile::encodeName(path).toStdString());
  openFiles(names);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (m_graphInput != nullptr && m_graphInput->windowKey(*event))
    event->accept();
  else
    QWidget::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The list's own keys (arrows, Space, Delete) are not among the graph's.
  if (watched == replayList && event->type() == QEvent::KeyPress && m_graphInput != nullptr)
    return m_graphInput->windowKey(*static_cast<QKeyEvent*>(event));
  return QWidget::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }

void MainWindow::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void MainWindow::dropEvent(QDropEvent* event) {
  if (!AcceptFileDrag(event)) return;
  const QStringList files = LocalFilesIn(*event->mimeData());
  // Loaded once the drop has returned: an error box must not hold the file manager's drag
  // open while it waits for the user.
  QMetaObject::invokeMethod(
      this, [this, files] { openFiles(files); }, Qt::QueuedConnection);
}

void MainWindow::listSelectionChanged() {
  const bool selected = replayList->currentRow() >= 0;
  statsButton->setEnabled(selected);
  removeButton->setEnabled(selected);
  // A selected item is the current replay (and, while warping, the reference). The item Qt
  // makes current when the list takes the focus is not selected and does not count.
  const QModelIndexList chosen = replayList->selectionModel()->selectedIndexes();
  if (!chosen.isEmpty() && !m_showingSession) m_session->setCurrent(chosen.front().row());
}

void MainWindow::listCheckChanged() {
  const ViewSession::Batch oneChange(*m_session);
  for (int i = 0; i < replayList->count(); ++i)
    m_session->setVisible(i, replayList->item(i)->checkState() == Qt::Checked);
}

int MainWindow::currentReplay() const { return m_session->current(); }

void MainWindow::openInfoBox() {
  const int a = currentReplay();
  if (a < 0 || m_infobox == nullptr) return;
  m_infobox->openFor(a, replayList->item(a)->text());
}

void MainWindow::removeCurrentReplay() {
  const int i = currentReplay();
  if (i < 0) return;
  // The list loses the item with it; Qt moves the current row to the item that takes this
  // one's place (or the new last one) and selects it; that item stays current but is not
  // highlighted.
  m_session->removeReplay(i);
  replayList->clearSelection();
  if (replayList->count() == 0) {
    statsButton->setEnabled(false);
    removeButton->setEnabled(false);
  }
}

void MainWindow::zoomBarChanged() {
  if (zoomBar->value() != m_session->zoom()) m_session->applyZoom(zoomBar->value());
}

void MainWindow::scrollBarChanged() { m_session->setScroll(scrollBar->value()); }

void MainWindow::channelBoxClicked() { channelsFromBoxes(); }

void MainWindow::openAboutBox() {
  if (m_aboutBox != nullptr) m_aboutBox->showReadme();
}

void MainWindow::quitProgram() { QCoreApplication::quit(); }

void MainWindow::setZoomAndScroll(int zoom, int scroll) {
  m_session->setZoomAndScroll(zoom, scroll);
}

void MainWindow::showWaldo() {
  waldoSpot->hide();
  waldoPicture->show();
}

void MainWindow::hideWaldo() {
  waldoPicture->hide();
  waldoSpot->show();
}

}  // namespace traxelo
