#pragma once

class QApplication;

namespace traxelo {

/// On an X server, gives every window of the application the screen's default colormap when it
/// has the screen's own visual. Qt gives its windows a colormap of their own; tools that read
/// the screen through colormaps (`xwd -root` and the screenshot tools built like it) then read a
/// window lying wholly inside another through the lower one, and a dialog over the graph comes
/// out black. Does nothing on other platforms.
void UseScreenColormap(QApplication& app);

}  // namespace traxelo
