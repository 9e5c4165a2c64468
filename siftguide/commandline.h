// The texts a wizard page computes from its controls: the value of the sample at
// the key being defined, the key definition, and the sort command line in its
// shown form (file names only) and its full form (the command that is copied and
// run). None of them needs a window.
#pragma once

#include <string>
#include <vector>

#include "siftguide/inputsample.h"

namespace guide {

enum class PageKind { kCsv, kText };

// How a command is written for the system it runs on.
enum class CommandStyle {
  kWindows,     // "Rowsift.exe", "\\" paths, paths in double quotes for CMD.EXE
  kPosixShell,  // "Rowsift", "/" paths, every word quoted as a POSIX shell needs
};
CommandStyle NativeCommandStyle();

struct CommandContext {
  CommandStyle style = NativeCommandStyle();
  std::string programFolder;  // with its trailing separator
};

// "Rowsift.exe" / "Linesift.exe" on Windows, without ".exe" for a POSIX shell.
std::string SortProgramName(PageKind page, CommandStyle style);

// The program folder of the program at `programPath`: up to and with its last
// separator (Windows: the Shift_JIS rule), or ".\\" / "./" when it has none.
std::string ProgramFolderOf(const std::string& programPath, CommandStyle style);

// The values of a page's controls that a command is built from.
struct WizardForm {
  std::string input;   // 1003
  std::string output;  // 1005
  std::vector<std::string> keys;
  bool wide = false;         // UTF16_L checked
  std::string memory;        // 1018
  std::string workFolder;    // 1019
  bool ignoreCase = false;   // "しない" checked
  std::string hexDelimiter;  // 1022, CSV page only
  bool utf8 = false;         // "UTF-8" checked: narrow text is UTF-8 ("/UTF8")
  bool header = false;       // "1行目は見出し" checked ("/H")
  bool unique = false;       // "重複を除く" checked ("/U")
};

// The order and type buttons of the key being defined.
enum class KeyOrder { kAscending, kDescending };
enum class KeyType { kCharacter, kNumber, kCommaNumber };

// CSV page: the sample's field n cut to the key length (32 when it reads as 0), or
// "NULL" for an empty field; empty when there is no such field.
std::string CsvSampleKeyValue(const std::string& fieldText, const std::string& lengthText,
                              const InputSample& sample, char delimiter);
// Text page: the L bytes of the sample from column s, or empty when out of range.
std::string TextSampleKeyValue(const std::string& startText, const std::string& lengthText,
                               const InputSample& sample);

std::string BuildKeyDefinition(PageKind page, const std::string& startText,
                               const std::string& lengthText, const std::string& valueText,
                               KeyOrder order, KeyType type);

// The work folder that the page starts with and compares piece 7 against: TEMP on
// Windows when it is set, else the sort programs' default work folder.
std::string DefaultWizardWorkFolder(CommandStyle style);

std::string BuildShownCommand(PageKind page, const WizardForm& form, CommandStyle style);
std::string BuildFullCommand(PageKind page, const WizardForm& form, const CommandContext& context);

// A path box's text as a path: line ends, tabs and spaces around it taken off, and
// one pair of double quotes around all of it (as Explorer's "copy as path" gives
// it), with the blanks inside them. Empty when nothing is left.
std::string CleanPathText(const std::string& text);

// True when a path holds a character that no Windows name can hold and that CMD.EXE
// or the C runtime would read as syntax: '"', '<', '>', '|', '*', '?' or a control
// character. Such a path is refused before a Windows command is built.
bool PathHasForbiddenCharacter(const std::string& path);

// True for a hexadecimal delimiter text that names a delimiter: two hexadecimal
// digits other than "00".
bool IsHexDelimiterText(const std::string& text);

// A number box's text read as a decimal number: its leading digits (at most eight,
// the boxes' length), 0 when there are none.
long ReadBoxNumber(const std::string& text);

}  // namespace guide
