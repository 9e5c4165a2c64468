// The coloured owner-drawn button of the wizard's pages ("キー追加", "コマンド実行"):
// a flat fill in the background colour, the button's text centred in the text
// colour, a raised edge, a sunken edge while pressed with the focus, and a focus
// rectangle.
#pragma once

#include <windows.h>

namespace guidewin {

class CCButton {
 public:
  // Attaches the drawing to an existing button of style BS_OWNERDRAW and redraws it.
  void Attach(HWND button, COLORREF background, COLORREF text);
  HWND Handle() const { return button_; }
  // Draws the button for one WM_DRAWITEM request.
  void Draw(const DRAWITEMSTRUCT& item) const;

 private:
  void DrawCentredText(HDC dc, const RECT& area, COLORREF colour) const;

  HWND button_ = nullptr;
  COLORREF text_ = RGB(0, 0, 0);
  COLORREF background_ = RGB(200, 200, 200);
  COLORREF disabledText_ = RGB(255, 255, 255);
};

}  // namespace guidewin
