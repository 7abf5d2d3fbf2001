// The main window as one view of its session: changes made through the session by anyone (the
// way a second window would make them) show in the controls, and every control keeps its
// designed name as its object name.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include "UiFixture.h"
#include "UiTests.h"
#include "platform/SurfaceWidget.h"
#include "ui/ImageControl.h"

namespace traxelo::testing {

// Names are unique only within one form: "Label1" and "Button1" occur in the main window and in
// both boxes. Each table is therefore looked up from its own window, and renaming a control or
// giving it a parent outside its window breaks the test.
void SessionViewTest::designedNamesAreObjectNames() {
  Forms f;
  const MainWindow& w = *f.form1;
  const InfoBox& info = *f.form2;
  const AboutBox& about = *f.form3;
  const std::pair<const QWidget*, const char*> controls[] = {
      {w.leftImage, "Image1"},
      {w.rightImage, "Image2"},
      {w.waldoSpot, "Waldo1"},
      {w.waldoPicture, "Waldo2"},
      {w.highResolutionLabel, "Label2"},
      {w.settingsBox, "GroupBox1"},
      {w.replayListLabel, "Label1"},
      {w.replayList, "CheckListBox"},
      {w.loadButton, "Button1"},
      {w.statsButton, "Button2"},
      {w.removeButton, "Button3"},
      {w.channelBox, "GroupBox2"},
      {w.accelerationBox, "CB1"},
      {w.brakesBox, "CB2"},
      {w.steeringBox, "CB3"},
      {w.buttonsBox, "CB4"},
      {w.zoomBar, "ZoomBar"},
      {w.zoomLabel, "LabelZoom"},
      {w.aboutButton, "Button4"},
      {w.helpButton, "Button6"},
      {w.graphSurface, "CoordSurface"},
      {w.scrollBar, "ScrollBar"},
      {w.quitButton, "Button5"},
  };
  for (const auto& [control, name] : controls) {
    QCOMPARE(control->objectName(), QLatin1String(name));
    // The lookup covers the window's descendants and must return this very control, so a second
    // widget with the same name that is found first also fails here.
    QCOMPARE(w.findChild<QWidget*>(QLatin1String(name)), control);
  }
  const std::pair<const QWidget*, const char*> infoControls[] = {
      {info.fileNameLabel, "LabelFilename"},   {info.fullAccelerationCaption, "Label1"},
      {info.fullThrottleCaption, "Label2"},    {info.brakingCaption, "Label3"},
      {info.fullAccelerationLabel, "LabelFF"}, {info.fullThrottleLabel, "LabelFull"},
      {info.brakingLabel, "LabelBrake"},       {info.colorShape, "ShapeCol"},
      {info.closeButton, "Button1"},           {info.colorButton, "Button2"},
  };
  // Finding the right pointer by name already proves the object name, so it is not compared
  // separately.
  for (const auto& [control, name] : infoControls)
    QCOMPARE(info.findChild<QWidget*>(QLatin1String(name)), control);
  const std::pair<const QWidget*, const char*> aboutControls[] = {
      {about.readmeMemo, "Memo1"},
      {about.versionLabel, "Label1"},
      {about.authorLabel, "Label2"},
      {about.closeButton, "Button1"},
  };
  for (const auto& [control, name] : aboutControls)
    QCOMPARE(about.findChild<QWidget*>(QLatin1String(name)), control);
  QCOMPARE(w.objectName(), QStringLiteral("Form1"));
  QCOMPARE(info.objectName(), QStringLiteral("Form2"));
  QCOMPARE(about.objectName(), QStringLiteral("Form3"));
}

// The changes go straight to the session and no control is touched, so what the controls show can
// only have come from the session's own notifications.
void SessionViewTest::changesMadeElsewhereShowInTheControls() {
  Forms f;
  MainWindow& w = *f.form1;
  f.load(f.writeReplay(QStringLiteral("first.krx"), ConstantDrive(20, 40), {0, 0, 200}));
  f.load(f.writeReplay(QStringLiteral("second.krx"), ConstantDrive(30, 90), {0, 200, 0}));
  ViewSession& session = w.session();
  // Read while the replay is still at index 1; after the removal below it moves to index 0.
  const PackedColor second = session.color(1);

  long long renders = session.renderCount();
  session.setVisible(0, false);
  QCOMPARE(w.replayList->item(0)->checkState(), Qt::Unchecked);
  QCOMPARE(w.replayList->item(1)->checkState(), Qt::Checked);
  // One change on its own costs exactly one drawing, which is the measure for the batch that
  // follows.
  QCOMPARE(session.renderCount(), renders + 1);

  renders = session.renderCount();
  {
    // The batch lasts until the closing brace, so it needs a name: an unnamed object would end at
    // once and the changes would be drawn separately.
    const ViewSession::Batch oneChange(session);
    session.setZoomAndScroll(4, 700);
    session.setVisible(0, true);
  }
  // Three values changed, zoom, scroll position and visibility, but only one drawing is added. The
  // count is read after the scope because the batch has to end first.
  QCOMPARE(session.renderCount(), renders + 1);
  QCOMPARE(w.zoomBar->value(), 4);
  QCOMPARE(w.zoomLabel->text(), QStringLiteral("Zoom: 400%"));
  // The range for zoom 4 is 3 * 593 = 1779, so the position 700 fits and must arrive unchanged. A
  // scroll bar still on its old range of 0 would have cut it to 0.
  QCOMPARE(w.scrollBar->maximum(), 3 * 593);
  QCOMPARE(w.scrollBar->value(), 700);
  QCOMPARE(w.replayList->item(0)->checkState(), Qt::Checked);

  session.removeReplay(0);
  QCOMPARE(w.replayList->count(), 1);
  QCOMPARE(w.replayList->item(0)->text(), QStringLiteral("second.krx"));
  // The remaining replay keeps its colour although its index went from 1 to 0.
  QVERIFY(HasColor(f.graph(), second));

  // One replay is left, so seven more reach the limit of eight. They come without a file dialog or
  // a file, yet the load button has to switch off just as it does after loading.
  for (int i = 0; i < 7; ++i) session.addReplay(ConstantDrive(10, 50), {90, 90, 90}, "added.krx");
  QCOMPARE(w.replayList->count(), 8);
  QCOMPARE(w.replayList->item(7)->text(), QStringLiteral("added.krx"));
  QVERIFY(!w.loadButton->isEnabled());
  QCOMPARE(w.loadButton->text(), QStringLiteral("8 files max"));
}

}  // namespace traxelo::testing
