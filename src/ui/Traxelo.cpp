// Start-up: the application, the main window and the two dialogs, then the message loop.
#include <QApplication>
#include <QStringList>
#include <cstdio>

#include "ui/Dialogs.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The title captions the error box; the window keeps its own caption.
  QApplication::setApplicationName(QStringLiteral("Traxelo"));

  traxelo::QtDialogs dialogs;
  traxelo::TForm1 Form1(dialogs);
  traxelo::TForm2 Form2(
      Form1.Inputs(), [&Form1] { Form1.DrawGraph(); }, dialogs);
  traxelo::TForm3 Form3(dialogs, QCoreApplication::applicationDirPath());
  Form1.setDialogForms(&Form2, &Form3);
  Form1.show();

  // Files named on the command line load as if picked one by one in the open dialog.
  const QStringList skipped = Form1.LoadFiles(QApplication::arguments().mid(1));
  for (const QString& path : skipped)
    std::fprintf(stderr, "traxelo: 8 files max, not loaded: %s\n", qPrintable(path));

  return QApplication::exec();
}
