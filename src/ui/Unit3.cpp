#include "ui/Unit3.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCursor>
#include <string>
#include <vector>

#include "data/ReadmeText.h"
#include "ui/Dialogs.h"
#include "ui/FormControls.h"
#include "ui/FormFont.h"

namespace traxelo {

namespace {

/// Text of one readme line: UTF-8 where it is valid, else byte for byte (Latin-1). A lone LF
/// belongs to the line, so it becomes a line separator inside the paragraph, not a new one.
QString LineText(const std::string& line) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
  if (utf8.hasError()) text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  return text;
}

}  // namespace

QString FindReadme(const QString& programDir) {
  // Beside the program in a build or a portable copy; under share/ once installed.
  for (const QString& candidate : {programDir + QStringLiteral("/Readme.txt"),
                                   programDir + QStringLiteral("/../share/traxelo/Readme.txt")})
    if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).absoluteFilePath();
  return QString();
}

TForm3::TForm3(Dialogs& dialogs, QString programDir, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_dialogs(dialogs),
      m_programDir(std::move(programDir)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("About Traxelo"));
  setFont(FormFont(11));
  // Closing the main window ends the program even while this box is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  move(207, 142);
  setFixedSize(489, 513);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(8, 8, 473, 449);
  Memo1->setReadOnly(true);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // The labels size themselves to their text, as designed.
  Label1 = new QLabel(QStringLiteral("Traxelo ver. 1.02"), this);
  Label1->move(16, 472);
  Label1->adjustSize();
  Label2 = new QLabel(QStringLiteral("10/08/2002 by Dorvane"), this);
  Label2->move(16, 488);
  Label2->adjustSize();
  Button1 = new QPushButton(QStringLiteral("Close"), this);
  Button1->setGeometry(400, 472, 75, 25);

  connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

void TForm3::ShowAbout() {
  const QString path = FindReadme(m_programDir);
  if (path.isEmpty()) return;
  const Expected<std::vector<std::string>> lines = ReadTextLines(path.toStdString());
  if (!lines) {
    // The memo keeps what it showed before; a box that was open stays open.
    m_dialogs.showError(this, ErrorText(lines.error().Message));
    return;
  }
  // A path that is no regular file counts as no readme.
  if (lines.value().empty()) return;
  // One call fills the memo: a line at a time re-lays out the document for every line.
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.value().size()));
  for (const std::string& line : lines.value()) texts.append(LineText(line));
  Memo1->setPlainText(texts.join(QLatin1Char('\n')));
  Memo1->moveCursor(QTextCursor::Start);
  ShowInFront(this);
}

void TForm3::Button1Click() { hide(); }

}  // namespace traxelo
