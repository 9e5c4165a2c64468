// The inputs of one merge pass and the merge itself: OpenMergeInputs opens every input
// that the list names and reads its first record, MergeInputs runs the cycles and
// writes the output through the one work-file writer.
//
// What a record is and how two records are ordered is the program's RecordFormat:
// Rowweave reads CSV records and orders them by their key areas; Lineweave reads lines.
//
// Every input is checked as it is read: a record that sorts before the record before
// it in the same input ends the merge with an error line that names the input and the
// record's number (the merge of unsorted inputs would be a wrongly ordered output).
// Equal neighbours are in order. Each input keeps what the comparison needs of its
// previous record for this; the unique option ("/U") uses the same copy to leave out
// every record whose keys equal those of the record written last.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/recordcounts.h"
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
  std::int64_t recordNumber = 0;       // records read so far, a header record included
  std::vector<unsigned char> keyArea;  // the format's comparison data of the record
  // What the format kept of the record before the current one (KeepPrevious), and its
  // length where the format needs one.
  std::vector<unsigned char> previous;
  std::size_t previousLength = 0;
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
  // Keeps what Compare needs of the current record in input->previous, before the next
  // read replaces the current record.
  virtual void KeepPrevious(MergeInput* input) = 0;
  // Orders the current record of `current` against the previous record that `owner`
  // kept (the same input, or another one): 1 after, -1 before, 0 equal.
  virtual int CompareToPrevious(const MergeInput& current, const MergeInput& owner) const = 0;
  // When Compare is CompareKeyAreas over MergeInput::keyArea alone, the layout of the
  // key areas, so that the cycles can compare them without the detour; else null. Such
  // a format keeps the previous record's key area in MergeInput::previous (KeepPrevious
  // may exchange the two areas, so a key area's place in memory holds for one record).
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

// Where the merged records go: the output file, or memory (fuzzing).
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes one record's bytes, without line end. 0, or -1 after a reported failure.
  virtual int Put(const unsigned char* bytes, std::int64_t n) = 0;
};

// Merges opened inputs into `sink`: the cycles (the stable order with settings.stable),
// the check of every input's order, and with settings.unique the leaving out of each
// record whose keys equal those of the record written before it. `counts` receives
// the records written and left out. 0 when every input was merged; -1 after a reported
// failure (an input out of order, a failed read or write).
int MergeOpenInputs(const MergeSettings& settings, RecordFormat* format,
                    const MergeInputList& inputs, RecordSink* sink, RecordCounts* counts);

// Merges the inputs into settings->output.writePath: the mark (FF FE of wide text,
// EF BB BF of UTF-8 text) when an input had one, the header record, then the merged
// records, each ended by CR LF. 0 when the whole output was written;
// -1 after a reported failure (the caller removes the partial output).
int MergeInputs(MergeSettings* settings, RecordFormat* format, RecordCounts* counts);

}  // namespace tw
