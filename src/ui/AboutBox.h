#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace traxelo {

class Dialogs;

/// The readme the about box shows: "Readme.txt" in `programDir`, else in
/// `programDir`/../share/traxelo/ (the installed layout); empty when neither is a file.
QString FindReadme(const QString& programDir);

/// The about box: "Readme.txt" from the program's folder, name, version, date and author.
class AboutBox : public QWidget {
  Q_OBJECT

 public:
  /// `programDir` is the folder whose "Readme.txt" the box shows.
  AboutBox(Dialogs& dialogs, QString programDir, QWidget* parent = nullptr);

  /// Reads the readme into the memo and shows the box; does nothing when there is no readme.
  void showReadme();

  QPlainTextEdit* readmeMemo = nullptr;
  QLabel* versionLabel = nullptr;
  QLabel* authorLabel = nullptr;
  QPushButton* closeButton = nullptr;

  void closeBox();

 private:
  Dialogs& m_dialogs;
  QString m_programDir;
};

}  // namespace traxelo
