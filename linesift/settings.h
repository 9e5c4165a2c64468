// The command line of Linesift and the settings it gives: input and output, wide
// mode, ignore case, memory budget, work folder and the column keys, with the
// settings lines that say what the run is about to do.
#pragma once

#include <cstdint>
#include <string>

#include "common/outputfile.h"
#include "sortcore/columnkeys.h"
#include "sortcore/lineorder.h"

namespace tw {

// The settings of one Linesift run, filled once by ParseTextSortArguments.
struct TextSortSettings {
  std::string inputName;             // the text file to sort, as given
  std::string outputName;            // the file to create as given, or "stdout"
  bool stdoutMode = false;           // the sorted lines go to standard output
  OutputFile output;                 // the checked output file (not in stdout mode)
  bool wide = false;                 // UTF-16LE input; columns count 16-bit units
  bool byteOrderMark = false;        // the input starts with the bytes FF FE
  bool utf8Mark = false;             // a narrow input starts with the bytes EF BB BF
  bool utf8Option = false;           // "/UTF8": narrow text is UTF-8 without a mark
  bool header = false;               // the first line stays on top, unsorted
  bool ignoreCase = false;           // the ignore-case option was given
  bool unique = false;               // only the first of the lines that compare equal
  std::int64_t memoryBudget = 0;     // chunk memory in bytes; 0 means automatic
  int threads = 0;                   // sort threads from the thread option; 0 = default
  bool keysGiven = false;            // a key text was given
  std::string keyText;               // the key text in bracket form, for the merge
  ColumnKeySet columnKeys;           // the parsed column keys (none: whole lines)
  std::int32_t firstLineLength = 0;  // estimated length of a line, in bytes
};

// The settings of this run.
TextSortSettings& TextSettings();
// Back to the initial settings (tests run several command lines in one process).
void ResetTextSortSettings();
// The order of lines that the settings ask for: the column keys, or whole lines;
// ASCII case folded only for narrow text with the ignore-case option (by the UTF-8
// rule when the input has the UTF-8 mark or the UTF-8 option was given).
LineOrder TextLineOrder();

// Reads the arguments (argv[1] the input, argv[2] the output, then option words and
// key words), checks them and prints the settings lines. Returns 0 when the run may go
// on, -1 after an error line.
int ParseTextSortArguments(int argc, char** argv);

// The estimated length of a line from the first bytes of a file: the position of the
// first line feed plus one (narrow), or the byte position of the first unit 0x000A
// less the byte-order mark plus 2 (wide); 80 when there is none.
std::int32_t EstimateFirstLineLength(const std::string& bytes, bool wide, bool byteOrderMark);

}  // namespace tw
