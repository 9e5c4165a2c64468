// The wizard's dialog templates as tables. See templates.h.
#include "siftguide/qt/templates.h"

#include "tarnwick_version.h"

namespace guideqt {
namespace {

// Short aliases for the ControlKind enumerators keep each table row on one line; each alias is the
// same enumerator under a shorter name.
constexpr ControlKind kLabel = ControlKind::kLabel;
constexpr ControlKind kPush = ControlKind::kPushButton;
constexpr ControlKind kDefault = ControlKind::kDefaultButton;
constexpr ControlKind kColour = ControlKind::kColourButton;
constexpr ControlKind kEdit = ControlKind::kEdit;
constexpr ControlKind kRadio = ControlKind::kRadio;
constexpr ControlKind kCheck = ControlKind::kCheckBox;
constexpr ControlKind kFrame = ControlKind::kGroupFrame;

// Digits-only and centred give 1|2 = 3 for the number entry boxes; kShowBox below is 4|2|8 = 14,
// for the read-only display fields on the same line as their labels.
constexpr unsigned kNumberBox = kDigitsOnly | kCentred;
constexpr unsigned kShowBox = kReadOnly | kCentred | kNoBorder;

// Template 104. Radio groups: 1 order, 2 type, 3 character code (UTF-8 too), 4 case.
const std::vector<ControlSpec> kCsvPage = {
    {1024, kLabel, " 入力ファイル", 3, 10, 63, 12},
    {1004, kPush, "参照", 71, 9, 37, 13},
    {1003, kEdit, "", 3, 26, 184, 12},
    {1025, kLabel, " 出力ファイル", 195, 10, 57, 12},
    {1005, kEdit, "", 195, 25, 183, 12},
    {1026, kLabel, " ソートキー設定", 3, 48, 69, 12},
    {1027, kLabel, " 項目番号", 3, 64, 39, 12},
    {1006, kEdit, "", 43, 64, 30, 12, kNumberBox},
    {1031, kLabel, " キー長", 77, 64, 33, 12},
    {1009, kEdit, "", 111, 64, 24, 12, kNumberBox},
    {1032, kLabel, " 並び順", 139, 64, 39, 12},
    {1011, kRadio, "昇順", 182, 64, 33, 12, 0, 1},
    {1012, kRadio, "降順", 227, 64, 33, 12, 0, 1},
    {1034, kLabel, " 項目属性", 139, 80, 39, 12},
    {1007, kRadio, "文字型", 182, 80, 42, 12, 0, 2},
    {1008, kRadio, "数字型", 227, 80, 42, 12, 0, 2},
    {1010, kRadio, "カンマ区切の数字型", 273, 80, 86, 12, 0, 2},
    {1033, kLabel, " 項目値", 3, 96, 39, 12},
    {1013, kEdit, "", 43, 96, 92, 12, kShowBox},
    {1035, kLabel, " キー定義", 139, 96, 39, 12},
    {1015, kEdit, "", 182, 96, 105, 12, kShowBox},
    {1014, kColour, "キー追加", 3, 111, 69, 20},
    {2, kPush, "キークリア", 75, 111, 67, 20},
    {1036, kLabel, " 文字コード", 3, 133, 69, 12},
    {1030, kRadio, "Shift-JIS", 76, 133, 53, 12, 0, 3},
    {1044, kRadio, "UTF16_L", 134, 133, 39, 12, 0, 3},
    {1046, kRadio, "UTF-8", 189, 133, 39, 12, 0, 3},
    {1055, kLabel, " 行の扱い", 240, 133, 45, 25},
    {1053, kCheck, "1行目は見出し", 289, 133, 80, 12},
    {1037, kLabel, " 大小文字区別", 3, 146, 69, 12},
    {1045, kRadio, "する", 76, 146, 44, 12, 0, 4},
    {1047, kRadio, "しない", 134, 146, 45, 12, 0, 4},
    {1054, kCheck, "重複を除く", 289, 146, 80, 12},
    {1038, kLabel, " メモリ使用量", 3, 159, 69, 12},
    {1018, kEdit, "", 76, 159, 37, 12, kNumberBox},
    {1043, kLabel, "MB (省略時は最大でメモリ2GBを消費)", 120, 159, 151, 12},
    {1039, kLabel, " 作業用フォルダ", 3, 172, 69, 12},
    {1021, kPush, "参照", 76, 172, 38, 13},
    {1019, kEdit, "", 118, 172, 151, 12},
    {1040, kLabel, " デリミタ", 274, 172, 45, 12},
    {1022, kEdit, "", 320, 172, 28, 12, kCentred},
    {1042, kLabel, " コマンドライン", 3, 197, 69, 12},
    {1016, kEdit, "", 3, 213, 375, 12, kReadOnly},
    {1, kColour, "コマンド実行", 3, 229, 69, 20},
    {3, kDefault, "コマンド複写", 76, 229, 67, 20},
    {-1, kFrame, "", 0, 1, 387, 42},
    {-1, kFrame, "", 0, 39, 387, 154},
    {-1, kFrame, "", 0, 189, 387, 63},
    {1049, kLabel, "（Drop可）", 112, 10, 70, 12},
    {1017, kPush, "参照", 257, 10, 37, 13},
    {1048, kEdit, "", 350, 172, 22, 12, kCentred},
    {1050, kLabel, "16進数", 322, 163, 28, 8},
    {1051, kLabel, "文字", 353, 163, 20, 8},
    {1052, kLabel, " 項目数", 3, 80, 39, 12},
    {1020, kEdit, "", 43, 80, 29, 12, kShowBox},
};

// Template 105: the controls of 104 with column keys, the record length and no
// delimiter.
const std::vector<ControlSpec> kTextPage = {
    {1024, kLabel, " 入力ファイル", 3, 10, 63, 12},
    {1004, kPush, "参照", 71, 9, 37, 13},
    {1003, kEdit, "", 3, 26, 184, 12},
    {1025, kLabel, " 出力ファイル", 195, 10, 57, 12},
    {1005, kEdit, "", 195, 25, 183, 12},
    {1026, kLabel, " ソートキー設定", 3, 48, 69, 12},
    {1029, kLabel, " 開始カラム", 3, 64, 49, 12},
    {1006, kEdit, "", 53, 64, 30, 12, kNumberBox},
    {1031, kLabel, " キー長", 87, 64, 33, 12},
    {1009, kEdit, "", 121, 64, 24, 12, kNumberBox},
    {1032, kLabel, " 並び順", 149, 64, 39, 12},
    {1011, kRadio, "昇順", 192, 64, 33, 12, 0, 1},
    {1012, kRadio, "降順", 237, 64, 33, 12, 0, 1},
    {1034, kLabel, " 項目属性", 149, 80, 39, 12},
    {1007, kRadio, "文字型", 192, 80, 42, 12, 0, 2},
    {1008, kRadio, "数字型", 237, 80, 42, 12, 0, 2},
    {1010, kRadio, "カンマ区切の数字型", 283, 80, 86, 12, 0, 2},
    {1033, kLabel, " カラム値", 3, 96, 49, 12},
    {1013, kEdit, "", 53, 96, 92, 12, kShowBox},
    {1035, kLabel, " キー定義", 149, 96, 39, 12},
    {1015, kEdit, "", 192, 96, 105, 12, kShowBox},
    {1014, kColour, "キー追加", 3, 111, 69, 20},
    {2, kPush, "キークリア", 75, 111, 67, 20},
    {1036, kLabel, " 文字コード", 3, 133, 69, 12},
    {1023, kRadio, "Shift-JIS", 76, 133, 54, 12, 0, 3},
    {1028, kRadio, "UTF16_L", 134, 133, 45, 12, 0, 3},
    {1030, kRadio, "UTF-8", 189, 133, 45, 12, 0, 3},
    {1055, kLabel, " 行の扱い", 240, 133, 45, 25},
    {1053, kCheck, "1行目は見出し", 289, 133, 80, 12},
    {1037, kLabel, " 大小文字区別", 3, 146, 69, 12},
    {1041, kRadio, "する", 76, 146, 43, 12, 0, 4},
    {1044, kRadio, "しない", 134, 146, 48, 12, 0, 4},
    {1054, kCheck, "重複を除く", 289, 146, 80, 12},
    {1038, kLabel, " メモリ使用量", 3, 159, 69, 12},
    {1018, kEdit, "", 76, 159, 37, 12, kNumberBox},
    {1043, kLabel, "MB (省略時は最大でメモリ2GBを消費)", 120, 159, 157, 12},
    {1039, kLabel, " 作業用フォルダ", 3, 172, 69, 12},
    {1021, kPush, "参照", 76, 172, 38, 13},
    {1019, kEdit, "", 118, 172, 151, 12},
    {1042, kLabel, " コマンドライン", 3, 197, 69, 12},
    {1016, kEdit, "", 3, 213, 375, 12, kReadOnly},
    {1, kColour, "コマンド実行", 3, 229, 69, 20},
    {3, kDefault, "コマンド複写", 76, 229, 67, 20},
    {-1, kFrame, "", 0, 1, 387, 42},
    {-1, kFrame, "", 0, 39, 387, 154},
    {-1, kFrame, "", 0, 189, 387, 63},
    {1049, kLabel, "（Drop可）", 112, 10, 70, 12},
    {1017, kPush, "参照", 257, 10, 37, 13},
    {1046, kLabel, " レコード長", 3, 80, 49, 12},
    {1020, kEdit, "", 54, 80, 29, 12, kShowBox},
};

// The IDs come from the mainwin constants in the header, so code that looks controls up by those
// names and this table stay in step. The header label and the header picture both start at 0,0 and
// overlap the button row.
const std::vector<ControlSpec> kMainWindow = {
    {mainwin::kManual, kDefault, "CMD\n仕様", 326, 2, 30, 26},
    {mainwin::kClose, kPush, "終了", 361, 2, 29, 26},
    {mainwin::kPageLabel, kLabel, "", 2, 13, 18, 13},
    {mainwin::kTab, ControlKind::kTabControl, "", 4, 32, 387, 263},
    {mainwin::kHeaderArea, kLabel, "", 0, 0, 392, 28},
    {mainwin::kHeaderPicture, ControlKind::kPicture, "", 0, 0, 462, 29},
};

// The label text is built from the same literal and TW_VERSION_TEXT macro as about::kText, joined
// at compile time. That way the box and any other use of kText show the same version string.
const std::vector<ControlSpec> kAboutBox = {
    {about::kIconId, ControlKind::kIcon, "", 14, 14, 21, 20},
    {-1, kLabel, "Siftguide、バージョン " TW_VERSION_TEXT, 42, 14, 114, 8},
    {1, kDefault, "OK", 113, 41, 50, 14},
};

}  // namespace

// Only kCsv selects the CSV table; any other PageKind value gets the text table. The two tables
// give some IDs different roles: 1030 is the Shift-JIS radio on the CSV page but the UTF-8 radio
// on the text page, and 1046 is a radio on one page and a label on the other. Handlers must
// therefore know which page an ID came from. The reference is to a namespace-scope vector that is
// built during dynamic initialization, so it holds its rows only once that initialization has run.
const std::vector<ControlSpec>& PageTemplate(guide::PageKind page) {
  return page == guide::PageKind::kCsv ? kCsvPage : kTextPage;
}

// The test is by ID alone, whatever the page: 1043 and 1049 exist on both pages, while 1050 and
// 1051 appear only in the CSV table. For the text page, then, only the first two apply.
bool HasNoStaticEdge(int id) {
  return id == 1043 || id == 1049 || id == 1050 || id == 1051;
}

namespace mainwin {
// The main window's title bar text, in UTF-8 like the control texts.
const char kCaption[] = "Tarnwick_コマンドライン作成ウィザード";
// Both tab texts are padded on each side with U+3000 ideographic spaces to widen the tab items.
const char kCsvTabText[] = "\u3000CSVファイルのソートコマンド作成\u3000";
const char kTextTabText[] = "\u3000TEXTファイルのソートコマンド作成\u3000";
// Returns the static table itself, so every caller shares one set of rows.
const std::vector<ControlSpec>& Template() {
  return kMainWindow;
}
}  // namespace mainwin

namespace about {
// Title bar text of the about box.
const char kCaption[] = "Siftguide について";
// The same string as the label row of kAboutBox, built from the same literal and macro.
const char kText[] = "Siftguide、バージョン " TW_VERSION_TEXT;
// The ampersand before A marks A as the menu entry's keyboard access key.
const char kMenuText[] = "Siftguideについて(&A)...";
const std::vector<ControlSpec>& Template() {
  return kAboutBox;
}
}  // namespace about

}  // namespace guideqt
