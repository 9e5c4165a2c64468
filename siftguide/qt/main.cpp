// Siftguide for Linux: the wizard that composes Rowsift and Linesift command lines,
// as Qt widgets. The program folder, where the sort programs are looked for, is the
// folder of the running program.
#include <QApplication>

#include "common/platform/process.h"
#include "siftguide/commandline.h"
#include "siftguide/qt/mainwindow.h"
#include "siftguide/qt/setup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  guideqt::PrepareApplication();
  const std::string folder =
      guide::ProgramFolderOf(plat::OwnProgramPath(), guide::CommandStyle::kPosixShell);
  guideqt::MainWindow window(folder);
  // Runs as a modal dialog; when it ends, so does the program.
  (void)window.exec();
  return 0;
}
