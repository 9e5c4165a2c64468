// The three-dimensional edges of the Windows look that the wizard's controls carry:
// the thin sunken edge of labels and boxes, the sunken client edge of bordered edit
// boxes, the raised and sunken edges of buttons, and the etched frame of group boxes.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

namespace guideqt {

// Each draws inside `rect` and gives the rectangle within the edge.
QRect DrawStaticEdge(QPainter* painter, const QRect& rect);  // one pixel, sunken
QRect DrawClientEdge(QPainter* painter, const QRect& rect);  // two pixels, sunken
QRect DrawRaisedEdge(QPainter* painter, const QRect& rect);  // two pixels
QRect DrawSunkenEdge(QPainter* painter, const QRect& rect);  // two pixels
void DrawEtchedEdge(QPainter* painter, const QRect& rect);

// The edges a control carries, outside first.
struct ControlEdges {
  bool staticEdge = false;
  bool clientEdge = false;
  int Width() const { return (staticEdge ? 1 : 0) + (clientEdge ? 2 : 0); }
};

// A label or an edit box that draws its edges over its own border area.
template <class Base>
class Edged : public Base {
 public:
  using Base::Base;
  void SetEdges(const ControlEdges& edges) {
    edges_ = edges;
    const int width = edges.Width();
    this->setContentsMargins(width, width, width, width);
    this->update();
  }
  const ControlEdges& Edges() const { return edges_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    Base::paintEvent(event);
    QPainter painter(this);
    QRect r = this->rect();
    if (edges_.staticEdge) r = DrawStaticEdge(&painter, r);
    if (edges_.clientEdge) DrawClientEdge(&painter, r);
  }

 private:
  ControlEdges edges_;
};

using EdgedLabel = Edged<QLabel>;
using EdgedLineEdit = Edged<QLineEdit>;

// A group box without a caption: an etched frame whose top line stands half the
// font's height below the box's top; it lets clicks through to the controls it
// surrounds.
class GroupFrame : public QWidget {
 public:
  explicit GroupFrame(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace guideqt
