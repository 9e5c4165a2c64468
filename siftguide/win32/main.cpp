// Siftguide.exe: the command-line wizard of the sort programs. Starts the common
// controls, finds the program folder and runs the main window until it is closed.
// <windows.h> comes before the other system headers, which need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "common/platform/process.h"
#include "siftguide/commandline.h"
#include "siftguide/win32/mainwindow.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::string folder =
      guide::ProgramFolderOf(plat::OwnProgramPath(), guide::CommandStyle::kWindows);
  guidewin::MainWindow window(instance, folder);
  window.RunModal();
  return 0;
}
