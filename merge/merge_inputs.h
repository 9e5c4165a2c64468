// The inputs of one merge pass and the merge itself: OpenMergeInputs opens every input
// that the list names and reads its first record, MergeInputs runs the cycles and
// writes the output through the one work-file writer.
//
// What a record is and how two records are ordered is the program's RecordFormat:
// Rowweave reads CSV records and orders them by their key areas; Lineweave reads lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "merge/input_reader.h"
#include "merge/merge_settings.h"

namespace tw {

struct KeyLayout;

// One input of a merge pass, at its place in list order.
struct MergeInput {
  std::string path;                    // the name from the list, for messages
  InputReader reader;                  // its file and read buffer
  RecordView record;                   // the current record
  bool hasRecord = false;              // false once the input is exhausted
  std::vector<unsigned char> keyArea;  // the format's comparison data of the record
};

using MergeInputList = std::vector<std::unique_ptr<MergeInput>>;

// How a merge program reads and orders its records.
class RecordFormat {
 public:
  virtual ~RecordFormat() = default;
  // Reads the next record of `input` into input->record and prepares what Compare
  // needs. 1 when a record was read, 0 at the end of the input, -1 on a read error.
  virtual int ReadRecord(MergeInput* input) = 0;
  // Orders the current records: 1 when a sorts after b, -1 before, 0 equal.
  virtual int Compare(const MergeInput& a, const MergeInput& b) const = 0;
  // When Compare is CompareKeyAreas over MergeInput::keyArea alone, the layout of the
  // key areas, so that the cycles can compare them without the detour; else null. A
  // format that gives a layout sizes each key area at its input's first record and
  // keeps it (and so its place in memory) for all later records.
  virtual const KeyLayout* KeyAreaOrder() const { return nullptr; }
  // Byte text that is UTF-8 (an input began with EF BB BF): ignore-case folding takes
  // every byte below 0x80 as a character of its own. Set before the first record is
  // read, since records may be keyed as they are read.
  virtual void SetUtf8Text(bool utf8) = 0;
};

// Opens every input named by settings->listPath, in list order, and reads each one's
// first record. The marks of all inputs are looked at first: settings->byteOrderMark
// is set when a wide input began with FF FE, settings->utf8Mark (and the format's
// UTF-8 text) when a byte-text input began with EF BB BF. With settings->header the
// first record of the first input that has one becomes settings->headerRecord, and
// every input moves on past its first record, which takes no part in the merge.
// 0, or -1 after reporting the failure (an input that cannot be opened or read, a
// blank list line, a list that cannot be read, no memory); nothing stays open then.
int OpenMergeInputs(MergeSettings* settings, RecordFormat* format, MergeInputList* inputs);
void CloseMergeInputs(MergeInputList* inputs);

// Merges the inputs into settings->output.writePath: the mark (FF FE of wide text,
// EF BB BF of UTF-8 text) when an input had one, the header record, then the merged
// records, each ended by CR LF. 0 when the whole output was written;
// -1 after a reported failure (the caller removes the partial output).
int MergeInputs(MergeSettings* settings, RecordFormat* format);

}  // namespace tw
