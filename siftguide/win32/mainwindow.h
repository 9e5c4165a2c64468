// The wizard's main window (template 102): the header picture, the manual and close
// buttons, the page label, and the tab control that holds the CSV page and the text
// page; the about box (template 100) on the system menu's added item.
#pragma once

#include <windows.h>

#include <string>

#include "siftguide/win32/pagewindow.h"

namespace guidewin {

// The line that opens the manual "Tarnwick.pdf" of the program folder with the
// program that the system associates with it.
std::string ManualCommandLine(const std::string& programFolder);
// Starts that line hidden and does not wait; a failure is not reported.
void OpenManual(const std::string& programFolder);

class MainWindow {
 public:
  // `programFolder` ends with its separator; the pages' full commands name the sort
  // programs there.
  MainWindow(HINSTANCE instance, const std::string& programFolder);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Runs the window as a modal dialog until it is closed.
  INT_PTR RunModal();
  // Creates the window without waiting (the caller runs the messages).
  HWND CreateModeless();

  HWND Handle() const { return window_; }
  HICON Icon() const { return icon_; }
  PageWindow& CsvPage() { return csvPage_; }
  PageWindow& TextPage() { return textPage_; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void SetUp();
  void AddAboutItem();
  void PlaceHeader();
  void InsertTabItems();
  void CreatePages();
  void ShowPage(int item);
  void OnCommand(int id);
  bool PaintMinimised();
  INT_PTR ControlColour(UINT message, HDC dc);

  HINSTANCE instance_;
  std::string programFolder_;
  HICON icon_;
  HBRUSH whiteBrush_;
  HWND window_ = nullptr;
  PageWindow csvPage_;
  PageWindow textPage_;
};

}  // namespace guidewin
