// The wizard's main window and its about box. See mainwindow.h.
#include "siftguide/win32/mainwindow.h"

#include <commctrl.h>

#include <algorithm>

#include "siftguide/win32/resource.h"

namespace guidewin {
namespace {

// The tab items' texts, each between two ideographic spaces.
const wchar_t kCsvTabText[] = L"\u3000CSVファイルのソートコマンド作成\u3000";
const wchar_t kTextTabText[] = L"\u3000TEXTファイルのソートコマンド作成\u3000";

INT_PTR CALLBACK AboutProc(HWND about, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(about, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// True when the key was pressed since the previous query: the guarded buttons then
// ignore the click that the key made.
bool KeyPressedSinceLastQuery(int virtualKey) {
  return (GetAsyncKeyState(virtualKey) & 1) != 0;
}

}  // namespace

std::string ManualCommandLine(const std::string& programFolder) {
  const std::string document = programFolder + "Tarnwick.pdf";
  return "C:\\Windows\\System32\\cmd.exe /c \"" + document + "\"";
}

void OpenManual(const std::string& programFolder) {
  std::string line = ManualCommandLine(programFolder);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                     &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

MainWindow::MainWindow(HINSTANCE instance, const std::string& programFolder)
    : instance_(instance),
      programFolder_(programFolder),
      icon_(LoadIconW(instance, MAKEINTRESOURCEW(IDI_SIFTGUIDE))),
      whiteBrush_(CreateSolidBrush(RGB(255, 255, 255))),
      csvPage_(guide::PageKind::kCsv,
               guide::CommandContext{guide::CommandStyle::kWindows, programFolder}),
      textPage_(guide::PageKind::kText,
                guide::CommandContext{guide::CommandStyle::kWindows, programFolder}) {}

MainWindow::~MainWindow() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
  DeleteObject(whiteBrush_);
}

INT_PTR MainWindow::RunModal() {
  return DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

HWND MainWindow::CreateModeless() {
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_MAIN), nullptr, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    MainWindow* self = reinterpret_cast<MainWindow*>(lParam);
    self->window_ = window;
    self->SetUp();
    return TRUE;
  }
  MainWindow* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return FALSE;
      DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_ABOUTBOX), window_, AboutProc, 0);
      return TRUE;
    case WM_PAINT:
      return PaintMinimised();
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != IDC_TAB || header->code != static_cast<UINT>(TCN_SELCHANGE)) {
        return FALSE;
      }
      ShowPage(static_cast<int>(SendDlgItemMessageW(window_, IDC_TAB, TCM_GETCURSEL, 0, 0)));
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
      return ControlColour(message, reinterpret_cast<HDC>(wParam));
    default:
      return FALSE;
  }
}

// Set-up on WM_INITDIALOG.
void MainWindow::SetUp() {
  AddAboutItem();
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  PlaceHeader();
  InsertTabItems();
  CreatePages();
  ShowPage(0);
}

void MainWindow::AddAboutItem() {
  wchar_t text[256] = L"";
  if (LoadStringW(instance_, IDS_ABOUTBOX, text, 256) <= 0 || text[0] == L'\0') return;
  HMENU menu = GetSystemMenu(window_, FALSE);
  if (!menu) return;
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
}

// The header picture covers the area that the hidden static 1002 marks.
void MainWindow::PlaceHeader() {
  HWND area = GetDlgItem(window_, IDC_HEADER_AREA);
  RECT r;
  GetClientRect(area, &r);
  SetWindowPos(GetDlgItem(window_, IDC_HEADER_PICTURE), HWND_TOP, r.left, r.top, r.right - 4,
               r.bottom, SWP_SHOWWINDOW);
  ShowWindow(area, SW_HIDE);
}

void MainWindow::InsertTabItems() {
  HWND tab = GetDlgItem(window_, IDC_TAB);
  const wchar_t* texts[] = {kCsvTabText, kTextTabText};
  for (int i = 0; i < 2; ++i) {
    TCITEMW item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(texts[i]);
    SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

namespace {

// The tab control's display area in its own client coordinates (TCM_ADJUSTRECT).
RECT DisplayArea(HWND tab) {
  RECT r;
  GetClientRect(tab, &r);
  SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Makes a window wider and taller by the given pixels, its top left corner kept.
void GrowWindow(HWND window, int wider, int taller) {
  RECT r;
  GetWindowRect(window, &r);
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left + wider, r.bottom - r.top + taller,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The pages are children of the tab control and fill its display area, which the
// tab control itself reports. When the display area is smaller than a page (a
// dialog font or a scaling other than the templates were drawn for), the tab control
// and the window grow by the difference, so that no control of a page is clipped.
void MainWindow::CreatePages() {
  HWND tab = GetDlgItem(window_, IDC_TAB);
  csvPage_.Create(instance_, tab);
  textPage_.Create(instance_, tab);
  RECT page;
  GetWindowRect(csvPage_.Handle(), &page);  // the size its template gives
  RECT r = DisplayArea(tab);
  const int wider = std::max(0, static_cast<int>((page.right - page.left) - (r.right - r.left)));
  const int taller = std::max(0, static_cast<int>((page.bottom - page.top) - (r.bottom - r.top)));
  if (wider > 0 || taller > 0) {
    GrowWindow(tab, wider, taller);
    GrowWindow(window_, wider, taller);
    r = DisplayArea(tab);
  }
  for (HWND page : {csvPage_.Handle(), textPage_.Handle()}) {
    MoveWindow(page, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void MainWindow::ShowPage(int item) {
  if (item != 0 && item != 1) return;
  ShowWindow(csvPage_.Handle(), item == 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(textPage_.Handle(), item == 1 ? SW_SHOW : SW_HIDE);
  SetDlgItemTextA(window_, IDC_PAGE_LABEL, item == 0 ? " CSV " : " TXT ");
}

void MainWindow::OnCommand(int id) {
  if (id == IDOK) {
    if (!KeyPressedSinceLastQuery(VK_RETURN)) OpenManual(programFolder_);
  } else if (id == IDCANCEL) {
    if (!KeyPressedSinceLastQuery(VK_ESCAPE)) EndDialog(window_, IDCANCEL);
  }
}

// While minimised the window shows its icon centred in the client area.
bool MainWindow::PaintMinimised() {
  if (!IsIconic(window_)) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(window_, &client);
  const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, icon_);
  EndPaint(window_, &paint);
  return true;
}

// White background, dark green static texts, the default colours elsewhere; text
// is always drawn without its own background.
INT_PTR MainWindow::ControlColour(UINT message, HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  if (message == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(whiteBrush_);
  if (message == WM_CTLCOLORSTATIC) {
    SetTextColor(dc, RGB(0, 90, 20));
    return reinterpret_cast<INT_PTR>(whiteBrush_);
  }
  return FALSE;
}

}  // namespace guidewin
