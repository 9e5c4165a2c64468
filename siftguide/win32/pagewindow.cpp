// The wizard's pages as Win32 child dialogs. See pagewindow.h.
//
// Every event goes to the page's controller: a change of an edit box's text
// (EN_CHANGE, also raised by SetDlgItemTextA while the controller writes a box, which
// is what the controller's echo guard relies on), a button click, a timer and a drop.
// The view only reads and writes the controls and performs the desktop actions.
#include "siftguide/win32/pagewindow.h"

#include <shellapi.h>

#include <algorithm>
#include <initializer_list>

#include "siftguide/win32/desktop.h"
#include "siftguide/win32/resource.h"

namespace guidewin {
namespace {

// A linear search of the list; an empty list matches nothing, and an id listed twice matches the
// same as once.
bool IsOneOf(int id, std::initializer_list<int> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The boxes the user types into, drawn on lavender.
constexpr std::initializer_list<int> kTypedBoxes = {1003, 1005, 1006, 1009, 1018, 1019, 1022, 1048};

}  // namespace

// The five brushes are made when the PageWindow is constructed, before its page exists, and live
// as long as it does. The colour handlers hand them to the system, which paints with them but does
// not delete them.
PageBrushes::PageBrushes()
    : white(CreateSolidBrush(RGB(255, 255, 255))),
      black(CreateSolidBrush(RGB(0, 0, 0))),
      grey(CreateSolidBrush(RGB(240, 240, 240))),
      lavender(CreateSolidBrush(RGB(230, 230, 240))),
      cyan(CreateSolidBrush(RGB(200, 255, 255))) {}

PageBrushes::~PageBrushes() {
  for (HBRUSH brush : {white, black, grey, lavender, cyan}) DeleteObject(brush);
}

// The controller gets `this` as its view before the page window exists; page_ stays null until
// Create runs.
PageWindow::PageWindow(guide::PageKind kind, const guide::CommandContext& context)
    : controller_(kind, this, context) {}

// The controller's kind picks the template: 104 for a CSV page, 105 otherwise. WM_INITDIALOG runs
// SetUp before CreateDialogParamW returns, so page_ is already set by then.
HWND PageWindow::Create(HINSTANCE instance, HWND parent) {
  const int templateId = controller_.Kind() == guide::PageKind::kCsv ? IDD_CSV_PAGE : IDD_TEXT_PAGE;
  return CreateDialogParamW(instance, MAKEINTRESOURCEW(templateId), parent, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

// The pointer goes into DWLP_USER before SetUp runs. This lets the EN_CHANGE messages raised while
// the controller fills the boxes come back through HandleMessage. Messages that arrive before
// WM_INITDIALOG find no pointer and return FALSE, which leaves them to the dialog manager.
INT_PTR CALLBACK PageWindow::DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(page, DWLP_USER, lParam);
    PageWindow* self = reinterpret_cast<PageWindow*>(lParam);
    self->page_ = page;
    self->SetUp();
    return TRUE;
  }
  PageWindow* self = reinterpret_cast<PageWindow*>(GetWindowLongPtrW(page, DWLP_USER));
  return self ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

// The controller's set-up, then the coloured buttons.
void PageWindow::SetUp() {
  controller_.Initialize();
  // The two CCButtons take the add-key and run buttons with their colours; OnDrawItem passes each
  // of them its WM_DRAWITEM.
  addKeyButton_.Attach(GetDlgItem(page_, guide::id::kAddKey), RGB(0, 90, 20), RGB(255, 255, 255));
  runButton_.Attach(GetDlgItem(page_, guide::id::kRun), RGB(0, 10, 60), RGB(255, 255, 255));
}

// For the colour messages the return value is the brush to paint with. FALSE leaves the colours to
// the default handling.
INT_PTR PageWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_TIMER:
      controller_.TimerFired(static_cast<int>(wParam));
      return TRUE;
    case WM_DROPFILES:
      // TakeDroppedNames finishes the drop before the controller sees the names.
      controller_.FilesDropped(TakeDroppedNames(reinterpret_cast<HDROP>(wParam)));
      return TRUE;
    case WM_DRAWITEM:
      return OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_CTLCOLORDLG:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return reinterpret_cast<INT_PTR>(brushes_.white);
    case WM_CTLCOLOREDIT:
      return EditColour(reinterpret_cast<HDC>(wParam),
                        GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    case WM_CTLCOLORSTATIC:
      return StaticColour(reinterpret_cast<HDC>(wParam),
                          GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX:
      // Buttons, list boxes, scroll bars and message boxes keep the default colours; only their
      // text background mode changes.
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      return FALSE;
    default:
      return FALSE;
  }
}

// Notifications other than text changes and clicks, such as focus changes, are dropped here.
void PageWindow::OnCommand(int id, int code) {
  if (code == EN_CHANGE) {
    controller_.TextChanged(id);
  } else if (code == BN_CLICKED) {
    controller_.Clicked(id);
  }
}

// Owner-drawn controls other than the two CCButtons get FALSE, which leaves their drawing to the
// system.
INT_PTR PageWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.hwndItem == addKeyButton_.Handle()) {
    addKeyButton_.Draw(item);
  } else if (item.hwndItem == runButton_.Handle()) {
    runButton_.Draw(item);
  } else {
    return FALSE;
  }
  return TRUE;
}

// Every edit box gets black text. Boxes in kTypedBoxes get lavender and the rest white: 1022 is on
// lavender, 1004 on white.
INT_PTR PageWindow::EditColour(HDC dc, int id) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  return reinterpret_cast<INT_PTR>(IsOneOf(id, kTypedBoxes) ? brushes_.lavender : brushes_.white);
}

// Labels, read-only boxes, radio buttons and group frames; the first matching row
// decides.
INT_PTR PageWindow::StaticColour(HDC dc, int id) {
  // An id that matches several rows takes the first one. For example, an options.utf8 equal to
  // 1032 would be green on white, not blue on grey. An id that matches no row stays black on grey.
  const guide::OptionIds& options = controller_.Options();
  const COLORREF green = RGB(0, 90, 20);
  const COLORREF blue = RGB(0, 0, 255);
  COLORREF text = RGB(0, 0, 0);
  HBRUSH brush = brushes_.grey;
  if (IsOneOf(id, {1024, 1025, 1026})) {
    text = RGB(0, 255, 0), brush = brushes_.black;
  } else if (id == 1042) {
    text = RGB(255, 255, 255), brush = brushes_.black;
  } else if (IsOneOf(id, {1011, 1012, 1007, 1008, 1010})) {
    text = blue, brush = brushes_.white;
  } else if (IsOneOf(id, {options.shiftJis, options.wide, options.utf8, options.caseSensitive,
                          options.ignoreCase, guide::id::kHeaderRow, guide::id::kUnique})) {
    text = green, brush = brushes_.white;
  } else if (IsOneOf(id, {1032, 1034})) {
    text = blue, brush = brushes_.grey;
  } else if (IsOneOf(id, {1036, 1037, 1038, 1039, 1040, 1055})) {
    text = green, brush = brushes_.grey;
  } else if (IsOneOf(id, {1043, 1050, 1051})) {
    text = green, brush = brushes_.white;
  } else if (id == 1049) {
    brush = brushes_.white;
  } else if (id == guide::id::kCommand) {
    brush = brushes_.cyan;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  return reinterpret_cast<INT_PTR>(brush);
}

// The buffer holds one byte more than the reported length, for the terminator. Resizing to the
// count actually copied drops that terminator and trims any excess when the reported length was
// larger. An empty box gives a one-byte buffer and an empty string.
std::string PageWindow::Text(int id) {
  const int length = GetWindowTextLengthA(GetDlgItem(page_, id));
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const UINT got = GetDlgItemTextA(page_, id, &text[0], length + 1);
  text.resize(got);
  return text;
}

// The edit box's EN_CHANGE reaches controller_.TextChanged through OnCommand before this call
// returns.
void PageWindow::SetText(int id, const std::string& text) {
  SetDlgItemTextA(page_, id, text.c_str());
}

void PageWindow::LimitText(int id, int characters) {
  SendDlgItemMessageA(page_, id, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

bool PageWindow::IsChecked(int id) {
  return IsDlgButtonChecked(page_, id) == BST_CHECKED;
}

void PageWindow::SetChecked(int id, bool checked) {
  SendDlgItemMessageA(page_, id, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void PageWindow::Show(int id, bool visible) {
  ShowWindow(GetDlgItem(page_, id), visible ? SW_SHOW : SW_HIDE);
}

void PageWindow::ShowMessage(const std::string& textUtf8, const std::string& captionUtf8) {
  ShowUtf8Message(page_, textUtf8, captionUtf8);
}

// Starting a timer with the id of one that is running on this page replaces it. Each tick arrives
// as WM_TIMER with that id.
void PageWindow::StartTimer(int timerId, int milliseconds) {
  SetTimer(page_, static_cast<UINT_PTR>(timerId), static_cast<UINT>(milliseconds), nullptr);
}

void PageWindow::StopTimer(int timerId) {
  KillTimer(page_, static_cast<UINT_PTR>(timerId));
}

// Bit 0 is set when the key was pressed since the previous query, and each query clears it. Any
// key other than Enter maps to Escape.
bool PageWindow::KeyPressedSinceLastQuery(guide::GuardKey key) {
  const int virtualKey = key == guide::GuardKey::kEnter ? VK_RETURN : VK_ESCAPE;
  return (GetAsyncKeyState(virtualKey) & 1) != 0;
}

// Hours, minutes and seconds of the local time; the milliseconds are dropped.
guide::TimeOfDay PageWindow::Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return guide::TimeOfDay{now.wHour, now.wMinute, now.wSecond};
}

// The guidewin:: qualifier calls the free function from desktop.h; without it, this override would
// call itself.
void PageWindow::CopyToClipboard(const std::string& command) {
  guidewin::CopyToClipboard(command);
}

void PageWindow::RunInConsole(const std::string& command) {
  guidewin::RunInConsole(command);
}

std::string PageWindow::ChooseInputFile() {
  return guidewin::ChooseInputFile();
}

std::string PageWindow::ChooseOutputFile(const std::string& extension,
                                         std::string* chosenExtension) {
  return guidewin::ChooseOutputFile(extension, chosenExtension);
}

std::string PageWindow::ChooseFolder(const std::string& startFolder) {
  return guidewin::ChooseFolder(startFolder);
}

// ExitProcess ends the process at once, so no window is destroyed and no destructor of the pages
// or the main window runs.
void PageWindow::EndProgram(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace guidewin
