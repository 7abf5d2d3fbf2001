/*
 * Builds a fixed-size box that shows one replay's statistics and colour and lets the user recolour
 * that replay. openFor() copies the figures and the colour out of the session's store, so the box
 * does not follow later changes by itself. It also records the store index and the colour, which
 * pickColor() uses to open the colour dialog and to write the choice back to the session.
 * closeBox() hides the box and asks for a redraw of the graph through the callback.
 */
#include "ui/InfoBox.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <utility>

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

// The palette is copied, changed in one role and set back, so the label's other colours stay.
void SetTextColor(QLabel* label, PackedColor color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  label->setPalette(palette);
}

}  // namespace

void ColorShape::setBrushColor(PackedColor color) {
  m_color = color;
  update();
}

void ColorShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(ToQColor(m_color));
  // Shrunk by one because the outline runs one pixel past the rectangle: a 25 by 25 shape needs 24
  // by 24.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

InfoBox::InfoBox(ViewSession& session, std::function<void()> redrawGraph, Dialogs& dialogs,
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

  fileNameLabel = MakeLabel(this, QStringLiteral("LabelFilename"), {8, 8, 321, 25}, 16);
  fullAccelerationCaption =
      MakeLabel(this, QStringLiteral("Full acceleration used:"), {48, 40, 153, 25}, 13);
  fullThrottleCaption =
      MakeLabel(this, QStringLiteral("Full Throttle time:"), {48, 72, 153, 25}, 13);
  brakingCaption = MakeLabel(this, QStringLiteral("Braking time:"), {48, 104, 153, 25}, 13);
  // These texts last until openFor() fills in the figures.
  fullAccelerationLabel = MakeLabel(this, QStringLiteral("Y/N"), {208, 40, 81, 25}, 13);
  fullThrottleLabel = MakeLabel(this, QStringLiteral("Y/N"), {208, 72, 81, 25}, 13);
  brakingLabel = MakeLabel(this, QStringLiteral("Y/N"), {208, 104, 81, 25}, 13);

  colorShape = new ColorShape(this);
  colorShape->setGeometry(251, 144, 25, 25);

  closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setGeometry(56, 144, 75, 25);
  colorButton = new QPushButton(QStringLiteral("Color..."), this);
  colorButton->setGeometry(176, 144, 75, 25);

  // The design's names, for the window tests and outside tools.
  const std::pair<QWidget*, const char*> designed[] = {
      {fileNameLabel, "LabelFilename"},   {fullAccelerationCaption, "Label1"},
      {fullThrottleCaption, "Label2"},    {brakingCaption, "Label3"},
      {fullAccelerationLabel, "LabelFF"}, {fullThrottleLabel, "LabelFull"},
      {brakingLabel, "LabelBrake"},       {colorShape, "ShapeCol"},
      {closeButton, "Button1"},           {colorButton, "Button2"},
  };
  for (const auto& [widget, name] : designed) widget->setObjectName(QLatin1String(name));

  connect(closeButton, &QPushButton::clicked, this, &InfoBox::closeBox);
  connect(colorButton, &QPushButton::clicked, this, &InfoBox::pickColor);
}

void InfoBox::openFor(int a, const QString& fileName) {
  const ReplayStore& inputs = m_session.store();
  // An index that names no replay leaves the box as it was, shown or hidden.
  if (!inputs.IsIndex(a)) return;
  fileNameLabel->setText(fileName);
  const ReplayStatistics stats = ComputeStatistics(inputs.Data()[a]);
  fullAccelerationLabel->setText(QString::fromStdString(stats.FullAcceleration));
  SetTextColor(fullAccelerationLabel, stats.FullAccelerationColor);
  fullThrottleLabel->setText(QString::fromStdString(stats.FullThrottleTime));
  brakingLabel->setText(QString::fromStdString(stats.BrakingTime));
  colorShape->setBrushColor(inputs.ColorValue(a));
  m_dialogColor = inputs.ColorValue(a);
  m_selectedReplay = a;
  // Shown last, so the box comes up with the new figures already in place.
  ShowInFront(this);
}

// Hides instead of destroying, so the same box serves the next openFor().
void InfoBox::closeBox() {
  hide();
  if (m_redrawGraph) m_redrawGraph();
}

void InfoBox::pickColor() {
  // After removals the index may name no replay any more; then there is nothing to recolour.
  if (!m_session.isIndex(m_selectedReplay)) return;
  const std::optional<PackedColor> chosen = m_dialogs.chooseColor(this, m_dialogColor);
  // Cancelling changes nothing. The index is tested again because replays may have been removed
  // while the dialog was open.
  if (!chosen || !m_session.isIndex(m_selectedReplay)) return;
  m_dialogColor = *chosen;
  colorShape->setBrushColor(*chosen);
  // The main window does not redraw for a colour change alone, so the traces keep the old colour
  // until a later redraw, such as the one closeBox() asks for.
  m_session.setColor(m_selectedReplay, *chosen);
}

}  // namespace traxelo
