// The settings of a merge program and the reading of its command line, shared by
// Rowweave and Lineweave: the list file, the output file, the option words and the key
// text. Each program brings its own conversion of the key text into keys.
//
// The output never destroys an input: it is compared with the list file and with
// every input the list names, by spelling and by file identity, so another spelling
// or a hard link is refused too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/keyspec.h"
#include "common/outputfile.h"

namespace tw {

constexpr std::uint16_t kByteOrderMark = 0xFEFF;

struct MergeSettings {
  std::string listPath;                    // list file; staging puts its staging list here
  std::string outputPath;                  // output file as given on the command line
  OutputFile output;                       // the checked output, and where the merge writes it
  bool wide = false;                       // inputs and output are UTF-16LE text
  std::uint16_t byteOrderMark = 0;         // 0xFEFF: the wide output begins with FF FE
  bool ignoreCase = false;                 // "/I": ASCII case ignored by byte-text string keys
  bool header = false;                     // "/H": the first record of the inputs is a header
  bool utf8Mark = false;                   // byte text: an input began with EF BB BF (UTF-8)
  bool utf8Text = false;                   // "/UTF8": byte text is UTF-8 without a mark
  bool marksAreData = false;               // "/NoMark": no input starts with a mark; every byte
                                           // is data (the runs of a sort whose input had none)
  bool handOff = false;                    // "/Handoff": the output is a file the caller made
                                           // and owns; written in place, removed on interrupt
  bool stable = false;                     // "/S": equal records in list order, not in cycles
  bool unique = false;                     // "/U": only the first of equal records is written
  std::string countsPath;                  // "/Counts <file>": the counts go to this file
                                           // instead of the count line (a parent adds them up)
  std::string shownOutputName;             // "/Shown <name>": with "/Handoff", the output as
                                           // messages name it (the caller's output, of which
                                           // the file written is the caller's temporary file)
  std::string parentOutputPath;            // "/ParentOutput <file>": a staging parent's
                                           // temporary output, removed when this child finds
                                           // its parent gone
  std::int64_t recordsReadByGroups = 0;    // staged: records the first level's groups
                                           // read from the listed inputs
  std::int64_t recordsInGroupOutputs = 0;  // staged: records the last level's groups
                                           // wrote (the final pass must read them all)
  std::int64_t droppedByGroups = 0;        // "/U": records the staged groups left out
  bool headerFound = false;                // "/H" and an input has a record: the header
  std::string headerRecord;                // the header's bytes (wide: its units' bytes),
                                           // without line end
  std::string keyText;                     // the key words joined without separator
  CsvKeySet keys;                          // the keys, most significant first, and the delimiter
  std::string stagingFolder;               // private folder of the staged files; empty when none
  std::string stagingListPath;             // list of the group results; empty when no staging
};

// A program's conversion of settings->keyText into settings->keys: 0, or -1 after
// reporting the error.
using KeyConversion = int (*)(MergeSettings* settings);

// Reads the command line (argv[1] list, argv[2] output, then key words and options
// in any order) into `settings`. The words only our own programs give (the hand-off
// word and its token, "/Counts", "/Shown" and "/ParentOutput" with the word after
// each, taken whole) count only with the token of the program that started this one
// (ParentHandOffToken); otherwise they are warned about and left out. Every other
// word is split at spaces. Returns 0 when it was accepted,
// -1 after reporting why not. The output is checked, not touched: an existing one stays as it is
// until the complete result replaces it.
int ParseMergeCommandLine(int argc, char** argv, KeyConversion convertKeys,
                          MergeSettings* settings);

// Parses settings.keyText (bracket form, taken as it stands) into a new table. Returns
// 0, or -1 after reporting "...の指定に誤りがあります" or a lack of memory.
int ParseMergeKeyText(const MergeSettings& settings, std::unique_ptr<KeySpecTable>* table);

// Rowweave's conversion: CSV keys of field numbers, without settings lines.
int ConvertRowweaveKeys(MergeSettings* settings);

}  // namespace tw
