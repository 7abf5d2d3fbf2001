#include "ui/AboutBox.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QStringList>
#include <QTextCursor>
#include <string>
#include <utility>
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

AboutBox::AboutBox(Dialogs& dialogs, QString programDir, QWidget* parent)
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

  readmeMemo = new QPlainTextEdit(this);
  readmeMemo->setGeometry(8, 8, 473, 449);
  readmeMemo->setReadOnly(true);
  readmeMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  readmeMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  readmeMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // The labels size themselves to their text, as designed.
  versionLabel = new QLabel(QStringLiteral("Traxelo ver. 1.02"), this);
  versionLabel->move(16, 472);
  versionLabel->adjustSize();
  authorLabel = new QLabel(QStringLiteral("10/08/2002 by Dorvane"), this);
  authorLabel->move(16, 488);
  authorLabel->adjustSize();
  closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setGeometry(400, 472, 75, 25);

  // The design's names, for the window tests and outside tools.
  const std::pair<QWidget*, const char*> designed[] = {{readmeMemo, "Memo1"},
                                                       {versionLabel, "Label1"},
                                                       {authorLabel, "Label2"},
                                                       {closeButton, "Button1"}};
  for (const auto& [widget, name] : designed) widget->setObjectName(QLatin1String(name));

  connect(closeButton, &QPushButton::clicked, this, &AboutBox::closeBox);
}

void AboutBox::showReadme() {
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
  readmeMemo->setPlainText(texts.join(QLatin1Char('\n')));
  readmeMemo->moveCursor(QTextCursor::Start);
  ShowInFront(this);
}

void AboutBox::closeBox() { hide(); }

}  // namespace traxelo
