// The controllers of the wizard's two pages: the CSV page (Rowsift commands) and the
// text page (Linesift commands).
//
// A controller holds the page's state (key list, key definition, input sample,
// delimiter, echo guard, run permission) and performs every event of the page
// through its PageView: the front end reports events (Initialize on WM_INITDIALOG,
// TextChanged on a change of an edit box's text, Clicked on a button click,
// TimerFired, FilesDropped) and the controller reads and writes the controls and
// calls the view's actions. Nothing here includes a window header.
#pragma once

#include <string>
#include <vector>

#include "siftguide/commandline.h"
#include "siftguide/inputsample.h"
#include "siftguide/pageview.h"

namespace guide {

// Control IDs of the two page templates (104: CSV, 105: text). Where the pages
// differ, the page-specific IDs are in CsvIds and TextIds.
namespace id {
constexpr int kRun = 1;        // owner-drawn "コマンド実行"
constexpr int kClearKeys = 2;  // "キークリア"
constexpr int kCopy = 3;       // "コマンド複写", the default button
constexpr int kInput = 1003;
constexpr int kBrowseInput = 1004;
constexpr int kOutput = 1005;
constexpr int kStart = 1006;  // field number (CSV), start column (text)
constexpr int kCharacterType = 1007;
constexpr int kNumberType = 1008;
constexpr int kLength = 1009;  // key length
constexpr int kCommaNumberType = 1010;
constexpr int kAscending = 1011;
constexpr int kDescending = 1012;
constexpr int kValue = 1013;       // the sample's value at the key (code page 932)
constexpr int kAddKey = 1014;      // owner-drawn "キー追加"
constexpr int kDefinition = 1015;  // the key definition
constexpr int kCommand = 1016;     // the shown command
constexpr int kBrowseOutput = 1017;
constexpr int kMemory = 1018;
constexpr int kWorkFolder = 1019;
constexpr int kCount = 1020;  // field count (CSV), record length (text)
constexpr int kBrowseFolder = 1021;
constexpr int kHexDelimiter = 1022;  // CSV only
constexpr int kLengthLabel = 1031;
constexpr int kDelimiterChar = 1048;  // CSV only
constexpr int kHeaderRow = 1053;      // check box "1行目は見出し": "/H"
constexpr int kUnique = 1054;         // check box "重複を除く": "/U"
}  // namespace id

// The character-code and case buttons, whose IDs differ between the pages.
struct OptionIds {
  int shiftJis;
  int wide;           // "UTF16_L"
  int utf8;           // "UTF-8": narrow text that is UTF-8 ("/UTF8")
  int caseSensitive;  // "する"
  int ignoreCase;     // "しない"
};
constexpr OptionIds kCsvOptionIds = {1030, 1044, 1046, 1045, 1047};
constexpr OptionIds kTextOptionIds = {1023, 1028, 1030, 1041, 1044};

// The delimiter restore timer of the CSV page.
constexpr int kDelimiterTimer = 100;
// Limits that the described pages leave open, enforced with a message.
constexpr std::size_t kMaxKeys = 256;
constexpr std::size_t kMaxCommandBytes = 4095;

class PageController {
 public:
  PageController(PageKind kind, PageView* view, const CommandContext& context);
  virtual ~PageController() = default;

  void Initialize();
  void TextChanged(int controlId);
  void Clicked(int controlId);
  void TimerFired(int timerId);
  // Names dropped on the page, in the order the system gives them.
  void FilesDropped(const std::vector<std::string>& names);

  PageKind Kind() const { return kind_; }
  const OptionIds& Options() const { return options_; }
  const std::vector<std::string>& Keys() const { return keys_; }
  const InputSample& Sample() const { return sample_; }
  char Delimiter() const { return delimiter_; }

 private:
  void InputChanged();
  void KeyBoxChanged();
  void HexDelimiterChanged();
  void DelimiterCharacterChanged();
  void TypeClicked(int controlId);
  void AddKey();
  void ClearKeys();
  std::string Copy();
  void Run();
  void ChooseInput();
  void ChooseOutput();
  void ChooseWorkFolder();

  // Writes the value at the key, the key definition and the shown command.
  void ShowSampleKeyValue();
  void ShowKeyDefinition();
  void ShowCommand();
  void ShowCharacterCode();
  // The delimiter boxes: the restore timer after an emptied or incomplete box.
  void EmptyOtherDelimiterBox(int otherId, int milliseconds);

  bool TidyPastedPath(int controlId);
  WizardForm ReadForm();
  bool FormIsRunnable(const WizardForm& form);
  // The full command, or empty after telling the user why there is none.
  std::string FullCommandWithinLimit();
  bool IsOwnButton(int controlId) const;

  PageKind kind_;
  PageView* view_;
  CommandContext context_;
  OptionIds options_;
  std::vector<std::string> keys_;
  InputSample sample_;
  char delimiter_ = ',';
  bool echoGuard_ = false;
  bool runPermitted_ = false;
};

}  // namespace guide
