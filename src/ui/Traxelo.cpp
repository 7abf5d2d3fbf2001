// Start-up: the application, the main window and the two dialogs, then the message loop.
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "platform/ScreenColormap.h"
#include "ui/AboutBox.h"
#include "ui/Dialogs.h"
#include "ui/InfoBox.h"
#include "ui/MainWindow.h"

namespace {

constexpr const char* Usage =
    "Usage: traxelo [FILE.krx]...\n"
    "\n"
    "Compares the driver inputs of up to eight Kavra replays in one window. Files named here\n"
    "load as if picked with \"Load Replay File\".\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help and exit\n"
    "  --version   print the version and exit\n"
    "  --          everything after it is a file name\n"
    "\n"
    "For the command-line tool see traxelo-cli --help.\n";

// Answered before the application object exists, so they need no display.
bool AnswerWithoutWindow(int argc, char* argv[], int& status) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) break;
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(Usage, stdout);
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("traxelo " TRAXELO_VERSION);
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (int status = 0; AnswerWithoutWindow(argc, argv, status)) return status;
  QApplication app(argc, argv);
  // The title captions the error box; the window keeps its own caption.
  QApplication::setApplicationName(QStringLiteral("Traxelo"));
  traxelo::UseScreenColormap(app);

  traxelo::QtDialogs dialogs;
  traxelo::MainWindow Form1(dialogs);
  traxelo::InfoBox Form2(
      Form1.session(), [&Form1] { Form1.drawGraph(); }, dialogs);
  traxelo::AboutBox Form3(dialogs, QCoreApplication::applicationDirPath());
  Form1.setDialogForms(&Form2, &Form3);
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128})
    icon.addFile(QStringLiteral(":/icons/traxelo-%1.png").arg(size), QSize(size, size));
  Form1.setWindowIcon(icon);
  Form1.show();

  // Files named on the command line load as if picked one by one in the open dialog.
  QStringList files = QApplication::arguments().mid(1);
  files.removeOne(QStringLiteral("--"));
  const QStringList skipped = Form1.loadFiles(files);
  for (const QString& path : skipped)
    std::fprintf(stderr, "traxelo: 8 files max, not loaded: %s\n", qPrintable(path));

  return QApplication::exec();
}
