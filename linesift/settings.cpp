// Linesift's command line (see settings.h). The arguments are taken in order: the
// input (whose byte-order mark switches wide mode on), the output (checked against
// the input by spelling and by file identity before anything is opened, then made and
// removed so that a bad name is found before any work), then the words, which are
// option words or pieces of the key text.
#include "linesift/settings.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "common/keyspec.h"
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

const char kMemoryMessage[] =
    "ソート用のメモリが不足しています。/mオプションに使用可能なメモリサイズを指定して再度実行して"
    "ください。";
const char kMissingMessage[] = "\"%s\"は存在しません";

constexpr std::int32_t kDefaultLineLength = 80;
constexpr std::size_t kFirstLineProbe = 65535;
constexpr long kMaxMegabytes = 2000;

TextSortSettings g_settings;

// Reads up to n bytes from the start of a file; false when it cannot be opened.
bool ReadFileStart(const std::string& path, std::size_t n, std::string* bytes) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return false;
  bytes->assign(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    std::int64_t r = plat::ReadFile(file, &(*bytes)[got], n - got);
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  bytes->resize(got);
  plat::CloseFile(file);
  return true;
}

// The first argument: the input, and wide mode when it starts with FF FE.
int TakeInput(const char* argument, std::string* words) {
  g_settings.inputName = argument;
  if (!CheckSortInput(g_settings.inputName)) return -1;
  std::string start;
  if (!ReadFileStart(g_settings.inputName, 2, &start)) {
    ReportPathError(kMissingMessage, argument);
    return -1;
  }
  if (start.size() == 2 && static_cast<unsigned char>(start[0]) == 0xFF &&
      static_cast<unsigned char>(start[1]) == 0xFE) {
    g_settings.byteOrderMark = true;
    *words += "/W ";
  }
  PrintSetting("◇入力ファイル名は %s です\n", argument);
  return 0;
}

// The second argument: standard output, or a file that must not be the input and
// must be possible to write. Nothing is opened for truncation or deleted: an existing
// output stays as it is until the complete result replaces it.
int TakeOutput(const char* argument) {
  g_settings.outputName = argument;
  if (g_settings.outputName == "stdout") {
    g_settings.stdoutMode = true;
    PrintSetting("◇標準出力に出力します\n");
    return 0;
  }
  if (EqualNoCase(g_settings.inputName.c_str(), argument) ||
      plat::IsSameFile(g_settings.inputName, g_settings.outputName)) {
    ReportError("入力ファイル\"%s\"と出力ファイルが同じです", g_settings.inputName.c_str());
    return -1;
  }
  if (!CheckOutputFile(g_settings.outputName, &g_settings.output)) {
    ReportPathError("不当なファイル\"%s\"です", argument);
    return -1;
  }
  PrintSetting("◇出力ファイル名は %s です\n", argument);
  return 0;
}

// The leading decimal number of a word as atol reads it, kept within a range that
// cannot overflow.
long LeadingNumber(const char* word) {
  long long value = std::strtoll(word, nullptr, 10);
  if (value > kMaxMegabytes) return kMaxMegabytes + 1;
  if (value < 0) return 0;
  return static_cast<long>(value);
}

int TakeMemoryValue(const char* word) {
  long megabytes = LeadingNumber(word);
  if (megabytes < 1 || megabytes > kMaxMegabytes) {
    ReportError("メモリの指定\"%s\"に誤りがあります", word);
    return -1;
  }
  g_settings.memoryBudget = static_cast<std::int64_t>(megabytes) * 1000000;
  return 0;
}

// The work folder word, whole as the system gave it (see FolderWordValue).
int TakeFolderValue(const char* word) {
  const std::string folder = FolderWordValue(word);
  SetWorkFolder(folder);
  const char* problem = FolderWordProblem(folder);
  if (problem != nullptr || !plat::IsFolder(folder)) {
    ReportPathError(problem != nullptr ? problem : "[%s] はディレクトリではありません", folder);
    return -1;
  }
  PrintSetting("◇ソート用の作業領域は %s です\n", folder.c_str());
  return 0;
}

enum class Pending { kNone, kMemory, kFolder, kThreads };

// Splits the words at spaces; options set the settings, every other word is added
// to the key text.
int TakeWords(const std::string& words, std::string* keyText) {
  std::vector<char> word(words.size() + 1);
  Pending pending = Pending::kNone;
  const char* at = words.c_str();
  while ((at = NextWord(at, word.data(), " ", word.size())) != nullptr) {
    const char* w = word.data();
    if (IsWideOption(w)) {
      if (!g_settings.wide) {
        g_settings.wide = true;
        PrintSetting("◇ワイド文字を扱います\n");
        pending = Pending::kNone;
      }
    } else if (IsMemoryOption(w)) {
      pending = Pending::kMemory;
    } else if (IsFolderOption(w)) {
      pending = Pending::kFolder;
    } else if (IsIgnoreCaseOption(w)) {
      g_settings.ignoreCase = true;
      pending = Pending::kNone;
    } else if (IsHeaderOption(w)) {
      if (!g_settings.header) {
        g_settings.header = true;
        PrintHeaderSettingLine();
      }
      pending = Pending::kNone;
    } else if (IsUtf8Option(w)) {
      g_settings.utf8Option = true;
      pending = Pending::kNone;
    } else if (IsUniqueOption(w)) {
      if (!g_settings.unique) {
        g_settings.unique = true;
        PrintUniqueSettingLine();
      }
      pending = Pending::kNone;
    } else if (IsThreadsOption(w)) {
      pending = Pending::kThreads;
    } else if (pending == Pending::kThreads) {
      g_settings.threads = ThreadCountOf(w);
      if (g_settings.threads == 0) {
        ReportError("スレッド数の指定\"%s\"に誤りがあります", w);
        return -1;
      }
      pending = Pending::kNone;
    } else if (pending == Pending::kMemory) {
      if (TakeMemoryValue(w) != 0) return -1;
      pending = Pending::kNone;
    } else if (pending == Pending::kFolder) {
      if (TakeFolderValue(w) != 0) return -1;
      pending = Pending::kNone;
    } else if (IsStrayOptionWord(w, *keyText)) {
      WarnStrayOption(w);
    } else {
      *keyText += w;
    }
  }
  return 0;
}

// A narrow input that starts with EF BB BF is UTF-8: the mark is kept apart from the
// lines and written once at the start of the output. The UTF-8 option says the same of
// text without the mark.
void TakeUtf8Mark() {
  std::string start;
  if (!g_settings.wide && ReadFileStart(g_settings.inputName, 3, &start)) {
    g_settings.utf8Mark = StartsWithUtf8Mark(start.data(), start.size());
  }
  PrintUtf8SettingLines(g_settings.wide, g_settings.utf8Mark, g_settings.utf8Option);
}

void PrintCaseLine() {
  if (!g_settings.ignoreCase) return;
  if (g_settings.wide) {
    PrintSetting("◇大文字・小文字の区別をします(/Iオプションは無効)\n");
  } else {
    PrintSetting("◇大文字・小文字の区別はしません\n");
  }
}

// The key text: none means whole lines; otherwise it is rewritten into the bracket
// form, parsed and converted into column keys with their settings lines.
int TakeKeys(const std::string& keyText, KeySpecTable* table) {
  if (keyText.empty()) {
    PrintSetting("◇行全体を昇順にソート対象にします\n");
    return 0;
  }
  g_settings.keysGiven = true;
  std::vector<char> text(keyText.begin(), keyText.end());
  text.push_back('\0');
  NormalizeKeyText(text.data());
  g_settings.keyText = text.data();
  if (ParseKeySpec(text.data(), table) != 0) {
    ReportError("\"%s\"の指定に誤りがあります", text.data());
    return -1;
  }
  ColumnKeyConversion how;
  how.wide = g_settings.wide;
  how.printSettings = true;
  return ConvertColumnKeys(*table, how, &g_settings.columnKeys);
}

int TakeFirstLineLength() {
  std::string start;
  if (!ReadFileStart(g_settings.inputName, kFirstLineProbe, &start)) {
    ReportPathError(kMissingMessage, g_settings.inputName);
    return -1;
  }
  g_settings.firstLineLength =
      EstimateFirstLineLength(start, g_settings.wide, g_settings.byteOrderMark);
  return 0;
}

}  // namespace

TextSortSettings& TextSettings() {
  return g_settings;
}

void ResetTextSortSettings() {
  g_settings = TextSortSettings();
}

LineOrder TextLineOrder() {
  LineOrder order;
  order.keys = g_settings.columnKeys.keys;
  order.keyCount = g_settings.columnKeys.count;
  order.foldCase = g_settings.ignoreCase && !g_settings.wide;
  order.utf8 = !g_settings.wide && (g_settings.utf8Mark || g_settings.utf8Option);
  return order;
}

std::int32_t EstimateFirstLineLength(const std::string& bytes, bool wide, bool byteOrderMark) {
  std::int64_t length = 0;
  if (!wide) {
    std::string::size_type lf = bytes.find('\n');
    if (lf != std::string::npos) length = static_cast<std::int64_t>(lf) + 1;
  } else {
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
      if (bytes[at] == '\n' && bytes[at + 1] == '\0') {
        length = static_cast<std::int64_t>(at) - (byteOrderMark ? 2 : 0) + 2;
        break;
      }
    }
  }
  return length > 0 ? static_cast<std::int32_t>(length) : kDefaultLineLength;
}

int ParseTextSortArguments(int argc, char** argv) {
  std::unique_ptr<KeySpecTable> table(new (std::nothrow) KeySpecTable());
  if (!table) {
    ReportError(kMemoryMessage);
    return -1;
  }
  std::string words;
  if (argc > 1 && TakeInput(argv[1], &words) != 0) return -1;
  if (argc > 2 && TakeOutput(argv[2]) != 0) return -1;
  words += JoinArgumentWords(3, argc, argv);
  SetWorkFolder(DefaultWorkFolder());
  std::string keyText;
  if (TakeWords(words, &keyText) != 0) return -1;
  TakeUtf8Mark();
  PrintCaseLine();
  if (TakeKeys(keyText, table.get()) != 0) return -1;
  if (TakeFirstLineLength() != 0) return -1;
  // An empty input is sorted like any other: its output is empty.
  if (ProbeFileKind(g_settings.inputName) == 0 && plat::FileSize(g_settings.inputName) != 0) {
    ReportError("\"%s\"はShift_JISファイルではありません", g_settings.inputName.c_str());
    return -1;
  }
  return 0;
}

}  // namespace tw
