#pragma once

namespace traxelo {

class MainWindow;
class InfoBox;
class AboutBox;

/// The keyboard shortcuts of the main window (load, remove, about, quit, save and copy the
/// picture) and Esc for the two dialogs.
void InstallShortcuts(MainWindow& form);
void InstallDialogShortcuts(InfoBox& infobox, AboutBox& aboutBox);

}  // namespace traxelo
