// The desktop actions of the wizard's Win32 front end: message boxes, the console
// that runs a command, the clipboard, the file and folder choosers and the names of
// dropped files. Narrow texts are in the ANSI code page (932), message texts UTF-8.
#pragma once

// <windows.h> comes before the other system headers, which need its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

namespace guidewin {

std::wstring WideFromUtf8(const std::string& text);
// The ANSI code page's text as UTF-16.
std::wstring WideFromNarrow(const std::string& text);
std::string NarrowFromWide(const std::wstring& text);

// A modal message box with one OK button.
void ShowUtf8Message(HWND owner, const std::string& textUtf8, const std::string& captionUtf8);

// "<windir>\SYSTEM32\CMD.EXE /V:OFF /K "<command>"": the command interpreter removes
// the outer quotes and runs the rest, and keeps its window open afterwards. Delayed
// expansion is off, so a "!" in a path stays a "!" whatever the registry says.
std::string ConsoleRunLine(const std::string& windir, const std::string& command);
// Starts the command in a console window of its own and returns at once; starts
// nothing when the command is empty or the environment has no `windir`.
void RunInConsole(const std::string& command);

// Replaces the clipboard's content with the command as Unicode text.
void CopyToClipboard(const std::string& command);

// The file-open dialog listing all files: the chosen path, or empty.
std::string ChooseInputFile();
// The file-save dialog listing the files with `extension`: the chosen path (or
// empty), and the extension that the dialog reports for it, without the dot.
std::string ChooseOutputFile(const std::string& extension, std::string* chosenExtension);
// The folder browser, starting at `startFolder` when it is not empty: the picked
// folder, or empty when the user cancelled.
std::string ChooseFolder(const std::string& startFolder);

// The names of a drop, in the order the system gives them; finishes the drop.
std::vector<std::string> TakeDroppedNames(HDROP drop);

}  // namespace guidewin
