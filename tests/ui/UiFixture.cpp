/*
 * Builds the windows under test around scripted dialogs, makes replay files in a temporary folder,
 * and reads results back from the graph's pixels. A test writes a file, queues its path as the
 * open dialog's answer and clicks the load button, so loading takes the user's route. Pointer
 * events are sent directly to a widget and are handled before the helper returns, so a test can
 * check the outcome on its next line.
 */
#include "UiFixture.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "platform/SurfaceWidget.h"

namespace traxelo::testing {

Forms::Forms() {
  form1 = std::make_unique<MainWindow>(dialogs);
  // The redraw callback looks up form1 through `this` when it is called, so the main window has to
  // outlive the info box.
  form2 = std::make_unique<InfoBox>(
      form1->session(), [this] { form1->drawGraph(); }, dialogs);
  form3 = std::make_unique<AboutBox>(dialogs, dir.path());
  form1->setDialogForms(form2.get(), form3.get());
  form1->show();
  if (!QTest::qWaitForWindowExposed(form1.get())) qWarning("main window not exposed");
}

Forms::~Forms() {
  // The main window holds plain pointers to both boxes, so they are cleared before the boxes go.
  // The main window goes last because the info box uses its session.
  form1->setDialogForms(nullptr, nullptr);
  form3.reset();
  form2.reset();
  form1.reset();
}

QString Forms::writeReplay(const QString& name, const ReplayData& data, ReplayColor stored) {
  const QString path = dir.filePath(name);
  WriteBytes(path.toStdString(), MakeReplayFile(data, stored));
  return path;
}

QString Forms::writeFile(const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

void Forms::load(const QString& path) {
  // Answers are taken from the front, so one left over from earlier would be loaded instead of
  // this path.
  dialogs.files.append(path);
  form1->loadButton->click();
}

QString Forms::writeRun(int i) {
  return writeReplay(QStringLiteral("run%1.krx").arg(i), ConstantDrive(20, 40 + 20 * i));
}

const QImage& Forms::graph() const { return form1->graphSurface->buffer().image(); }

ReplayData ConstantDrive(int seconds, int throttle, int pressAt) {
  return MakeChannels(seconds, [=](int s, int k, int channel) {
    if (channel == 1) return throttle;
    // The press lasts one sample, and a `pressAt` at or past `seconds` gives none.
    if (channel == 3) return s == pressAt && k == 0 ? 2 : 0;
    return 0;
  });
}

ReplayData RampDrive(int seconds) {
  return MakeChannels(seconds, [](int s, int k, int c) {
    if (c == 0) return (s * 32 + k) % 256;
    // Throttle climbs three times as fast as steering and wraps after sample 85: 85 gives 255, 86
    // gives 2.
    if (c == 1) return (s * 32 + k) * 3 % 256;
    if (c == 2) return s % 3 == 0 ? 120 : 0;
    return k == 0 && s % 4 == 0 ? 5 : 0;
  });
}

QImage GraphBuffer(const Forms& f) { return f.graph().convertToFormat(QImage::Format_RGB32); }

PackedColor PixelValue(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  // Red is the low byte and blue the high one, so pure blue is 0xFF0000; alpha is ignored.
  return PackedColor(qRed(p)) + 256u * PackedColor(qGreen(p)) + 65536u * PackedColor(qBlue(p));
}

bool RowsHaveInk(const QImage& image, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (PixelValue(image, x, y) != 0) return true;
  return false;
}

bool HasColor(const QImage& image, PackedColor value) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (PixelValue(image, x, y) == value) return true;
  return false;
}

void Move(QWidget* w, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, modifiers);
  QApplication::sendEvent(w, &e);
}

void Button(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers) {
  // Qt reports the buttons held after the event, so a release no longer lists the left one.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, modifiers);
  QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers modifiers) {
  Button(w, QEvent::MouseButtonPress, at, modifiers);
  Button(w, QEvent::MouseButtonRelease, at, modifiers);
}

void Leave(QWidget* w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(w, &e);
}

}  // namespace traxelo::testing
