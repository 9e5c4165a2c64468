// Key values, key definitions and the sort command lines of the wizard's pages.
// See commandline.h.
//
// Windows commands follow the described form: the program, input and output paths
// (and the work folder) in double quotes for CMD.EXE, every other word as it is. A
// command for a POSIX shell quotes every word that holds a character the shell
// would read (key texts such as key(5)attr(d;i) hold parentheses and ";"), so that
// the command works as pasted into sh or bash for any path, and the shown command
// is quoted the same way.
#include "siftguide/commandline.h"

#include <cstdio>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/words.h"
#include "common/workfile.h"

namespace guide {
namespace {

constexpr std::size_t kBoxNumberCharacters = 7;
constexpr std::size_t kPathBytes = 259;
constexpr std::size_t kMaxDefinitionBytes = 255;

bool IsWindows(CommandStyle style) {
  return style == CommandStyle::kWindows;
}

char SeparatorOf(CommandStyle style) {
  return IsWindows(style) ? '\\' : '/';
}

// How the paths of a command divide into characters: the Shift_JIS rule for Windows,
// where a trail byte 0x5C is never a separator.
plat::PathRule PathRuleOf(CommandStyle style) {
  return IsWindows(style) ? plat::PathRule::kWindows : plat::PathRule::kPosix;
}

// The position after the last separator that is a character of its own, or 0 when
// there is none.
std::size_t AfterLastSeparator(const std::string& path, CommandStyle style) {
  std::size_t after = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (plat::IsSeparatorAt(path.c_str(), i, PathRuleOf(style))) after = i + 1;
  }
  return after;
}

std::string FileNamePart(const std::string& path, CommandStyle style) {
  return path.substr(AfterLastSeparator(path, style));
}

// A POSIX shell reads none of these characters specially.
bool IsShellSafe(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string("_@%+=:,./-").find(c) != std::string::npos;
}

// The word as a POSIX shell must see it: as it is when every byte is safe (bytes of
// multibyte characters are not: they go in quotes too), else in single quotes with
// each single quote written as '\''.
std::string ShellWord(const std::string& word) {
  bool safe = !word.empty();
  for (char c : word) safe = safe && IsShellSafe(c);
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A path word of the full command: in double quotes on Windows, as the shell needs
// it elsewhere.
std::string PathWord(const std::string& path, CommandStyle style) {
  return IsWindows(style) ? "\"" + path + "\"" : ShellWord(path);
}

// Any other word: as it is on Windows, as the shell needs it elsewhere.
std::string PlainWord(const std::string& word, CommandStyle style) {
  return IsWindows(style) ? word : ShellWord(word);
}

}  // namespace

std::string SortProgramName(PageKind page, CommandStyle style) {
  std::string name = page == PageKind::kCsv ? "Rowsift" : "Linesift";
  return IsWindows(style) ? name + ".exe" : name;
}

namespace {

std::string BoxText(const std::string& text) {
  return text.substr(0, kBoxNumberCharacters);
}

// The work folder as it goes into the command, without one trailing separator. A
// folder ending in 表 or ソ keeps its last character whole: their second byte is 0x5C,
// the byte of "\\", and is no separator.
std::string WorkFolderWord(const std::string& folder, CommandStyle style) {
  // The whole folder: a cut could split a character or name another folder.
  std::string text = folder;
  if (plat::EndsInSeparator(text, PathRuleOf(style))) text.pop_back();
  return text;
}

// Pieces 4 to 9, the same in the shown and the full command.
std::string OptionPieces(PageKind page, const WizardForm& form, CommandStyle style) {
  std::string pieces;
  for (const std::string& key : form.keys) {
    if (!key.empty()) pieces += " " + PlainWord(key, style);
  }
  if (form.wide) pieces += " /W";
  if (form.utf8 && !form.wide) pieces += " /UTF8";
  long memory = ReadBoxNumber(form.memory.substr(0, kPathBytes));
  if (memory > 0) pieces += " /M " + std::to_string(memory);
  std::string workFolder = WorkFolderWord(form.workFolder, style);
  if (workFolder != DefaultWizardWorkFolder(style)) {
    pieces += " /T " + PathWord(workFolder, style);
  }
  if (form.ignoreCase) pieces += " /I";
  if (page == PageKind::kCsv) {
    std::string hex = form.hexDelimiter.substr(0, kPathBytes);
    if (!tw::EqualNoCase(hex.c_str(), "2C")) pieces += " " + PlainWord("{0x" + hex + "}", style);
  }
  if (form.header) pieces += " /H";
  if (form.unique) pieces += " /U";
  return pieces;
}

}  // namespace

CommandStyle NativeCommandStyle() {
  return plat::PathSeparator() == '\\' ? CommandStyle::kWindows : CommandStyle::kPosixShell;
}

std::string ProgramFolderOf(const std::string& programPath, CommandStyle style) {
  std::size_t after = AfterLastSeparator(programPath, style);
  if (after == 0) return std::string(".") + SeparatorOf(style);
  return programPath.substr(0, after);
}

long ReadBoxNumber(const std::string& text) {
  long value = 0;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) {
    if (text[i] < '0' || text[i] > '9') break;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::string CsvSampleKeyValue(const std::string& fieldText, const std::string& lengthText,
                              const InputSample& sample, char delimiter) {
  long n = ReadBoxNumber(BoxText(fieldText));
  if (n == 0 || sample.line.empty()) return std::string();
  long length = ReadBoxNumber(BoxText(lengthText));
  if (length == 0) length = 32;
  std::string field;
  if (!ExtractSampleField(sample.line, static_cast<int>(n), delimiter, &field)) {
    return std::string();
  }
  if (field.empty()) return "NULL";
  return field.substr(0, static_cast<std::size_t>(length));
}

std::string TextSampleKeyValue(const std::string& startText, const std::string& lengthText,
                               const InputSample& sample) {
  long start = ReadBoxNumber(BoxText(startText));
  long length = ReadBoxNumber(BoxText(lengthText));
  if (start <= 0 || length <= 0 || start + length - 1 > sample.Length()) return std::string();
  std::string value =
      sample.line.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
  return value.substr(0, kMaxDefinitionBytes);
}

std::string BuildKeyDefinition(PageKind page, const std::string& startText,
                               const std::string& lengthText, const std::string& valueText,
                               KeyOrder order, KeyType type) {
  if (valueText.empty()) return std::string();
  const std::string start = BoxText(startText);
  std::string length = BoxText(lengthText);
  const char orderLetter = order == KeyOrder::kAscending ? 'a' : 'd';
  std::string definition;
  if (type == KeyType::kCharacter) {
    if (page == PageKind::kCsv && ReadBoxNumber(length) == 0) length = "32";
    definition = "key(" + start + "," + length + ")";
    if (order == KeyOrder::kDescending) definition += std::string("attr(") + orderLetter + ")";
  } else {
    const char typeLetter = type == KeyType::kNumber ? 'i' : 'z';
    definition =
        page == PageKind::kCsv ? "key(" + start + ")" : "key(" + start + "," + length + ")";
    definition += std::string("attr(") + orderLetter + ";" + typeLetter + ")";
  }
  return definition.substr(0, kMaxDefinitionBytes);
}

std::string DefaultWizardWorkFolder(CommandStyle style) {
  std::string temp;
  if (IsWindows(style) && plat::GetEnvironmentValue("TEMP", &temp)) return temp;
  return tw::DefaultWorkFolder();
}

std::string BuildShownCommand(PageKind page, const WizardForm& form, CommandStyle style) {
  std::string command = SortProgramName(page, style);
  command += " " + PlainWord(FileNamePart(form.input, style), style);
  command += " " + PlainWord(FileNamePart(form.output, style), style);
  return command + OptionPieces(page, form, style);
}

std::string BuildFullCommand(PageKind page, const WizardForm& form, const CommandContext& context) {
  const CommandStyle style = context.style;
  std::string command = PathWord(context.programFolder + SortProgramName(page, style), style);
  // Paths go in whole: a path cut short would name another file, or split a character.
  command += " " + PathWord(form.input, style);
  command += " " + PathWord(form.output, style);
  return command + OptionPieces(page, form, style);
}

}  // namespace guide
