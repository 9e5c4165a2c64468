// What the wizard's application needs before its first window: the widget style
// and the names it is known by on the desktop.
#pragma once

#include <QLocale>
#include <QTranslator>

namespace guideqt {

// Fusion style (the same look on every desktop), the application's name and its
// desktop entry, so that the window manager finds the launcher and its icon, and Qt's
// own translations for the system's language (the file choosers and the edit boxes'
// menu speak Japanese with a Japanese locale).
void PrepareApplication();

// Installs Qt's translations ("qtbase") for `locale` from Qt's translations folder
// and returns them (owned by the application); null when there are none for it (an
// English locale, or the translations package is missing).
QTranslator* LoadQtTranslations(const QLocale& locale);

}  // namespace guideqt
