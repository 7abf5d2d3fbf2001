/*
 * Ties key sequences to callbacks by creating a QShortcut for each on the widget that owns it. The
 * main window's set takes its callbacks from WindowShortcuts, and the two dialogs get Esc bound to
 * their own closeBox.
 */
#include "ui/Shortcuts.h"

#include <QKeySequence>
#include <QShortcut>

#include "ui/AboutBox.h"
#include "ui/InfoBox.h"

namespace traxelo {

namespace {

template <class Slot>
void Bind(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context, Slot slot) {
  // The owner is the shortcut's parent and the connection's context, so both end with it and the
  // slot can't run afterwards.
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(context);
  QObject::connect(shortcut, &QShortcut::activated, owner, slot);
}

}  // namespace

void InstallShortcuts(QWidget& window, QWidget& list, const WindowShortcuts& actions) {
  Bind(&window, QKeySequence(Qt::CTRL | Qt::Key_O), Qt::WindowShortcut, actions.Load);
  // WidgetShortcut limits Delete to when the list itself has focus; the window's other keys work
  // whichever of its child widgets has it.
  Bind(&list, QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut, actions.Remove);
  Bind(&window, QKeySequence(Qt::Key_F1), Qt::WindowShortcut, actions.About);
  Bind(&window, QKeySequence(Qt::CTRL | Qt::Key_Q), Qt::WindowShortcut, actions.Quit);
  Bind(&window, QKeySequence(Qt::CTRL | Qt::Key_S), Qt::WindowShortcut, actions.Save);
  Bind(&window, QKeySequence(Qt::CTRL | Qt::Key_C), Qt::WindowShortcut, actions.Copy);
  Bind(&window, QKeySequence(Qt::Key_F3), Qt::WindowShortcut, actions.Analysis);
}

void InstallDialogShortcuts(InfoBox& infobox, AboutBox& aboutBox) {
  // Esc does what "Close" does.
  Bind(&infobox, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut,
       [&infobox] { infobox.closeBox(); });
  // Capturing the dialog by reference holds because the shortcut is its child and dies with it.
  Bind(&aboutBox, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut,
       [&aboutBox] { aboutBox.closeBox(); });
}

}  // namespace traxelo
