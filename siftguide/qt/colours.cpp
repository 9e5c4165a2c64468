// The wizard's colours. See colours.h.
//
// Editable edit boxes answer to the edit-colour question, every other static-kind
// control (labels, read-only boxes, radio buttons) to the static one, whose table is
// checked row by row, the first matching row deciding. A group frame without a
// caption paints no background, so its colours show nowhere.
#include "siftguide/qt/colours.h"

#include <algorithm>
#include <initializer_list>

#include "siftguide/pagecontroller.h"

namespace guideqt {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kLightGrey(240, 240, 240);
const QColor kEditBlue(230, 230, 240);
const QColor kCommandCyan(200, 255, 255);
const QColor kBrightGreen(0, 255, 0);
const QColor kDarkGreen(0, 90, 20);
const QColor kBlue(0, 0, 255);

// A linear membership test over a short literal list of control IDs.
bool OneOf(int id, std::initializer_list<int> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// `custom` is set so that the page applies these colours instead of the style's defaults.
ControlColours Colours(const QColor& text, const QColor& background) {
  ControlColours colours;
  colours.custom = true;
  colours.text = text;
  colours.background = background;
  return colours;
}

ControlColours EditColours(guide::PageKind page, int id) {
  // Six IDs are tinted on both pages, and 1022 and 1048 only on the CSV page; 1022 on the text
  // page, for example, gets the white background.
  const bool tinted = OneOf(id, {1003, 1005, 1006, 1009, 1018, 1019}) ||
                      (page == guide::PageKind::kCsv && OneOf(id, {1022, 1048}));
  return Colours(kBlack, tinted ? kEditBlue : kWhite);
}

// The header-row and unique boxes count on both pages; 1030 and 1044 are in both page lists, and
// the rest differ by page.
bool IsOptionButton(guide::PageKind page, int id) {
  if (OneOf(id, {guide::id::kHeaderRow, guide::id::kUnique})) return true;
  return page == guide::PageKind::kCsv ? OneOf(id, {1030, 1044, 1046, 1047, 1045})
                                       : OneOf(id, {1023, 1028, 1030, 1044, 1041});
}

ControlColours StaticColours(guide::PageKind page, int id) {
  const bool csv = page == guide::PageKind::kCsv;
  // The rows are tried in order and the first match decides. For example, 1040 is dark green on
  // light grey only on the CSV page; on the text page it falls through to black on light grey.
  if (OneOf(id, {1024, 1025, 1026})) return Colours(kBrightGreen, kBlack);
  if (id == 1042) return Colours(kWhite, kBlack);
  if (OneOf(id, {1011, 1012, 1007, 1008, 1010})) return Colours(kBlue, kWhite);
  if (IsOptionButton(page, id)) return Colours(kDarkGreen, kWhite);
  if (OneOf(id, {1032, 1034})) return Colours(kBlue, kLightGrey);
  if (OneOf(id, {1036, 1037, 1038, 1039, 1055}) || (csv && id == 1040)) {
    return Colours(kDarkGreen, kLightGrey);
  }
  if (id == 1043 || (csv && OneOf(id, {1050, 1051}))) return Colours(kDarkGreen, kWhite);
  if (id == 1049) return Colours(kBlack, kWhite);
  if (id == 1016) return Colours(kBlack, kCommandCyan);
  return Colours(kBlack, kLightGrey);
}

}  // namespace

QColor PageBackground() {
  return kWhite;
}

ControlColours PageControlColours(guide::PageKind page, const ControlSpec& control) {
  switch (control.kind) {
    case ControlKind::kEdit:
      // An edit box without the read-only style takes the edit colours; a read-only one is
      // coloured like a label, from the static table.
      if ((control.style & kReadOnly) == 0) return EditColours(page, control.id);
      return StaticColours(page, control.id);
    case ControlKind::kLabel:
    case ControlKind::kRadio:
    case ControlKind::kCheckBox:
      return StaticColours(page, control.id);
    // Push buttons and the other kinds keep `custom` false, and so keep the style's own colours.
    default:
      return ControlColours();
  }
}

QColor MainBackground() {
  return kWhite;
}

ControlColours MainStaticColours() {
  return Colours(kDarkGreen, kWhite);
}

QColor AddKeyButtonBackground() {
  return kDarkGreen;
}

QColor RunButtonBackground() {
  return QColor(0, 10, 60);
}

}  // namespace guideqt
