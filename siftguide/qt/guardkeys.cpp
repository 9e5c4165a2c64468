// The Enter and Esc guards. See guardkeys.h.
#include "siftguide/qt/guardkeys.h"

#include <QApplication>
#include <QKeyEvent>

namespace guideqt {

GuardKeys& GuardKeys::Instance() {
  static GuardKeys* instance = new GuardKeys();
  return *instance;
}

GuardKeys::GuardKeys() : QObject(QCoreApplication::instance()) {
  QCoreApplication::instance()->installEventFilter(this);
}

bool GuardKeys::PressedSinceLastQuery(guide::GuardKey key) {
  bool* flag = key == guide::GuardKey::kEnter ? &enter_ : &escape_;
  const bool pressed = *flag;
  *flag = false;
  return pressed;
}

void GuardKeys::Forget() {
  enter_ = false;
  escape_ = false;
}

bool GuardKeys::eventFilter(QObject* watched, QEvent* event) {
  // A key press passes the filter once for each widget it travels up through;
  // noting it again changes nothing.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    enter_ = enter || (enter_ && escape);
    escape_ = escape || (escape_ && enter);
  } else if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    Forget();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace guideqt
