// The owner-drawn coloured button. See ccbutton.h.
#include "siftguide/qt/ccbutton.h"

#include <QPainter>

#include "siftguide/qt/edges.h"

namespace guideqt {
namespace {

// Draws `text` on one line, centred both ways in `rect`, in `colour` and in the painter's current
// font.
void DrawCentredText(QPainter* painter, const QRect& rect, const QString& text,
                     const QColor& colour) {
  painter->setPen(colour);
  painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

}  // namespace

CCButton::CCButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void CCButton::SetColours(const QColor& text, const QColor& background) {
  text_ = text;
  background_ = background;
  update();
}

void CCButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, background_);
  painter.setFont(font());
  DrawCentredText(&painter, r, text(), text_);
  DrawRaisedEdge(&painter, r);
  if (hasFocus()) {
    if (isDown()) DrawSunkenEdge(&painter, r);
    QPen dotted(text_, 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.setBrush(Qt::NoBrush);
    // The stroke covers one pixel more than the rectangle, so right and bottom move in by five to
    // keep the dotted line four pixels inside on each side.
    painter.drawRect(r.adjusted(4, 4, -5, -5));
  } else if (!isEnabled()) {
    // This is drawn over the text already painted in the text colour above.
    DrawCentredText(&painter, r, text(), disabledText_);
  }
}

}  // namespace guideqt
