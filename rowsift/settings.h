// Rowsift's command line: the settings of one run and the argument processing that
// fills them, with its settings lines and error lines.
#pragma once

#include <cstdint>
#include <string>

#include "common/keyspec.h"
#include "common/outputfile.h"

namespace tw {

// The message of every failure to get sort memory.
inline constexpr const char* kSortMemoryMessage =
    "ソート用のメモリが不足しています。/"
    "mオプションに使用可能なメモリサイズを指定して再度実行してください。";

// The message of a thread option whose value is not a count of 1 to 64.
inline constexpr const char* kThreadsValueMessage = "スレッド数の指定\"%s\"に誤りがあります";

// The settings of one sort run, filled by ParseSortArguments.
struct SortSettings {
  std::string inputName;             // the input file as given
  std::string outputName;            // the output file as given, or "stdout"
  bool stdoutMode = false;           // the result goes to standard output
  OutputFile output;                 // the checked output file (not in stdout mode)
  bool wide = false;                 // the input is UTF-16LE
  bool byteOrderMark = false;        // the input starts with the bytes 0xFF 0xFE
  bool utf8Mark = false;             // a narrow input starts with the bytes EF BB BF
  bool utf8Option = false;           // "/UTF8": narrow text is UTF-8 without a mark
  bool header = false;               // the first record stays on top, unsorted
  bool ignoreCase = false;           // narrow string keys fold ASCII letters
  bool unique = false;               // only the first of the records with equal keys
  std::int64_t memoryBudget = 0;     // bytes from the memory option; 0 = automatic
  int threads = 0;                   // sort threads from the thread option; 0 = default
  std::string keyText;               // the key text in bracket form (after NormalizeKeyText)
  CsvKeySet keys;                    // the keys, key area size and delimiter
  std::int32_t firstLineLength = 0;  // estimated record length in bytes
};

// Reads the arguments (argv[1] input, argv[2] output, then option words and key
// text), checks the input and output, prints the settings lines and fills
// `settings`. Returns 0, or -1 after an error line. The work folder (TMP, then the
// work-folder option) is set through SetWorkFolder.
int ParseSortArguments(int argc, const char* const* argv, SortSettings* settings);

// Whether narrow text follows the UTF-8 rule: it has the mark, or the UTF-8 option
// says so.
inline bool IsUtf8Text(const SortSettings& s) {
  return !s.wide && (s.utf8Mark || s.utf8Option);
}

// The first-line length of a file: the bytes up to and with the first line feed
// among its first 65,535 bytes (in wide mode the units up to and with the first
// U+000A, as bytes, without the byte-order mark), or 80 when there is none. -1 when
// the file cannot be opened.
std::int32_t MeasureFirstLine(const std::string& path, bool wide, bool byteOrderMark);

}  // namespace tw
