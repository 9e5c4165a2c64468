// The controllers of the wizard's pages: each event of a page, performed through its
// view. See pagecontroller.h.
#include "siftguide/pagecontroller.h"

#include <cstdio>
#include <new>
#include <utility>

#include "common/platform/files.h"
#include "common/words.h"

namespace guide {
namespace {

// AddKey cuts the definition box's text to this many bytes before it stores the text as a key.
constexpr std::size_t kDefinitionBytes = 255;

// Message texts and captions (UTF-8).
constexpr const char kCaption[] = "Siftguide";
constexpr const char kNoCsvKeyToAdd[] =
    "★キーの追加ができません。\n\n・キー項目番号が指定されていない\n"
    "・存在しない項目番号がキー指定されている";
constexpr const char kNoTextKeyToAdd[] =
    "★キーの追加ができません。\n\n・開始カラムとキー長が指定されていない\n"
    "・レコード長を超えたキー指定がされた";
// Shown when keys_ already holds kMaxKeys entries; the 256 in the text is the figure kMaxKeys
// holds.
constexpr const char kKeyListFull[] =
    "★キーの追加ができません。\n\n・ソートキーは256個までしか指定できません";
// Shown by Copy on the CSV page when keys_ is empty. The command is still copied, but Run will not
// start it.
constexpr const char kNoCsvKeys[] = "ソートキーが指定されていません。\nキーを追加してください。";
// Shown by Run on the text page just before it starts a command that has no key.
constexpr const char kWholeLineNotice[] =
    "ソートキーが指定されていないため\n★行全体をキーとしてソートします。";
// Shown when the full command is longer than kMaxCommandBytes.
constexpr const char kCommandTooLong[] =
    "★コマンドラインが長すぎます。\n\n・コマンドラインは4095バイトまでです\n"
    "・キーを減らすか、短いパスを指定してください";
constexpr const char kNoInputFile[] = "★入力ファイルが指定されていません。";
constexpr const char kNoOutputFile[] = "★出力ファイルが指定されていません。";
// Filled with the box's name and kForbiddenCharacters.
constexpr const char kForbiddenCharacterFormat[] =
    "★%sに使えない文字が含まれています。\n\n・ファイル名とフォルダ名には %s と制御文字は使えません";
// Only quoted in the message; which characters are refused is decided by
// PathHasForbiddenCharacter.
constexpr const char kForbiddenCharacters[] = "\" < > | * ?";
constexpr const char kBadDelimiter[] =
    "★デリミタが正しくありません。\n\n・16進数2桁（01～FF）で指定してください";
// Shown with kNoMemoryCaption when storing a key throws std::bad_alloc, just before the view is
// asked to end the program with status 255.
constexpr const char kNoMemory[] = "SYSTEM RESOURCE EMPTY!";
constexpr const char kNoMemoryCaption[] = "SYSTEM";

// Delays of the delimiter restore timer. The short one follows an emptied box or a hex value of
// zero or non-hex; the long one follows a hex box holding neither zero nor two characters.
constexpr int kShortRestoreMs = 4000;
constexpr int kLongRestoreMs = 8000;

// Maps one hexadecimal digit of either letter case to 0..15, so 'c' and 'C' both give 12; any
// other character gives -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The page kind picks which OptionIds set is used for the character-code and case buttons. The
// view is kept as a plain pointer and is never deleted here, so it must outlive the controller;
// the context is stored by value.
PageController::PageController(PageKind kind, PageView* view, const CommandContext& context)
    : kind_(kind),
      view_(view),
      context_(context),
      options_(kind == PageKind::kCsv ? kCsvOptionIds : kTextOptionIds) {}

// Each SetText below raises that box's change event at once. On the CSV page, for example, "2C"
// passes through HexDelimiterChanged, which sets delimiter_ and fills the one-character box with
// ",".
void PageController::Initialize() {
  view_->LimitText(id::kInput, 260);
  view_->LimitText(id::kOutput, 260);
  view_->LimitText(id::kStart, 8);
  view_->LimitText(id::kLength, 8);
  // Only the CSV page gets a default key length; the text page's length box starts empty.
  if (kind_ == PageKind::kCsv) view_->SetText(id::kLength, "32");
  view_->SetChecked(id::kAscending, true);
  view_->SetChecked(id::kDescending, false);
  view_->SetChecked(id::kCharacterType, true);
  view_->SetChecked(id::kNumberType, false);
  view_->SetChecked(id::kCommaNumberType, false);
  view_->LimitText(id::kValue, 256);
  view_->LimitText(id::kDefinition, 256);
  // The radio defaults go through options_ because the button IDs differ between the two pages.
  view_->SetChecked(options_.shiftJis, true);
  view_->SetChecked(options_.wide, false);
  view_->SetChecked(options_.utf8, false);
  view_->SetChecked(id::kHeaderRow, false);
  view_->SetChecked(id::kUnique, false);
  view_->SetChecked(options_.caseSensitive, true);
  view_->SetChecked(options_.ignoreCase, false);
  view_->LimitText(id::kMemory, 8);
  view_->LimitText(id::kWorkFolder, 260);
  view_->SetText(id::kWorkFolder, DefaultWizardWorkFolder(context_.style));
  if (kind_ == PageKind::kCsv) {
    view_->LimitText(id::kHexDelimiter, 2);
    view_->SetText(id::kHexDelimiter, "2C");
    view_->LimitText(id::kDelimiterChar, 1);
  }
  view_->LimitText(id::kCommand, 4096);
  // Written last, so the program name alone replaces whatever the earlier change events put into
  // the command box through ShowCommand.
  view_->SetText(id::kCommand, SortProgramName(kind_, context_.style));
  // Also empties a key list left from an earlier Initialize on the same controller.
  keys_.clear();
}

// A path pasted with a line end, or in the double quotes of Explorer's "copy as
// path", is written back without them, so that the box shows what the command gets.
// Returns true when the box was rewritten (its change event has then run).
bool PageController::TidyPastedPath(int controlId) {
  // Blanks and tabs around the text are only skipped when looking for the quotes; they do not
  // trigger a rewrite. Blanks alone are left in the box and are dropped later by ReadForm.
  const std::string text = view_->Text(controlId);
  const bool lineEnd = text.find_first_of("\r\n") != std::string::npos;
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  // last > first keeps a lone '"' from counting as quoted. The text "\"\"" has first 0 and last 1,
  // so it is tidied, which empties the box.
  const bool quoted =
      first != std::string::npos && last > first && text[first] == '"' && text[last] == '"';
  if (!lineEnd && !quoted) return false;
  view_->SetText(controlId, CleanPathText(text));
  return true;
}

void PageController::TextChanged(int controlId) {
  // Returning here keeps the handler below from running a second time for a text that has already
  // been replaced.
  if ((controlId == id::kInput || controlId == id::kOutput || controlId == id::kWorkFolder) &&
      TidyPastedPath(controlId)) {
    return;
  }
  // Only these boxes react. Output, memory and work folder just refresh the command, and the two
  // delimiter boxes react on the CSV page only.
  switch (controlId) {
    case id::kInput:
      InputChanged();
      break;
    case id::kStart:
    case id::kLength:
      KeyBoxChanged();
      break;
    case id::kOutput:
    case id::kMemory:
    case id::kWorkFolder:
      ShowCommand();
      break;
    case id::kHexDelimiter:
      if (kind_ == PageKind::kCsv) HexDelimiterChanged();
      break;
    case id::kDelimiterChar:
      if (kind_ == PageKind::kCsv) DelimiterCharacterChanged();
      break;
    default:
      break;
  }
}

void PageController::Clicked(int controlId) {
  switch (controlId) {
    case id::kAscending:
    case id::kDescending:
      ShowKeyDefinition();
      return;
    case id::kCharacterType:
    case id::kNumberType:
    case id::kCommaNumberType:
      TypeClicked(controlId);
      return;
    case id::kAddKey:
      AddKey();
      return;
    case id::kClearKeys:
      // A click arriving while the view reports Escape since its last query is dropped, and the
      // keys stay.
      if (!view_->KeyPressedSinceLastQuery(GuardKey::kEscape)) ClearKeys();
      return;
    case id::kBrowseInput:
      ChooseInput();
      return;
    case id::kBrowseOutput:
      ChooseOutput();
      return;
    case id::kBrowseFolder:
      ChooseWorkFolder();
      return;
    case id::kCopy:
      (void)Copy();
      return;
    case id::kRun:
      // A Run click that the view pairs with an Enter press is dropped whole: nothing is copied
      // and nothing is started.
      if (!view_->KeyPressedSinceLastQuery(GuardKey::kEnter)) Run();
      return;
    default:
      break;
  }
  // The character-code, case, header and duplicate buttons.
  if (IsOwnButton(controlId)) ShowCommand();
}

bool PageController::IsOwnButton(int controlId) const {
  // Covers the page's five character-code and case buttons plus the header and duplicate check
  // boxes.
  return controlId == options_.shiftJis || controlId == options_.wide ||
         controlId == options_.utf8 || controlId == options_.caseSensitive ||
         controlId == options_.ignoreCase || controlId == id::kHeaderRow ||
         controlId == id::kUnique;
}

void PageController::TimerFired(int timerId) {
  // Every firing stops its timer, whatever the ID, so one start restores at most once.
  view_->StopTimer(timerId);
  if (timerId != kDelimiterTimer || kind_ != PageKind::kCsv) return;
  // Restores only while either box is still empty. Writing "2C" goes through HexDelimiterChanged,
  // which refills the character box and sets delimiter_ back to ','. If both boxes were filled in
  // the meantime, nothing changes.
  if (view_->Text(id::kHexDelimiter).empty() || view_->Text(id::kDelimiterChar).empty()) {
    view_->SetText(id::kHexDelimiter, "2C");
  }
}

void PageController::FilesDropped(const std::vector<std::string>& names) {
  // Existing folders are passed over; the first other name becomes the input and every later name
  // is ignored. An empty name is not skipped, so it empties the input box.
  for (const std::string& name : names) {
    if (!name.empty() && plat::IsFolder(name)) continue;
    view_->SetText(id::kInput, name);
    return;
  }
}

void PageController::InputChanged() {
  // Pasting leftovers are stripped for reading only; the box keeps its text.
  const std::string input = CleanPathText(view_->Text(id::kInput));
  // The proposal is dropped first, so an empty, folder or missing input leaves the output empty.
  // sample_, the count and the value box keep what the last readable file gave.
  view_->SetText(id::kOutput, "");
  if (input.empty()) return;
  plat::PathKind kind = plat::KindOfPath(input);
  if (kind == plat::PathKind::kFolder || kind == plat::PathKind::kMissing) return;
  view_->SetText(id::kOutput,
                 ProposeOutputName(input, view_->Now(), context_.style == CommandStyle::kWindows));
  // The file is examined with the delimiter in force now. A later delimiter change recomputes the
  // value box but not the count written below.
  sample_ = ExamineInput(input, delimiter_, kind_ == PageKind::kCsv);
  // The CSV page shows the field count, the text page the record length.
  int count = kind_ == PageKind::kCsv ? sample_.fieldCount : sample_.RecordLength();
  view_->SetText(id::kCount, std::to_string(count));
  ShowCharacterCode();
  // The header box follows every new sample; the duplicate box is left as the user set it.
  view_->SetChecked(id::kHeaderRow, sample_.headerLikely);
  // Value before definition, because ShowKeyDefinition reads the value box; in the other order the
  // definition would be built from the previous value.
  ShowSampleKeyValue();
  ShowKeyDefinition();
  ShowCommand();
}

void PageController::ShowCharacterCode() {
  const int code = sample_.characterCode;
  // Exactly one button of the group ends up checked: UTF-16LE checks wide, either UTF-8 code (with
  // or without a mark) checks UTF-8, and any other code checks Shift_JIS.
  const bool utf8 = code == kUtf8 || code == kUtf8NoMark;
  view_->SetChecked(options_.wide, code == kUtf16Le);
  view_->SetChecked(options_.utf8, utf8);
  view_->SetChecked(options_.shiftJis, code != kUtf16Le && !utf8);
}

void PageController::KeyBoxChanged() {
  ShowSampleKeyValue();
  ShowKeyDefinition();
  ShowCommand();
}

void PageController::TypeClicked(int controlId) {
  // On the CSV page only character keys take a length. Choosing character shows the length box and
  // resets it to 32; numeric types hide and empty it. That SetText raises KeyBoxChanged. The text
  // page leaves the box alone.
  if (kind_ == PageKind::kCsv) {
    const bool character = controlId == id::kCharacterType;
    view_->Show(id::kLengthLabel, character);
    view_->Show(id::kLength, character);
    view_->SetText(id::kLength, character ? "32" : "");
  }
  ShowKeyDefinition();
}

void PageController::ShowSampleKeyValue() {
  const std::string start = view_->Text(id::kStart);
  const std::string length = view_->Text(id::kLength);
  // The sample is cut at the key boxes' positions, using delimiter_ on the CSV page. The result
  // lands in the value box, which ShowKeyDefinition then reads.
  view_->SetText(id::kValue, kind_ == PageKind::kCsv
                                 ? CsvSampleKeyValue(start, length, sample_, delimiter_)
                                 : TextSampleKeyValue(start, length, sample_));
}

void PageController::ShowKeyDefinition() {
  // Descending only when descending is checked and ascending is not; both or neither give
  // ascending. For the type, number wins over comma-number, and character is the fallback.
  KeyOrder order = view_->IsChecked(id::kDescending) && !view_->IsChecked(id::kAscending)
                       ? KeyOrder::kDescending
                       : KeyOrder::kAscending;
  KeyType type = view_->IsChecked(id::kNumberType)        ? KeyType::kNumber
                 : view_->IsChecked(id::kCommaNumberType) ? KeyType::kCommaNumber
                                                          : KeyType::kCharacter;
  view_->SetText(id::kDefinition,
                 BuildKeyDefinition(kind_, view_->Text(id::kStart), view_->Text(id::kLength),
                                    view_->Text(id::kValue), order, type));
}

// A snapshot of the boxes. The paths pass through CleanPathText, so blanks typed around a path
// never reach the command. keys is a copy of keys_, and hexDelimiter stays empty on the text page.
WizardForm PageController::ReadForm() {
  WizardForm form;
  form.input = CleanPathText(view_->Text(id::kInput));
  form.output = CleanPathText(view_->Text(id::kOutput));
  form.keys = keys_;
  form.wide = view_->IsChecked(options_.wide);
  form.memory = view_->Text(id::kMemory);
  form.workFolder = CleanPathText(view_->Text(id::kWorkFolder));
  form.ignoreCase = view_->IsChecked(options_.ignoreCase);
  if (kind_ == PageKind::kCsv) form.hexDelimiter = view_->Text(id::kHexDelimiter);
  form.utf8 = view_->IsChecked(options_.utf8);
  form.header = view_->IsChecked(id::kHeaderRow);
  form.unique = view_->IsChecked(id::kUnique);
  return form;
}

void PageController::ShowCommand() {
  view_->SetText(id::kCommand, BuildShownCommand(kind_, ReadForm(), context_.style));
}

void PageController::AddKey() {
  const std::string definition = view_->Text(id::kDefinition).substr(0, kDefinitionBytes);
  // An empty definition box means the key boxes give no key; the message names the reasons for the
  // current page.
  if (definition.empty()) {
    view_->ShowMessage(kind_ == PageKind::kCsv ? kNoCsvKeyToAdd : kNoTextKeyToAdd, kCaption);
    return;
  }
  // Checked before push_back, so keys_ never grows past kMaxKeys; the 257th attempt only shows the
  // message.
  if (keys_.size() >= kMaxKeys) {
    view_->ShowMessage(kKeyListFull, kCaption);
    return;
  }
  try {
    keys_.push_back(definition);
  } catch (const std::bad_alloc&) {
    view_->ShowMessage(kNoMemory, kNoMemoryCaption);
    // After the view is asked to end the program, the method returns without refreshing the
    // command or touching the boxes.
    view_->EndProgram(255);
    return;
  }
  ShowCommand();
  // Emptying the start box raises its change event, which empties the value and the definition; a
  // second click without new input is then refused with the page's message.
  view_->SetText(id::kStart, "");
}

// Clears the key list only; the start, length and type boxes keep what they hold.
void PageController::ClearKeys() {
  keys_.clear();
  ShowCommand();
}

void PageController::HexDelimiterChanged() {
  // echoGuard_ swallows the single change event that this controller's own write to this box
  // raised, then clears itself.
  if (echoGuard_) {
    echoGuard_ = false;
    return;
  }
  const std::string hex = view_->Text(id::kHexDelimiter);
  // Anything but two characters empties the character box: "" restores after kShortRestoreMs, one
  // character after kLongRestoreMs.
  if (hex.size() != 2) {
    EmptyOtherDelimiterBox(id::kDelimiterChar, hex.empty() ? kShortRestoreMs : kLongRestoreMs);
    return;
  }
  int high = HexDigitValue(hex[0]);
  int low = HexDigitValue(hex[1]);
  // "7c" gives 7*16+12 = 124, which is '|'. A non-hex digit and "00" both end as 0, which names no
  // delimiter.
  int value = high >= 0 && low >= 0 ? high * 16 + low : 0;
  if (value == 0) {
    EmptyOtherDelimiterBox(id::kDelimiterChar, kShortRestoreMs);
    return;
  }
  // Set before writing the character box, so that box's change event is swallowed instead of
  // writing the hex box back.
  echoGuard_ = true;
  delimiter_ = static_cast<char>(value);
  view_->SetText(id::kDelimiterChar, std::string(1, delimiter_));
  ShowSampleKeyValue();
  ShowCommand();
}

void PageController::DelimiterCharacterChanged() {
  if (echoGuard_) {
    echoGuard_ = false;
    return;
  }
  const std::string text = view_->Text(id::kDelimiterChar);
  // An empty box leaves delimiter_ at '\0' until a restore or a new entry sets it.
  delimiter_ = text.empty() ? '\0' : text[0];
  if (text.empty()) {
    EmptyOtherDelimiterBox(id::kHexDelimiter, kShortRestoreMs);
    return;
  }
  char hex[3];
  // The cast keeps a byte above 0x7F from printing as a negative int, so 0xB1 gives "B1" and a tab
  // gives "09". The three-byte buffer holds two digits and the terminator.
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(delimiter_));
  echoGuard_ = true;
  view_->SetText(id::kHexDelimiter, hex);
  ShowSampleKeyValue();
  ShowCommand();
}

// The guard must be set before SetText, because the other box's change event runs inside it.
// Starting kDelimiterTimer again gives it the new delay, counted from now.
void PageController::EmptyOtherDelimiterBox(int otherId, int milliseconds) {
  echoGuard_ = true;
  view_->SetText(otherId, "");
  view_->StartTimer(kDelimiterTimer, milliseconds);
}

// Tells the user why the form gives no command to run: a box names no file, a path
// holds a character that CMD.EXE would read as syntax, or the delimiter is no byte.
bool PageController::FormIsRunnable(const WizardForm& form) {
  // The checks run in a fixed order and stop at the first failure, so each call shows at most one
  // message: input, output, the Windows path characters, then the CSV delimiter.
  if (form.input.empty()) {
    view_->ShowMessage(kNoInputFile, kCaption);
    return false;
  }
  if (form.output.empty()) {
    view_->ShowMessage(kNoOutputFile, kCaption);
    return false;
  }
  if (context_.style == CommandStyle::kWindows) {
    // Input, then output, then work folder; the first path holding a forbidden character names its
    // own box in the message.
    const std::pair<const std::string*, const char*> paths[] = {
        {&form.input, "入力ファイル"},
        {&form.output, "出力ファイル"},
        {&form.workFolder, "作業用フォルダ"},
    };
    for (const auto& path : paths) {
      if (!PathHasForbiddenCharacter(*path.first)) continue;
      char text[512];
      // snprintf cuts the formatted message to 512 bytes, including the terminator.
      std::snprintf(text, sizeof text, kForbiddenCharacterFormat, path.second,
                    kForbiddenCharacters);
      view_->ShowMessage(text, kCaption);
      return false;
    }
  }
  // The text page has no delimiter box, so its empty hexDelimiter is never checked.
  if (kind_ == PageKind::kCsv && !IsHexDelimiterText(form.hexDelimiter)) {
    view_->ShowMessage(kBadDelimiter, kCaption);
    return false;
  }
  return true;
}

std::string PageController::FullCommandWithinLimit() {
  const WizardForm form = ReadForm();
  if (!FormIsRunnable(form)) return std::string();
  std::string command = BuildFullCommand(kind_, form, context_);
  // Example: 256 keys "key(5,32)attr(d)" of 16 bytes, each with a separating blank, already need
  // 4,352 bytes, which is over the 4,095-byte limit.
  if (command.size() > kMaxCommandBytes) {
    view_->ShowMessage(kCommandTooLong, kCaption);
    return std::string();
  }
  return command;
}

// Copies the full command; on the CSV page also decides whether Run may start it.
// The "no keys" warning looks at the key list itself: a path that happens to hold
// the letters "key" does not hide it. Returns the command copied, or empty.
std::string PageController::Copy() {
  const std::string command = FullCommandWithinLimit();
  // Cleared before any check, so a refused copy never leaves an earlier permission standing.
  runPermitted_ = false;
  if (command.empty()) return command;
  view_->CopyToClipboard(command);
  // The text page leaves runPermitted_ false; Run does not read it for that page.
  if (kind_ == PageKind::kText) return command;
  runPermitted_ = true;
  // The check looks at keys_, not at the command text.
  if (keys_.empty()) {
    view_->ShowMessage(kNoCsvKeys, kCaption);
    runPermitted_ = false;
  }
  return command;
}

// The CSV page runs only a command with keys; the text page runs every command,
// after a notice that it sorts by whole lines when there is no key.
void PageController::Run() {
  // Running always copies first, so the clipboard holds exactly what is started, and each Run
  // repeats whatever messages Copy shows.
  const std::string command = Copy();
  if (command.empty()) return;
  if (kind_ == PageKind::kCsv) {
    if (runPermitted_) view_->RunInConsole(command);
    return;
  }
  if (keys_.empty()) view_->ShowMessage(kWholeLineNotice, kCaption);
  view_->RunInConsole(command);
}

void PageController::ChooseInput() {
  const std::string path = view_->ChooseInputFile();
  if (!path.empty()) view_->SetText(id::kInput, path);
}

// The extension rule: a chosen name whose extension differs from the page's (letter
// case aside) gets "." and the page's extension appended.
void PageController::ChooseOutput() {
  // The chooser is asked for a lower-case extension, and the check ignores case. "data.CSV" is
  // kept, "data.txt" becomes "data.txt.csv", and "data" with no extension becomes "data.csv".
  const std::string extension = kind_ == PageKind::kCsv ? "csv" : "txt";
  std::string chosenExtension;
  std::string path = view_->ChooseOutputFile(extension, &chosenExtension);
  // A cancelled chooser leaves the output box as it was.
  if (path.empty()) return;
  if (!tw::EqualNoCase(chosenExtension.c_str(), extension.c_str())) path += "." + extension;
  view_->SetText(id::kOutput, path);
}

// Cancelling the folder browser puts the start folder back into the box.
void PageController::ChooseWorkFolder() {
  const std::string start = DefaultWizardWorkFolder(context_.style);
  std::string folder = view_->ChooseFolder(start);
  // Any text typed into the box before is replaced; the SetText raises the change event, which
  // refreshes the command.
  view_->SetText(id::kWorkFolder, folder.empty() ? start : folder);
}

}  // namespace guide
