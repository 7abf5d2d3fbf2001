#include "ui/Shortcuts.h"

#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "ui/AboutBox.h"
#include "ui/GraphInput.h"
#include "ui/InfoBox.h"
#include "ui/MainWindow.h"

namespace traxelo {

namespace {

template <class Slot>
void Bind(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context, Slot slot) {
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(context);
  QObject::connect(shortcut, &QShortcut::activated, owner, slot);
}

}  // namespace

void InstallShortcuts(MainWindow& form) {
  // Each does what its button does, and only when the button could be pressed.
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_O), Qt::WindowShortcut, [&form] {
    if (form.loadButton->isEnabled()) form.loadReplayFile();
  });
  Bind(form.replayList, QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut, [&form] {
    if (form.removeButton->isEnabled()) form.removeCurrentReplay();
  });
  Bind(&form, QKeySequence(Qt::Key_F1), Qt::WindowShortcut, [&form] { form.openAboutBox(); });
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_Q), Qt::WindowShortcut,
       [&form] { form.quitProgram(); });
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_S), Qt::WindowShortcut,
       [&form] { form.graphInput().savePictureAs(); });
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_C), Qt::WindowShortcut,
       [&form] { form.graphInput().copyPicture(); });
}

void InstallDialogShortcuts(InfoBox& infobox, AboutBox& aboutBox) {
  // Esc does what "Close" does.
  Bind(&infobox, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut,
       [&infobox] { infobox.closeBox(); });
  Bind(&aboutBox, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut,
       [&aboutBox] { aboutBox.closeBox(); });
}

}  // namespace traxelo
