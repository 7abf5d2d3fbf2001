/*
 * Builds a fixed-size box that shows one replay's statistics and lets the user recolour it.
 * Opening it for an index fills the labels and the swatch from the session's store and keeps that
 * index and colour for the colour button to use later. A picked colour goes into the swatch and
 * the session at once; the Close button then hides the box and runs the redraw callback, which
 * brings the colour to the main graph.
 */
#include "ui/Unit2.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "stats/ReplayStats.h"
#include "ui/Dialogs.h"
#include "ui/FormControls.h"
#include "ui/FormFont.h"

namespace traxelo {

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& where, int pixelHeight) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(where);
  label->setAlignment(Qt::AlignCenter);
  QFont font = FormFont(pixelHeight, true);
  // The designed boxes were measured for a narrower face; the condensed cut of the same face
  // keeps "Full acceleration used:" inside its box.
  font.setStretch(QFont::Condensed);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  return label;
}

// The palette is changed as a copy, so the new text colour takes effect only once it is set back
// on the label.
void SetTextColor(QLabel* label, TColor color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  label->setPalette(palette);
}

}  // namespace

// Only stores the colour and requests a repaint; the drawing itself happens in `paintEvent`.
void ColorShape::setBrushColor(TColor color) {
  m_color = color;
  update();
}

void ColorShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(ToQColor(m_color));
  // The one-pixel outline falls one pixel beyond the rectangle's width and height, so a 25 by 25
  // widget draws 24 by 24 to keep its right and bottom edges visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TForm2::TForm2(ViewSession& session, std::function<void()> redrawGraph, Dialogs& dialogs,
               QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_session(session),
      m_redrawGraph(std::move(redrawGraph)),
      m_dialogs(dialogs) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Infobox"));
  setFont(FormFont(11));
  // Closing the main window ends the program even while this box is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  move(388, 253);
  setFixedSize(338, 177);

  // The texts of the file name and value labels are placeholders until `OpenFor` replaces them.
  LabelFilename = MakeLabel(this, QStringLiteral("LabelFilename"), {8, 8, 321, 25}, 16);
  Label1 = MakeLabel(this, QStringLiteral("Full acceleration used:"), {48, 40, 153, 25}, 13);
  Label2 = MakeLabel(this, QStringLiteral("Full Throttle time:"), {48, 72, 153, 25}, 13);
  Label3 = MakeLabel(this, QStringLiteral("Braking time:"), {48, 104, 153, 25}, 13);
  LabelFF = MakeLabel(this, QStringLiteral("Y/N"), {208, 40, 81, 25}, 13);
  LabelFull = MakeLabel(this, QStringLiteral("Y/N"), {208, 72, 81, 25}, 13);
  LabelBrake = MakeLabel(this, QStringLiteral("Y/N"), {208, 104, 81, 25}, 13);

  ShapeCol = new ColorShape(this);
  // Touches the colour button, whose right edge is at 176 + 75 = 251.
  ShapeCol->setGeometry(251, 144, 25, 25);

  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setGeometry(56, 144, 75, 25);
  Button2 = new QPushButton(QStringLiteral("Color..."), this);
  Button2->setGeometry(176, 144, 75, 25);

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::OpenFor(int a, const QString& fileName) {
  const TInput& inputs = m_session.store();
  // An index outside the store leaves the box as it was and does not bring it up.
  if (!inputs.IsIndex(a)) return;
  LabelFilename->setText(fileName);
  const ReplayStatistics stats = ComputeStatistics(inputs.Data()[a]);
  LabelFF->setText(QString::fromStdString(stats.FullAcceleration));
  // The colour comes with the statistics; the other two values keep the black set by `MakeLabel`.
  SetTextColor(LabelFF, stats.FullAccelerationColor);
  LabelFull->setText(QString::fromStdString(stats.FullThrottleTime));
  LabelBrake->setText(QString::fromStdString(stats.BrakingTime));
  ShapeCol->setBrushColor(inputs.ColorValue(a));
  m_dialogColor = inputs.ColorValue(a);
  m_selectedReplay = a;
  ShowInFront(this);
}

void TForm2::Button1Click() {
  hide();
  if (m_redrawGraph) m_redrawGraph();
}

void TForm2::Button2Click() {
  // After removals the index may name no replay any more; then there is nothing to recolour.
  if (!m_session.isIndex(m_selectedReplay)) return;
  const std::optional<TColor> chosen = m_dialogs.chooseColor(this, m_dialogColor);
  // No choice changes nothing. The index is tested again because the session may have changed
  // while the chooser was open.
  if (!chosen || !m_session.isIndex(m_selectedReplay)) return;
  // The next click offers this colour as the starting one.
  m_dialogColor = *chosen;
  ShapeCol->setBrushColor(*chosen);
  m_session.setColor(m_selectedReplay, *chosen);
}

}  // namespace traxelo
