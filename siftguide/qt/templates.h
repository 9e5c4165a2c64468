// The dialog templates of the wizard as tables: the main window (102), the CSV
// page (104), the text page (105) and the about box (100). Each control has its
// dialog ID, kind, text, and position and size in dialog units; the order is the
// template order, which is also the keyboard order.
#pragma once

#include <vector>

#include "siftguide/commandline.h"

namespace guideqt {

enum class ControlKind {
  kLabel,          // static text, centred vertically
  kPushButton,     //
  kDefaultButton,  // the default push button of its template
  kColourButton,   // owner-drawn button (CCButton)
  kEdit,           // edit box with a border, scrolling horizontally
  kRadio,          // auto radio button
  kCheckBox,       // auto check box
  kGroupFrame,     // group box without a caption
  kIcon,           // static icon
  kPicture,        // static bitmap
  kTabControl,     // tab control whose items are drawn as buttons
};

// Edit box styles.
enum EditStyle : unsigned {
  kPlainEdit = 0,
  kDigitsOnly = 1u << 0,
  kCentred = 1u << 1,
  kReadOnly = 1u << 2,
  kNoBorder = 1u << 3,
};

struct ControlSpec {
  int id;  // -1 for the controls without an ID of their own (group frames, texts)
  ControlKind kind;
  const char* text;  // UTF-8
  int x, y, width, height;
  unsigned style = kPlainEdit;  // edit boxes: EditStyle flags
  int radioGroup = 0;           // radio buttons: their group, counted in the template
};

// The controls of the CSV (104) or the text (105) page.
const std::vector<ControlSpec>& PageTemplate(guide::PageKind page);

// Labels and edit boxes without the thin sunken edge.
bool HasNoStaticEdge(int id);

// Main window, template 102: 395 x 300 dialog units.
namespace mainwin {
constexpr int kWidth = 395;
constexpr int kHeight = 300;
constexpr int kManual = 1;  // "CMD\n仕様"
constexpr int kClose = 2;   // "終了"
constexpr int kPageLabel = 1001;
constexpr int kTab = 1000;
constexpr int kHeaderArea = 1002;
constexpr int kHeaderPicture = 106;
extern const char kCaption[];
extern const char kCsvTabText[];
extern const char kTextTabText[];
const std::vector<ControlSpec>& Template();
}  // namespace mainwin

// About box, template 100: 170 x 62 dialog units.
namespace about {
constexpr int kWidth = 170;
constexpr int kHeight = 62;
constexpr int kIconId = 103;
extern const char kCaption[];
extern const char kText[];
extern const char kMenuText[];  // the entry that opens the box
const std::vector<ControlSpec>& Template();
}  // namespace about

}  // namespace guideqt
