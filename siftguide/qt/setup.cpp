// The wizard's application set-up. See setup.h.
#include "siftguide/qt/setup.h"

#include <QApplication>
#include <QStyleFactory>

#include "siftguide/qt/mainwindow.h"

namespace guideqt {

void PrepareApplication() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setApplicationName(QStringLiteral("Siftguide"));
  QGuiApplication::setDesktopFileName(QStringLiteral("siftguide"));
  QApplication::setWindowIcon(WizardIcon());
}

}  // namespace guideqt
