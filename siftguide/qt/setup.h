// What the wizard's application needs before its first window: the widget style
// and the names it is known by on the desktop.
#pragma once

namespace guideqt {

// Fusion style (the same look on every desktop), the application's name and its
// desktop entry, so that the window manager finds the launcher and its icon.
void PrepareApplication();

}  // namespace guideqt
