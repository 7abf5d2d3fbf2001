/*
 * Draws the markers, the cursor line, the readout box and the aligning note over the graph through
 * a painter callback given to the surface. setPointer() stores the column, fills the rows and asks
 * for a repaint; paint() then reads the rows again and draws the markers first, so the readout box
 * lies on top of them. paintReadout() collects its text lines before drawing, because the box is
 * sized from the widest one. The marker summary is cached against the render count and both
 * markers, since pointer moves alone cause many repaints.
 */
#include "ui/GraphOverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "graph/ReadableColor.h"
#include "graph/ViewSession.h"
#include "platform/SurfaceWidget.h"
#include "ui/Dialogs.h"

namespace traxelo {

namespace {

constexpr int kLineHeight = 14;
constexpr int kPadding = 4;
constexpr int kSwatch = 9;
const QColor kCursorColor(255, 255, 255);
const QColor kMarkerColor(255, 220, 0);

QFont ReadoutFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  return font;
}

}  // namespace

GraphOverlay::GraphOverlay(SurfaceWidget& surface, const ViewSession& session,
                           std::function<bool()> aligning)
    : m_surface(surface),
      m_session(session),
      m_aligning(std::move(aligning)),
      m_glyphSheet(QStringLiteral(":/glyphs.xpm")) {
  m_surface.setOverlayPainter([this](QPainter& painter) { paint(painter); });
}

// The painter callback captures this, so it is taken back here; the surface must still exist at
// that point.
GraphOverlay::~GraphOverlay() { m_surface.setOverlayPainter({}); }

// Rows are filled at once rather than at the next paint, because the input handler asks
// readoutShown() straight after a move.
void GraphOverlay::setPointer(std::optional<int> x) {
  m_pointerX = x;
  if (x)
    m_session.readout(*x, m_rows);
  else
    m_rows.clear();
  m_surface.update();
}

bool GraphOverlay::readoutShown() const { return m_pointerX.has_value() && !m_rows.empty(); }

void GraphOverlay::paint(QPainter& painter) {
  const int height = m_surface.height();
  // Set before measuring: both boxes get their widths from the painter's current font.
  painter.setFont(ReadoutFont());
  const auto drawMarker = [&](std::optional<long long> k, const QString& name) {
    if (!k) return;
    const int x = m_session.sampleX(*k);
    if (x < 0 || x >= m_surface.width()) return;
    painter.setPen(QPen(kMarkerColor, 1, Qt::DashLine));
    painter.drawLine(x, 0, x, height - 1);
    painter.drawText(x + 3, 11, name);
  };
  drawMarker(m_session.markerA(), QStringLiteral("A"));
  drawMarker(m_session.markerB(), QStringLiteral("B"));
  // Read afresh: the session may have changed since the pointer last moved.
  if (m_pointerX) m_session.readout(*m_pointerX, m_rows);
  if (readoutShown()) paintReadout(painter, *m_pointerX);
  // An empty function is tested first, as calling it would throw. The box sits at the lower right:
  // on a 600 by 250 surface, text 60 wide gives a box 68 wide at 528, 212.
  if (m_aligning && m_aligning()) {
    const QString text = QStringLiteral("Aligning…");
    const QFontMetrics metrics(painter.font());
    const int w = metrics.horizontalAdvance(text) + 2 * kPadding;
    const QRect box(m_surface.width() - w - kPadding, height - kLineHeight - 24, w, kLineHeight);
    painter.fillRect(box, QColor(16, 16, 16));
    painter.setPen(kMarkerColor);
    painter.drawText(box, Qt::AlignCenter, text);
  }
}

// An empty result is cached too, so it is not worked out again until the key changes.
const std::optional<MarkerSummary>& GraphOverlay::summary() {
  const SummaryKey key{m_session.renderCount(), m_session.markerA(), m_session.markerB()};
  if (!(key == m_summaryKey)) {
    m_summary = m_session.markerSummary();
    m_summaryKey = key;
  }
  return m_summary;
}

void GraphOverlay::paintReadout(QPainter& painter, int x) {
  const std::optional<MarkerSummary>& summary = this->summary();
  const int width = m_surface.width();
  const int height = m_surface.height();
  painter.setPen(kCursorColor);
  painter.drawLine(x, 0, x, height - 1);

  struct Line {
    QColor Color;  ///< the swatch's: the replay's own colour
    QColor Ink;    ///< the text's: lightened where the colour is too dark to read on black
    QString Text;
    int Glyph = -1;
    bool Swatch = true;
  };
  const auto lineOf = [](PackedColor color, QString text, int glyph = -1) {
    return Line{ToQColor(color), ToQColor(ReadableOnBlack(color)), std::move(text), glyph, true};
  };
  const auto nameOf = [this](int replay) {
    QString name = QString::fromStdString(m_session.name(replay));
    // The reference follows the list's selection; the readout says which one it is.
    if (replay == m_session.reference()) name += QStringLiteral(" (reference)");
    return name;
  };
  std::vector<Line> lines;
  for (const ReadoutRow& r : m_rows) {
    QString text = QStringLiteral("%1  %2 s").arg(nameOf(r.Replay), QString::fromStdString(r.Time));
    if (r.InReplay)
      text += QStringLiteral("  steer %1  throttle %2  brake %3")
                  .arg(r.Steering)
                  .arg(r.Throttle)
                  .arg(r.Brake);
    if (r.HasDelta) text += QStringLiteral("  Δ %1").arg(QString::fromStdString(r.Delta));
    if (r.NoMatch) text += QStringLiteral("  no match");
    // A row outside its replay gets glyph -1, which draws no picture.
    lines.push_back(lineOf(r.Color, text, r.InReplay ? r.Glyph : -1));
  }
  if (summary) {
    lines.push_back({kMarkerColor, kMarkerColor,
                     QStringLiteral("A–B  Δt %1 s").arg(QString::fromStdString(summary->Delta)), -1,
                     false});
    for (const MarkerRow& r : summary->Rows) {
      QString text =
          QStringLiteral("%1  full throttle %2 s  braking %3 s  mean throttle %4")
              .arg(nameOf(r.Replay), QString::fromStdString(r.FullThrottle),
                   QString::fromStdString(r.Braking), QString::fromStdString(r.MeanThrottle));
      // What a driver wants from a warped comparison: time lost (+) or gained (−) on the stretch.
      if (r.HasTimeLost)
        text += QStringLiteral("  time %1").arg(QString::fromStdString(r.TimeLost));
      lines.push_back(lineOf(r.Color, text));
    }
  }

  const QFontMetrics metrics(painter.font());
  int textWidth = 0;
  for (const Line& l : lines) textWidth = std::max(textWidth, metrics.horizontalAdvance(l.Text));
  // The glyph column is reserved even when no line has one. Text 200 wide gives 4 + 9 + 4 + 200 +
  // 4 + 14 + 4 = 239.
  const int boxWidth =
      kPadding + kSwatch + kPadding + textWidth + kPadding + kLineHeight + kPadding;
  const int boxHeight = kPadding * 2 + kLineHeight * static_cast<int>(lines.size());
  // Beside the cursor line; on its left where the right side has no room.
  int left = x + 8;
  // With width 600, x 500 and a box of 239, 508 + 239 is too wide, so left becomes 253. Where
  // neither side has room, the clamp to 0 may let the box cover the cursor line.
  if (left + boxWidth > width) left = x - 8 - boxWidth;
  left = std::max(0, left);
  const QRect box(left, kPadding, boxWidth, boxHeight);
  painter.fillRect(box, QColor(16, 16, 16));
  painter.setPen(QColor(128, 128, 128));
  // A one-pixel outline reaches one pixel past the rectangle's right and bottom, hence the smaller
  // rectangle.
  painter.drawRect(box.adjusted(0, 0, -1, -1));

  int y = box.top() + kPadding;
  for (const Line& l : lines) {
    if (l.Swatch)
      painter.fillRect(left + kPadding, y + (kLineHeight - kSwatch) / 2, kSwatch, kSwatch, l.Color);
    painter.setPen(l.Ink);
    const int textLeft = left + kPadding + kSwatch + kPadding;
    painter.drawText(QRect(textLeft, y, textWidth, kLineHeight), Qt::AlignVCenter, l.Text);
    // Glyphs lie one below another in the sheet, so number 2 starts at 2 * GlyphPitch. A sheet
    // that did not load leaves only the text.
    if (l.Glyph >= 0 && !m_glyphSheet.isNull())
      painter.drawPixmap(QRect(textLeft + textWidth + kPadding, y, kLineHeight, kLineHeight),
                         m_glyphSheet, QRect(0, l.Glyph * GlyphPitch, GlyphSize, GlyphSize));
    y += kLineHeight;
  }
}

}  // namespace traxelo
