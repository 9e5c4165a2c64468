// The Enter and Esc guards of the wizard's buttons: which of the two keys was
// pressed since the previous question, as GetAsyncKeyState's low bit tells on
// Windows.
//
// An application-wide event filter notes each press of Enter (either key) and Esc
// before the focused widget sees it, so a button that the key itself activates
// learns of it when it asks. A press of another key or of a mouse button forgets
// the note: a button clicked with the mouse after a message box was closed with
// Enter is not taken for one activated by Enter. So is the window manager's close
// box (see Forget).
#pragma once

#include <QObject>

#include "siftguide/pageview.h"

namespace guideqt {

class GuardKeys : public QObject {
  Q_OBJECT

 public:
  // The one instance, installed on the application at its first use.
  static GuardKeys& Instance();

  // True when `key` was pressed since the previous question; forgets it.
  bool PressedSinceLastQuery(guide::GuardKey key);
  // Forgets both keys: what comes next was not made by them (the window manager's
  // close box, for one).
  void Forget();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  GuardKeys();
  bool enter_ = false;
  bool escape_ = false;
};

}  // namespace guideqt
