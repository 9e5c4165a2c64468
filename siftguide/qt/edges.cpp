// The Windows-look edges. See edges.h.
#include "siftguide/qt/edges.h"

#include <QFontMetrics>

namespace guideqt {
namespace {

// The system colours of three-dimensional edges.
const QColor kHighlight(255, 255, 255);
const QColor kLight(227, 227, 227);
const QColor kShadow(160, 160, 160);
const QColor kDarkShadow(105, 105, 105);

// One-pixel frame: `topLeft` on the top and left sides, `bottomRight` on the others.
QRect DrawRing(QPainter* painter, const QRect& r, const QColor& topLeft,
               const QColor& bottomRight) {
  painter->setPen(topLeft);
  painter->drawLine(r.left(), r.top(), r.right(), r.top());
  painter->drawLine(r.left(), r.top(), r.left(), r.bottom());
  painter->setPen(bottomRight);
  painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter->drawLine(r.right(), r.top() + 1, r.right(), r.bottom());
  return r.adjusted(1, 1, -1, -1);
}

}  // namespace

QRect DrawStaticEdge(QPainter* painter, const QRect& rect) {
  return DrawRing(painter, rect, kShadow, kHighlight);
}

QRect DrawClientEdge(QPainter* painter, const QRect& rect) {
  return DrawRing(painter, DrawRing(painter, rect, kShadow, kHighlight), kDarkShadow, kLight);
}

QRect DrawRaisedEdge(QPainter* painter, const QRect& rect) {
  return DrawRing(painter, DrawRing(painter, rect, kLight, kDarkShadow), kHighlight, kShadow);
}

QRect DrawSunkenEdge(QPainter* painter, const QRect& rect) {
  return DrawRing(painter, DrawRing(painter, rect, kShadow, kHighlight), kDarkShadow, kLight);
}

// A sunken outer ring and a raised inner one.
void DrawEtchedEdge(QPainter* painter, const QRect& rect) {
  DrawRing(painter, DrawRing(painter, rect, kShadow, kHighlight), kHighlight, kShadow);
}

GroupFrame::GroupFrame(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int top = QFontMetrics(font()).height() / 2 - 1;
  DrawEtchedEdge(&painter, rect().adjusted(0, top, 0, 0));
}

}  // namespace guideqt
