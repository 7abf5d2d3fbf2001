#pragma once

namespace traxelo {

class TForm1;
class TForm2;
class TForm3;

/// The keyboard shortcuts of the main window (load, remove, about, quit, save and copy the
/// picture) and Esc for the two dialogs.
void InstallShortcuts(TForm1& form);
void InstallDialogShortcuts(TForm2& infobox, TForm3& aboutBox);

}  // namespace traxelo
