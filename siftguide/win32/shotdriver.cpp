// Drives a running Siftguide.exe from outside for the screenshots of the manual:
// finds its window, fills in a page's boxes and clicks its buttons with the
// messages a user's actions send, switches the tab, opens the about box, and
// prints window rectangles ("x y width height") for cropping.
//
// Usage: siftguide_shotdriver <step> [<step> ...], where a step is one of
//   desktop <name>        work on the windows of that desktop (wine explorer /desktop=)
//   wait                  wait for the main window
//   page csv|text         the page that the next steps work on
//   set <id> <text>       set a box's text (code page 932 on the command line)
//   click <id>            click a button
//   focus <id>            click into a control, which takes the keyboard focus
//   tab <item>            select tab item 0 or 1
//   about                 open the about box
//   close-about           close it
//   rect main|about       print the window's rectangle
// <windows.h> comes before the other system headers, which need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const wchar_t kMainCaption[] = L"Tarnwick_コマンドライン作成ウィザード";
const wchar_t kAboutCaption[] = L"Siftguide について";

HWND WaitForWindow(const wchar_t* caption) {
  for (int i = 0; i < 300; ++i) {
    HWND window = FindWindowW(L"#32770", caption);
    if (window && IsWindowVisible(window)) return window;
    Sleep(100);
  }
  return nullptr;
}

// The page that holds control 1022 is the CSV page; the other one the text page.
HWND FindPage(HWND main, bool csv) {
  HWND tab = GetDlgItem(main, 1000);
  for (HWND page = FindWindowExW(tab, nullptr, L"#32770", nullptr); page;
       page = FindWindowExW(tab, page, L"#32770", nullptr)) {
    if ((GetDlgItem(page, 1022) != nullptr) == csv) return page;
  }
  return nullptr;
}

// Selects a tab item with a click on it: clicks along the item row until the tab
// control reports the item selected (it tells the main window, which switches
// the pages).
bool SelectTab(HWND main, int item) {
  HWND tab = GetDlgItem(main, 1000);
  RECT client;
  GetClientRect(tab, &client);
  for (int x = 4; x < client.right; x += 8) {
    if (static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) == item) return true;
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
    SendMessageW(tab, WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
  }
  return static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) == item;
}

// The desktop that `wine explorer /desktop=<name>` makes, once it exists.
bool UseDesktop(const char* name) {
  for (int i = 0; i < 300; ++i) {
    HDESK desktop = OpenDesktopA(name, 0, FALSE, GENERIC_ALL);
    if (desktop) return SetThreadDesktop(desktop) != FALSE;
    Sleep(100);
  }
  return false;
}

void PrintRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::fflush(stdout);
}

int Fail(const char* what) {
  std::fprintf(stderr, "siftguide_shotdriver: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  HWND main = nullptr;
  HWND page = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const bool hasArgument = i + 1 < argc;
    if (step == "desktop" && hasArgument) {
      if (!UseDesktop(argv[++i])) return Fail("cannot open the desktop");
    } else if (step == "wait") {
      main = WaitForWindow(kMainCaption);
      if (!main) return Fail("no Siftguide window");
      page = FindPage(main, true);
    } else if (!main) {
      return Fail("wait first");
    } else if (step == "page" && hasArgument) {
      page = FindPage(main, std::strcmp(argv[++i], "csv") == 0);
    } else if (step == "set" && i + 2 < argc) {
      const int id = std::atoi(argv[++i]);
      SetDlgItemTextA(page, id, argv[++i]);
    } else if (step == "click" && hasArgument) {
      SendMessageW(GetDlgItem(page, std::atoi(argv[++i])), BM_CLICK, 0, 0);
    } else if (step == "focus" && hasArgument) {
      HWND control = GetDlgItem(page, std::atoi(argv[++i]));
      SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    } else if (step == "tab" && hasArgument) {
      if (!SelectTab(main, std::atoi(argv[++i]))) {
        return Fail("the tab did not switch");
      }
    } else if (step == "about") {
      PostMessageW(main, WM_SYSCOMMAND, 0x0010, 0);
      if (!WaitForWindow(kAboutCaption)) return Fail("no about box");
    } else if (step == "close-about") {
      HWND about = FindWindowW(L"#32770", kAboutCaption);
      if (about) PostMessageW(about, WM_COMMAND, IDOK, 0);
    } else if (step == "rect" && hasArgument) {
      const bool about = std::strcmp(argv[++i], "about") == 0;
      HWND window = about ? FindWindowW(L"#32770", kAboutCaption) : main;
      if (!window) return Fail("no such window");
      PrintRect(window);
    } else {
      return Fail(("unknown step " + step).c_str());
    }
  }
  return 0;
}
