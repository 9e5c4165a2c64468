// Command-line words and usage text.
//
// Narrow text is walked one character at a time: under the Shift_JIS rule a lead
// byte and the byte after it are one character, so a delimiter, quote or separator
// byte counts only where a character starts. The rule is kept in one process-wide
// switch whose default follows the platform (Windows paths use "\\", and Windows
// narrow text is CP932); on Linux narrow text is UTF-8, whose multibyte characters
// never contain an ASCII byte, so every byte is a character of its own there.
#include "common/words.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/report.h"
#include "common/workfile.h"

namespace tw {
namespace {

int g_shiftJisRule = -1;  // -1: not decided yet; then 0 or 1

// Bytes taken by the character that starts at text[i].
std::size_t CharLength(const char* text, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
}

unsigned char FoldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Compares the character at a[i] with the one at b[j]: double-byte characters
// exactly, single bytes with ASCII letters folded. Sets the lengths of both.
bool SameChar(const char* a, std::size_t i, const char* b, std::size_t j, std::size_t* lengthA,
              std::size_t* lengthB) {
  *lengthA = CharLength(a, i);
  *lengthB = CharLength(b, j);
  if (*lengthA != *lengthB) return false;
  if (*lengthA == 2) return a[i] == b[j] && a[i + 1] == b[j + 1];
  return FoldAscii(static_cast<unsigned char>(a[i])) == FoldAscii(static_cast<unsigned char>(b[j]));
}

// True when all of `word` matches `text` from position `at` (a character start).
bool MatchesAt(const char* text, std::size_t at, const char* word) {
  std::size_t i = at;
  std::size_t j = 0;
  while (word[j] != '\0') {
    if (text[i] == '\0') return false;
    std::size_t lengthText;
    std::size_t lengthWord;
    if (!SameChar(text, i, word, j, &lengthText, &lengthWord)) return false;
    i += lengthText;
    j += lengthWord;
  }
  return true;
}

bool IsMarkerLineOf(const std::string& line, const char* programName) {
  return !line.empty() && line[0] == '@' && FindTextNoCase(line.c_str(), programName) != nullptr;
}

bool ReadWholeFile(const std::string& path, std::string* bytes) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return false;
  char buffer[16384];
  std::int64_t got;
  while ((got = plat::ReadFile(file, buffer, sizeof buffer)) > 0) {
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
  plat::CloseFile(file);
  return got == 0;
}

}  // namespace

bool ShiftJisRule() {
  if (g_shiftJisRule < 0) g_shiftJisRule = plat::PathSeparator() == '\\' ? 1 : 0;
  return g_shiftJisRule == 1;
}

void SetShiftJisRule(bool on) {
  g_shiftJisRule = on ? 1 : 0;
}

bool IsLeadByte(unsigned char byte) {
  if (!ShiftJisRule()) return false;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsCharStart(const char* text, std::size_t pos) {
  if (pos == 0 || !IsLeadByte(static_cast<unsigned char>(text[pos - 1]))) return true;
  std::size_t i = 0;
  while (i < pos) i += CharLength(text, i);
  return i == pos;
}

const char* NextWord(const char* text, char* word, const char* delimiters, std::size_t limit) {
  if (limit == 0) return nullptr;
  if (delimiters == nullptr) delimiters = " \t\r\n";
  bool quoted = false;
  bool started = false;
  std::size_t length = 0;
  std::size_t i = 0;
  std::size_t nextCharStart = 0;  // where the next character begins
  for (; text[i] != '\0' && length + 1 < limit; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool charStart = i == nextCharStart;
    if (charStart) nextCharStart = i + CharLength(text, i);
    if (c == '"') {
      if (!quoted) started = true;
      quoted = !quoted;
      continue;
    }
    if (!quoted && charStart && std::strchr(delimiters, c) != nullptr) {
      if (started) break;
      continue;
    }
    word[length++] = static_cast<char>(c);
    started = true;
  }
  word[length] = '\0';
  return length > 0 ? text + i : nullptr;
}

const char* FindTextNoCase(const char* text, const char* word) {
  if (text == nullptr || word == nullptr || text[0] == '\0' || word[0] == '\0') return nullptr;
  for (std::size_t i = 0; text[i] != '\0'; i += CharLength(text, i)) {
    if (MatchesAt(text, i, word)) return text + i;
  }
  return nullptr;
}

bool EqualNoCase(const char* a, const char* b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (a[i] != '\0' && b[j] != '\0') {
    std::size_t lengthA;
    std::size_t lengthB;
    if (!SameChar(a, i, b, j, &lengthA, &lengthB)) return false;
    i += lengthA;
    j += lengthB;
  }
  return a[i] == '\0' && b[j] == '\0';
}

void PrintUsageFromFile(const std::string& manualPath, const char* programName) {
  std::string manual;
  if (!ReadWholeFile(manualPath, &manual)) {
    ReportError("\"%s\"は存在しません", manualPath.c_str());
    return;
  }
  std::FILE* stream = ReportStream();
  bool inSection = false;
  std::size_t start = 0;
  while (start < manual.size()) {
    std::size_t end = manual.find('\n', start);
    end = end == std::string::npos ? manual.size() : end + 1;
    std::string line = manual.substr(start, end - start);
    start = end;
    if (IsMarkerLineOf(line, programName)) {
      if (inSection) break;
      inSection = true;
    } else if (inSection) {
      std::fwrite(line.data(), 1, line.size(), stream);
    }
  }
  std::fflush(stream);
}

namespace {

// The folder words that JoinArgumentWords held out of its last text, by stand-in number.
std::vector<std::string> g_heldFolderWords;
constexpr char kStandInMark = '\x01';  // begins and ends a stand-in; no typed word holds it

std::string StandInFor(const std::string& word) {
  g_heldFolderWords.push_back(word);
  return kStandInMark + std::to_string(g_heldFolderWords.size() - 1) + kStandInMark;
}

}  // namespace

std::string JoinArgumentWords(int first, int argc, const char* const* argv) {
  g_heldFolderWords.clear();
  std::string words;
  for (int i = first; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool folderValue = i > first && IsFolderOption(argv[i - 1]);
    if (folderValue && argument.find('"') != std::string::npos) {
      // Splitting would take its quotes for grouping and cut it at a space: it is held
      // out of the text whole, and a stand-in word takes its place.
      words += StandInFor(argument);
    } else if (folderValue && argument.find(' ') != std::string::npos) {
      words += "\"" + argument + "\"";
    } else {
      words += argument;
    }
    words += ' ';
  }
  return words;
}

std::string FolderWordValue(const char* word) {
  const std::string text = word;
  if (text.size() < 3 || text.front() != kStandInMark || text.back() != kStandInMark) return text;
  const std::string digits = text.substr(1, text.size() - 2);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return text;
  const std::size_t index = std::stoul(digits);
  return index < g_heldFolderWords.size() ? g_heldFolderWords[index] : text;
}

const char* FolderWordProblem(const std::string& folder) {
  if (plat::NativePathRule() != plat::PathRule::kWindows) return nullptr;
  if (folder.find('"') == std::string::npos) return nullptr;
  return "[%s] はディレクトリではありません(Windowsのフォルダ名に\"は使えません。"
         "引用符の直前の\\は\\\\と書くか、除いてください)";
}

std::string ManualPathFor(const std::string& programPath) {
  const char* separator = FindLastBackslash(programPath.c_str());
  std::size_t folderLength = separator == nullptr ? 0 : separator - programPath.c_str() + 1;
  const std::string folder = programPath.substr(0, folderLength);
  const std::string beside = folder + "Zuva.doc";
  if (plat::PathExists(beside)) return beside;
  // An installation into a prefix keeps the programs in <prefix>/bin and their data
  // in <prefix>/share/tarnwick.
  const std::string sep(1, plat::PathSeparator());
  const std::string shared = folder + ".." + sep + "share" + sep + "tarnwick" + sep + "Zuva.doc";
  return plat::PathExists(shared) ? shared : beside;
}

void PrintUsage(const char* programName) {
  PrintUsageFromFile(ManualPathFor(plat::OwnProgramPath()), programName);
}

namespace {

bool IsOneOfNoCase(const char* word, std::initializer_list<const char*> spellings) {
  for (const char* spelling : spellings) {
    if (EqualNoCase(word, spelling)) return true;
  }
  return false;
}

}  // namespace

bool IsWideOption(const char* word) {
  return IsOneOfNoCase(word, {"/W", "-W", "/Wide", "-Wide"});
}
bool IsMemoryOption(const char* word) {
  return IsOneOfNoCase(word, {"/M", "-M", "/Mem", "-Mem"});
}
bool IsFolderOption(const char* word) {
  return IsOneOfNoCase(word, {"/T", "-T", "/Tmp", "-Tmp"});
}
bool IsIgnoreCaseOption(const char* word) {
  return IsOneOfNoCase(word, {"/I", "-i"});
}

bool IsHeaderOption(const char* word) {
  return IsOneOfNoCase(word, {"/H", "-H", "/Header", "-Header"});
}

bool IsUtf8Option(const char* word) {
  return IsOneOfNoCase(word, {"/UTF8", "-UTF8"});
}

bool IsUniqueOption(const char* word) {
  return IsOneOfNoCase(word, {"/U", "-U", "/Unique", "-Unique"});
}

bool IsStableOption(const char* word) {
  return IsOneOfNoCase(word, {"/S", "-S", "/Stable", "-Stable"});
}

}  // namespace tw
