#include "ui/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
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
#include <span>

#include "data/dump.h"
#include "platform/BackBuffer.h"
#include "platform/SurfaceWidget.h"
#include "ui/AnalysisWindow.h"
#include "ui/Dialogs.h"
#include "ui/FileDrop.h"
#include "ui/FormControls.h"
#include "ui/FormFont.h"
#include "ui/GraphInput.h"
#include "ui/ImageControl.h"
#include "ui/LegendDelegate.h"
#include "ui/Shortcuts.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace traxelo {

namespace {

constexpr int DesignedClientWidth = 792;
constexpr int DesignedClientHeight = 303;
// The designed outer limits 640 and 1600 less the 8-pixel frame the design includes.
constexpr int MinClientWidth = 632;
constexpr int MaxClientWidth = 1592;

const QString LoadCaption = QStringLiteral("Load Replay File");
const QString FullCaption = QStringLiteral("8 files max");

constexpr int ListItemHeight = 13;
// Fits the designed item height with a pixel to spare above and below.
constexpr QSize SwatchSize(9, 9);

QPushButton* MakeButton(QWidget* parent, const QString& text, const QRect& where,
                        const QString& hint = {}) {
  auto* button = new QPushButton(text, parent);
  button->setGeometry(where);
  if (!hint.isEmpty()) button->setToolTip(hint);
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, const QRect& where, bool checked) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(where);
  box->setChecked(checked);
  return box;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, QPoint where) {
  auto* label = new QLabel(text, parent);
  label->move(where);
  label->adjustSize();
  return label;
}

ImageControl* MakeImage(QWidget* parent, const QString& picture, const QRect& where,
                        const QString& hint = {}) {
  auto* image = new ImageControl(parent);
  image->setGeometry(where);
  if (!picture.isEmpty()) image->setPixmap(QPixmap(picture));
  if (!hint.isEmpty()) image->setToolTip(hint);
  return image;
}

}  // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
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
  FormCreate();
  connectHandlers();
  m_graphInput = new GraphInput(*this);
  InstallShortcuts(*this);
}

TForm1::~TForm1() {
  // Before the surface it paints over and filters goes with the other children.
  delete m_graphInput;
  m_analysis.reset();
  m_session.reset();
}

AnalysisWindow& TForm1::ShowAnalysisWindow() {
  if (!m_analysis) {
    // A window of its own, not a child: it stays open beside this one and is closed with it.
    m_analysis = std::make_unique<AnalysisWindow>(*m_session, m_dialogs,
                                                  [this](long long id) { return PathOf(id); });
    m_analysis->setWindowIcon(windowIcon());
  }
  m_analysis->show();
  m_analysis->raise();
  m_analysis->activateWindow();
  return *m_analysis;
}

void TForm1::setDialogForms(TForm2* infobox, TForm3* aboutBox) {
  m_infobox = infobox;
  m_aboutBox = aboutBox;
  if (infobox != nullptr && aboutBox != nullptr) InstallDialogShortcuts(*infobox, *aboutBox);
}

void TForm1::createControls() {
  // The hint is part of the design but this picture never shows it.
  Image1 = MakeImage(this, QStringLiteral(":/image1.xpm"), {156, 8, 20, 250});
  Image2 = MakeImage(this, QStringLiteral(":/image2.xpm"), {769, 8, 20, 250},
                     QStringLiteral("stunning graphics eh?"));
  Waldo1 = MakeImage(this, {}, {160, 280, 17, 17}, QStringLiteral("You found Waldo!"));
  Waldo2 = MakeImage(this, QStringLiteral(":/waldo2.xpm"), {160, 280, 17, 17},
                     QStringLiteral("You found Waldo!"));
  Waldo2->hide();

  Label2 = new QLabel(QStringLiteral("Oh dear, you have a mighty high resolution ;)"), this);
  Label2->setFont(FormFont(19, true));
  // Sizes itself to its text, as designed; the designed width was measured for another face.
  Label2->move(100, 1120);
  Label2->adjustSize();

  GroupBox1 = new CaptionFrameBox(QStringLiteral("Settings"), this);
  GroupBox1->setGeometry(8, 0, 145, 297);
  Label1 = MakeLabel(GroupBox1, QStringLiteral("View replays:"), {8, 35});

  CheckListBox = new QListWidget(GroupBox1);
  CheckListBox->setObjectName(QStringLiteral("CheckListBox"));
  CheckListBox->setGeometry(8, 48, 129, 57);
  CheckListBox->setUniformItemSizes(true);
  CheckListBox->setIconSize(SwatchSize);
  CheckListBox->setItemDelegate(new LegendDelegate(ListItemHeight, SwatchSize, CheckListBox));
  CheckListBox->setToolTip(QStringLiteral("This list shows all the replays you have loaded"));

  Button1 = MakeButton(GroupBox1, LoadCaption, {8, 16, 129, 17},
                       QStringLiteral("Add a replay to the list below"));
  Button2 = MakeButton(GroupBox1, QStringLiteral("Stats / Color"), {8, 112, 73, 17},
                       QStringLiteral("View selected replay's statistics and Change color"));
  Button2->setEnabled(false);
  Button3 = MakeButton(GroupBox1, QStringLiteral("Remove"), {80, 112, 57, 17},
                       QStringLiteral("Remove selected replay from list"));
  Button3->setEnabled(false);

  GroupBox2 = new CaptionFrameBox(QStringLiteral("Compare what?"), GroupBox1);
  GroupBox2->setGeometry(8, 135, 129, 85);
  CB3 = MakeCheckBox(GroupBox2, QStringLiteral("Steering"), {8, 16, 97, 17}, false);
  CB1 = MakeCheckBox(GroupBox2, QStringLiteral("Acceleration"), {8, 32, 97, 17}, true);
  CB2 = MakeCheckBox(GroupBox2, QStringLiteral("Brakes"), {8, 48, 97, 17}, false);
  CB4 = MakeCheckBox(GroupBox2, QStringLiteral("Buttons"), {8, 64, 97, 17}, true);

  ZoomBar = new QSlider(Qt::Horizontal, GroupBox1);
  auto* trackStyle = new TrackBarStyle;
  trackStyle->setParent(ZoomBar);
  ZoomBar->setStyle(trackStyle);
  ZoomBar->setGeometry(8, 224, 129, 29);
  ZoomBar->setRange(MinZoom, MaxZoom);
  ZoomBar->setValue(MinZoom);
  ZoomBar->setSingleStep(1);
  ZoomBar->setPageStep(2);
  ZoomBar->setTickPosition(QSlider::TicksBelow);
  ZoomBar->setTickInterval(1);
  ZoomBar->setToolTip(QStringLiteral("Use this slider to adjust the zoom strength"));
  LabelZoom = MakeLabel(GroupBox1, QStringLiteral("Zoom: 100%"), {16, 252});

  Button4 = MakeButton(GroupBox1, QStringLiteral("About..."), {16, 272, 57, 17},
                       QStringLiteral("Infos about this tool"));
  Button6 = MakeButton(GroupBox1, QStringLiteral("HELP!"), {88, 272, 49, 17});

  CoordSurface = new SurfaceWidget(this);
  CoordSurface->setObjectName(QStringLiteral("CoordSurface"));
  CoordSurface->setGeometry(176, 8, DefaultSurfaceWidth, DefaultSurfaceHeight);
  CoordSurface->setFocusPolicy(Qt::TabFocus);
  CoordSurface->setToolTip(QStringLiteral("This is the battlefield ;)"));

  ScrollBar = new KeyScrollBar(Qt::Horizontal, this);
  ScrollBar->setGeometry(176, 259, DefaultSurfaceWidth, 16);
  ScrollBar->setRange(0, 0);
  ScrollBar->setSingleStep(1);
  ScrollBar->setPageStep(10);
  // Part of the designed focus order, so it takes the keyboard like the other controls.
  ScrollBar->setFocusPolicy(Qt::StrongFocus);
  ScrollBar->setToolTip(QStringLiteral("Use the scroll bar to scroll while zoom is > 100%"));

  Button5 = MakeButton(this, QStringLiteral("Quit!"), {712, 280, 73, 17},
                       QStringLiteral("This is driving me nuts! GET ME OUT! ;)"));

  // Designed focus order: the settings box top to bottom, then the graph's scroll bar, the graph
  // and "Quit!".
  QWidget* const order[] = {CheckListBox, Button1,   CB1,          CB2,     CB3,
                            CB4,          ZoomBar,   Button2,      Button3, Button4,
                            Button6,      ScrollBar, CoordSurface, Button5};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::connectHandlers() {
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  // Only a click or a key in the list selects. Taking the focus makes the first item current
  // without selecting it, which must not count: the selection model reports no change then.
  connect(CheckListBox->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm1::CheckListBoxClick);
  connect(CheckListBox, &QListWidget::itemChanged, this, &TForm1::CheckListBoxClickCheck);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ZoomBar, &QSlider::valueChanged, this, &TForm1::ZoomBarChange);
  connect(ScrollBar, &QScrollBar::valueChanged, this, &TForm1::ScrollBarChange);
  connect(CB1, &QCheckBox::clicked, this, &TForm1::CB1Click);
  connect(CB2, &QCheckBox::clicked, this, &TForm1::CB2Click);
  connect(CB3, &QCheckBox::clicked, this, &TForm1::CB3Click);
  connect(CB4, &QCheckBox::clicked, this, &TForm1::CB3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(Waldo1, &ImageControl::clicked, this, &TForm1::Waldo1Click);
  connect(Waldo2, &ImageControl::clicked, this, &TForm1::Waldo2Click);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TForm1::FormCreate() {
  // The session starts with the designed surface's layout values and the grey axis.
  m_session = std::make_unique<ViewSession>();
  m_session->setSurfaceSize(CoordSurface->width(), CoordSurface->height());
  m_session->setAxisColor(clGray);
  channelsFromBoxes();
  m_glyphs = LoadGlyphSheet();
  m_session->subscribe([this](SessionChange changes) { sessionChanged(changes); });
}

void TForm1::FormResize() {
  const int w = width();
  Image2->move(w - 23, Image2->y());
  CoordSurface->resize(w - 199, CoordSurface->height());
  ScrollBar->resize(w - 199, ScrollBar->height());
  Button5->move(w - 80, Button5->y());
  DrawGraph();
}

void TForm1::DrawGraph() {
  m_session->render(CoordSurface->surface(), m_glyphs);
  syncLegend();
}

void TForm1::sessionChanged(SessionChange changes) {
  showSession();
  // A colour picked in the Infobox shows once the box closes, which redraws.
  const SessionChange drawn = SessionChange::Replays | SessionChange::Presentation |
                              SessionChange::Warp | SessionChange::Alignment | SessionChange::View;
  if (Any(changes, drawn) || (Any(changes, SessionChange::Reference) && m_session->warp()))
    DrawGraph();
}

void TForm1::showSession() {
  const ViewSession& session = *m_session;
  {
    // The list follows the session by id: items of removed entries go (Qt moves the current
    // row as the session moved the current entry), new entries get an item at the end.
    const QSignalBlocker noCheckHandler(CheckListBox);
    for (int row = CheckListBox->count() - 1; row >= 0; --row) {
      const long long id = CheckListBox->item(row)->data(Qt::UserRole).toLongLong();
      if (session.indexOf(id) < 0) delete CheckListBox->takeItem(row);
    }
    for (int i = CheckListBox->count(); i < session.count(); ++i) {
      auto* item = new QListWidgetItem(QString::fromStdString(session.name(i)));
      item->setData(Qt::UserRole, session.id(i));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setData(Qt::DecorationRole, ToQColor(session.color(i)));
      item->setCheckState(session.visible(i) ? Qt::Checked : Qt::Unchecked);
      CheckListBox->addItem(item);
    }
    for (int i = 0; i < CheckListBox->count(); ++i) {
      const Qt::CheckState check = session.visible(i) ? Qt::Checked : Qt::Unchecked;
      if (CheckListBox->item(i)->checkState() != check) CheckListBox->item(i)->setCheckState(check);
    }
    // A replay made current in another window (the analysis legend) becomes this list's too.
    if (session.current() >= 0 && CheckListBox->currentRow() != session.current())
      CheckListBox->setCurrentRow(session.current());
  }
  const bool room = session.count() < MaxShownReplays;
  Button1->setEnabled(room);
  Button1->setText(room ? LoadCaption : FullCaption);

  // The bars tell their own observers; their handlers find the session already there.
  ZoomBar->setValue(session.zoom());
  ScrollBar->setMaximum(session.scrollMaximum());
  ScrollBar->setValue(session.scroll());
  const QString zoomText = QStringLiteral("Zoom: %1%").arg(session.zoom() * 100);
  if (LabelZoom->text() != zoomText) {
    LabelZoom->setText(zoomText);
    LabelZoom->adjustSize();
  }
}

void TForm1::syncLegend() {
  // The legend is the key to the picture just drawn, so it takes the colours at each redraw:
  // a colour picked in the Infobox reaches the list when it reaches the traces.
  const QSignalBlocker noCheckHandler(CheckListBox);
  for (int i = 0; i < CheckListBox->count() && m_session->isIndex(i); ++i) {
    const QColor colour = ToQColor(m_session->color(i));
    QListWidgetItem* item = CheckListBox->item(i);
    if (item->data(Qt::DecorationRole) != QVariant(colour))
      item->setData(Qt::DecorationRole, colour);
  }
}

void TForm1::channelsFromBoxes() {
  const ViewSession::Batch oneChange(*m_session);
  m_session->setChannel(Channel::Steering, CB3->isChecked());
  m_session->setChannel(Channel::Acceleration, CB1->isChecked());
  m_session->setChannel(Channel::Brakes, CB2->isChecked());
  m_session->setChannel(Channel::Buttons, CB4->isChecked());
}

bool TForm1::loadReplay(const QString& path, bool nameInError) {
  Expected<LoadedReplay> loaded = ReadReplay(path.toStdString());
  if (!loaded) {
    // The session is untouched, so the list gets no item either.
    const std::string& message = loaded.error().Message;
    m_dialogs.showError(this, nameInError ? FileErrorText(path, message) : ErrorText(message));
    return false;
  }
  const int i = m_session->addReplay(std::move(loaded.value().Data), loaded.value().Color,
                                     QFileInfo(path).fileName().toStdString());
  if (i >= 0) m_paths.insert(m_session->id(i), QFileInfo(path).absoluteFilePath());
  return true;
}

void TForm1::Button1Click() {
  const std::optional<QString> path = m_dialogs.openReplayFile(this);
  if (!path) return;
  // The user has just picked this one file, so the box gives the reader's message alone.
  loadReplay(*path, false);
}

QStringList TForm1::LoadFiles(const QStringList& paths) {
  QStringList skipped;
  for (const QString& path : paths) {
    if (!Button1->isEnabled()) {
      skipped.append(path);
      continue;
    }
    // Several files arrive at once here, so the box says which one failed.
    loadReplay(path, true);
  }
  return skipped;
}

void TForm1::DropFiles(const QStringList& paths) {
  const QStringList skipped = LoadFiles(paths);
  if (!skipped.isEmpty()) m_dialogs.showError(this, SkippedFilesText(skipped));
}

namespace {

/// Takes a drag that carries a local file, as a copy: a file manager offering a move must not
/// delete the replay once it has been read.
bool AcceptFileDrag(QDropEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data == nullptr || LocalFilesIn(*data).isEmpty() ||
      !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptFileDrag(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptFileDrag(event); }

void TForm1::dropEvent(QDropEvent* event) {
  if (!AcceptFileDrag(event)) return;
  const QStringList files = LocalFilesIn(*event->mimeData());
  // Loaded once the drop has returned: an error box must not hold the file manager's drag
  // open while it waits for the user.
  QMetaObject::invokeMethod(
      this, [this, files] { DropFiles(files); }, Qt::QueuedConnection);
}

void TForm1::CheckListBoxClick() {
  const bool selected = CheckListBox->currentRow() >= 0;
  Button2->setEnabled(selected);
  Button3->setEnabled(selected);
}

void TForm1::CheckListBoxClickCheck() {
  const ViewSession::Batch oneChange(*m_session);
  for (int i = 0; i < CheckListBox->count(); ++i)
    m_session->setVisible(i, CheckListBox->item(i)->checkState() == Qt::Checked);
}

int TForm1::currentReplay() const {
  const int i = CheckListBox->currentRow();
  return i >= 0 && i < CheckListBox->count() && m_session->isIndex(i) ? i : -1;
}

void TForm1::Button2Click() {
  const int a = currentReplay();
  if (a < 0 || m_infobox == nullptr) return;
  m_infobox->OpenFor(a, CheckListBox->item(a)->text());
}

void TForm1::Button3Click() {
  const int i = currentReplay();
  if (i < 0) return;
  // The list loses the item with it; Qt moves the current row to the item that takes this
  // one's place (or the new last one) and selects it; that item stays current but is not
  // highlighted.
  m_session->removeReplay(i);
  CheckListBox->clearSelection();
  if (CheckListBox->count() == 0) {
    Button2->setEnabled(false);
    Button3->setEnabled(false);
  }
}

void TForm1::ZoomBarChange() {
  if (ZoomBar->value() != m_session->zoom()) m_session->applyZoom(ZoomBar->value());
}

void TForm1::ScrollBarChange() { m_session->setScroll(ScrollBar->value()); }

void TForm1::CB1Click() { channelsFromBoxes(); }

void TForm1::CB2Click() { channelsFromBoxes(); }

void TForm1::CB3Click() { channelsFromBoxes(); }

void TForm1::Button4Click() {
  if (m_aboutBox != nullptr) m_aboutBox->ShowAbout();
}

void TForm1::Button5Click() { QCoreApplication::quit(); }

void TForm1::SetZoomAndScroll(int zoom, int scroll) { m_session->setZoomAndScroll(zoom, scroll); }

void TForm1::Waldo1Click() {
  Waldo1->hide();
  Waldo2->show();
}

void TForm1::Waldo2Click() {
  Waldo2->hide();
  Waldo1->show();
}

}  // namespace traxelo
