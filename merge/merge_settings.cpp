// Command line of the merge programs: the two file arguments with their checks, the
// option words /W, /Wide, /I, /H, /UTF8, /S, /U, /NoMark (any case, "-" as well as
// "/"), and the key text, which is every other word joined without separator (spaces
// inside it vanish). A word that looks like an option but is none is reported and left
// out.
//
// The words only our own programs give a merge (/Handoff with its token, /Counts with
// its file, /Shown with a name, /ParentOutput with a file) count only when the token
// after /Handoff is the one the starting program put in this program's environment.
// Otherwise they are stray words: reported and left out, with the word after each of
// the last three, so that a typed "/Counts in.csv" neither writes in.csv nor becomes
// part of the key text.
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

bool IsOptionSpelled(const char* word, const char* name) {
  return (word[0] == '/' || word[0] == '-') && EqualNoCase(word + 1, name);
}

bool IsHandOffOption(const char* word) {
  return IsOptionSpelled(word, kHandOffWord + 1);
}

// The internal option words that are followed by a value, and where each value goes:
// the counts file, the name messages give the output, the parent's temporary output.
std::string* InternalValueOf(const char* word, MergeSettings* settings) {
  if (IsOptionSpelled(word, "Counts")) return &settings->countsPath;
  if (IsOptionSpelled(word, "Shown")) return &settings->shownOutputName;
  if (IsOptionSpelled(word, "ParentOutput")) return &settings->parentOutputPath;
  return nullptr;
}

// Whether the words hold the hand-off word followed by the token that this program's
// starter put in its environment: only then do the internal words count.
bool StartedByOurProgram(int argc, char** argv) {
  const std::string& token = ParentHandOffToken();
  if (token.empty()) return false;
  for (int i = 3; i + 1 < argc; ++i) {
    if (IsHandOffOption(argv[i]) && token == argv[i + 1]) return true;
  }
  return false;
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
  const bool ours = StartedByOurProgram(argc, argv);
  std::string joined;
  for (int i = 3; i < argc; ++i) {
    if (IsHandOffOption(argv[i])) {
      if (ours && i + 1 < argc && argv[i + 1] == ParentHandOffToken()) {
        settings->handOff = true;
        ++i;
      } else {
        WarnStrayOption(argv[i]);
      }
      continue;
    }
    std::string* value = InternalValueOf(argv[i], settings);
    if (value != nullptr && i + 1 < argc) {
      if (ours) {
        *value = argv[i + 1];
      } else {
        WarnStrayOption(argv[i]);
      }
      ++i;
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
