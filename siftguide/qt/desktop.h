// The desktop's actions for the wizard on Linux: message boxes, the file and folder
// choosers, the clipboard, a terminal window for a command, and the manual.
//
// The actions that wait for the user (message boxes, choosers) and those that reach
// outside the program (opening a document, ending the program) go through a table
// of functions that tests replace; the clipboard and the terminal are real in the
// tests too (a stand-in terminal program on PATH records what it was asked to run).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QUrl;
class QWidget;

namespace guideqt {

struct DesktopHooks {
  // A modal message box with one OK button.
  std::function<void(QWidget* owner, const QString& text, const QString& caption)> showMessage;
  // The file-open dialog with `filter` (entries split by ";;"), opened in `start`
  // when it is not empty: the chosen path, or empty.
  std::function<QString(const QString& filter, const QString& start)> chooseInputFile;
  // The file-save dialog likewise: the chosen path as the dialog gives it, or empty.
  std::function<QString(const QString& filter, const QString& start)> chooseOutputFile;
  // The folder chooser titled `title`, starting at `start`: the chosen folder, or empty.
  std::function<QString(const QString& title, const QString& start)> chooseFolder;
  // Opens a document with the desktop's program for it.
  std::function<bool(const QUrl& url)> openUrl;
  // Ends the program at once.
  std::function<void(int status)> endProgram;
};

// The hooks in use: the real dialogs and actions until a test replaces them.
DesktopHooks& Desktop();
DesktopHooks RealDesktop();

// The input chooser as RealDesktop shows it: a file-open dialog with `filter`, in
// `start` when it is not empty.
std::unique_ptr<QFileDialog> NewInputFileDialog(const QString& filter, const QString& start);

// The choosers' filter: "<ext>(*.<ext>)", one entry.
QString FileFilter(const QString& extension);
// The input chooser's filter: "すべてのファイル (*)" first, so that names without a
// dot are listed too, then the described "*(*.*)".
QString InputFileFilter();
// The folder a chooser opens in: the folder of the input box's path when that folder
// exists, else empty (the dialog's own choice).
QString ChooserStartFolder(const std::string& inputText);
// The title of the work-folder chooser.
QString FolderChooserTitle();

// Puts `text` (UTF-8) on the clipboard as Unicode text.
void CopyToClipboard(const std::string& text);

// One way to start a command in a terminal window of its own.
struct TerminalLaunch {
  QString program;  // looked up on PATH
  QStringList arguments;
};
// The terminals tried in turn for `command`, a command line for a POSIX shell. Each
// runs `sh -c <script> sh <command>`: the command reaches the shell as one argument
// and is read by it once, and the window stays open with an interactive shell after
// the command has ended.
std::vector<TerminalLaunch> TerminalLaunches(const std::string& command);
// Starts the command in the first terminal found on PATH, without waiting; false
// when none could be started.
bool RunInTerminal(const std::string& command);

// The manual beside the program, else in the installed documentation folder
// (<prefix>/share/doc/tarnwick beside <prefix>/bin); empty when neither exists.
QString ManualPath(const std::string& programFolder);
// Opens the manual with the desktop's program for PDF documents; a missing manual
// or a failed start is not reported.
void OpenManual(const std::string& programFolder);

// Path bytes and the text of a window.
QString PathText(const std::string& path);
std::string PathBytes(const QString& path);

}  // namespace guideqt
