// Tests of the wizard's Win32 front end. They open the real dialogs from the real
// templates (the main window modeless, its pages inside) and drive them with the
// messages that a user's actions send: texts set with SetDlgItemText (which raises
// EN_CHANGE), button clicks (BM_CLICK), the tab control's TCN_SELCHANGE, timers and
// a real drop. Message boxes and the system's dialogs are answered by a CBT hook
// that records their captions and texts. The console is a stand-in CMD.EXE placed
// under a test %windir%, which records its command line and runs the real sort
// program, so that a run from the wizard produces a sorted file.
//
// The program needs an X server: run-with-display.sh starts one; without it the
// tests are skipped.
// <windows.h> comes before the other system headers, which need its types.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "siftguide/pagecontroller.h"
#include "siftguide/win32/desktop.h"
#include "siftguide/win32/mainwindow.h"
#include "siftguide/win32/resource.h"
#include "tests/support/testsupport.h"

namespace {

using guidewin::NarrowFromWide;

// ---- the modal windows that the wizard opens, as the CBT hook saw them ----

struct SeenDialog {
  std::wstring caption;
  std::vector<std::wstring> texts;  // the static texts inside
  HWND owner = nullptr;
};

std::vector<SeenDialog> g_seen;
HWND g_ignored = nullptr;  // the main window, activated again after each box
// What to do with a dialog once it was recorded; by default press its OK button.
std::function<void(HWND)> g_answer;

BOOL CALLBACK CollectStatic(HWND child, LPARAM data) {
  wchar_t name[32] = L"";
  GetClassNameW(child, name, 32);
  if (lstrcmpiW(name, L"Static") == 0) {
    wchar_t text[1024] = L"";
    GetWindowTextW(child, text, 1024);
    if (text[0] != L'\0') reinterpret_cast<SeenDialog*>(data)->texts.push_back(text);
  }
  return TRUE;
}

LRESULT CALLBACK RecordDialogs(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    if (window != g_ignored && lstrcmpW(name, L"#32770") == 0) {
      SeenDialog seen;
      wchar_t caption[256] = L"";
      GetWindowTextW(window, caption, 256);
      seen.caption = caption;
      seen.owner = GetWindow(window, GW_OWNER);
      EnumChildWindows(window, CollectStatic, reinterpret_cast<LPARAM>(&seen));
      g_seen.push_back(seen);
      if (g_answer) {
        g_answer(window);
      } else {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// An ASCII text as UTF-16.
std::wstring Widen(const char* ascii) {
  return std::wstring(ascii, ascii + std::strlen(ascii));
}

bool HasText(const SeenDialog& dialog, const std::wstring& text) {
  for (const std::wstring& t : dialog.texts) {
    if (t == text) return true;
  }
  return false;
}

// ---- helpers over controls, files and the clipboard ----

std::string Text(HWND dialog, int id) {
  char text[4200] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

std::wstring WideText(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return text;
}

void Type(HWND page, int id, const std::string& text) {
  SetDlgItemTextA(page, id, text.c_str());
}

void Click(HWND page, int id) {
  SendMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0);
}

bool Checked(HWND page, int id) {
  return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

bool Visible(HWND page, int id) {
  return (GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Runs the thread's messages (timers included) for a while.
void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  if (block) {
    const wchar_t* units = static_cast<const wchar_t*>(GlobalLock(block));
    if (units) text = units;
    GlobalUnlock(block);
  }
  CloseClipboard();
  return text;
}

void PutOnClipboard(const std::wstring& text) {
  OpenClipboard(nullptr);
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  CopyMemory(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('\\'));
}

// A rectangle of dialog units in pixels of `dialog`, as the dialog manager places a
// control: its corner and its size are converted each on its own.
RECT DialogUnits(HWND dialog, int x, int y, int w, int h) {
  RECT r = {x, y, w, h};
  MapDialogRect(dialog, &r);
  return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
}

// The control's rectangle in its parent's client coordinates.
RECT PlaceInParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// A drop of these names, as the shell makes it: DROPFILES and the UTF-16 names,
// each with its zero, and one more zero at the end.
HDROP MakeDrop(const std::vector<std::wstring>& names) {
  std::size_t units = 1;
  for (const std::wstring& name : names) units += name.size() + 1;
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
  DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  wchar_t* at = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& name : names) {
    CopyMemory(at, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    at += name.size() + 1;
  }
  GlobalUnlock(block);
  return static_cast<HDROP>(block);
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Waits until the file exists, running messages meanwhile.
bool WaitForFile(const std::string& path, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!twtest::FileExists(path)) {
    if (GetTickCount() - start > milliseconds) return false;
    Pump(50);
  }
  return true;
}

// ---- the fixture: the main window with its two pages ----

class SiftguideWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnvironmentValue("TW_NO_DISPLAY").empty()) GTEST_SKIP() << "no X server";
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    programFolder_ = twtest::BinDir() + "\\";
    window_ = std::make_unique<guidewin::MainWindow>(GetModuleHandleW(nullptr), programFolder_);
    main_ = window_->CreateModeless();
    ASSERT_NE(main_, nullptr);
    g_ignored = main_;
    g_seen.clear();
    g_answer = nullptr;
    hook_ = SetWindowsHookExW(WH_CBT, RecordDialogs, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook_, nullptr);
    csv_ = window_->CsvPage().Handle();
    text_ = window_->TextPage().Handle();
    tab_ = GetDlgItem(main_, IDC_TAB);
    Pump(50);
  }

  void TearDown() override {
    if (hook_) UnhookWindowsHookEx(hook_);
    g_answer = nullptr;
    window_.reset();
  }

  void SelectTab(int item) {
    SendMessageW(tab_, TCM_SETCURSEL, static_cast<WPARAM>(item), 0);
    NMHDR header = {tab_, IDC_TAB, static_cast<UINT>(TCN_SELCHANGE)};
    notifyResult_ = SendMessageW(main_, WM_NOTIFY, IDC_TAB, reinterpret_cast<LPARAM>(&header));
  }

  // A folder with a Japanese name and a space inside the test's temporary folder.
  std::string JapaneseFolder() {
    const std::string path = temp_.path() + "\\" + NarrowFromWide(L"入力 データ");
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
  }

  // Makes %windir%\SYSTEM32\CMD.EXE the recording stand-in and returns its log's name.
  std::string InstallStandInConsole() {
    const std::string windir = temp_.File("win");
    CreateDirectoryA(windir.c_str(), nullptr);
    CreateDirectoryA((windir + "\\SYSTEM32").c_str(), nullptr);
    const std::string standIn = FolderOf(plat_ownPath()) + "\\siftguide_fakecmd.exe";
    EXPECT_TRUE(CopyFileA(standIn.c_str(), (windir + "\\SYSTEM32\\CMD.EXE").c_str(), FALSE))
        << standIn;
    windir_ = std::make_unique<twtest::ScopedEnv>("windir", windir);
    const std::string log = temp_.File("console.log");
    log_ = std::make_unique<twtest::ScopedEnv>("TW_FAKECMD_LOG", log);
    windirPath_ = windir;
    return log;
  }

  static std::string plat_ownPath() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
  }

  twtest::TempFolder temp_;
  std::string programFolder_;
  std::unique_ptr<guidewin::MainWindow> window_;
  std::unique_ptr<twtest::ScopedEnv> windir_;
  std::unique_ptr<twtest::ScopedEnv> log_;
  std::string windirPath_;
  HWND main_ = nullptr;
  HWND csv_ = nullptr;
  HWND text_ = nullptr;
  HWND tab_ = nullptr;
  HHOOK hook_ = nullptr;
  LRESULT notifyResult_ = -1;
};

// Three records of a Shift_JIS CSV file, out of order by their first field.
const char kCsvRecords[] =
    "3,\x93\x8c\x8b\x9e,300\r\n"           // 3,東京,300
    "1,\x91\xe5\x8d\xe3,100\r\n"           // 1,大阪,100
    "2,\x96\xbc\x8c\xc3\x89\xae,200\r\n";  // 2,名古屋,200
const char kCsvSorted[] =
    "1,\x91\xe5\x8d\xe3,100\r\n"
    "2,\x96\xbc\x8c\xc3\x89\xae,200\r\n"
    "3,\x93\x8c\x8b\x9e,300\r\n";

// ---- the main window ----

TEST_F(SiftguideWindowTest, MainWindowIsSetUpFromItsTemplate) {
  EXPECT_EQ(WideText(main_), L"Tarnwick_コマンドライン作成ウィザード");
  const LONG style = GetWindowLongW(main_, GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  // The system menu ends with a separator and the about-box item.
  HMENU menu = GetSystemMenu(main_, FALSE);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  wchar_t item[64] = L"";
  GetMenuStringW(menu, count - 1, item, 64, MF_BYPOSITION);
  EXPECT_STREQ(item, L"Siftguideについて(&A)...");
  EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);

  // One icon, large and small, and for dragging.
  ASSERT_NE(window_->Icon(), nullptr);
  EXPECT_EQ(SendMessageW(main_, WM_GETICON, ICON_BIG, 0),
            reinterpret_cast<LRESULT>(window_->Icon()));
  EXPECT_EQ(SendMessageW(main_, WM_GETICON, ICON_SMALL, 0),
            reinterpret_cast<LRESULT>(window_->Icon()));
  EXPECT_EQ(SendMessageW(main_, WM_QUERYDRAGICON, 0, 0),
            reinterpret_cast<LRESULT>(window_->Icon()));

  // The header picture covers the hidden area marker, 4 pixels narrower.
  EXPECT_FALSE(Visible(main_, IDC_HEADER_AREA));
  EXPECT_TRUE(Visible(main_, IDC_HEADER_PICTURE));
  RECT area;
  GetClientRect(GetDlgItem(main_, IDC_HEADER_AREA), &area);
  const RECT expectedArea = DialogUnits(main_, 0, 0, 392, 28);
  EXPECT_EQ(area.right, expectedArea.right - expectedArea.left);
  const RECT header = PlaceInParent(GetDlgItem(main_, IDC_HEADER_PICTURE));
  EXPECT_TRUE(SameRect(header, RECT{0, 0, area.right - 4, area.bottom})) << Describe(header);
  EXPECT_TRUE(GetWindowLongW(GetDlgItem(main_, IDC_HEADER_PICTURE), GWL_STYLE) & SS_BITMAP);

  // Buttons, label and tab control.
  EXPECT_EQ(WideText(GetDlgItem(main_, IDOK)), L"CMD\n仕様");
  EXPECT_EQ(GetWindowLongW(GetDlgItem(main_, IDOK), GWL_STYLE) & (BS_TYPEMASK | BS_MULTILINE),
            BS_DEFPUSHBUTTON | BS_MULTILINE);
  EXPECT_EQ(WideText(GetDlgItem(main_, IDCANCEL)), L"終了");
  EXPECT_EQ(Text(main_, IDC_PAGE_LABEL), " CSV ");
  EXPECT_TRUE(GetWindowLongW(tab_, GWL_STYLE) & TCS_BUTTONS);
  ASSERT_EQ(SendMessageW(tab_, TCM_GETITEMCOUNT, 0, 0), 2);
  const wchar_t* tabTexts[] = {L"\u3000CSVファイルのソートコマンド作成\u3000",
                               L"\u3000TEXTファイルのソートコマンド作成\u3000"};
  for (int i = 0; i < 2; ++i) {
    wchar_t text[128] = L"";
    TCITEMW tabItem = {};
    tabItem.mask = TCIF_TEXT;
    tabItem.pszText = text;
    tabItem.cchTextMax = 128;
    SendMessageW(tab_, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tabItem));
    EXPECT_STREQ(text, tabTexts[i]);
  }

  // The pages are children of the tab control; the CSV page shows.
  EXPECT_EQ(GetParent(csv_), tab_);
  EXPECT_EQ(GetParent(text_), tab_);
  EXPECT_TRUE(IsWindowVisible(csv_));
  EXPECT_FALSE(GetWindowLongW(text_, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(GetWindowLongW(csv_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(GetWindowLongW(text_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
}

// Controls sit where their templates put them, in dialog units of their dialog.
TEST_F(SiftguideWindowTest, ControlsSitAtTheirDialogUnits) {
  struct Place {
    int page;  // 0 main window, 1 CSV page, 2 text page
    int id, x, y, w, h;
  };
  const Place places[] = {
      {0, IDOK, 326, 2, 30, 26},    {0, IDCANCEL, 361, 2, 29, 26}, {0, 1001, 2, 13, 18, 13},
      {1, 1003, 3, 26, 184, 12},    {1, 1004, 71, 9, 37, 13},      {1, 1010, 273, 80, 86, 12},
      {1, 1016, 3, 213, 375, 12},   {1, IDOK, 3, 229, 69, 20},     {1, 3, 76, 229, 67, 20},
      {1, 1022, 320, 172, 28, 12},  {1, 1048, 350, 172, 22, 12},   {1, 1050, 322, 163, 28, 8},
      {1, 1046, 189, 133, 39, 12},  {1, 1020, 43, 80, 29, 12},     {2, 1029, 3, 64, 49, 12},
      {2, 1006, 53, 64, 30, 12},    {2, 1010, 283, 80, 86, 12},    {2, 1028, 134, 133, 45, 12},
      {2, 1043, 120, 159, 157, 12}, {2, 1020, 54, 80, 29, 12},     {2, 1030, 189, 133, 45, 12},
      {1, 1053, 289, 133, 80, 12},  {1, 1054, 289, 146, 80, 12},   {2, 1053, 289, 133, 80, 12},
      {2, 1054, 289, 146, 80, 12},  {1, 1055, 240, 133, 45, 25},   {2, 1055, 240, 133, 45, 25},
      {1, 1019, 118, 172, 151, 12}, {1, 1021, 76, 172, 38, 13},
  };
  for (const Place& p : places) {
    HWND dialog = p.page == 0 ? main_ : p.page == 1 ? csv_ : text_;
    HWND control = GetDlgItem(dialog, p.id);
    ASSERT_NE(control, nullptr) << p.page << ":" << p.id;
    const RECT expected = DialogUnits(dialog, p.x, p.y, p.w, p.h);
    const RECT actual = PlaceInParent(control);
    EXPECT_TRUE(SameRect(actual, expected))
        << p.page << ":" << p.id << " at " << Describe(actual) << ", not " << Describe(expected);
  }
  // The tab control starts at its place; it may be larger than its template, grown so
  // that its display area holds a page.
  const RECT tab = PlaceInParent(tab_);
  const RECT least = DialogUnits(main_, 4, 32, 387, 263);
  EXPECT_TRUE(tab.left == least.left && tab.top == least.top && tab.right >= least.right &&
              tab.bottom >= least.bottom)
      << Describe(tab) << ", not within " << Describe(least);
}

// Styles that decide how a control behaves or looks.
TEST_F(SiftguideWindowTest, ControlsHaveTheirStyles) {
  struct Styled {
    int page, id;
    LONG style;       // bits that must be set; WS_BORDER: a border of either kind
    LONG notStyle;    // bits that must be clear (not WS_BORDER)
    bool staticEdge;  // WS_EX_STATICEDGE
  };
  const Styled controls[] = {
      {1, 1006, ES_NUMBER | ES_CENTER | WS_BORDER, ES_AUTOHSCROLL, true},
      {1, 1009, ES_NUMBER | ES_CENTER | WS_BORDER, ES_AUTOHSCROLL, true},
      {1, 1018, ES_NUMBER | ES_CENTER | WS_BORDER, ES_AUTOHSCROLL, true},
      {1, 1003, ES_AUTOHSCROLL | WS_BORDER, ES_NUMBER, true},
      {1, 1013, ES_READONLY | ES_CENTER, ES_AUTOHSCROLL, true},
      {1, 1015, ES_READONLY | ES_CENTER, ES_AUTOHSCROLL, true},
      {1, 1016, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, 0, true},
      {1, 1022, ES_CENTER | WS_BORDER, ES_NUMBER, true},
      {1, 1024, SS_CENTERIMAGE, 0, true},
      {1, 1043, SS_CENTERIMAGE, 0, false},
      {1, 1049, 0, 0, false},
      {1, 1051, 0, 0, false},
      {2, 1020, ES_READONLY | ES_CENTER, ES_AUTOHSCROLL, true},
      {2, 1046, SS_CENTERIMAGE, 0, true},
  };
  for (const Styled& c : controls) {
    HWND control = GetDlgItem(c.page == 1 ? csv_ : text_, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    // The edit control turns a border into a client edge.
    const bool border =
        (style & WS_BORDER) || (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(border, (c.style & WS_BORDER) != 0) << c.page << ":" << c.id;
    EXPECT_EQ(style & c.style & ~WS_BORDER, c.style & ~WS_BORDER) << c.page << ":" << c.id;
    EXPECT_EQ(style & c.notStyle, 0) << c.page << ":" << c.id;
    EXPECT_EQ((GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_STATICEDGE) != 0, c.staticEdge)
        << c.page << ":" << c.id;
  }
  for (HWND page : {csv_, text_}) {
    EXPECT_EQ(GetWindowLongW(GetDlgItem(page, 1014), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(GetWindowLongW(GetDlgItem(page, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(GetWindowLongW(GetDlgItem(page, 3), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  }
}

// Every control of a page lies inside one group frame and touches no other: a frame
// drawn over a control's bottom cuts it off (the frames overlap where one ends and
// the next begins).
void ExpectEachControlInsideOneFrame(HWND page) {
  std::vector<RECT> frames;
  std::vector<HWND> controls;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const bool frame = (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX &&
                       GetDlgCtrlID(child) == -1;
    if (frame) {
      frames.push_back(PlaceInParent(child));
    } else if (IsWindowVisible(child) || GetDlgCtrlID(child) == 1009) {
      controls.push_back(child);
    }
  }
  ASSERT_EQ(frames.size(), 3u);
  for (HWND control : controls) {
    const RECT r = PlaceInParent(control);
    int touched = 0;
    bool inside = false;
    for (const RECT& f : frames) {
      RECT common;
      if (IntersectRect(&common, &r, &f)) ++touched;
      inside = inside ||
               (r.left >= f.left && r.top >= f.top && r.right <= f.right && r.bottom <= f.bottom);
    }
    EXPECT_TRUE(inside && touched == 1)
        << GetDlgCtrlID(control) << " at " << Describe(r) << " reaches past its frame";
  }
}

// The pages fill the display area that the tab control reports in its own client
// coordinates, below its buttons, with the fonts this system has (under Wine: its
// default Japanese fonts); no control of a page reaches past the page.
TEST_F(SiftguideWindowTest, PagesFillTheTabDisplayAreaAndNothingIsClipped) {
  RECT display;
  GetClientRect(tab_, &display);
  SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  RECT button;
  ASSERT_TRUE(SendMessageW(tab_, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button)));
  EXPECT_LE(button.bottom, display.top);
  for (HWND page : {csv_, text_}) {
    const RECT placed = PlaceInParent(page);
    EXPECT_TRUE(SameRect(placed, display)) << Describe(placed) << ", not " << Describe(display);
    RECT inside;
    GetClientRect(page, &inside);
    for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      const RECT r = PlaceInParent(child);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= inside.right && r.bottom <= inside.bottom)
          << GetDlgCtrlID(child) << " at " << Describe(r) << " outside " << Describe(inside);
    }
    ExpectEachControlInsideOneFrame(page);
  }
}

TEST_F(SiftguideWindowTest, TabSwitchesPagesAndKeepsTheirContents) {
  const std::string input = temp_.File("in.csv");
  twtest::WriteFileBytes(input, kCsvRecords);
  Type(csv_, 1003, input);
  Type(csv_, 1006, "2");
  Click(csv_, 1014);
  const std::string command = Text(csv_, 1016);
  ASSERT_NE(command.find("key(2,32)"), std::string::npos) << command;

  SelectTab(1);
  EXPECT_EQ(notifyResult_, 0);
  EXPECT_FALSE(IsWindowVisible(csv_));
  EXPECT_TRUE(IsWindowVisible(text_));
  EXPECT_EQ(Text(main_, IDC_PAGE_LABEL), " TXT ");

  // No selected item: nothing changes.
  SelectTab(-1);
  EXPECT_TRUE(IsWindowVisible(text_));
  EXPECT_EQ(Text(main_, IDC_PAGE_LABEL), " TXT ");

  SelectTab(0);
  EXPECT_TRUE(IsWindowVisible(csv_));
  EXPECT_FALSE(IsWindowVisible(text_));
  EXPECT_EQ(Text(main_, IDC_PAGE_LABEL), " CSV ");
  EXPECT_EQ(Text(csv_, 1016), command);
  EXPECT_EQ(Text(csv_, 1003), input);
  EXPECT_EQ(window_->CsvPage().Controller().Keys().size(), 1u);
}

TEST_F(SiftguideWindowTest, SystemMenuItemOpensTheAboutBox) {
  SendMessageW(main_, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  SendMessageW(main_, WM_SYSCOMMAND, IDM_ABOUTBOX | 0x000F, 0);  // the low bits are masked
  ASSERT_EQ(g_seen.size(), 2u);
  for (const SeenDialog& about : g_seen) {
    EXPECT_EQ(about.caption, L"Siftguide について");
    EXPECT_TRUE(HasText(about, L"Siftguide、バージョン 1.0"));
    // The number is the one of project(Tarnwick VERSION ...), not a copy of it.
    EXPECT_TRUE(HasText(about, L"Siftguide、バージョン " + Widen(TW_TEST_CMAKE_VERSION)));
    EXPECT_EQ(about.owner, main_);
  }
  // Other system commands take their usual way.
  SendMessageW(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(main_));
  EXPECT_EQ(g_seen.size(), 2u);
  SendMessageW(main_, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(main_));
}

// "終了" ends the dialog (which hides it), unless the Esc key was pressed since the
// last query: then the click came from that key and is dropped.
TEST_F(SiftguideWindowTest, CloseButtonEndsTheWizardButNotAfterEsc) {
  GetAsyncKeyState(VK_ESCAPE);  // forget earlier presses
  INPUT keys[2] = {};
  keys[0].type = keys[1].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, keys, sizeof(INPUT));
  Pump(100);
  Click(main_, IDCANCEL);
  EXPECT_TRUE(IsWindowVisible(main_)) << "a click after Esc must be dropped";
  Click(main_, IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(main_));
}

// The manual is opened by a command interpreter of fixed path, with the document of
// the program folder in quotes (a folder with spaces included).
TEST(SiftguideManualTest, ManualCommandLineNamesTheDocumentOfTheProgramFolder) {
  struct Case {
    const char* folder;
    const char* line;
  };
  const Case cases[] = {
      {"C:\\Tools\\", "C:\\Windows\\System32\\cmd.exe /c \"C:\\Tools\\Tarnwick.pdf\""},
      {".\\", "C:\\Windows\\System32\\cmd.exe /c \".\\Tarnwick.pdf\""},
      {"D:\\Program Files\\Tarnwick\\",
       "C:\\Windows\\System32\\cmd.exe /c \"D:\\Program Files\\Tarnwick\\Tarnwick.pdf\""},
  };
  for (const Case& c : cases) EXPECT_EQ(guidewin::ManualCommandLine(c.folder), c.line);
}

// ---- the pages ----

TEST_F(SiftguideWindowTest, PagesStartWithTheirSetUp) {
  EXPECT_EQ(Text(csv_, 1009), "32");
  EXPECT_EQ(Text(csv_, 1022), "2C");
  EXPECT_EQ(Text(csv_, 1048), ",");
  EXPECT_EQ(Text(csv_, 1016), "Rowsift.exe");
  EXPECT_EQ(Text(csv_, 1019), EnvironmentValue("TEMP"));
  for (int id : {1011, 1007, 1030, 1045}) EXPECT_TRUE(Checked(csv_, id)) << id;
  for (int id : {1012, 1008, 1010, 1044, 1047, 1046}) EXPECT_FALSE(Checked(csv_, id)) << id;

  EXPECT_EQ(Text(text_, 1009), "");
  EXPECT_EQ(Text(text_, 1016), "Linesift.exe");
  EXPECT_EQ(Text(text_, 1019), EnvironmentValue("TEMP"));
  for (int id : {1011, 1007, 1023, 1041}) EXPECT_TRUE(Checked(text_, id)) << id;
  for (int id : {1012, 1008, 1010, 1028, 1044, 1030}) EXPECT_FALSE(Checked(text_, id)) << id;

  // The limits that the set-up gave.
  struct Limit {
    HWND page;
    int id, characters;
  };
  for (const Limit& l : {Limit{csv_, 1003, 260}, Limit{csv_, 1006, 8}, Limit{csv_, 1022, 2},
                         Limit{csv_, 1048, 1}, Limit{csv_, 1016, 4096}, Limit{text_, 1019, 260}}) {
    EXPECT_EQ(SendDlgItemMessageW(l.page, l.id, EM_GETLIMITTEXT, 0, 0), l.characters) << l.id;
  }
}

// Radio buttons clear the others of their group; UTF-8 is the third character code on
// both pages. The header and duplicate check boxes add their words.
TEST_F(SiftguideWindowTest, RadioButtonsFormTheirGroups) {
  Click(csv_, 1046);
  EXPECT_TRUE(Checked(csv_, 1046));
  EXPECT_FALSE(Checked(csv_, 1030));
  EXPECT_NE(Text(csv_, 1016).find(" /UTF8"), std::string::npos);
  Click(csv_, 1044);
  EXPECT_TRUE(Checked(csv_, 1044));
  EXPECT_FALSE(Checked(csv_, 1030));
  EXPECT_FALSE(Checked(csv_, 1046));
  EXPECT_EQ(Text(csv_, 1016).find("/UTF8"), std::string::npos);
  Click(csv_, 1053);
  Click(csv_, 1054);
  EXPECT_TRUE(Checked(csv_, 1053) && Checked(csv_, 1054));
  EXPECT_EQ(Text(csv_, 1016).substr(Text(csv_, 1016).size() - 6), " /H /U");
  Click(csv_, 1053);
  Click(csv_, 1054);
  EXPECT_FALSE(Checked(csv_, 1053) || Checked(csv_, 1054));
  Click(csv_, 1047);
  EXPECT_FALSE(Checked(csv_, 1045));
  Click(csv_, 1012);
  EXPECT_FALSE(Checked(csv_, 1011));
  EXPECT_TRUE(Checked(csv_, 1007)) << "the order group must not reach the type group";
  Click(csv_, 1010);
  EXPECT_FALSE(Checked(csv_, 1007));
  EXPECT_TRUE(Checked(csv_, 1012));
  EXPECT_NE(Text(csv_, 1016).find("/W"), std::string::npos);
  EXPECT_NE(Text(csv_, 1016).find("/I"), std::string::npos);

  SelectTab(1);
  Click(text_, 1030);
  EXPECT_TRUE(Checked(text_, 1030));
  EXPECT_FALSE(Checked(text_, 1023));
  Click(text_, 1028);
  EXPECT_FALSE(Checked(text_, 1023));
  EXPECT_FALSE(Checked(text_, 1030));
  Click(text_, 1044);
  EXPECT_FALSE(Checked(text_, 1041));
  EXPECT_EQ(Text(text_, 1016), "Linesift.exe   /W /I");  // empty input and output
}

// A Shift_JIS input in a folder with a Japanese name: the page proposes the output,
// shows the sample's values, builds keys and the command, and copies the full
// command to the clipboard as Unicode text.
TEST_F(SiftguideWindowTest, CsvPageBuildsAndCopiesTheCommand) {
  const std::string folder = JapaneseFolder();
  const std::string input = folder + "\\sales.csv";
  twtest::WriteFileBytes(input, kCsvRecords);
  Type(csv_, 1003, input);
  const std::string output = Text(csv_, 1005);
  ASSERT_EQ(output.size(), input.size() + 7) << output;  // "_HHMMSS" before ".csv"
  EXPECT_EQ(output.substr(0, folder.size() + 7), folder + "\\sales_");
  EXPECT_EQ(Text(csv_, 1020), "3");

  Type(csv_, 1006, "2");
  EXPECT_EQ(Text(csv_, 1013), "\x93\x8c\x8b\x9e");  // 東京, the sample's bytes
  EXPECT_EQ(Text(csv_, 1015), "key(2,32)");
  Click(csv_, 1012);
  EXPECT_EQ(Text(csv_, 1015), "key(2,32)attr(d)");
  Click(csv_, 1014);
  EXPECT_EQ(Text(csv_, 1006), "");
  EXPECT_EQ(Text(csv_, 1013), "");

  // The numeric type hides the key length.
  Click(csv_, 1008);
  EXPECT_FALSE(Visible(csv_, 1009));
  EXPECT_FALSE(Visible(csv_, 1031));
  Type(csv_, 1006, "3");
  EXPECT_EQ(Text(csv_, 1015), "key(3)attr(d;i)");
  Click(csv_, 1014);
  Click(csv_, 1007);
  EXPECT_TRUE(Visible(csv_, 1009));
  EXPECT_EQ(Text(csv_, 1009), "32");
  EXPECT_EQ(Text(csv_, 1016), "Rowsift.exe sales.csv " + output.substr(folder.size() + 1) +
                                  " key(2,32)attr(d) key(3)attr(d;i)");

  PutOnClipboard(L"before");
  Click(csv_, 3);
  EXPECT_TRUE(g_seen.empty());
  const std::wstring expected = L"\"" + guidewin::WideFromNarrow(programFolder_) +
                                L"Rowsift.exe\" \"" + guidewin::WideFromNarrow(folder) +
                                L"\\sales.csv\" \"" + guidewin::WideFromNarrow(output) +
                                L"\" key(2,32)attr(d) key(3)attr(d;i)";
  EXPECT_EQ(ClipboardText(), expected);
  EXPECT_NE(ClipboardText().find(L"入力 データ"), std::wstring::npos);
}

// The pages' message boxes: UTF-16 texts and captions, owned by the wizard.
TEST_F(SiftguideWindowTest, PagesShowTheirMessages) {
  Click(csv_, 1014);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].caption, L"Siftguide");
  EXPECT_TRUE(HasText(g_seen[0],
                      L"★キーの追加ができません。\n\n・キー項目番号が指定されていない\n"
                      L"・存在しない項目番号がキー指定されている"));
  EXPECT_EQ(g_seen[0].owner, main_);

  // Copy without an input file: nothing is copied.
  PutOnClipboard(L"before");
  Click(csv_, 3);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_TRUE(HasText(g_seen[1], L"★入力ファイルが指定されていません。"));
  EXPECT_EQ(ClipboardText(), L"before");

  // Copy without keys: the command is copied and the notice shows.
  const std::string input = temp_.File("in.csv");
  twtest::WriteFileBytes(input, kCsvRecords);
  Type(csv_, 1003, input);
  Click(csv_, 3);
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_TRUE(HasText(g_seen[2], L"ソートキーが指定されていません。\nキーを追加してください。"));
  EXPECT_EQ(ClipboardText().substr(0, 1), L"\"");

  SelectTab(1);
  Click(text_, 1014);
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_TRUE(HasText(g_seen[3],
                      L"★キーの追加ができません。\n\n・開始カラムとキー長が指定されていない\n"
                      L"・レコード長を超えたキー指定がされた"));
  // The text page copies without a notice.
  Type(text_, 1003, input);
  PutOnClipboard(L"before");
  Click(text_, 3);
  EXPECT_EQ(g_seen.size(), 4u);
  EXPECT_NE(ClipboardText().find(L"Linesift.exe\""), std::wstring::npos);
}

// The delimiter boxes echo each other; an emptied box is restored by the page's
// timer after four seconds.
TEST_F(SiftguideWindowTest, DelimiterBoxesEchoAndRestore) {
  Type(csv_, 1022, "7c");
  EXPECT_EQ(Text(csv_, 1048), "|");
  EXPECT_EQ(Text(csv_, 1016), "Rowsift.exe   {0x7c}");
  Type(csv_, 1048, ";");
  EXPECT_EQ(Text(csv_, 1022), "3B");
  EXPECT_EQ(window_->CsvPage().Controller().Delimiter(), ';');

  Type(csv_, 1022, "");
  EXPECT_EQ(Text(csv_, 1048), "");
  Pump(2000);
  EXPECT_EQ(Text(csv_, 1022), "") << "restored too early";
  Pump(3000);
  EXPECT_EQ(Text(csv_, 1022), "2C");
  EXPECT_EQ(Text(csv_, 1048), ",");
  EXPECT_EQ(window_->CsvPage().Controller().Delimiter(), ',');
}

// A drop takes the first name that is not a folder; folders alone change nothing.
TEST_F(SiftguideWindowTest, DroppedFileBecomesTheInput) {
  const std::string folder = JapaneseFolder();
  const std::string input = folder + "\\" + NarrowFromWide(L"売上.csv");
  twtest::WriteFileBytes(input, kCsvRecords);
  SendMessageW(csv_, WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({guidewin::WideFromNarrow(folder)})), 0);
  EXPECT_EQ(Text(csv_, 1003), "");
  SendMessageW(csv_, WM_DROPFILES,
               reinterpret_cast<WPARAM>(
                   MakeDrop({guidewin::WideFromNarrow(folder), guidewin::WideFromNarrow(input),
                             guidewin::WideFromNarrow(folder)})),
               0);
  EXPECT_EQ(Text(csv_, 1003), input);
  EXPECT_EQ(Text(csv_, 1020), "3");

  SelectTab(1);
  SendMessageW(text_, WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({guidewin::WideFromNarrow(input)})), 0);
  EXPECT_EQ(Text(text_, 1003), input);
  EXPECT_EQ(Text(text_, 1020), "10");  // the first line's length in bytes
}

// Run from the CSV page: the command goes to %windir%\SYSTEM32\CMD.EXE /V:OFF /K "...", and
// the real Rowsift sorts the input.
TEST_F(SiftguideWindowTest, CsvRunSortsTheInputInAConsole) {
  const std::string log = InstallStandInConsole();
  const std::string input = JapaneseFolder() + "\\sales.csv";
  twtest::WriteFileBytes(input, kCsvRecords);
  Type(csv_, 1003, input);
  const std::string output = Text(csv_, 1005);
  Click(csv_, 1008);
  Type(csv_, 1006, "1");
  Click(csv_, 1014);
  Click(csv_, IDOK);
  EXPECT_TRUE(g_seen.empty());
  ASSERT_TRUE(WaitForFile(log + ".done", 60000));
  const std::string command =
      "\"" + programFolder_ + "Rowsift.exe\" \"" + input + "\" \"" + output + "\" key(1)attr(a;i)";
  EXPECT_EQ(twtest::ReadFileBytes(log),
            windirPath_ + "\\SYSTEM32\\CMD.EXE /V:OFF /K \"" + command + "\"\n");
  EXPECT_EQ(twtest::ReadFileBytes(log + ".done"), "0\n");
  EXPECT_EQ(twtest::ReadFileBytes(output), kCsvSorted);
  EXPECT_EQ(ClipboardText(), guidewin::WideFromNarrow(command));
}

// Run from the CSV page without keys starts nothing; the text page runs a command
// without keys after its notice, and Linesift sorts whole lines.
TEST_F(SiftguideWindowTest, RunsWithoutKeys) {
  const std::string log = InstallStandInConsole();
  const std::string input = temp_.File("lines.txt");
  twtest::WriteFileBytes(input, kCsvRecords);
  Type(csv_, 1003, input);
  Click(csv_, IDOK);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(HasText(g_seen[0], L"ソートキーが指定されていません。\nキーを追加してください。"));

  SelectTab(1);
  Type(text_, 1003, input);
  const std::string output = Text(text_, 1005);
  Click(text_, IDOK);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_TRUE(
      HasText(g_seen[1], L"ソートキーが指定されていないため\n★行全体をキーとしてソートします。"));
  ASSERT_TRUE(WaitForFile(log + ".done", 60000));
  EXPECT_EQ(twtest::ReadFileBytes(log), windirPath_ + "\\SYSTEM32\\CMD.EXE /V:OFF /K \"\"" +
                                            programFolder_ + "Linesift.exe\" \"" + input + "\" \"" +
                                            output + "\"\"\n")
      << "only the text page's run may have started";
  EXPECT_EQ(twtest::ReadFileBytes(output), kCsvSorted);
}

// Runs the console line of a command through the system's real command interpreter,
// with "/C" in place of "/K" so that it ends, in `folder`, and waits for it.
DWORD RunThroughRealCmd(const std::string& command, const std::string& folder) {
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string line = guidewin::ConsoleRunLine(windows, command);
  const std::size_t keep = line.find(" /K ");
  if (keep == std::string::npos) return 9999;
  line.replace(keep, 4, " /C ");
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &startup, &process)) {
    return 9998;
  }
  WaitForSingleObject(process.hProcess, 120000);
  DWORD status = 9997;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

// The command that the CSV page copies, run by the real CMD.EXE as the page runs it,
// writes the output shown and nothing else, for names that CMD.EXE reads specially
// outside quotes ("%VAR%", "!VAR!", "&", "^", blanks) and names whose second byte
// is 0x5C; the work folder holds "%VAR%" too. A name with a quote is refused.
TEST_F(SiftguideWindowTest, TheRealCmdRunsExactlyTheCommandShown) {
  twtest::ScopedEnv probe("TW_PROBE", "expanded");
  const std::string work = temp_.path() + "\\" + NarrowFromWide(L"作業 %TW_PROBE%");
  ASSERT_TRUE(CreateDirectoryA(work.c_str(), nullptr));
  const wchar_t* const names[] = {L"%TW_PROBE% 入力", L"!TW_PROBE!", L"a & mkdir pwned & rem b",
                                  L"^caret (1) %", L"表ソ"};
  for (const wchar_t* name : names) {
    const std::string folder = temp_.path() + "\\" + NarrowFromWide(name);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    const std::string input = folder + "\\" + NarrowFromWide(L"売上 %TW_PROBE%.csv");
    twtest::WriteFileBytes(input, kCsvRecords);
    Type(csv_, 1003, input);
    const std::string output = Text(csv_, 1005);
    Type(csv_, 1019, work);
    Click(csv_, 1008);
    Type(csv_, 1006, "1");
    Click(csv_, 1014);
    Click(csv_, 3);
    const std::string command = NarrowFromWide(ClipboardText());
    EXPECT_EQ(RunThroughRealCmd(command, temp_.path()), 0u) << command;
    EXPECT_EQ(twtest::ReadFileBytes(output), kCsvSorted) << command;
    Click(csv_, IDCANCEL);  // the key list starts empty for the next name
  }
  for (const std::string& entry : temp_.Entries()) {
    EXPECT_NE(entry, "pwned") << "a second command ran";
    EXPECT_EQ(entry.find("expanded"), std::string::npos) << "a variable was expanded";
  }
  EXPECT_TRUE(g_seen.empty());

  // A quote in the output box ends no quoting: the page refuses it.
  const std::wstring before = ClipboardText();
  Type(csv_, 1005, temp_.path() + "\\o.csv\" & mkdir pwned & rem \"");
  Click(csv_, 3);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(HasText(g_seen[0],
                      L"★出力ファイルに使えない文字が含まれています。\n\n"
                      L"・ファイル名とフォルダ名には \" < > | * ? と制御文字は使えません"));
  EXPECT_EQ(ClipboardText(), before);
}

// The delimiter reaches CMD.EXE only as two hexadecimal digits: "&x" is refused, and
// "7c" sorts a file of "|"-separated fields.
TEST_F(SiftguideWindowTest, TheDelimiterReachesTheRealCmdOnlyAsHexDigits) {
  const std::string input = temp_.File("bars.csv");
  twtest::WriteFileBytes(input, "3|c\r\n1|a\r\n2|b\r\n");
  Type(csv_, 1003, input);
  const std::string output = Text(csv_, 1005);
  Type(csv_, 1006, "1");
  Click(csv_, 1014);
  Type(csv_, 1022, "&x");
  Click(csv_, 3);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(HasText(g_seen[0],
                      L"★デリミタが正しくありません。\n\n・16進数2桁（01～FF）で指定してください"));
  Type(csv_, 1022, "7c");
  Click(csv_, 3);
  const std::string command = NarrowFromWide(ClipboardText());
  EXPECT_NE(command.find(" {0x7c}"), std::string::npos) << command;
  EXPECT_EQ(RunThroughRealCmd(command, temp_.path()), 0u) << command;
  EXPECT_EQ(twtest::ReadFileBytes(output), "1|a\r\n2|b\r\n3|c\r\n");
  EXPECT_EQ(g_seen.size(), 1u);
}

// ---- colours and drawing ----

struct Colour {
  int page;  // 0 main window, 1 CSV page, 2 text page
  int id;    // 0: the dialog itself
  UINT message;
  COLORREF text;
  COLORREF brush;
};

COLORREF BrushColour(HBRUSH brush) {
  LOGBRUSH logBrush = {};
  GetObjectW(brush, sizeof logBrush, &logBrush);
  return logBrush.lbColor;
}

TEST_F(SiftguideWindowTest, ControlColoursFollowTheTable) {
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255), green = RGB(0, 90, 20),
                 blue = RGB(0, 0, 255), grey = RGB(240, 240, 240), lavender = RGB(230, 230, 240);
  const Colour colours[] = {
      {0, 0, WM_CTLCOLORDLG, black, white},
      {0, IDC_PAGE_LABEL, WM_CTLCOLORSTATIC, green, white},
      {1, 0, WM_CTLCOLORDLG, black, white},
      {1, 1024, WM_CTLCOLORSTATIC, RGB(0, 255, 0), black},
      {1, 1026, WM_CTLCOLORSTATIC, RGB(0, 255, 0), black},
      {1, 1042, WM_CTLCOLORSTATIC, white, black},
      {1, 1010, WM_CTLCOLORSTATIC, blue, white},
      {1, 1046, WM_CTLCOLORSTATIC, green, white},
      {1, 1047, WM_CTLCOLORSTATIC, green, white},
      {1, 1034, WM_CTLCOLORSTATIC, blue, grey},
      {1, 1040, WM_CTLCOLORSTATIC, green, grey},
      {1, 1051, WM_CTLCOLORSTATIC, green, white},
      {1, 1049, WM_CTLCOLORSTATIC, black, white},
      {1, 1016, WM_CTLCOLORSTATIC, black, RGB(200, 255, 255)},
      {1, 1013, WM_CTLCOLORSTATIC, black, grey},
      {1, 1052, WM_CTLCOLORSTATIC, black, grey},
      {1, 1022, WM_CTLCOLOREDIT, black, lavender},
      {1, 1003, WM_CTLCOLOREDIT, black, lavender},
      {2, 1030, WM_CTLCOLORSTATIC, green, white},  // "UTF-8" on the text page
      {2, 1044, WM_CTLCOLORSTATIC, green, white},  // "しない"
      {2, 1046, WM_CTLCOLORSTATIC, black, grey},   // the record length label
      {2, 1043, WM_CTLCOLORSTATIC, green, white},
      {2, 1018, WM_CTLCOLOREDIT, black, lavender},
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Colour& c : colours) {
    HWND dialog = c.page == 0 ? main_ : c.page == 1 ? csv_ : text_;
    HWND control = c.id == 0 ? dialog : GetDlgItem(dialog, c.id);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    const LRESULT brush = SendMessageW(dialog, c.message, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(control));
    ASSERT_NE(brush, 0) << c.page << ":" << c.id;
    EXPECT_EQ(BrushColour(reinterpret_cast<HBRUSH>(brush)), c.brush) << c.page << ":" << c.id;
    if (c.message != WM_CTLCOLORDLG) {
      EXPECT_EQ(GetTextColor(dc), c.text) << c.page << ":" << c.id;
    }
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << c.page << ":" << c.id;
  }
  // The same brush each time: made once.
  const LRESULT first = SendMessageW(csv_, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(SendMessageW(csv_, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), 0), first);
  DeleteDC(dc);
}

// The owner-drawn buttons: the fill colour, the white text, and the sunken edge and
// focus rectangle while pressed with the focus.
TEST_F(SiftguideWindowTest, OwnerDrawnButtonsPaintTheirColours) {
  constexpr int kWidth = 100, kHeight = 30;
  struct Case {
    int id;
    COLORREF fill;
  };
  for (const Case& c : {Case{1014, RGB(0, 90, 20)}, Case{IDOK, RGB(0, 10, 60)}}) {
    for (UINT state : {0u, static_cast<UINT>(ODS_FOCUS | ODS_SELECTED)}) {
      HDC screen = GetDC(nullptr);
      HDC dc = CreateCompatibleDC(screen);
      HBITMAP bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
      ReleaseDC(nullptr, screen);
      HGDIOBJ old = SelectObject(dc, bitmap);
      DRAWITEMSTRUCT item = {};
      item.CtlType = ODT_BUTTON;
      item.CtlID = static_cast<UINT>(c.id);
      item.itemAction = ODA_DRAWENTIRE;
      item.itemState = state;
      item.hwndItem = GetDlgItem(csv_, c.id);
      item.hDC = dc;
      item.rcItem = RECT{0, 0, kWidth, kHeight};
      SendMessageW(csv_, WM_DRAWITEM, static_cast<WPARAM>(c.id), reinterpret_cast<LPARAM>(&item));
      EXPECT_EQ(GetPixel(dc, 8, 6), c.fill) << c.id;
      int brightPixels = 0;  // the white text, smoothed at its edges
      for (int x = 10; x < kWidth - 10; ++x) {
        for (int y = 6; y < kHeight - 6; ++y) {
          const COLORREF p = GetPixel(dc, x, y);
          brightPixels += GetRValue(p) + GetGValue(p) + GetBValue(p) > 600;
        }
      }
      EXPECT_GT(brightPixels, 20) << c.id << ": the text is white";
      // The edge: raised (light outside top-left) or sunken (dark outside top-left).
      const COLORREF corner = GetPixel(dc, 1, 1);
      EXPECT_NE(corner, c.fill);
      int focusPixels = 0;
      for (int y = 4; y < kHeight - 4; ++y) focusPixels += GetPixel(dc, 4, y) != c.fill;
      if (state == 0) {
        EXPECT_EQ(focusPixels, 0) << c.id;
      } else {
        EXPECT_GT(focusPixels, 0) << c.id << ": the focus rectangle";
      }
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
  }
}

// ---- the system's dialogs ----

// The entries of the file dialog's list of file types (cmb1), one per line.
std::wstring FileTypes(HWND dialog) {
  std::wstring types;
  const LRESULT count = SendDlgItemMessageW(dialog, 0x470, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t entry[128] = L"";
    SendDlgItemMessageW(dialog, 0x470, CB_GETLBTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(entry));
    types += entry + std::wstring(L"\n");
  }
  return types;
}

// Runs `action` on the dialog a moment after it was activated, from the dialog's
// own message loop, once it has filled in its controls.
HWND g_later = nullptr;
std::function<void(HWND)> g_laterAction;
void CALLBACK RunLater(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  g_laterAction(g_later);
}
void AnswerLater(HWND dialog, std::function<void(HWND)> action) {
  g_later = dialog;
  g_laterAction = std::move(action);
  SetTimer(nullptr, 0, 300, RunLater);
}

// Answers the file dialog with a name in its name box.
void AnswerFileDialog(HWND dialog, const std::wstring& name) {
  SetDlgItemTextW(dialog, 0x47c, name.c_str());  // cmb13, the Explorer-style name box
  SetDlgItemTextW(dialog, 0x480, name.c_str());  // edt1, the older name box
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(SiftguideWindowTest, OutputChooserAppendsThePageExtension) {
  struct Case {
    const wchar_t* chosen;
    const char* expected;  // under the temporary folder
  };
  const Case cases[] = {
      {L"data", "data.csv"}, {L"data.CSV", "data.CSV"}, {L"data.txt", "data.txt.csv"}};
  std::wstring filter;
  for (const Case& c : cases) {
    const std::wstring chosen = guidewin::WideFromNarrow(temp_.path()) + L"\\" + c.chosen;
    g_answer = [&chosen, &filter](HWND dialog) {
      AnswerLater(dialog, [&chosen, &filter](HWND later) {
        filter = FileTypes(later);
        AnswerFileDialog(later, chosen);
      });
    };
    Click(csv_, 1017);
    EXPECT_EQ(Text(csv_, 1005), temp_.File(c.expected));
  }
  ASSERT_EQ(g_seen.size(), 3u);
  EXPECT_EQ(filter, L"csv(*.csv)\n");

  // Cancelling keeps the box.
  g_answer = [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  Click(csv_, 1017);
  EXPECT_EQ(Text(csv_, 1005), temp_.File("data.txt.csv"));
}

TEST_F(SiftguideWindowTest, InputChooserSetsTheInput) {
  const std::string input = temp_.File("in.csv");
  twtest::WriteFileBytes(input, kCsvRecords);
  const std::wstring chosen = guidewin::WideFromNarrow(input);
  std::wstring filter;
  g_answer = [&chosen, &filter](HWND dialog) {
    AnswerLater(dialog, [&chosen, &filter](HWND later) {
      filter = FileTypes(later);
      AnswerFileDialog(later, chosen);
    });
  };
  Click(csv_, 1004);
  EXPECT_EQ(filter, L"*(*.*)\n");
  EXPECT_EQ(Text(csv_, 1003), input);
  EXPECT_EQ(Text(csv_, 1020), "3");
  g_answer = [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  Click(csv_, 1004);
  EXPECT_EQ(Text(csv_, 1003), input);
}

// The folder browser opens with its title at the start folder (TEMP): confirming it
// at once gives that folder; cancelling it puts TEMP back too, over a typed folder.
TEST_F(SiftguideWindowTest, FolderBrowserStartsAtTemp) {
  const std::string temp = EnvironmentValue("TEMP");
  Type(csv_, 1019, "D:\\elsewhere");
  Click(csv_, 1021);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_TRUE(HasText(g_seen[0], L"ソートの作業フォルダを指定"));
  EXPECT_EQ(lstrcmpiA(Text(csv_, 1019).c_str(), temp.c_str()), 0) << Text(csv_, 1019);
  Type(csv_, 1019, "D:\\elsewhere");
  g_answer = [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); };
  Click(csv_, 1021);
  EXPECT_EQ(Text(csv_, 1019), temp);
}

}  // namespace
