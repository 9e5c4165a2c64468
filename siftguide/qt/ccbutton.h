// The owner-drawn coloured push button of the pages ("キー追加", "コマンド実行"):
// filled with its background colour, its text centred on one line, a raised edge,
// a sunken edge while it is pressed with the focus, and a focus rectangle shrunk by
// four pixels while it has the focus; a disabled button draws its text in the
// disabled-text colour.
#pragma once

#include <QColor>
#include <QPushButton>

namespace guideqt {

class CCButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CCButton(const QString& text, QWidget* parent = nullptr);

  void SetColours(const QColor& text, const QColor& background);
  QColor TextColour() const { return text_; }
  QColor BackgroundColour() const { return background_; }
  QColor DisabledTextColour() const { return disabledText_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor text_{0, 0, 0};
  QColor background_{200, 200, 200};
  QColor disabledText_{255, 255, 255};
};

}  // namespace guideqt
