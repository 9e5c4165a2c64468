// Lineweave's records: text lines, read whole however long they are, and ordered by
// column keys or as whole lines exactly as Linesift orders the lines of a chunk, so
// that a sort gives the same result whether it needed one chunk or many runs.
//
// A record is one line without its line feed and without a carriage return directly
// before it; any other carriage return is data. Double quotes mean nothing here.
#pragma once

#include <cstddef>
#include <memory>

#include "merge/input_reader.h"
#include "merge/merge_inputs.h"
#include "merge/merge_settings.h"
#include "sortcore/columnkeys.h"
#include "sortcore/lineorder.h"

namespace tw {

// The next line of an input: 1 with the record (length in bytes, or in 16-bit units
// when `wide`), 0 at the end of the input, -1 when a read failed. A line longer than
// the read buffer grows the buffer; it is never split into two records.
int ReadTextLine(InputReader* reader, bool wide, RecordView* record);

// Orders two current lines: 1 when line a sorts after line b, -1 before, 0 equal.
int CompareCurrentLines(const LineOrder& order, bool wide, const RecordView& a,
                        const RecordView& b);

// Lineweave's conversion of the key text: empty means whole lines; otherwise the
// bracket form is parsed into column keys (start column and length from 1 to 65536,
// the first key with both). 0, or -1 after reporting the error.
int ConvertLineweaveKeys(MergeSettings* settings);

// Text lines ordered by the settings' column keys (or whole lines).
class TextLineFormat : public RecordFormat {
 public:
  explicit TextLineFormat(const MergeSettings& settings);
  int ReadRecord(MergeInput* input) override;
  int Compare(const MergeInput& a, const MergeInput& b) const override;
  // The current line is copied: the next read may move it in the read buffer.
  void KeepPrevious(MergeInput* input) override;
  int CompareToPrevious(const MergeInput& current, const MergeInput& owner) const override;
  void SetUtf8Text(bool utf8) override { order_.utf8 = utf8; }

 private:
  SortKey keys_[kMaxKeys];  // the column keys, a copy owned by the format
  LineOrder order_;         // the order over keys_
  bool wide_;               // lines are UTF-16LE units
};

std::unique_ptr<RecordFormat> MakeTextLineFormat(const MergeSettings& settings);

}  // namespace tw
