#include "ui/Shortcuts.h"

#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include "ui/GraphInput.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

namespace traxelo {

namespace {

template <class Slot>
void Bind(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context, Slot slot) {
  auto* shortcut = new QShortcut(keys, owner);
  shortcut->setContext(context);
  QObject::connect(shortcut, &QShortcut::activated, owner, slot);
}

}  // namespace

void InstallShortcuts(TForm1& form) {
  // Each does what its button does, and only when the button could be pressed.
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_O), Qt::WindowShortcut, [&form] {
    if (form.Button1->isEnabled()) form.Button1Click();
  });
  Bind(form.CheckListBox, QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut, [&form] {
    if (form.Button3->isEnabled()) form.Button3Click();
  });
  Bind(&form, QKeySequence(Qt::Key_F1), Qt::WindowShortcut, [&form] { form.Button4Click(); });
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_Q), Qt::WindowShortcut,
       [&form] { form.Button5Click(); });
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_S), Qt::WindowShortcut,
       [&form] { form.Graph().savePictureAs(); });
  Bind(&form, QKeySequence(Qt::CTRL | Qt::Key_C), Qt::WindowShortcut,
       [&form] { form.Graph().copyPicture(); });
  Bind(&form, QKeySequence(Qt::Key_F3), Qt::WindowShortcut, [&form] { form.ShowAnalysisWindow(); });
}

void InstallDialogShortcuts(TForm2& infobox, TForm3& aboutBox) {
  // Esc does what "Close" does.
  Bind(&infobox, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut,
       [&infobox] { infobox.Button1Click(); });
  Bind(&aboutBox, QKeySequence(Qt::Key_Escape), Qt::WindowShortcut,
       [&aboutBox] { aboutBox.Button1Click(); });
}

}  // namespace traxelo
