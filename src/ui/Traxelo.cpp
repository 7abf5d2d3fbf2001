// Start-up: the application, the main window and the two dialogs, then the message loop.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ScreenColormap.h"
#include "ui/AboutBox.h"
#include "ui/AnalysisWindow.h"
#include "ui/Dialogs.h"
#include "ui/InfoBox.h"
#include "ui/MainWindow.h"
#include "ui/StartupArguments.h"

namespace {

constexpr const char* Usage =
    "Usage: traxelo [--analysis] [FILE.krx]...\n"
    "\n"
    "Compares the driver inputs of up to eight Kavra replays in one window. Files named here\n"
    "load as if picked with \"Load Replay File\".\n"
    "\n"
    "Options:\n"
    "  --analysis  open the analysis window beside the main window at start\n"
    "  -h, --help  show this help and exit\n"
    "  --version   print the version and exit\n"
    "  --          everything after it is a file name\n"
    "\n"
    "For the command-line tool see traxelo-cli --help.\n";

}  // namespace

int main(int argc, char* argv[]) {
  // Read before the application object exists: help and version need no display, and Qt is
  // shown its own options only, never a file name or anything after "--".
  const traxelo::StartupArguments args = traxelo::ReadStartupArguments(argc, argv);
  switch (args.What) {
    case traxelo::StartupArguments::Action::Help:
      std::fputs(Usage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case traxelo::StartupArguments::Action::Version:
      std::puts("traxelo " TRAXELO_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case traxelo::StartupArguments::Action::UsageError:
      std::fprintf(stderr, "traxelo: %s (see traxelo --help)\n", args.Problem.c_str());
      return 2;
    case traxelo::StartupArguments::Action::Run:
      break;
  }
  std::vector<std::string> qtArguments = args.QtArguments;
  std::vector<char*> qtArgv;
  for (std::string& a : qtArguments) qtArgv.push_back(a.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArguments.size());
  QApplication app(qtArgc, qtArgv.data());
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
  Form1.openFiles(args.Files);
  if (args.Analysis) {
    traxelo::AnalysisWindow& window = Form1.showAnalysisWindow();
    // Beside the main window, to its right, as far as the screen has room, and never taller
    // than the screen: a large scale makes the designed default size more than it holds.
    const QRect screen = Form1.screen()->availableGeometry();
    const int decoration = std::max(32, window.frameGeometry().height() - window.height());
    QPoint at = Form1.frameGeometry().topRight() + QPoint(8, 0);
    int width = window.width();
    const int room = screen.right() - at.x();
    if (room < window.minimumWidth())
      at.setX(std::max(screen.left(), screen.right() - width));
    else
      width = std::min(width, room);
    const int height =
        std::max(window.minimumHeight(), std::min(window.height(), screen.height() - decoration));
    at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() - height - decoration)));
    window.resize(width, height);
    window.move(at);
  }

  return QApplication::exec();
}
