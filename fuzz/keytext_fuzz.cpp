// Fuzz target of the key text: the rewriting into the bracket form, the parser, the
// token scanner, the conversions into CSV keys and column keys, and the hand-off of
// the key text from a sort program to its merge program.
//
// Input: one flag byte, then the key words, separated by line feeds.
//   bit 0: the Shift_JIS character-start rule (the Windows rule) is on
//   bit 1: the words also go through the text sort program instead of the CSV one
//   bit 2: "/I" is added; bit 3: "/W" is added
// Checks, besides the sanitizers:
//   - the rewriting only deletes "key" and "attr" and replaces group characters, and
//     RemoveAllText deletes exactly what deleting one match after the other does;
//   - the parser gives the same table and result on a second parse, keeps its counts
//     within their limits, and accepts only entries that are not 0 and ordered ranges;
//   - converted keys lie within their ranges and the key area size is their sum;
//   - the keys and options a sort program accepts reach its merge program unchanged:
//     the merge program's argument words (the vector a sort hands on) are read by the
//     merge program's command-line reader and converted by the merge's conversion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/keyspec.h"
#include "common/launcher.h"
#include "common/platform/process.h"
#include "common/words.h"
#include "fuzz/fuzz_support.h"
#include "linesift/lineruns.h"
#include "linesift/settings.h"
#include "merge/merge_settings.h"
#include "merge/text_lines.h"
#include "rowsift/handoff.h"
#include "rowsift/settings.h"

namespace {

using twfuzz::Fail;
using twfuzz::Show;

constexpr std::size_t kMaxText = 4096;

// Deletes the matches of `word` one after the other, each search starting again where
// the last match was deleted: the described algorithm, as the reference of the
// one-pass copy.
int RemoveOneByOne(std::string* text, const char* word) {
  int count = 0;
  std::size_t from = 0;
  for (;;) {
    const char* found = tw::FindTextNoCase(text->c_str() + from, word);
    if (found == nullptr) return count;
    std::size_t at = static_cast<std::size_t>(found - text->c_str());
    text->erase(at, std::strlen(word));
    from = at;
    ++count;
  }
}

void CheckRemoveAllText(const std::string& text, const char* word) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  int count = tw::RemoveAllText(buffer.data(), word);
  std::string expected = text.c_str();
  int expectedCount = RemoveOneByOne(&expected, word);
  if (count != expectedCount || expected != buffer.data()) {
    Fail("RemoveAllText differs from deleting one match after the other",
         "text: " + Show(text) + "\nword: " + word + "\ngot: " + Show(buffer.data()) +
             "\nexpected: " + Show(expected));
  }
}

void CheckScanKeyToken(const char* text, const char* separators) {
  char out[64];
  std::memset(out, 'Z', sizeof out);
  const char* rest = tw::ScanKeyToken(text, out, separators);
  std::size_t length = strnlen(out, sizeof out);
  std::size_t textLength = std::strlen(text);
  if (length > 63) Fail("ScanKeyToken wrote an unterminated token", Show(text));
  if (rest != nullptr && (rest < text || rest > text + textLength)) {
    Fail("ScanKeyToken returned a position outside the text", Show(text));
  }
  if (rest == nullptr && textLength != 0) Fail("ScanKeyToken gave no position", Show(text));
  if (length > 0 && (out[0] == ' ' || out[length - 1] == ' ')) {
    Fail("ScanKeyToken left spaces around the token", Show(text) + " -> " + Show(out));
  }
}

void CheckRecord(const tw::KeySpecRecord& r, const std::string& text) {
  if (r.numberCount < 0 || r.numberCount > 256 || r.rangeCount < 0 || r.rangeCount > 256 ||
      r.itemCount < 0 || r.itemCount > 256 || r.delimiterCount < 0 || r.delimiterCount > 16) {
    Fail("a parsed record's counts are out of their limits", Show(text));
  }
  for (int i = 0; i < r.numberCount; ++i) {
    if (r.numbers[i] == 0) Fail("the parser accepted a number 0", Show(text));
  }
  for (int i = 0; i < r.rangeCount; ++i) {
    if (r.ranges[i][0] == 0 || r.ranges[i][1] == 0 || r.ranges[i][0] > r.ranges[i][1]) {
      Fail("the parser accepted a range with 0 or reversed", Show(text));
    }
  }
  for (int i = 0; i < r.itemCount; ++i) {
    if (strnlen(r.items[i], 64) > 63 || strnlen(r.typeItems[i], 16) > 15) {
      Fail("an item or type item overran its slot", Show(text));
    }
  }
}

void CheckCsvKeys(const tw::KeySpecTable& table, bool wide, const std::string& text) {
  tw::CsvKeySet keys;
  tw::CsvKeyConversion how;
  how.wide = wide;
  how.printSettings = true;
  if (tw::ConvertCsvKeys(table, how, &keys) != 0) return;
  if (keys.count < 1 || keys.count > tw::kMaxKeys) Fail("CSV key count out of range", Show(text));
  std::int64_t area = 0;
  for (int k = 0; k < keys.count; ++k) {
    const tw::SortKey& key = keys.keys[k];
    if (key.position < 1 || key.position > 16384 || key.length < 1 || key.length > 16384 ||
        (key.order != 'A' && key.order != 'D') ||
        (key.type != 'S' && key.type != 'I' && key.type != 'Z')) {
      Fail("a converted CSV key is out of range", Show(text));
    }
    area += key.type == 'S' ? (wide ? 2 * key.length : key.length) : 8;
  }
  if (area != keys.keyAreaSize) Fail("the key area size is not the sum of the keys", Show(text));
}

void CheckColumnKeys(const tw::KeySpecTable& table, const std::string& text) {
  tw::ColumnKeySet keys;
  tw::ColumnKeyConversion how;
  if (tw::ConvertColumnKeys(table, how, &keys) != 0) return;
  for (int k = 0; k < keys.count; ++k) {
    const tw::SortKey& key = keys.keys[k];
    if (key.position < 1 || key.position > tw::kMaxColumn || key.length < 1 ||
        key.length > tw::kMaxColumn) {
      Fail("a converted column key is out of range", Show(text));
    }
  }
}

// The rewriting, the parser and the conversions on one text.
void CheckKeyText(const std::string& raw) {
  CheckRemoveAllText(raw, "key");
  CheckRemoveAllText(raw, "attr");
  CheckScanKeyToken(raw.c_str(), "(,)[;]{}");
  CheckScanKeyToken(raw.c_str(), "-,)");

  std::vector<char> text(raw.begin(), raw.end());
  text.push_back('\0');
  std::size_t before = std::strlen(text.data());
  tw::NormalizeKeyText(text.data());
  if (std::strlen(text.data()) > before) Fail("the rewriting made the text longer", Show(raw));

  // Two tables of about 6 MB, kept for the process: fresh ones would cost more page
  // faults than the parse itself.
  static auto* first = new tw::KeySpecTable;
  static auto* second = new tw::KeySpecTable;
  std::memset(first, 0, sizeof *first);
  std::memset(second, 0, sizeof *second);
  int parsed = tw::ParseKeySpec(text.data(), first);
  int again = tw::ParseKeySpec(text.data(), second);
  if (parsed != again || std::memcmp(first, second, sizeof(tw::KeySpecTable)) != 0) {
    Fail("two parses of one text differ", Show(text.data()));
  }
  if (parsed != 0) {
    if (parsed != -1) Fail("the parser returned neither 0 nor -1", Show(text.data()));
    return;
  }
  for (const tw::KeySpecRecord& r : first->records) CheckRecord(r, text.data());
  CheckCsvKeys(*first, false, text.data());
  CheckCsvKeys(*first, true, text.data());
  CheckColumnKeys(*first, text.data());
}

struct Files {
  std::string input;
  std::string output;
  std::string list;
  std::string merged;
};

const Files& ScratchFiles() {
  static Files files;
  if (files.input.empty()) {
    files.input = twfuzz::ScratchFile("in.csv");
    files.output = twfuzz::ScratchFile("out.csv");
    files.list = twfuzz::ScratchFile("runs.lst");
    files.merged = twfuzz::ScratchFile("merged.csv");
    twfuzz::WriteBytes(files.input, "b,2\r\na,1\r\n");
    twfuzz::WriteBytes(files.list, files.input + "\r\n");
  }
  return files;
}

// Reads the merge program's argument words as the merge program reads its argv, with
// the hand-off word and a token in the words and the environment, as RunMergeChild
// starts it.
bool ReadMergeWords(const std::vector<std::string>& arguments, tw::KeyConversion convert,
                    tw::MergeSettings* merge) {
  const std::string token = tw::NewHandOffToken();
  plat::SetEnvironmentValue(tw::kHandOffTokenVariable, token);
  std::vector<std::string> words = {"merge"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back(tw::kHandOffWord);
  words.push_back(token);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return tw::ParseMergeCommandLine(static_cast<int>(words.size()), argv.data(), convert, merge) ==
         0;
}

bool SameKey(const tw::SortKey& a, const tw::SortKey& b) {
  return a.position == b.position && a.length == b.length && a.order == b.order && a.type == b.type;
}

std::string DescribeHandOff(const std::vector<std::string>& words,
                            const std::vector<std::string>& arguments) {
  std::string text = "words:";
  for (const std::string& w : words) text += " [" + Show(w) + "]";
  text += "\nmerge words:";
  for (const std::string& w : arguments) text += " [" + Show(w, 400) + "]";
  return text;
}

// The keys and flags of one side of the hand-off, for fault messages.
std::string DescribeKeys(const char* side, const tw::SortKey* keys, int count, bool wide,
                         bool ignoreCase, unsigned delimiter) {
  std::string text = std::string("\n") + side + ": wide " + (wide ? "on" : "off") +
                     ", ignore case " + (ignoreCase ? "on" : "off") + ", delimiter " +
                     std::to_string(delimiter) + ", keys";
  for (int k = 0; k < count; ++k) {
    text += " (" + std::to_string(keys[k].position) + "," + std::to_string(keys[k].length) + ")[" +
            keys[k].order + ";" + keys[k].type + "]";
  }
  return text;
}

void CheckCsvHandOff(const std::vector<std::string>& words) {
  const Files& files = ScratchFiles();
  std::vector<const char*> argv = {"Rowsift", files.input.c_str(), files.output.c_str()};
  for (const std::string& w : words) argv.push_back(w.c_str());
  tw::SortSettings sort;
  if (tw::ParseSortArguments(static_cast<int>(argv.size()), argv.data(), &sort) != 0) return;
  std::vector<std::string> command =
      tw::MergeArguments(tw::RowsiftHandOff(sort), files.list, files.merged);
  tw::MergeSettings merge;
  if (!ReadMergeWords(command, tw::ConvertRowweaveKeys, &merge)) {
    Fail("the CSV merge refuses the command line of an accepted sort",
         DescribeHandOff(words, command));
  }
  bool same = merge.keys.count == sort.keys.count &&
              merge.keys.keyAreaSize == sort.keys.keyAreaSize &&
              merge.keys.delimiter == sort.keys.delimiter &&
              merge.keys.wideDelimiter == sort.keys.wideDelimiter && merge.wide == sort.wide &&
              merge.ignoreCase == sort.ignoreCase && merge.header == sort.header && merge.handOff;
  for (int k = 0; same && k < sort.keys.count; ++k) {
    same = SameKey(merge.keys.keys[k], sort.keys.keys[k]);
  }
  if (!same) {
    Fail("the CSV merge reads other keys than its sort",
         DescribeHandOff(words, command) +
             DescribeKeys("sort", sort.keys.keys, sort.keys.count, sort.wide, sort.ignoreCase,
                          sort.keys.delimiter) +
             DescribeKeys("merge", merge.keys.keys, merge.keys.count, merge.wide, merge.ignoreCase,
                          merge.keys.delimiter));
  }
}

void CheckTextHandOff(const std::vector<std::string>& words) {
  const Files& files = ScratchFiles();
  std::vector<std::string> owned = {"Linesift", files.input, files.output};
  owned.insert(owned.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& w : owned) argv.push_back(w.data());
  argv.push_back(nullptr);
  tw::ResetTextSortSettings();
  if (tw::ParseTextSortArguments(static_cast<int>(owned.size()), argv.data()) != 0) return;
  const tw::TextSortSettings& sort = tw::TextSettings();
  std::vector<std::string> command =
      tw::MergeArguments(tw::LinesiftHandOff(), files.list, files.merged);
  tw::MergeSettings merge;
  if (!ReadMergeWords(command, tw::ConvertLineweaveKeys, &merge)) {
    Fail("the text merge refuses the command line of an accepted sort",
         DescribeHandOff(words, command));
  }
  bool same = merge.keys.count == sort.columnKeys.count && merge.wide == sort.wide &&
              merge.ignoreCase == sort.ignoreCase && merge.header == sort.header && merge.handOff;
  for (int k = 0; same && k < sort.columnKeys.count; ++k) {
    same = SameKey(merge.keys.keys[k], sort.columnKeys.keys[k]);
  }
  if (!same) {
    Fail("the text merge reads other keys than its sort",
         DescribeHandOff(words, command) +
             DescribeKeys("sort", sort.columnKeys.keys, sort.columnKeys.count, sort.wide,
                          sort.ignoreCase, 0) +
             DescribeKeys("merge", merge.keys.keys, merge.keys.count, merge.wide, merge.ignoreCase,
                          0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twfuzz::SilenceReports();
  twfuzz::FuzzBytes in(data, size);
  std::uint8_t flags = in.Byte();
  tw::SetShiftJisRule((flags & 1) != 0);
  std::vector<std::string> words;
  std::string joined;
  while (!in.Empty() && words.size() < 8) {
    std::string w = in.Until('\n', kMaxText);
    w = w.c_str();  // a word of the command line ends at its first NUL
    joined += w;
    if (!w.empty()) words.push_back(w);
  }
  CheckKeyText(joined);
  if ((flags & 4) != 0) words.push_back("/I");
  if ((flags & 8) != 0) words.push_back("/W");
  if ((flags & 2) != 0) {
    CheckTextHandOff(words);
  } else {
    CheckCsvHandOff(words);
  }
  tw::SetShiftJisRule(false);
  return 0;
}
