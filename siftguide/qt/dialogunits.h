// Dialog units: the measure of the dialog templates, turned into pixels with the
// base units of the dialog's font, the way the Windows dialog manager does it.
//
// The horizontal base unit is the average width of the 52 letters "A" to "Z" and
// "a" to "z" ((width / 26 + 1) / 2), the vertical one the font's height. A dialog
// unit is a quarter of the horizontal and an eighth of the vertical base unit;
// pixel values are rounded as MulDiv rounds.
#pragma once

#include <QFont>
#include <QRect>

namespace guideqt {

class DialogUnits {
 public:
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}
  // The base units of `font` on the screen it is shown on.
  static DialogUnits Of(const QFont& font);

  int BaseX() const { return baseX_; }
  int BaseY() const { return baseY_; }
  int X(int units) const;
  int Y(int units) const;
  // A rectangle of a template (position and size in dialog units) in pixels.
  QRect Rect(int x, int y, int width, int height) const;

 private:
  int baseX_;
  int baseY_;
};

// MulDiv(value, numerator, denominator) for the small positive values of templates.
int MulDivRounded(int value, int numerator, int denominator);

}  // namespace guideqt
