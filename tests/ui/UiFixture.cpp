#include "UiFixture.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include "platform/SurfaceWidget.h"

namespace traxelo::testing {

Forms::Forms() {
  form1 = std::make_unique<TForm1>(dialogs);
  form2 = std::make_unique<TForm2>(
      form1->Session(), [this] { form1->DrawGraph(); }, dialogs);
  form3 = std::make_unique<TForm3>(dialogs, dir.path());
  form1->setDialogForms(form2.get(), form3.get());
  form1->show();
  if (!QTest::qWaitForWindowExposed(form1.get())) qWarning("main window not exposed");
}

Forms::~Forms() {
  form1->setDialogForms(nullptr, nullptr);
  form3.reset();
  form2.reset();
  form1.reset();
}

QString Forms::writeReplay(const QString& name, const TInputData& data, TReplayColor stored) {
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
  dialogs.files.append(path);
  form1->Button1->click();
}

const QImage& Forms::graph() const { return form1->CoordSurface->buffer().image(); }

TInputData ConstantDrive(int seconds, int throttle, int pressAt) {
  return MakeChannels(seconds, [=](int s, int k, int channel) {
    if (channel == 1) return throttle;
    if (channel == 3) return s == pressAt && k == 0 ? 2 : 0;
    return 0;
  });
}

TColor PixelValue(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return TColor(qRed(p)) + 256u * TColor(qGreen(p)) + 65536u * TColor(qBlue(p));
}

bool RowsHaveInk(const QImage& image, int y0, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (PixelValue(image, x, y) != 0) return true;
  return false;
}

bool HasColor(const QImage& image, TColor value) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (PixelValue(image, x, y) == value) return true;
  return false;
}

}  // namespace traxelo::testing
