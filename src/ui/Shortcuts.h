#pragma once

#include <functional>

class QWidget;

namespace traxelo {

class InfoBox;
class AboutBox;

/// What the main window's shortcuts do; each is called only when its key is pressed.
struct WindowShortcuts {
  std::function<void()> Load;      ///< Ctrl+O
  std::function<void()> About;     ///< F1
  std::function<void()> Quit;      ///< Ctrl+Q
  std::function<void()> Save;      ///< Ctrl+S
  std::function<void()> Copy;      ///< Ctrl+C
  std::function<void()> Remove;    ///< Delete, in the replay list only
  std::function<void()> Analysis;  ///< F3: the analysis window
};

/// The keyboard shortcuts of the main window `window`, with Delete bound to `list`.
void InstallShortcuts(QWidget& window, QWidget& list, const WindowShortcuts& actions);
/// Esc for the two dialogs.
void InstallDialogShortcuts(InfoBox& infobox, AboutBox& aboutBox);

}  // namespace traxelo
