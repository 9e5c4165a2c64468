// Dialog units in pixels. See dialogunits.h.
#include "siftguide/qt/dialogunits.h"

#include <QFontMetrics>

namespace guideqt {

// Rounds half away from zero, as MulDiv does, by adding half the denominator to the absolute
// product; the 64-bit product avoids overflow. MulDivRounded(10, 7, 4) = (70 + 2) / 4 = 18.
int MulDivRounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : -((-product + half) / denominator));
}

DialogUnits DialogUnits::Of(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // If the 52 letters are 338 pixels wide, then 338 / 26 = 13 and (13 + 1) / 2 = 7 is the
  // horizontal base unit.
  return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

int DialogUnits::X(int units) const {
  return MulDivRounded(units, baseX_, 4);
}

int DialogUnits::Y(int units) const {
  return MulDivRounded(units, baseY_, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(X(x), Y(y), X(width), Y(height));
}

}  // namespace guideqt
