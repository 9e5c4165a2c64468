// The wizard's application set-up. See setup.h.
#include "siftguide/qt/setup.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include "siftguide/qt/mainwindow.h"

namespace guideqt {

void PrepareApplication() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setApplicationName(QStringLiteral("Siftguide"));
  QGuiApplication::setDesktopFileName(QStringLiteral("siftguide"));
  QApplication::setWindowIcon(WizardIcon());
  // The wizard speaks Japanese whatever the locale, so Qt's own texts (the choosers,
  // the edit boxes' menu) do too where Qt has them.
  (void)LoadQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
}

QTranslator* LoadQtTranslations(const QLocale& locale) {
  auto* translator = new QTranslator(qApp);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
      !QApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace guideqt
