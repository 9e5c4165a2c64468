// Key values, key definitions and the sort command lines of the wizard's pages.
// See commandline.h.
//
// Windows commands follow the described form: the program, input and output paths
// (and the work folder) in double quotes, every other word as it is. The command is
// read twice, by CMD.EXE and then by the program's C runtime, so a path word is
// written for both: each "%" stands alone outside the quotes ("a%b" gives "a"%"b"),
// so that every name CMD could read between two "%" holds a double quote, which no
// variable's name does, and the backslashes before each closing quote are doubled
// for the runtime. Paths holding a
// double quote never get here: the page refuses them (PathHasForbiddenCharacter). A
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

// Closes a double-quoted stretch of a Windows word: the C runtime reads 2n
// backslashes before a quote as n, so the backslashes that end the stretch are
// doubled. Only a backslash of its own counts, not the second byte 0x5C of 表.
void CloseCmdQuote(const std::string& path, std::size_t end, std::string* word) {
  std::size_t backslashes = 0;
  while (backslashes < end && path[end - 1 - backslashes] == '\\' &&
         plat::IsCharacterStartAt(path.c_str(), end - 1 - backslashes, plat::PathRule::kWindows)) {
    ++backslashes;
  }
  word->append(backslashes, '\\');
  *word += '"';
}

// A path for CMD.EXE and the C runtime: in double quotes, each "%" outside them as
// "%" between closed and reopened quotes, so that no "%NAME%" is expanded.
std::string CmdPathWord(const std::string& path) {
  std::string word = "\"";
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && plat::IsCharacterStartAt(path.c_str(), i, plat::PathRule::kWindows)) {
      CloseCmdQuote(path, i, &word);
      word += "%\"";
    } else {
      word += path[i];
    }
  }
  CloseCmdQuote(path, path.size(), &word);
  return word;
}

// A path word of the full command: quoted for CMD.EXE on Windows, as the shell needs
// it elsewhere.
std::string PathWord(const std::string& path, CommandStyle style) {
  return IsWindows(style) ? CmdPathWord(path) : ShellWord(path);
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
  // Only two hexadecimal digits reach the command: the page refuses any other text.
  if (page == PageKind::kCsv && IsHexDelimiterText(form.hexDelimiter) &&
      !tw::EqualNoCase(form.hexDelimiter.c_str(), "2C")) {
    pieces += " " + PlainWord("{0x" + form.hexDelimiter + "}", style);
  }
  if (form.header) pieces += " /H";
  if (form.unique) pieces += " /U";
  return pieces;
}

}  // namespace

bool IsHexDelimiterText(const std::string& text) {
  const auto isHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  };
  return text.size() == 2 && isHex(text[0]) && isHex(text[1]) && text != "00";
}

std::string CleanPathText(const std::string& text) {
  const char* const kBlank = " \t\r\n";
  std::size_t begin = text.find_first_not_of(kBlank);
  if (begin == std::string::npos) return std::string();
  std::string path = text.substr(begin, text.find_last_not_of(kBlank) - begin + 1);
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') {
    path = path.substr(1, path.size() - 2);
    begin = path.find_first_not_of(kBlank);
    if (begin == std::string::npos) return std::string();
    path = path.substr(begin, path.find_last_not_of(kBlank) - begin + 1);
  }
  return path;
}

// The second byte of a double-byte character may be 0x7C, the byte of "|": only a
// character of its own counts.
bool PathHasForbiddenCharacter(const std::string& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(path[i]);
    const bool special = byte < 0x20 || std::string("\"<>|*?").find(path[i]) != std::string::npos;
    if (special && plat::IsCharacterStartAt(path.c_str(), i, plat::PathRule::kWindows)) return true;
  }
  return false;
}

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

// The field is cut to the key length in the units the sort counts for the file.
std::string CsvSampleKeyValue(const std::string& fieldText, const std::string& lengthText,
                              const InputSample& sample, char delimiter) {
  long n = ReadBoxNumber(BoxText(fieldText));
  if (n == 0 || sample.line.empty()) return std::string();
  long length = ReadBoxNumber(BoxText(lengthText));
  if (length == 0) length = 32;
  std::string field;
  if (!SampleFieldInFileUnits(sample, static_cast<int>(n), delimiter,
                              static_cast<std::size_t>(length), &field)) {
    return std::string();
  }
  if (field.empty()) return "NULL";
  return field;
}

// Columns count the units of the file's own code, as the sort counts them.
std::string TextSampleKeyValue(const std::string& startText, const std::string& lengthText,
                               const InputSample& sample) {
  long start = ReadBoxNumber(BoxText(startText));
  long length = ReadBoxNumber(BoxText(lengthText));
  std::string value;
  if (start <= 0 || length <= 0 ||
      !SampleColumnsInFileUnits(sample, static_cast<std::size_t>(start),
                                static_cast<std::size_t>(length), &value)) {
    return std::string();
  }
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
