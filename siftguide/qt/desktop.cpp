// The desktop's actions on Linux. See desktop.h.
#include "siftguide/qt/desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "siftguide/commandline.h"

namespace guideqt {
namespace {

// Runs the command given as $1, then keeps the window open with the user's shell.
const char kTerminalScript[] = "eval \"$1\"; exec \"${SHELL:-/bin/sh}\"";

// Modal through exec(), with no icon and one OK button. The plain-text format keeps Qt from taking
// a message that looks like markup for rich text.
void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

QString ChooseInputFileWithDialog(const QString& filter, const QString& start) {
  std::unique_ptr<QFileDialog> dialog = NewInputFileDialog(filter, start);
  // A cancelled dialog, or one with no selection, gives an empty string.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return QString();
  return dialog->selectedFiles().first();
}

// No overwrite question and no suffix of the dialog's own: the page decides the
// extension.
QString ChooseOutputFileWithDialog(const QString& filter, const QString& start) {
  // No parent and an empty caption; an empty string means the user cancelled.
  return QFileDialog::getSaveFileName(nullptr, QString(), start, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString ChooseFolderWithDialog(const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(nullptr, title, start);
}

void EndProgramAtOnce(int status) {
  // std::_Exit skips atexit handlers, static destructors and stream flushing, so every open C
  // output stream is flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

QStringList ShellArguments(const std::string& command) {
  // `sh -c` runs the script with the next "sh" as $0 and the command as $1, which eval reads once.
  // The command "ls -l", for example, gives sh -c <script> sh "ls -l".
  return {QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kTerminalScript),
          QStringLiteral("sh"),
          QString::fromUtf8(command.c_str(), static_cast<int>(command.size()))};
}

}  // namespace

std::unique_ptr<QFileDialog> NewInputFileDialog(const QString& filter, const QString& start) {
  auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), start);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::AnyFile);  // a name that does not exist yet too
  dialog->setNameFilter(filter);
  return dialog;
}

DesktopHooks RealDesktop() {
  DesktopHooks hooks;
  hooks.showMessage = ShowMessageBox;
  hooks.chooseInputFile = ChooseInputFileWithDialog;
  hooks.chooseOutputFile = ChooseOutputFileWithDialog;
  hooks.chooseFolder = ChooseFolderWithDialog;
  // The bool from opening the document is passed back; OpenManual ignores it.
  hooks.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  hooks.endProgram = EndProgramAtOnce;
  return hooks;
}

DesktopHooks& Desktop() {
  // Built with the real actions on the first call; tests overwrite its members through the
  // returned reference, and the change lasts for the rest of the program.
  static DesktopHooks hooks = RealDesktop();
  return hooks;
}

QString FileFilter(const QString& extension) {
  // "csv" gives "csv(*.csv)", and "*" gives "*(*.*)".
  return QStringLiteral("%1(*.%1)").arg(extension);
}

QString InputFileFilter() {
  return QStringLiteral("すべてのファイル (*)") + QStringLiteral(";;") +
         FileFilter(QStringLiteral("*"));
}

QString ChooserStartFolder(const std::string& inputText) {
  const std::string path = guide::CleanPathText(inputText);
  if (path.empty()) return QString();
  const QFileInfo input(PathText(path));
  // A path that names a folder is used as it is; anything else gives its parent. Relative paths
  // resolve against the current directory. A path whose folder does not exist gives empty.
  const QString folder = input.isDir() ? input.absoluteFilePath() : input.absolutePath();
  return QFileInfo(folder).isDir() ? folder : QString();
}

QString FolderChooserTitle() {
  return QStringLiteral("ソートの作業フォルダを指定");
}

void CopyToClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(
      QString::fromUtf8(text.c_str(), static_cast<int>(text.size())));
}

std::vector<TerminalLaunch> TerminalLaunches(const std::string& command) {
  const QStringList shell = ShellArguments(command);
  // Each terminal with the option after which the rest of its arguments are the
  // program to run and that program's own arguments.
  const struct {
    const char* program;
    const char* option;  // empty: the program follows at once
  } kTerminals[] = {
      {"x-terminal-emulator", "-e"},
      {"gnome-terminal", "--"},
      {"konsole", "-e"},
      {"xfce4-terminal", "-x"},
      {"mate-terminal", "-x"},
      {"terminator", "-x"},
      {"kitty", ""},
      {"alacritty", "-e"},
      {"foot", ""},
      {"xterm", "-e"},
  };
  std::vector<TerminalLaunch> launches;
  for (const auto& terminal : kTerminals) {
    TerminalLaunch launch;
    launch.program = QString::fromLatin1(terminal.program);
    // For gnome-terminal the arguments are "--", "sh", "-c", <script>, "sh", <command>; for kitty
    // and foot, "sh" follows the program directly.
    if (terminal.option[0] != '\0') launch.arguments << QString::fromLatin1(terminal.option);
    launch.arguments << shell;
    launches.push_back(launch);
  }
  return launches;
}

bool RunInTerminal(const std::string& command) {
  // An empty command starts nothing.
  if (command.empty()) return false;
  for (const TerminalLaunch& launch : TerminalLaunches(command)) {
    const QString program = QStandardPaths::findExecutable(launch.program);
    if (program.isEmpty()) continue;
    // Terminals missing from PATH are skipped, and one that fails to start passes the turn to the
    // next. The window starts in the current directory.
    if (QProcess::startDetached(program, launch.arguments, QDir::currentPath())) return true;
  }
  return false;
}

QString ManualPath(const std::string& programFolder) {
  const QString folder = PathText(programFolder);
  // `folder` is joined without a separator, so the program folder must end with one. "/usr/bin/"
  // gives "/usr/bin/Tarnwick.pdf", and cleanPath turns the second candidate into
  // "/usr/share/doc/tarnwick/Tarnwick.pdf".
  const QString candidates[] = {
      folder + QStringLiteral("Tarnwick.pdf"),
      QDir::cleanPath(folder + QStringLiteral("../share/doc/tarnwick/Tarnwick.pdf")),
  };
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return QString();
}

void OpenManual(const std::string& programFolder) {
  const QString path = ManualPath(programFolder);
  if (!path.isEmpty()) (void)Desktop().openUrl(QUrl::fromLocalFile(path));
}

QString PathText(const std::string& path) {
  // decodeName and encodeName are the two directions of the local file-name encoding, used by
  // PathText and PathBytes.
  return QFile::decodeName(QByteArray(path.data(), static_cast<int>(path.size())));
}

std::string PathBytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace guideqt
