// Rowsift's argument processing.
//
// The first two arguments are the input and the output. Every further argument is
// collected into one words text, which is split again at spaces: option words are
// recognised there (with a pending state for the options that take a value), and
// every other word is appended to the key text. An input that starts with a
// byte-order mark puts "/W" in front of the words, as if the option came first.
//
// The output is checked against the input by name (ASCII case ignored) and by file
// identity before anything is opened, so that no spelling of the input, and no link
// to it, is ever truncated as the output.
#include "rowsift/settings.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/platform/files.h"
#include "common/recordcounts.h"
#include "common/report.h"
#include "common/strayoption.h"
#include "common/words.h"
#include "common/workfile.h"
#include "sortcore/filekind.h"
#include "sortcore/runfile.h"
#include "sortcore/threads.h"

namespace tw {
namespace {

constexpr const char* kMissingInput = "\"%s\"は存在しません";
constexpr std::int32_t kFirstLineRead = 65535;
constexpr std::int32_t kDefaultFirstLine = 80;
constexpr std::int64_t kMegabyte = 1000000;
constexpr std::int64_t kLargestMemoryValue = 2000;

// The leading whole number of a word, as atol reads it; large values saturate.
std::int64_t LeadingNumber(const char* word) {
  const char* p = word;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (value < INT64_C(1000000000000)) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

// Reads the first bytes of the input; true with its marks when it could be opened:
// `*mark` for the UTF-16LE byte-order mark FF FE, `*utf8Mark` for EF BB BF.
bool ReadByteOrderMark(const std::string& path, bool* mark, bool* utf8Mark) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return false;
  unsigned char bytes[3] = {0, 0, 0};
  std::int64_t n = plat::ReadFile(file, bytes, 3);
  plat::CloseFile(file);
  *mark = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  *utf8Mark = n > 0 && StartsWithUtf8Mark(bytes, static_cast<std::size_t>(n));
  return true;
}

// Checks the output argument without touching the file: a link is followed, and an
// existing file stays as it is until the complete result replaces it. Returns false
// after an error line.
bool AcceptOutput(SortSettings* s) {
  if (s->outputName == "stdout") {
    s->stdoutMode = true;
    PrintSetting("◇標準出力に出力します\n");
    return true;
  }
  if (EqualNoCase(s->inputName.c_str(), s->outputName.c_str()) ||
      plat::IsSameFile(s->inputName, s->outputName)) {
    ReportError("入力ファイル\"%s\"と出力ファイルが同じです", s->inputName.c_str());
    return false;
  }
  if (!CheckOutputFile(s->outputName, &s->output)) {
    ReportPathError("不当なファイル\"%s\"です", s->outputName);
    return false;
  }
  PrintSetting("◇出力ファイル名は %s です\n", s->outputName.c_str());
  return true;
}

// What the next word is taken as.
enum class Pending { kNone, kMemory, kFolder, kThreads };

// Walks the option words and gathers the key text. Returns false after an error.
bool ReadWords(const std::string& words, SortSettings* s, std::string* keyText) {
  std::vector<char> word(words.size() + 1);
  Pending pending = Pending::kNone;
  const char* rest = words.c_str();
  while ((rest = NextWord(rest, word.data(), " ", word.size())) != nullptr) {
    const char* w = word.data();
    if (IsWideOption(w)) {
      if (!s->wide) {
        s->wide = true;
        PrintSetting("◇ワイド文字を扱います\n");
        pending = Pending::kNone;
      }
    } else if (IsMemoryOption(w)) {
      pending = Pending::kMemory;
    } else if (IsFolderOption(w)) {
      pending = Pending::kFolder;
    } else if (IsIgnoreCaseOption(w)) {
      s->ignoreCase = true;
      pending = Pending::kNone;
    } else if (IsHeaderOption(w)) {
      if (!s->header) {
        s->header = true;
        PrintHeaderSettingLine();
      }
      pending = Pending::kNone;
    } else if (IsUtf8Option(w)) {
      s->utf8Option = true;
      pending = Pending::kNone;
    } else if (IsUniqueOption(w)) {
      if (!s->unique) {
        s->unique = true;
        PrintUniqueSettingLine();
      }
      pending = Pending::kNone;
    } else if (IsThreadsOption(w)) {
      pending = Pending::kThreads;
    } else if (pending == Pending::kThreads) {
      s->threads = ThreadCountOf(w);
      if (s->threads == 0) {
        ReportError(kThreadsValueMessage, w);
        return false;
      }
      pending = Pending::kNone;
    } else if (pending == Pending::kMemory) {
      std::int64_t v = LeadingNumber(w);
      if (v * kMegabyte <= 0 || v > kLargestMemoryValue) {
        ReportError("メモリの指定\"%s\"に誤りがあります", w);
        return false;
      }
      s->memoryBudget = v * kMegabyte;
      pending = Pending::kNone;
    } else if (pending == Pending::kFolder) {
      const std::string folder = FolderWordValue(w);  // whole, as the system gave it
      const char* problem = FolderWordProblem(folder);
      if (problem != nullptr || !plat::IsFolder(folder)) {
        ReportPathError(problem != nullptr ? problem : "[%s] はディレクトリではありません", folder);
        return false;
      }
      SetWorkFolder(folder);
      PrintSetting("◇ソート用の作業領域は %s です\n", folder.c_str());
      pending = Pending::kNone;
    } else if (IsStrayOptionWord(w, *keyText)) {
      WarnStrayOption(w);
    } else {
      *keyText += w;
    }
  }
  return true;
}

void PrintCaseLine(const SortSettings& s) {
  if (!s.ignoreCase) return;
  if (s.wide) {
    PrintSetting("◇大文字・小文字の区別をします(/Iオプションは無効)\n");
  } else {
    PrintSetting("◇大文字・小文字の区別はしません\n");
  }
}

// Rewrites and parses the key text into keys (printing their lines). False after an
// error line.
bool ReadKeys(std::string keyText, SortSettings* s) {
  if (keyText.empty()) {
    ReportError("ソートキーの指定がありません");
    return false;
  }
  std::unique_ptr<KeySpecTable> table(new (std::nothrow) KeySpecTable);
  if (!table) {
    ReportError(kSortMemoryMessage);
    return false;
  }
  std::memset(table.get(), 0, sizeof(KeySpecTable));
  std::vector<char> text(keyText.begin(), keyText.end());
  text.push_back('\0');
  NormalizeKeyText(text.data());
  s->keyText = text.data();
  if (ParseKeySpec(text.data(), table.get()) != 0) {
    ReportError("\"%s\"の指定に誤りがあります", s->keyText.c_str());
    return false;
  }
  CsvKeyConversion how;
  how.wide = s->wide;
  how.printSettings = true;
  s->keys = CsvKeySet();
  return ConvertCsvKeys(*table, how, &s->keys) == 0;
}

}  // namespace

std::int32_t MeasureFirstLine(const std::string& path, bool wide, bool byteOrderMark) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return -1;
  std::vector<unsigned char> bytes(kFirstLineRead);
  std::int64_t n = plat::ReadFile(file, bytes.data(), bytes.size());
  plat::CloseFile(file);
  std::int64_t length = 0;
  if (!wide) {
    for (std::int64_t i = 0; i < n; ++i) {
      if (bytes[i] == '\n') {
        length = i + 1;
        break;
      }
    }
  } else {
    for (std::int64_t i = 0; i + 1 < n; i += 2) {
      if (bytes[i] == '\n' && bytes[i + 1] == 0) {
        length = i - (byteOrderMark ? 2 : 0) + 2;
        break;
      }
    }
  }
  return length > 0 ? static_cast<std::int32_t>(length) : kDefaultFirstLine;
}

int ParseSortArguments(int argc, const char* const* argv, SortSettings* s) {
  if (argc < 3) return -1;
  s->inputName = argv[1];
  std::string words;
  if (!CheckSortInput(s->inputName)) return -1;
  bool utf8Mark = false;
  if (!ReadByteOrderMark(s->inputName, &s->byteOrderMark, &utf8Mark)) {
    ReportPathError(kMissingInput, s->inputName);
    return -1;
  }
  if (s->byteOrderMark) words = "/W ";
  PrintSetting("◇入力ファイル名は %s です\n", s->inputName.c_str());
  s->outputName = argv[2];
  if (!AcceptOutput(s)) return -1;
  words += JoinArgumentWords(3, argc, argv);
  SetWorkFolder(DefaultWorkFolder());
  std::string keyText;
  if (!ReadWords(words, s, &keyText)) return -1;
  // The UTF-8 mark means something only to narrow text.
  s->utf8Mark = utf8Mark && !s->wide;
  PrintUtf8SettingLines(s->wide, s->utf8Mark, s->utf8Option);
  PrintCaseLine(*s);
  if (!ReadKeys(keyText, s)) return -1;
  s->firstLineLength = MeasureFirstLine(s->inputName, s->wide, s->byteOrderMark);
  if (s->firstLineLength < 0) {
    ReportPathError(kMissingInput, s->inputName);
    return -1;
  }
  // An empty input is sorted like any other: its output is empty. Only an input that
  // cannot be opened any more is refused here.
  if (ProbeFileKind(s->inputName) == kFileUnreadable && plat::FileSize(s->inputName) != 0) {
    ReportError("\"%s\"はShift_JISファイルではありません", s->inputName.c_str());
    return -1;
  }
  return 0;
}

}  // namespace tw
