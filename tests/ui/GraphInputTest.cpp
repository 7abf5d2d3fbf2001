// The graph's pointer, wheel, keys and markers, with synthetic
// events on the offscreen platform.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <cstdlib>

#include "DriverModel.h"
#include "UiFixture.h"
#include "UiTests.h"
#include "platform/Picture.h"
#include "platform/SurfaceWidget.h"
#include "ui/GraphActions.h"
#include "ui/GraphInput.h"
#include "ui/GraphOverlay.h"

namespace traxelo::testing {

namespace {

// Sends one wheel event straight to the widget, so its handler has run by the time this returns.
// Qt counts 120 units of angle per notch; the pixel delta is left null, so the angle alone carries
// the movement. A positive y zooms in, and the x part stands for sideways scrolling.
void Wheel(QWidget* w, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

// What the screen shows of the graph: the back buffer with the overlay painted over it.
QImage OnScreen(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace

// The readout is painted over the finished picture, so hovering must leave both the render count
// and the back buffer as they were. Comparing the screen with the buffer before and after shows
// that the overlay appears and goes away without a trace.
void GraphInputTest::hoverShowsReadoutWithoutRedrawing() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("ramp.krx"), RampDrive(68), {200, 40, 40}));
  f.load(f.writeReplay(QStringLiteral("flat.krx"), ConstantDrive(30, 90)));
  SurfaceWidget* g = w.graphSurface;
  const QRgb rampColor = ToQColor(w.store().ColorValue(0)).rgb();
  const QImage rendered = GraphBuffer(f);
  QCOMPARE(OnScreen(g), rendered);  // nothing new in use: the screen is the render
  const long long renders = w.session().renderCount();

  for (const int x : {40, 70, 300, 590}) Move(g, {x, 120});
  QCOMPARE(w.session().renderCount(), renders);  // pointer moves never redraw
  QVERIFY(w.graphOverlay().readoutShown());
  QCOMPARE(w.graphOverlay().rows().size(), std::size_t{2});
  QCOMPARE(GraphBuffer(f), rendered);  // the overlay stays out of the back buffer

  Move(g, {300, 120});
  const QImage shown = OnScreen(g);
  // The cursor line runs the full height at the pointer, in white.
  for (const int y : {0, 60, 228, 248}) QCOMPARE(shown.pixel(300, y), qRgb(255, 255, 255));
  // The box beside it holds each replay's colour swatch.
  bool ramp = false;
  // Looks for the first replay's colour only right of the cursor and in the top 60 rows, and stops
  // at the first hit.
  for (int x = 300; x < 593 && !ramp; ++x)
    for (int y = 0; y < 60 && !ramp; ++y) ramp = shown.pixel(x, y) == rampColor;
  QVERIFY(ramp);
  // Near the right edge the box flips to the cursor's left.
  Move(g, {585, 120});
  const QImage flipped = OnScreen(g);
  bool leftSide = false;
  // The same search left of the cursor at 585, where only 8 of the 593 columns remain on the
  // right.
  for (int x = 0; x < 585 && !leftSide; ++x)
    for (int y = 0; y < 60 && !leftSide; ++y) leftSide = flipped.pixel(x, y) == rampColor;
  QVERIFY(leftSide);

  Leave(g);
  QVERIFY(!w.graphOverlay().readoutShown());
  QCOMPARE(OnScreen(g), rendered);
  QCOMPARE(w.session().renderCount(), renders);
}

// Compares the readout with the bytes the replay was written from, so a readout that is off by one
// sample or one channel is caught wherever the ramp's neighbouring values differ.
void GraphInputTest::readoutListsTheBytesUnderThePointer() {
  Forms f;
  MainWindow& w = *f.form1;
  const ReplayData ramp = RampDrive(68);
  f.load(f.writeReplay(QStringLiteral("ramp.krx"), ramp));
  // On the designed surface at zoom 1 column 70 is sample 258 and column 71 sample 262.
  const std::pair<int, int> columns[] = {{70, 258}, {71, 262}, {0, 1}};
  for (const auto& [x, sample] : columns) {
    Move(w.graphSurface, {x, 100});
    QCOMPARE(w.graphOverlay().rows().size(), std::size_t{1});
    const ReadoutRow& r = w.graphOverlay().rows()[0];
    // The channels are stored as blocks of 32 samples, one per second: sample 258 is block 8,
    // place 2, and sample 262 is block 8, place 6.
    const auto block = static_cast<std::size_t>(sample / 32);
    const auto at = static_cast<std::size_t>(sample % 32);
    QCOMPARE(r.Sample, static_cast<long long>(sample));
    // Steering bytes are signed, so they pass through int8_t first: a byte of 255 must read as −1.
    // The other channels are compared unsigned.
    QCOMPARE(r.Steering, static_cast<int>(static_cast<std::int8_t>(ramp.Steering[block][at])));
    QCOMPARE(r.Throttle, static_cast<int>(ramp.Acceleration[block][at]));
    QCOMPARE(r.Brake, static_cast<int>(ramp.Brakes[block][at]));
    QCOMPARE(r.Button, static_cast<int>(ramp.Buttons[block][at]));
  }
  Move(w.graphSurface, {0, 100});
  // Time counts from the race start at sample 8 × 32 = 256. Column 0 is sample 1, so (1 − 256) /
  // 32 = −7.96875, shown as −7.97.
  QCOMPARE(w.graphOverlay().rows()[0].Time, std::string("-7.97"));
}

void GraphInputTest::tooltipGivesWayToTheReadout() {
  Forms f;
  MainWindow& w = *f.form1;
  SurfaceWidget* g = w.graphSurface;
  const QPoint at(200, 100);
  // No replay: no readout, the designed hint.
  Move(g, at);
  // The help event is sent by hand, which avoids waiting for the hover delay.
  QHelpEvent hint(QEvent::ToolTip, at, g->mapToGlobal(at));
  QApplication::sendEvent(g, &hint);
  QCOMPARE(QToolTip::text(), QStringLiteral("This is the battlefield ;)"));
  QToolTip::hideText();
  // Qt hides a tooltip after a short delay. Without this wait the old hint could still be visible
  // at the last check and be taken for a new one.
  QTRY_VERIFY(!QToolTip::isVisible());

  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 90)));
  Move(g, at);
  QVERIFY(w.graphOverlay().readoutShown());
  QHelpEvent again(QEvent::ToolTip, at, g->mapToGlobal(at));
  QApplication::sendEvent(g, &again);
  QVERIFY(!QToolTip::isVisible());
}

// A plain click sets marker A and a Shift click marker B, each at the sample under the pointer.
// Esc clears both.
void GraphInputTest::clicksSetMarkersAndEscClears() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(60, 255)));
  SurfaceWidget* g = w.graphSurface;
  const long long renders = w.session().renderCount();
  Click(g, {100, 100});
  QCOMPARE(w.session().markerA(), std::optional<long long>(w.session().sampleAt(100)));
  QVERIFY(!w.session().markerB());
  Click(g, {400, 100}, Qt::ShiftModifier);
  QCOMPARE(w.session().markerB(), std::optional<long long>(w.session().sampleAt(400)));
  QCOMPARE(w.session().renderCount(), renders);  // markers are overlay, not a redraw
  // Both markers are set by now, so there is a range to summarise.
  QVERIFY(w.session().markerSummary().has_value());
  QVERIFY(OnScreen(g) != GraphBuffer(f));  // the marker lines show
  QTest::keyClick(g, Qt::Key_Escape);
  QVERIFY(!w.session().markerA() && !w.session().markerB());
  QCOMPARE(OnScreen(g), GraphBuffer(f));
}

void GraphInputTest::markerFiguresMatchTheInfobox() {
  // Full throttle for 48 samples from second 9; the Infobox rounds 1.5 s to 2 seconds.
  Forms f;
  MainWindow& w = *f.form1;
  // Channel 1 is at 255 for all 32 samples of second 9 and the first 16 of second 10, 48 in all,
  // or 48 / 32 = 1.5 s. Elsewhere it stays at 100, which does not count as full throttle.
  const ReplayData d = MakeChannels(20, [](int s, int k, int c) {
    if (c == 1) return s == 9 || (s == 10 && k < 16) ? 255 : 100;
    return 0;
  });
  f.load(f.writeReplay(QStringLiteral("a.krx"), d));
  // Marker A goes to 15 × 32 − 1 = 479 and B to 256, so A is the later one and the summary has to
  // accept the pair in that order. Seconds 9 and 10 lie well inside the range.
  w.session().setMarkerA((20 - 5) * 32 - 1);  // end of the sixth-last second
  w.session().setMarkerB(8 * 32);             // the race start
  const auto summary = w.session().markerSummary();
  QVERIFY(summary.has_value());
  QCOMPARE(summary->Rows[0].Stats.FullThrottleSamples, 48LL);
  w.replayList->setCurrentRow(0);
  w.statsButton->click();
  QCOMPARE(f.form2->fullThrottleLabel->text(), QStringLiteral("2 seconds"));
  QCOMPARE(summary->Rows[0].FullThrottle, std::string("1.50"));
}

// The rows cover zooming in and out, both ends of the scroll range, where clamping could shift the
// picture, and an event worth two notches.
void GraphInputTest::wheelZoomsAtThePointer_data() {
  QTest::addColumn<int>("zoom");
  QTest::addColumn<bool>("atMaximum");
  QTest::addColumn<int>("x");
  QTest::addColumn<int>("notches");
  QTest::newRow("in from 1, middle") << 1 << false << 300 << 1;
  QTest::newRow("in at the start") << 4 << false << 5 << 1;
  QTest::newRow("in at the far end") << 7 << true << 300 << 1;
  QTest::newRow("out at the far end") << 7 << true << 590 << -1;
  QTest::newRow("two notches") << 3 << false << 200 << 2;
}

void GraphInputTest::wheelZoomsAtThePointer() {
  QFETCH(int, zoom);
  QFETCH(bool, atMaximum);
  QFETCH(int, x);
  QFETCH(int, notches);
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("long.krx"), MakeSyntheticDrive(900, 3)));
  w.zoomBar->setValue(zoom);
  if (atMaximum) w.scrollBar->setValue(w.scrollBar->maximum());
  // The sample under the pointer before the zoom; it has to be found at the same place afterwards.
  const long long k = w.session().sampleAt(x);
  const long long renders = w.session().renderCount();
  Wheel(w.graphSurface, {x, 100}, {0, 120 * notches});
  // The wheel changes the zoom, the scroll range and the scroll value, yet these must share one
  // redraw, even when a single event carries two notches.
  QCOMPARE(w.session().renderCount(), renders + 1);  // one redraw per wheel step
  QCOMPARE(w.zoomBar->value(), zoom + notches);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: %1%").arg((zoom + notches) * 100));
  // From zoom 3 with two notches the zoom is 5, and the range ends at 4 × 593 = 2372.
  QCOMPARE(w.scrollBar->maximum(), (zoom + notches - 1) * 593);
  QCOMPARE(w.scrollBar->value(), w.session().scroll());
  // Scroll is in whole pixels, so the sample may land one pixel away from the pointer.
  QVERIFY2(std::abs(w.session().sampleX(k) - x) <= 1,
           qPrintable(QStringLiteral("sample moved to %1").arg(w.session().sampleX(k))));
  // The picture is exactly what the zoom bar and scroll bar would have drawn.
  const QImage viaWheel = GraphBuffer(f);
  // Read before the zoom bar is touched, because going to zoom 1 shrinks the range to 0 and the
  // scroll value with it. The detour is needed since a slider reports no change when it is set to
  // the value it already has.
  const int scroll = w.scrollBar->value();
  w.zoomBar->setValue(1);
  w.zoomBar->setValue(zoom + notches);
  w.scrollBar->setValue(scroll);
  QCOMPARE(GraphBuffer(f), viaWheel);
}

// Starts from zoom 5, because at zoom 1 there is nothing to scroll.
void GraphInputTest::shiftWheelAndDragScroll() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("long.krx"), MakeSyntheticDrive(300, 3)));
  w.zoomBar->setValue(5);
  SurfaceWidget* g = w.graphSurface;
  Wheel(g, {300, 100}, {0, -120}, Qt::ShiftModifier);
  // 593 / 10 gives 59 whole pixels.
  QCOMPARE(w.scrollBar->value(), 59);  // a tenth of the view per notch
  QCOMPARE(w.zoomBar->value(), 5);
  Wheel(g, {300, 100}, {-120, 0});  // a touchpad's sideways scroll
  QCOMPARE(w.scrollBar->value(), 118);
  // Two notches the other way: 118 − 2 × 59 = 0.
  Wheel(g, {300, 100}, {240, 0});
  QCOMPARE(w.scrollBar->value(), 0);

  // Dragging left by 150 pixels pans right by 150 and sets no marker.
  Button(g, QEvent::MouseButtonPress, {400, 100});
  // The pan adds up over both moves, 100 + 50 pixels. Releasing after a drag must not count as a
  // click, which would have set marker A.
  Move(g, {300, 100}, Qt::LeftButton);
  Move(g, {250, 100}, Qt::LeftButton);
  Button(g, QEvent::MouseButtonRelease, {250, 100});
  QCOMPARE(w.scrollBar->value(), 150);
  QCOMPARE(w.session().scroll(), 150);
  QVERIFY(!w.session().markerA());
}

void GraphInputTest::graphKeysZoomAndScroll() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("long.krx"), MakeSyntheticDrive(300, 3)));
  w.zoomBar->setValue(5);
  SurfaceWidget* g = w.graphSurface;
  struct Step {
    Qt::Key Key;
    int Zoom;
    int Scroll;
  };
  // Each row starts from the scroll the one before left: Right adds 59, PageDown a full view of
  // 593 to reach 652, and Left takes 59 off again. End is the maximum, 4 × 593 = 2372. The last
  // PageUp begins at 0 and must stay there.
  const Step steps[] = {
      {Qt::Key_Right, 5, 59}, {Qt::Key_PageDown, 5, 652}, {Qt::Key_Left, 5, 593},
      {Qt::Key_End, 5, 2372}, {Qt::Key_PageUp, 5, 1779},  {Qt::Key_Home, 5, 0},
      {Qt::Key_PageUp, 5, 0},
  };
  for (const Step& s : steps) {
    QTest::keyClick(g, s.Key);
    QCOMPARE(w.zoomBar->value(), s.Zoom);
    QCOMPARE(w.scrollBar->value(), s.Scroll);
  }
  // Column 296 is the middle of the 593-pixel view. The keys have no pointer position to go by, so
  // the zoom keeps the middle in place, again to within a pixel.
  const long long centre = w.session().sampleAt(296);
  QTest::keyClick(g, Qt::Key_Plus);
  QCOMPARE(w.zoomBar->value(), 6);
  QVERIFY(std::abs(w.session().sampleX(centre) - 296) <= 1);
  QTest::keyClick(g, Qt::Key_Minus);
  QTest::keyClick(g, Qt::Key_Minus);
  QCOMPARE(w.zoomBar->value(), 4);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 400%"));
}

}  // namespace traxelo::testing
