// A page of the wizard as a Win32 child dialog (template 104 for CSV files, 105 for
// text files): the PageView that carries the controls' texts and states for the
// page's controller, forwards the dialog's events to it, and paints the page's
// colours. The controller decides everything the page does.
#pragma once

#include <windows.h>

#include <string>

#include "siftguide/pagecontroller.h"
#include "siftguide/win32/ccbutton.h"

namespace guidewin {

// The solid brushes of one page, made once and kept while the page lives.
struct PageBrushes {
  PageBrushes();
  ~PageBrushes();
  PageBrushes(const PageBrushes&) = delete;
  PageBrushes& operator=(const PageBrushes&) = delete;
  HBRUSH white;
  HBRUSH black;
  HBRUSH grey;      // RGB(240,240,240)
  HBRUSH lavender;  // RGB(230,230,240), the editable boxes
  HBRUSH cyan;      // RGB(200,255,255), the command box
};

class PageWindow : public guide::PageView {
 public:
  PageWindow(guide::PageKind kind, const guide::CommandContext& context);
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Creates the page from its template as a hidden child of `parent`; the
  // controller's set-up runs inside.
  HWND Create(HINSTANCE instance, HWND parent);
  HWND Handle() const { return page_; }
  const guide::PageController& Controller() const { return controller_; }

  // PageView
  std::string Text(int id) override;
  void SetText(int id, const std::string& text) override;
  void LimitText(int id, int characters) override;
  bool IsChecked(int id) override;
  void SetChecked(int id, bool checked) override;
  void Show(int id, bool visible) override;
  void ShowMessage(const std::string& textUtf8, const std::string& captionUtf8) override;
  void StartTimer(int timerId, int milliseconds) override;
  void StopTimer(int timerId) override;
  bool KeyPressedSinceLastQuery(guide::GuardKey key) override;
  guide::TimeOfDay Now() override;
  void CopyToClipboard(const std::string& command) override;
  void RunInConsole(const std::string& command) override;
  std::string ChooseInputFile() override;
  std::string ChooseOutputFile(const std::string& extension, std::string* chosenExtension) override;
  std::string ChooseFolder(const std::string& startFolder) override;
  void EndProgram(int status) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void SetUp();
  void OnCommand(int id, int code);
  INT_PTR OnDrawItem(const DRAWITEMSTRUCT& item);
  INT_PTR EditColour(HDC dc, int id);
  INT_PTR StaticColour(HDC dc, int id);

  HWND page_ = nullptr;
  guide::PageController controller_;
  CCButton addKeyButton_;
  CCButton runButton_;
  PageBrushes brushes_;
};

}  // namespace guidewin
