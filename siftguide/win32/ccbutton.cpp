// Drawing of the coloured owner-drawn buttons. See ccbutton.h.
#include "siftguide/win32/ccbutton.h"

#include <string>

namespace guidewin {

// Invalidating with erase and then calling UpdateWindow makes the button repaint at once through
// WM_DRAWITEM. This way the new colours show without waiting for the next paint.
void CCButton::Attach(HWND button, COLORREF background, COLORREF text) {
  button_ = button;
  background_ = background;
  text_ = text;
  InvalidateRect(button_, nullptr, TRUE);
  UpdateWindow(button_);
}

// The caption is read at every draw, so text set later with SetWindowText is drawn too. The buffer
// has one extra byte for the terminator, and it is cut to the count actually copied. DT_VCENTER
// only takes effect together with DT_SINGLELINE.
void CCButton::DrawCentredText(HDC dc, const RECT& area, COLORREF colour) const {
  const int length = GetWindowTextLengthA(button_);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(button_, &text[0], length + 1);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  RECT box = area;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Drawing order matters: fill, text, raised edge. When the button is focused and pressed, a sunken
// edge is drawn over the raised one, and a focus rectangle is inset by 4 pixels. An unfocused
// disabled button gets its text drawn a second time in disabledText_ over the normal text.
void CCButton::Draw(const DRAWITEMSTRUCT& item) const {
  HDC dc = item.hDC;
  RECT area = item.rcItem;
  // The dialog's font, as the button itself would draw with it.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(button_, WM_GETFONT, 0, 0));
  // A font is selected only if the button has one; the previous font is put back at the end.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;

  HBRUSH fill = CreateSolidBrush(background_);
  FillRect(dc, &area, fill);
  DeleteObject(fill);
  DrawCentredText(dc, area, text_);
  DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
  if (item.itemState & ODS_FOCUS) {
    if (item.itemState & ODS_SELECTED) DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT);
    RECT focus = area;
    InflateRect(&focus, -4, -4);
    DrawFocusRect(dc, &focus);
  } else if (item.itemState & ODS_DISABLED) {
    DrawCentredText(dc, area, disabledText_);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace guidewin
