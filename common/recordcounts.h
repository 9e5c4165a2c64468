// The unique option ("/U") of all four programs: its settings line, the counts of a
// run (records written and records left out because their keys equal those of a record
// written before them) and the line that reports them.
//
// A merge started by another program of the suite (a sort finishing its runs, a staged
// merge's group) drops duplicates too, but the user sees one count line, with the
// totals: such a merge hands its counts to its parent in a small counts file named by
// the parent ("/Counts <file>"), and the parent adds them to its own.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct RecordCounts {
  std::int64_t written = 0;  // records written to the output (a header not counted)
  std::int64_t dropped = 0;  // records left out: their keys equal an earlier record's
};

// "◇" line of the unique option, printed with the other settings lines.
void PrintUniqueSettingLine();
// "◇" line with the counts, printed at the end of a run that had the unique option.
void PrintRecordCountLine(const RecordCounts& counts);

// Writes the counts file through the work-file writer: the two numbers in decimal,
// separated by a space, and CR LF. False after the writer's message.
bool WriteRecordCounts(const std::string& path, const RecordCounts& counts);
// Reads a counts file; false when it is missing or does not hold two numbers.
bool ReadRecordCounts(const std::string& path, RecordCounts* counts);

}  // namespace tw
