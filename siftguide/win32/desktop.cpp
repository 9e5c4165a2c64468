// The desktop actions of the wizard's Win32 front end. See desktop.h.
#include "siftguide/win32/desktop.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

namespace guidewin {
namespace {

// Two-call pattern: the first call measures the UTF-16 length, the second fills the buffer. Empty
// input returns early because a zero-length conversion reports failure. Input the code page cannot
// convert yields a count of 0 and an empty result.
std::wstring WideFrom(UINT codePage, const std::string& text) {
  if (text.empty()) return std::wstring();
  const int units =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  return wide;
}

// The file dialogs' flags: Explorer style, resizable, no read-only box.
constexpr DWORD kFileDialogFlags =
    OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_EXPLORER | OFN_ENABLESIZING;

// "<ext>(*.<ext>)\0*.<ext>\0\0": one filter entry.
std::string FilterFor(const std::string& extension) {
  // The NULs are added with push_back because appending a literal "\0" with += would stop at the
  // NUL and add nothing. For "csv" the result is "csv(*.csv)", NUL, "*.csv", NUL, NUL.
  std::string filter = extension + "(*." + extension + ")";
  filter.push_back('\0');
  filter += "*." + extension;
  filter.push_back('\0');
  filter.push_back('\0');
  return filter;
}

// Selects the start folder once the folder browser has set itself up.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  // data is the start folder pointer set in ChooseFolder; it is sent only once the browser reports
  // it is initialized.
  if (message == BFFM_INITIALIZED && data != 0) {
    SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
  }
  return 0;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  return WideFrom(CP_UTF8, text);
}

std::wstring WideFromNarrow(const std::string& text) {
  return WideFrom(CP_ACP, text);
}

// Same two-call pattern in the other direction, into the ANSI code page. Characters that code page
// lacks become its default character.
std::string NarrowFromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &narrow[0], bytes,
                      nullptr, nullptr);
  return narrow;
}

void ShowUtf8Message(HWND owner, const std::string& textUtf8, const std::string& captionUtf8) {
  MessageBoxW(owner, WideFromUtf8(textUtf8).c_str(), WideFromUtf8(captionUtf8).c_str(), MB_OK);
}

// /V:OFF turns off delayed expansion, so ! in the command stays literal, and /K keeps the console
// open after the command ends. With windir C:\Windows and command x, this gives
// C:\Windows\SYSTEM32\CMD.EXE /V:OFF /K "x".
std::string ConsoleRunLine(const std::string& windir, const std::string& command) {
  return windir + "\\SYSTEM32\\CMD.EXE /V:OFF /K \"" + command + "\"";
}

void RunInConsole(const std::string& command) {
  char windir[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("windir", windir, sizeof windir);
  // GetEnvironmentVariableA returns the required size when the value does not fit, so a length of
  // at least the buffer size means the value was not copied. Such a command is not run.
  if (command.empty() || length == 0 || length >= sizeof windir) return;
  std::string line = ConsoleRunLine(windir, command);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA may write into its command-line argument, hence the mutable buffer. The handles
  // are closed at once, so the console runs on its own and is never waited for.
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr,
                     nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// The command is text of the ANSI code page (932), converted as that code page
// says; the block holds the UTF-16 text with its terminating zero.
void CopyToClipboard(const std::string& command) {
  const std::wstring wide = WideFromNarrow(command);
  // The size counts the terminating zero that c_str() supplies, so the copy ends the clipboard
  // text.
  const SIZE_T bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return;
  void* memory = GlobalLock(block);
  if (!memory) {
    GlobalFree(block);
    return;
  }
  CopyMemory(memory, wide.c_str(), bytes);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // Once SetClipboardData succeeds, the system owns the block, so it is freed here only when that
  // call fails.
  if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  CloseClipboard();
}

std::string ChooseInputFile() {
  char path[MAX_PATH] = "";
  // With "*" the filter is "*(*.*)" matching *.*, so every file is offered.
  const std::string filter = FilterFor("*");
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.Flags = kFileDialogFlags;
  if (!GetOpenFileNameA(&dialog)) return std::string();
  return path;
}

// chosenExtension must be non-null. It is cleared first so that it is empty when the dialog is
// cancelled.
std::string ChooseOutputFile(const std::string& extension, std::string* chosenExtension) {
  char path[MAX_PATH] = "";
  const std::string filter = FilterFor(extension);
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.Flags = kFileDialogFlags;
  chosenExtension->clear();
  if (!GetSaveFileNameA(&dialog)) return std::string();
  // nFileExtension is the offset of the text after the last dot, or 0 when there is none. For
  // C:\out\a.txt it is 9, giving "txt".
  if (dialog.nFileExtension > 0 && dialog.nFileExtension < sizeof path) {
    *chosenExtension = path + dialog.nFileExtension;
  }
  return path;
}

std::string ChooseFolder(const std::string& startFolder) {
  // The title is converted to the ANSI code page because the browser is called through its ANSI
  // form.
  const std::string title = NarrowFromWide(L"ソートの作業フォルダを指定");
  BROWSEINFOA browse = {};
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = BrowseCallback;
  // The pointer into startFolder stays valid because the browser is modal and returns before this
  // function does.
  browse.lParam = startFolder.empty() ? 0 : reinterpret_cast<LPARAM>(startFolder.c_str());
  LPITEMIDLIST picked = SHBrowseForFolderA(&browse);
  if (!picked) return std::string();
  char path[MAX_PATH] = "";
  // The item list is freed whether or not it named a file-system path.
  const bool named = SHGetPathFromIDListA(picked, path);
  CoTaskMemFree(picked);
  return named ? std::string(path) : std::string();
}

std::vector<std::string> TakeDroppedNames(HDROP drop) {
  std::vector<std::string> names;
  // Index 0xFFFFFFFF asks for the number of dropped files rather than a name.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    // The queried length excludes the terminator, hence the extra byte.
    std::string name(length + 1, '\0');
    const UINT got = DragQueryFileA(drop, i, &name[0], length + 1);
    name.resize(got);
    names.push_back(name);
  }
  // DragFinish releases the drop handle, so the caller must not use it after this call.
  DragFinish(drop);
  return names;
}

}  // namespace guidewin
