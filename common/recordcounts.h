// The unique option ("/U") of all four programs: its settings line, the counts of a
// run (records written and records left out because their keys equal those of a record
// written before them) and the line that reports them.
//
// A merge started by another program of the suite (a sort finishing its runs, a staged
// merge's group) hands its counts to its parent in a small counts file named by the
// parent ("/Counts <file>"), whatever its options, as the last thing it does: the file
// is its proof that it finished. The parent checks the records read against what it
// handed over (a run emptied or cut inside the private folder gives fewer), and with
// the unique option adds the counts to its own, so that the user sees one count line
// with the totals.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

struct RecordCounts {
  std::int64_t written = 0;  // records written to the output (a header not counted)
  std::int64_t dropped = 0;  // records left out: their keys equal an earlier record's
  std::int64_t read = 0;     // records read from the inputs (their headers not counted)
};

// "◇" line of the unique option, printed with the other settings lines.
void PrintUniqueSettingLine();
// "◇" line with the counts, printed at the end of a run that had the unique option.
void PrintRecordCountLine(const RecordCounts& counts);

// Writes the counts file: written, dropped and read in decimal, separated by spaces,
// and CR LF. The file is made in a folder that exists (no folder is created for it).
// False after an error line.
bool WriteRecordCounts(const std::string& path, const RecordCounts& counts);
// Reads a counts file; false when it is missing or does not hold the three numbers.
bool ReadRecordCounts(const std::string& path, RecordCounts* counts);

// A parent's reading of the counts file its merge child `programFile` left at `path`
// (the file is removed). A child that left none ended before its normal end, whatever
// its exit status said: false after the error line that says so.
bool ReadMergeCounts(const std::string& programFile, const std::string& path, RecordCounts* counts);
// The error line of a merge child that read another number of records than it was
// handed.
void ReportMergeCountMismatch(const std::string& programFile, std::int64_t handedOver,
                              std::int64_t read);
// The error line of a staged merge whose intermediate files held another number of
// records than its groups wrote.
void ReportStagedCountMismatch(std::int64_t written, std::int64_t read);

}  // namespace tw
