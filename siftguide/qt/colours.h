// The colours of the wizard's controls: the page colours of both pages and the
// main window's, as text colour and background per control.
#pragma once

#include <QColor>

#include "siftguide/commandline.h"
#include "siftguide/qt/templates.h"

namespace guideqt {

struct ControlColours {
  bool custom = false;  // false: the style's default colours (push buttons)
  QColor text;
  QColor background;
};

// The page's background.
QColor PageBackground();
// The colours of one control of a page (template 104 or 105).
ControlColours PageControlColours(guide::PageKind page, const ControlSpec& control);
// The main window: white background; its static controls green on white.
QColor MainBackground();
ControlColours MainStaticColours();

// The owner-drawn buttons' colours as the pages attach them.
QColor AddKeyButtonBackground();  // 1014
QColor RunButtonBackground();     // 1

}  // namespace guideqt
