// Command line of the merge programs: the two file arguments with their checks, the
// option words /W, /Wide, /I, /H, /UTF8, /S, /U, /NoMark, /Handoff, /Counts with its
// file and /Shown with a name (any case, "-" as well as "/"), and the key text, which is every
// other word joined without separator (spaces inside it vanish). A word that looks like an option
// but is none is reported and left out.
#include "merge/merge_settings.h"

#include <new>
#include <vector>

#include "common/launcher.h"
#include "common/platform/files.h"
#include "common/report.h"
#include "common/strayoption.h"
#include "common/words.h"
#include "merge/list_reader.h"
#include "sortcore/filekind.h"

namespace tw {
namespace {

constexpr const char* kSameFileMessage = "入力ファイル\"%s\"と出力ファイルが同じです";

// The input of the list that is the same file as the output, or empty when none is.
std::string FindInputSameAsOutput(const std::string& listPath, const std::string& outputPath) {
  std::string found;
  std::string line;
  while (ReadListLine(listPath, &line) > 0) {
    std::string input = ListLineToPath(line);
    if (!input.empty() && (input == outputPath || plat::IsSameFile(input, outputPath))) {
      found = input;
      CloseListReader();
      break;
    }
  }
  return found;
}

// The checks of the second argument; nothing is opened for writing or deleted.
int CheckOutputPath(MergeSettings* settings) {
  const std::string& list = settings->listPath;
  const std::string& output = settings->outputPath;
  if (EqualNoCase(output.c_str(), list.c_str()) || plat::IsSameFile(list, output)) {
    ReportError(kSameFileMessage, list.c_str());
    return -1;
  }
  if (plat::PathExists(output)) {
    std::string input = FindInputSameAsOutput(list, output);
    if (!input.empty()) {
      ReportError(kSameFileMessage, input.c_str());
      return -1;
    }
  }
  if (!CheckOutputFile(output, &settings->output)) {
    ReportPathError("不当なファイル\"%s\"です", output);
    return -1;
  }
  return 0;
}

// The option that names the counts file of a merge started by another program.
bool IsCountsOption(const char* word) {
  return EqualNoCase(word, "/Counts") || EqualNoCase(word, "-Counts");
}

// The option that gives a hand-off's output the name its caller's user knows.
bool IsShownOption(const char* word) {
  return EqualNoCase(word, "/Shown") || EqualNoCase(word, "-Shown");
}

// Splits the joined words into option words and the key text.
void ReadOptionWords(const std::string& joined, MergeSettings* settings) {
  std::vector<char> word(joined.size() + 2);
  const char* at = joined.c_str();
  while ((at = NextWord(at, word.data(), " ", word.size())) != nullptr) {
    const char* w = word.data();
    if (EqualNoCase(w, "/W") || EqualNoCase(w, "-W")) {
      settings->wide = true;
    } else if (EqualNoCase(w, "/Wide") || EqualNoCase(w, "-Wide")) {
      if (!settings->wide) {
        settings->byteOrderMark = kByteOrderMark;
        settings->wide = true;
      }
    } else if (EqualNoCase(w, "/I") || EqualNoCase(w, "-i")) {
      settings->ignoreCase = true;
    } else if (IsHeaderOption(w)) {
      settings->header = true;
    } else if (EqualNoCase(w, "/NoMark") || EqualNoCase(w, "-NoMark")) {
      settings->marksAreData = true;
    } else if (EqualNoCase(w, kHandOffWord) || EqualNoCase(w, "-Handoff")) {
      settings->handOff = true;
    } else if (IsUtf8Option(w)) {
      settings->utf8Text = true;
    } else if (IsStableOption(w)) {
      settings->stable = true;
    } else if (IsUniqueOption(w)) {
      settings->unique = true;
    } else if (IsStrayOptionWord(w, settings->keyText)) {
      WarnStrayOption(w);
    } else {
      settings->keyText += w;
    }
  }
}

}  // namespace

int ParseMergeCommandLine(int argc, char** argv, KeyConversion convertKeys,
                          MergeSettings* settings) {
  *settings = MergeSettings();
  if (argc < 3) return -1;
  settings->listPath = argv[1];
  if (!plat::IsReadableFile(settings->listPath)) {
    ReportPathError(UnreadableFileMessage(settings->listPath), settings->listPath);
    return -1;
  }
  settings->outputPath = argv[2];
  if (CheckOutputPath(settings) != 0) return -1;
  std::string joined;
  for (int i = 3; i < argc; ++i) {
    if (IsCountsOption(argv[i]) && i + 1 < argc) {
      settings->countsPath = argv[++i];
      continue;
    }
    if (IsShownOption(argv[i]) && i + 1 < argc) {
      settings->shownOutputName = argv[++i];
      continue;
    }
    joined += argv[i];
    joined += ' ';
  }
  ReadOptionWords(joined, settings);
  return convertKeys(settings);
}

int ParseMergeKeyText(const MergeSettings& settings, std::unique_ptr<KeySpecTable>* table) {
  table->reset(new (std::nothrow) KeySpecTable());
  if (*table == nullptr) {
    ReportError("システムリソースが不足しています");
    return -1;
  }
  if (ParseKeySpec(settings.keyText.c_str(), table->get()) != 0) {
    ReportError("\"%s\"の指定に誤りがあります", settings.keyText.c_str());
    return -1;
  }
  return 0;
}

int ConvertRowweaveKeys(MergeSettings* settings) {
  constexpr const char* kNoKey = "マージキーの指定がありません";
  if (settings->keyText.empty()) {
    ReportError(kNoKey);
    return -1;
  }
  std::unique_ptr<KeySpecTable> table;
  if (ParseMergeKeyText(*settings, &table) != 0) return -1;
  CsvKeyConversion how;
  how.wide = settings->wide;
  how.printSettings = false;
  how.missingKeyMessage = kNoKey;
  return ConvertCsvKeys(*table, how, &settings->keys);
}

}  // namespace tw
