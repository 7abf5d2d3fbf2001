// The graph's pointer, wheel, keys, markers, context menu and shortcuts, with synthetic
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

// 68 s, throttle rising with the sample number, so every column reads differently.
ReplayData Ramp(int seconds) {
  return MakeChannels(seconds, [](int s, int k, int c) {
    if (c == 0) return (s * 32 + k) % 256;
    if (c == 1) return (s * 32 + k) * 3 % 256;
    if (c == 2) return s % 3 == 0 ? 120 : 0;
    return k == 0 && s % 4 == 0 ? 5 : 0;
  });
}

void Wheel(QWidget* w, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                false);
  QApplication::sendEvent(w, &e);
}

// What the screen shows of the graph: the back buffer with the overlay painted over it.
QImage OnScreen(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

QImage Buffer(const Forms& f) { return f.graph().convertToFormat(QImage::Format_RGB32); }

}  // namespace

void GraphInputTest::hoverShowsReadoutWithoutRedrawing() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("ramp.krx"), Ramp(68), {200, 40, 40}));
  f.load(f.writeReplay(QStringLiteral("flat.krx"), ConstantDrive(30, 90)));
  SurfaceWidget* g = w.graphSurface;
  const QRgb rampColor = ToQColor(w.store().ColorValue(0)).rgb();
  const QImage rendered = Buffer(f);
  QCOMPARE(OnScreen(g), rendered);  // nothing new in use: the screen is the render
  const long long renders = w.session().renderCount();

  for (const int x : {40, 70, 300, 590}) Move(g, {x, 120});
  QCOMPARE(w.session().renderCount(), renders);  // pointer moves never redraw
  QVERIFY(w.graphOverlay().readoutShown());
  QCOMPARE(w.graphOverlay().rows().size(), std::size_t{2});
  QCOMPARE(Buffer(f), rendered);  // the overlay stays out of the back buffer

  Move(g, {300, 120});
  const QImage shown = OnScreen(g);
  // The cursor line runs the full height at the pointer, in white.
  for (const int y : {0, 60, 228, 248}) QCOMPARE(shown.pixel(300, y), qRgb(255, 255, 255));
  // The box beside it holds each replay's colour swatch.
  bool ramp = false;
  for (int x = 300; x < 593 && !ramp; ++x)
    for (int y = 0; y < 60 && !ramp; ++y) ramp = shown.pixel(x, y) == rampColor;
  QVERIFY(ramp);
  // Near the right edge the box flips to the cursor's left.
  Move(g, {585, 120});
  const QImage flipped = OnScreen(g);
  bool leftSide = false;
  for (int x = 0; x < 585 && !leftSide; ++x)
    for (int y = 0; y < 60 && !leftSide; ++y) leftSide = flipped.pixel(x, y) == rampColor;
  QVERIFY(leftSide);

  Leave(g);
  QVERIFY(!w.graphOverlay().readoutShown());
  QCOMPARE(OnScreen(g), rendered);
  QCOMPARE(w.session().renderCount(), renders);
}

void GraphInputTest::readoutListsTheBytesUnderThePointer() {
  Forms f;
  MainWindow& w = *f.form1;
  const ReplayData ramp = Ramp(68);
  f.load(f.writeReplay(QStringLiteral("ramp.krx"), ramp));
  // On the designed surface at zoom 1 column 70 is sample 258 and column 71 sample 262.
  const std::pair<int, int> columns[] = {{70, 258}, {71, 262}, {0, 1}};
  for (const auto& [x, sample] : columns) {
    Move(w.graphSurface, {x, 100});
    QCOMPARE(w.graphOverlay().rows().size(), std::size_t{1});
    const ReadoutRow& r = w.graphOverlay().rows()[0];
    const auto block = static_cast<std::size_t>(sample / 32);
    const auto at = static_cast<std::size_t>(sample % 32);
    QCOMPARE(r.Sample, static_cast<long long>(sample));
    QCOMPARE(r.Steering, static_cast<int>(static_cast<std::int8_t>(ramp.Steering[block][at])));
    QCOMPARE(r.Throttle, static_cast<int>(ramp.Acceleration[block][at]));
    QCOMPARE(r.Brake, static_cast<int>(ramp.Brakes[block][at]));
    QCOMPARE(r.Button, static_cast<int>(ramp.Buttons[block][at]));
  }
  Move(w.graphSurface, {0, 100});
  QCOMPARE(w.graphOverlay().rows()[0].Time, std::string("-7.97"));
}

void GraphInputTest::tooltipGivesWayToTheReadout() {
  Forms f;
  MainWindow& w = *f.form1;
  SurfaceWidget* g = w.graphSurface;
  const QPoint at(200, 100);
  // No replay: no readout, the designed hint.
  Move(g, at);
  QHelpEvent hint(QEvent::ToolTip, at, g->mapToGlobal(at));
  QApplication::sendEvent(g, &hint);
  QCOMPARE(QToolTip::text(), QStringLiteral("This is the battlefield ;)"));
  QToolTip::hideText();
  QTRY_VERIFY(!QToolTip::isVisible());

  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 90)));
  Move(g, at);
  QVERIFY(w.graphOverlay().readoutShown());
  QHelpEvent again(QEvent::ToolTip, at, g->mapToGlobal(at));
  QApplication::sendEvent(g, &again);
  QVERIFY(!QToolTip::isVisible());
}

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
  QVERIFY(w.session().markerSummary().has_value());
  QVERIFY(OnScreen(g) != Buffer(f));  // the marker lines show
  QTest::keyClick(g, Qt::Key_Escape);
  QVERIFY(!w.session().markerA() && !w.session().markerB());
  QCOMPARE(OnScreen(g), Buffer(f));
}

void GraphInputTest::markerFiguresMatchTheInfobox() {
  // Full throttle for 48 samples from second 9; the Infobox rounds 1.5 s to 2 seconds.
  Forms f;
  MainWindow& w = *f.form1;
  const ReplayData d = MakeChannels(20, [](int s, int k, int c) {
    if (c == 1) return s == 9 || (s == 10 && k < 16) ? 255 : 100;
    return 0;
  });
  f.load(f.writeReplay(QStringLiteral("a.krx"), d));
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
  const long long k = w.session().sampleAt(x);
  const long long renders = w.session().renderCount();
  Wheel(w.graphSurface, {x, 100}, {0, 120 * notches});
  QCOMPARE(w.session().renderCount(), renders + 1);  // one redraw per wheel step
  QCOMPARE(w.zoomBar->value(), zoom + notches);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: %1%").arg((zoom + notches) * 100));
  QCOMPARE(w.scrollBar->maximum(), (zoom + notches - 1) * 593);
  QCOMPARE(w.scrollBar->value(), w.session().scroll());
  QVERIFY2(std::abs(w.session().sampleX(k) - x) <= 1,
           qPrintable(QStringLiteral("sample moved to %1").arg(w.session().sampleX(k))));
  // The picture is exactly what the zoom bar and scroll bar would have drawn.
  const QImage viaWheel = Buffer(f);
  const int scroll = w.scrollBar->value();
  w.zoomBar->setValue(1);
  w.zoomBar->setValue(zoom + notches);
  w.scrollBar->setValue(scroll);
  QCOMPARE(Buffer(f), viaWheel);
}

void GraphInputTest::shiftWheelAndDragScroll() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("long.krx"), MakeSyntheticDrive(300, 3)));
  w.zoomBar->setValue(5);
  SurfaceWidget* g = w.graphSurface;
  Wheel(g, {300, 100}, {0, -120}, Qt::ShiftModifier);
  QCOMPARE(w.scrollBar->value(), 59);  // a tenth of the view per notch
  QCOMPARE(w.zoomBar->value(), 5);
  Wheel(g, {300, 100}, {-120, 0});  // a touchpad's sideways scroll
  QCOMPARE(w.scrollBar->value(), 118);
  Wheel(g, {300, 100}, {240, 0});
  QCOMPARE(w.scrollBar->value(), 0);

  // Dragging left by 150 pixels pans right by 150 and sets no marker.
  Button(g, QEvent::MouseButtonPress, {400, 100});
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
  const long long centre = w.session().sampleAt(296);
  QTest::keyClick(g, Qt::Key_Plus);
  QCOMPARE(w.zoomBar->value(), 6);
  QVERIFY(std::abs(w.session().sampleX(centre) - 296) <= 1);
  QTest::keyClick(g, Qt::Key_Minus);
  QTest::keyClick(g, Qt::Key_Minus);
  QCOMPARE(w.zoomBar->value(), 4);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 400%"));
}

void GraphInputTest::savedPictureIsTheRender() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("first run.krx"), Ramp(68), {30, 200, 90}));
  f.load(f.writeReplay(QStringLiteral("second.krx"), ConstantDrive(40, 120)));
  w.steeringBox->click();
  w.zoomBar->setValue(3);
  w.scrollBar->setValue(400);
  // With the readout and a marker showing: neither is part of the picture.
  Move(w.graphSurface, {200, 100});
  Click(w.graphSurface, {250, 100});
  const QString out = f.dir.filePath(QStringLiteral("picture.png"));
  f.dialogs.savePath = out;
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.saveCalls, 1);
  QCOMPARE(f.dialogs.saveSuggested, QStringLiteral("first run.png"));
  QVERIFY(f.dialogs.errors.isEmpty());
  QImage saved(out);
  QVERIFY(!saved.isNull());
  QCOMPARE(saved.size(), QSize(593, 249));
  QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), Buffer(f));

  // Cancelled: nothing written, no error.
  f.dialogs.savePath.reset();
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.saveCalls, 2);
  QVERIFY(f.dialogs.errors.isEmpty());
  // A folder that does not exist: an error box, no file.
  f.dialogs.savePath = f.dir.filePath(QStringLiteral("missing/picture.png"));
  w.graphActions().savePictureAs();
  QCOMPARE(f.dialogs.errors.size(), 1);
  QVERIFY(!QFile::exists(*f.dialogs.savePath));

  w.graphActions().copyPicture();
  QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), Buffer(f));
}

void GraphInputTest::contextMenuOffersExportAndReset() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(60, 200)));
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  QCOMPARE(texts,
           (QStringList{QStringLiteral("Save Picture As…"), QStringLiteral("Copy Picture"),
                        QStringLiteral("Reset Zoom"), QString(), QStringLiteral("Set Time Offset…"),
                        QStringLiteral("Reset Offsets"), QStringLiteral("Line Up Here"),
                        QStringLiteral("Warp to Reference"), QStringLiteral("Time Delta"),
                        QString(), QStringLiteral("Analysis Window")}));
  w.zoomBar->setValue(6);
  w.scrollBar->setValue(900);
  menu->actions().at(2)->trigger();
  QCOMPARE(w.zoomBar->value(), 1);
  QCOMPARE(w.scrollBar->value(), 0);
  QCOMPARE(w.scrollBar->maximum(), 0);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 100%"));
  f.dialogs.savePath = f.dir.filePath(QStringLiteral("menu.png"));
  menu->actions().at(0)->trigger();
  QVERIFY(QFile::exists(*f.dialogs.savePath));
}

void GraphInputTest::windowShortcuts() {
  Forms f;
  MainWindow& w = *f.form1;
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  const QString a = f.writeReplay(QStringLiteral("a.krx"), ConstantDrive(20, 90));
  const QString b = f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(20, 120));
  f.dialogs.files = {a, b};
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(w.replayList->count(), 2);

  // Delete removes only while the list has focus.
  w.replayList->setCurrentRow(0);
  w.graphSurface->setFocus();
  QTest::keyClick(w.graphSurface, Qt::Key_Delete);
  QCOMPARE(w.replayList->count(), 2);
  w.replayList->setFocus();
  QTest::keyClick(w.replayList, Qt::Key_Delete);
  QCOMPARE(w.replayList->count(), 1);
  QCOMPARE(w.replayList->item(0)->text(), QStringLiteral("b.krx"));

  f.dialogs.savePath = f.dir.filePath(QStringLiteral("keys.png"));
  QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
  QVERIFY(QFile::exists(*f.dialogs.savePath));

  // Esc closes the Infobox (and redraws, as "Close" does) and the about box.
  w.statsButton->click();
  QVERIFY(f.form2->isVisible());
  f.form2->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.form2.get()));
  QTest::keyClick(f.form2.get(), Qt::Key_Escape);
  QVERIFY(!f.form2->isVisible());

  f.writeFile(QStringLiteral("Readme.txt"), "hello\n");
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_F1);
  QVERIFY(f.form3->isVisible());
  f.form3->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.form3.get()));
  QTest::keyClick(f.form3.get(), Qt::Key_Escape);
  QVERIFY(!f.form3->isVisible());
}

void GraphInputTest::offsetKeysMoveTheCurrentReplay() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), Ramp(40), {200, 40, 40}));
  f.load(f.writeReplay(QStringLiteral("b.krx"), ConstantDrive(30, 90)));
  w.steeringBox->setChecked(true);
  const QImage plain = Buffer(f);
  SurfaceWidget* g = w.graphSurface;
  ViewSession& session = w.session();
  // Without a current item the keys move nothing.
  QTest::keyClick(g, Qt::Key_BracketRight);
  QCOMPARE(session.presentation(0).OffsetSamples, 0LL);
  QCOMPARE(session.presentation(1).OffsetSamples, 0LL);
  w.replayList->setCurrentRow(0);
  struct Step {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    long long Offset;
  };
  const Step steps[] = {
      {Qt::Key_BracketRight, Qt::NoModifier, 1},    {Qt::Key_BracketRight, Qt::ShiftModifier, 33},
      {Qt::Key_BraceRight, Qt::ShiftModifier, 65},  {Qt::Key_BracketLeft, Qt::NoModifier, 64},
      {Qt::Key_BracketLeft, Qt::ShiftModifier, 32}, {Qt::Key_BraceLeft, Qt::ShiftModifier, 0},
      {Qt::Key_BracketLeft, Qt::NoModifier, -1}};
  for (const Step& s : steps) {
    QTest::keyClick(g, s.Key, s.Modifiers);
    QCOMPARE(session.presentation(0).OffsetSamples, s.Offset);
  }
  QCOMPARE(session.presentation(1).OffsetSamples, 0LL);
  // One second later: the picture is the session's own render, and differs from the plain one.
  QTest::keyClick(g, Qt::Key_BracketRight, Qt::ShiftModifier);
  QVERIFY(Buffer(f) != plain);
  QCOMPARE(Buffer(f), RenderPicture(session, w.glyphs()).convertToFormat(QImage::Format_RGB32));
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Reset Offsets")) a->trigger();
  QCOMPARE(session.presentation(0).OffsetSamples, 0LL);
  QCOMPARE(Buffer(f), plain);
}

void GraphInputTest::timeOffsetDialogSetsWholeSamples() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("a.krx"), Ramp(40)));
  f.load(f.writeReplay(QStringLiteral("b.krx"), Ramp(40)));
  w.replayList->setCurrentRow(1);
  ViewSession& session = w.session();
  struct Case {
    std::optional<double> Answer;
    long long Offset;
  };
  // Seconds to the nearest sample; a cancel keeps the offset.
  const Case cases[] = {{1.5, 48}, {-0.03125, -1}, {2.01, 64}, {std::nullopt, 64}, {0.0, 0}};
  double shown = 0;
  for (const Case& c : cases) {
    f.dialogs.offset = c.Answer;
    const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Set Time Offset…")) a->trigger();
    QCOMPARE(f.dialogs.offsetInitial, shown);
    QCOMPARE(f.dialogs.offsetReplay, QStringLiteral("b.krx"));
    QCOMPARE(session.presentation(1).OffsetSamples, c.Offset);
    QCOMPARE(session.presentation(0).OffsetSamples, 0LL);
    shown = static_cast<double>(c.Offset) / 32;
  }
  QCOMPARE(f.dialogs.offsetCalls, 5);
}

void GraphInputTest::warpAndDeltaFromKeysAndMenu() {
  Forms f;
  MainWindow& w = *f.form1;
  // Two drivers of one circuit: the alignment trusts their correspondence.
  const drivermodel::Pair pair = drivermodel::MakePair(7, 40, drivermodel::InputStyle::Keyboard,
                                                       drivermodel::InputStyle::Wheel);
  f.load(f.writeReplay(QStringLiteral("a.krx"), pair.Other.Data, {200, 40, 40}));
  f.load(f.writeReplay(QStringLiteral("b.krx"), pair.Reference.Data, {40, 200, 40}));
  w.steeringBox->setChecked(true);
  const QImage plain = Buffer(f);
  SurfaceWidget* g = w.graphSurface;
  ViewSession& session = w.session();
  w.replayList->setCurrentRow(1);
  const auto checked = [&](const QString& text) {
    const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
    for (QAction* a : menu->actions())
      if (a->text() == text) return a->isChecked();
    return false;
  };

  QTest::keyClick(g, Qt::Key_W);
  QVERIFY(session.warp());
  QCOMPARE(session.reference(), 1);
  QVERIFY(checked(QStringLiteral("Warp to Reference")));
  QTRY_VERIFY(session.warped(0) != nullptr);
  QTRY_VERIFY(!w.graphActions().aligning());
  // Replay 0 now runs on replay 1's axis, as long as replay 1.
  QCOMPARE(w.layout().MaxSeconds, pair.Reference.Data.Seconds);
  QVERIFY(Buffer(f) != plain);
  QCOMPARE(Buffer(f), RenderPicture(session, w.glyphs()).convertToFormat(QImage::Format_RGB32));

  QTest::keyClick(g, Qt::Key_D);
  QVERIFY(session.timeDelta());
  QVERIFY(checked(QStringLiteral("Time Delta")));
  const QImage withDelta = Buffer(f);
  QVERIFY(HasColor(withDelta, 0xC0C0C0));  // the scale's labels
  // The readout gives replay 0's delta at the pointer.
  Move(g, QPoint(300, 100));
  QCOMPARE(w.graphOverlay().rows().size(), std::size_t{2});
  QVERIFY(w.graphOverlay().rows()[0].HasDelta);
  QVERIFY(!w.graphOverlay().rows()[1].HasDelta);
  Leave(g);

  QTest::keyClick(g, Qt::Key_W);  // off: the plain picture exactly, delta or not
  QVERIFY(!session.warp());
  QVERIFY(!checked(QStringLiteral("Time Delta")));
  QCOMPARE(Buffer(f), plain);

  // From the menu, the delta brings warp along; the correspondence is not found again.
  const std::unique_ptr<QMenu> menu = w.graphInput().makeContextMenu();
  for (QAction* a : menu->actions())
    if (a->text() == QStringLiteral("Time Delta")) a->trigger();
  QVERIFY(session.warp());
  QVERIFY(!w.graphActions().aligning());
  QCOMPARE(Buffer(f), withDelta);
}

void GraphInputTest::lineUpGivesTheTwinTheReferencesOffset() {
  Forms f;
  MainWindow& w = *f.form1;
  const ReplayData run = MakeSyntheticDrive(40, 9);
  f.load(f.writeReplay(QStringLiteral("a.krx"), run));
  f.load(f.writeReplay(QStringLiteral("twin.krx"), run));
  f.load(f.writeReplay(QStringLiteral("other.krx"), MakeSyntheticDrive(40, 10)));
  SurfaceWidget* g = w.graphSurface;
  ViewSession& session = w.session();
  w.replayList->setCurrentRow(0);
  QTest::keyClick(g, Qt::Key_BracketRight, Qt::ShiftModifier);
  QTest::keyClick(g, Qt::Key_BracketRight);
  QCOMPARE(session.presentation(0).OffsetSamples, 33LL);
  w.replayList->item(2)->setCheckState(Qt::Unchecked);  // hidden: left where it is
  session.setOffset(2, 7);
  QTest::keyClick(g, Qt::Key_A);
  QTRY_COMPARE(session.presentation(1).OffsetSamples, 33LL);
  QTRY_VERIFY(!w.graphActions().aligning());
  QCOMPARE(session.presentation(0).OffsetSamples, 33LL);
  QCOMPARE(session.presentation(2).OffsetSamples, 7LL);
  QVERIFY(!session.warp());
}

}  // namespace traxelo::testing
