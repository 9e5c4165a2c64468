// Renders the wizard's windows into PNG files for the documentation: the CSV page
// and the text page with a sample input examined and keys added, and the about box.
//
// Usage: siftguide_qt_shots <sample input> <output folder>
// Writes siftguide-linux-csv.png, siftguide-linux-text.png and
// siftguide-linux-about.png at 96 dpi. On an X display with a window manager each
// picture is taken from the screen with the frame and title bar the manager draws;
// on the offscreen platform it is the window's own drawing alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QThread>
#include <cstdio>

#include "common/platform/process.h"
#include "siftguide/commandline.h"
#include "siftguide/qt/mainwindow.h"
#include "siftguide/qt/setup.h"

namespace {

using guideqt::PageWidget;

void Type(PageWidget* page, int id, const QString& text) {
  page->Edit(id)->setText(text);
}

void Click(PageWidget* page, int id) {
  qobject_cast<QAbstractButton*>(page->Control(id))->click();
}

// Lets the window manager frame the window and the window draw what was filled in.
void SettleOnScreen(QWidget* window) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const bool framed = window->frameGeometry() != window->geometry();
    if (framed && timer.elapsed() > 1000) return;
    QThread::msleep(20);
  }
}

QPixmap Picture(QWidget* window) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return window->grab();
  SettleOnScreen(window);
  const QRect frame = window->frameGeometry();
  return window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool Save(QWidget* window, const QString& path) {
  if (Picture(window).save(path, "PNG")) return true;
  std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
  return false;
}

// Keys on the customer name (field 3) and, numeric and descending, on the amount
// (field 4); the field number box then shows the sample's value of field 2.
void FillCsvPage(PageWidget* page, const QString& input) {
  Type(page, 1003, input);
  Type(page, 1006, QStringLiteral("3"));
  Click(page, 1014);
  Click(page, 1012);
  Click(page, 1008);
  Type(page, 1006, QStringLiteral("4"));
  Click(page, 1014);
  Click(page, 1011);
  Click(page, 1007);
  Type(page, 1006, QStringLiteral("2"));
}

// A column key on the first eight bytes (the slip number's heading), then columns
// 10 to 19 (the product code's heading) shown; case ignored.
void FillTextPage(PageWidget* page, const QString& input) {
  Type(page, 1003, input);
  Type(page, 1006, QStringLiteral("1"));
  Type(page, 1009, QStringLiteral("8"));
  Click(page, 1014);
  Type(page, 1006, QStringLiteral("10"));
  Type(page, 1009, QStringLiteral("10"));
  Click(page, 1044);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: siftguide_qt_shots <sample input> <output folder>\n");
    return 2;
  }
  guideqt::PrepareApplication();
  const QString input = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  guideqt::MainWindow window(
      guide::ProgramFolderOf(plat::OwnProgramPath(), guide::CommandStyle::kPosixShell));
  window.show();
  FillCsvPage(window.CsvPage(), input);
  bool saved = Save(&window, folder + QStringLiteral("/siftguide-linux-csv.png"));
  window.Tabs()->Bar()->setCurrentIndex(1);
  FillTextPage(window.TextPage(), input);
  saved = Save(&window, folder + QStringLiteral("/siftguide-linux-text.png")) && saved;
  guideqt::AboutBox about(&window);
  about.show();
  saved = Save(&about, folder + QStringLiteral("/siftguide-linux-about.png")) && saved;
  return saved ? 0 : 1;
}
