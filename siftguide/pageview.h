// The view interface between a wizard page's controller and a window toolkit.
//
// A controller (pagecontroller.h) decides everything a page does; a front end
// (the Win32 dialogs, the Qt widgets, or a test's fake) only carries the controls'
// texts and states, and the actions that need the desktop. Controls are named by
// their dialog IDs.
//
// Texts are narrow byte strings in the platform's narrow encoding (code page 932
// on Windows, UTF-8 on Linux), with one exception: the value box of a page shows
// the input sample's bytes, which are code page 932 on both platforms. Message
// texts and captions are UTF-8 on both platforms.
#pragma once

#include <string>
#include <vector>

namespace guide {

// The two keys whose presses the guarded buttons ignore.
enum class GuardKey { kEnter, kEscape };

// The local time of day, for the proposed output name.
struct TimeOfDay {
  int hour;
  int minute;
  int second;
};

class PageView {
 public:
  virtual ~PageView() = default;

  // The control's current text.
  virtual std::string Text(int id) = 0;
  // Replaces the control's text. Like the Windows dialog manager, the view raises
  // the control's change event (the controller's TextChanged) before it returns,
  // also when the text stays the same.
  virtual void SetText(int id, const std::string& text) = 0;
  // The most characters a user may type into an edit box.
  virtual void LimitText(int id, int characters) = 0;
  virtual bool IsChecked(int id) = 0;
  // Checks or clears a button without raising its click event.
  virtual void SetChecked(int id, bool checked) = 0;
  virtual void Show(int id, bool visible) = 0;

  // A modal message box with one OK button, owned by the page.
  virtual void ShowMessage(const std::string& textUtf8, const std::string& captionUtf8) = 0;
  // Starts (or restarts) timer `timerId`; when it fires the view calls the
  // controller's TimerFired(timerId) until it is stopped.
  virtual void StartTimer(int timerId, int milliseconds) = 0;
  virtual void StopTimer(int timerId) = 0;
  // True when the key was pressed since the previous query (GetAsyncKeyState's low
  // bit): the guarded buttons then ignore their click.
  virtual bool KeyPressedSinceLastQuery(GuardKey key) = 0;
  virtual TimeOfDay Now() = 0;

  // The desktop's actions (CopyCommandToClipboard, RunInConsole, the choosers).
  virtual void CopyToClipboard(const std::string& command) = 0;
  virtual void RunInConsole(const std::string& command) = 0;
  // The chosen file's full path, or empty when the user cancelled.
  virtual std::string ChooseInputFile() = 0;
  // The chosen path as the dialog gives it; the controller applies the extension rule.
  // `extension` is "csv" or "txt"; the view also needs the extension the dialog
  // reports for the chosen name, given back in *chosenExtension (without the dot).
  virtual std::string ChooseOutputFile(const std::string& extension,
                                       std::string* chosenExtension) = 0;
  // The folder the user picked, or empty when the user cancelled.
  virtual std::string ChooseFolder(const std::string& startFolder) = 0;

  // Ends the program at once with `status` (after a failed allocation).
  virtual void EndProgram(int status) = 0;
};

}  // namespace guide
