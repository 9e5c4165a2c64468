// Rowweave's records: CSV records that may span lines while a quoted field is open,
// keyed once when they are read and ordered only by their key areas, exactly as
// Rowsift orders the records of a chunk. A sort thus gives the same order whether it
// needed one chunk or many runs and a merge.
#pragma once

#include <memory>

#include "merge/input_reader.h"
#include "merge/merge_inputs.h"
#include "sortcore/csvkey.h"

namespace tw {

// The next CSV record of byte text (length in bytes) or UTF-16 text (length in
// units): 1 with the record, 0 at the end of the input, -1 on a read error.
int ReadCsvRecord(InputReader* reader, RecordView* record);
int ReadCsvRecordWide(InputReader* reader, RecordView* record);

// Orders the current records of two inputs by their key areas: 1 when a sorts after
// b, -1 before, 0 equal under all keys.
int CompareCurrentRecords(const KeyLayout& layout, const MergeInput& a, const MergeInput& b);

// CSV records keyed by the settings' keys and compared through their key areas.
class CsvRecordFormat : public RecordFormat {
 public:
  explicit CsvRecordFormat(const MergeSettings& settings);
  int ReadRecord(MergeInput* input) override;
  int Compare(const MergeInput& a, const MergeInput& b) const override;
  // The current key area becomes the previous one (the two areas change places).
  void KeepPrevious(MergeInput* input) override;
  int CompareToPrevious(const MergeInput& current, const MergeInput& owner) const override;
  const KeyLayout* KeyAreaOrder() const override { return &layout_; }
  void SetUtf8Text(bool utf8) override { layout_.utf8 = utf8; }

 private:
  CsvKeySet keys_;    // the keys, a copy that outlives no settings change
  KeyLayout layout_;  // key area layout over keys_
};

std::unique_ptr<RecordFormat> MakeCsvRecordFormat(const MergeSettings& settings);

}  // namespace tw
