// Run files and the copy of a result to standard output, shared by the sort programs.
//
// A run file holds the records of one sorted chunk in their sorted order, each as the
// bytes (or UTF-16 units) it was loaded with, followed by CR LF. In front of them
// stands the run's head: the input's byte-order mark when it had one (FF FE for a
// wide input, EF BB BF for a UTF-8 one) and, with the header option, the input's first
// record and its line end; every run of a sort repeats the head, so that a run alone is
// a whole result and a merge of runs keeps one head and drops the others. Runs are written through
// the one work-file writer (common/workfile.h) under the names of MakeRunFileName.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/progress.h"
#include "sortcore/threads.h"

namespace tw {

// One record of a run: its first byte and its length in bytes (narrow) or 16-bit
// units (wide), without a line end.
struct RunRecord {
  const void* start;
  std::uint32_t length;
};

// The UTF-8 mark a narrow file may start with.
inline constexpr unsigned char kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

// Whether n bytes start with the UTF-8 mark.
inline bool StartsWithUtf8Mark(const void* bytes, std::size_t n) {
  return n >= sizeof kUtf8Mark && std::memcmp(bytes, kUtf8Mark, sizeof kUtf8Mark) == 0;
}

// What a run file holds before its records.
struct RunHead {
  bool byteOrderMark = false;  // a wide input began with FF FE
  bool utf8Mark = false;       // a narrow input began with EF BB BF
  bool hasHeader = false;      // the header option took the input's first record
  std::string header;          // its bytes (wide: its units' bytes), without line end
};

// The settings lines of the header option and of UTF-8 text (both sort programs print
// them): an input with the UTF-8 mark, the UTF-8 option, or the option without effect
// on wide text.
void PrintHeaderSettingLine();
void PrintUtf8SettingLines(bool wide, bool utf8Mark, bool utf8Option);

// Writes `head` at the start of the file `path` through the work-file writer: the mark
// of the file's width (a mark of the other width is ignored), then the header record
// and its line end. The first write creates the file, even when the head is empty.
// 0, or -1 when a write failed.
int WriteHead(const std::string& path, bool wide, const RunHead& head);

// Writes the records of one run file, one after the other, each with its line end.
class RunFileWriter {
 public:
  RunFileWriter(int runNumber, bool wide);
  // Writes the head (marks of the other width are ignored), or nothing, which still
  // creates the file.
  bool Begin(const RunHead& head);
  // Appends one record and its CR LF; false once anything failed (the writer printed
  // its message), after which further records are not written.
  bool Write(const void* start, std::uint32_t length);
  // Appends bytes that already hold whole records with their line ends (a block of
  // BlockedRunWriter); false once anything failed.
  bool WriteBlock(const void* bytes, std::int64_t n);
  // Whether records are 16-bit units.
  bool wide() const { return wide_; }
  // Closes the file: 0, or -1 when any part of the run could not be written.
  int Finish();

 private:
  std::string name_;     // the run file's full name
  bool wide_;            // records are 16-bit units and end in the UTF-16 CR LF
  bool failed_ = false;  // an open or a write failed
};

// A large run written on two threads: the calling thread gathers the records with
// their line ends into a block while a thread of the writer's writes the block before
// it, so the gather from the chunk and the copy into the system's file cache run side
// by side. The file gets the same bytes as from RunFileWriter::Write.
class BlockedRunWriter {
 public:
  explicit BlockedRunWriter(RunFileWriter* writer);
  ~BlockedRunWriter();
  BlockedRunWriter(const BlockedRunWriter&) = delete;
  BlockedRunWriter& operator=(const BlockedRunWriter&) = delete;

  // Whether the blocks and the thread could be had (else the caller writes itself).
  bool Started() const { return started_; }
  // Appends one record and its line end; false once anything failed.
  bool Append(const void* start, std::uint32_t length);
  // Writes the last block and ends the thread; false when anything failed.
  bool Finish();

 private:
  bool HandOver();
  void WriteBlocks();

  struct Shared;
  RunFileWriter* writer_;
  Shared* shared_ = nullptr;  // what the two threads share
  char* blocks_[2] = {nullptr, nullptr};
  int current_ = 0;        // the block being gathered
  std::int64_t fill_ = 0;  // bytes gathered in it
  bool started_ = false;   // the blocks and the thread exist
  bool failed_ = false;    // a write failed
};

// What a sort wrote into one run file, kept until its merge has run: the merge must
// read every record back, and a run file whose size is no longer this was changed by
// someone else inside the private folder.
struct RunTally {
  std::int64_t records = 0;  // records written, the head not counted
  std::int64_t bytes = 0;    // the file's size when it was closed
};

// Notes that run `runNumber` was written whole with `records` records (its size is
// taken from the file). WriteRun, WriteRunWide and WriteEmptyRun call it.
void NoteRunWritten(int runNumber, std::int64_t records);
// The tally of run `runNumber`; zero counts when it was not written.
RunTally RunWritten(int runNumber);
// The records of runs 0 to runCount-1 together.
std::int64_t RecordsInRuns(int runCount);

// Runs of at least this many records are written by a BlockedRunWriter when the sort
// has more than one thread; smaller ones are not worth a thread.
constexpr std::int32_t kBlockedRunRecords = 65536;

// Sorted records lie scattered over the chunk: the records a few rows ahead are
// asked into the cache while the current one is written.
constexpr std::int32_t kPrefetchRows = 16;

// Hands records 0..n-1 of recordAt to `append` in order (until it returns false),
// asking the records a few rows ahead into the cache, and shows the progress of
// writing run `runNumber`.
template <typename RecordAt, typename Append>
void ForEachRunRecord(std::int32_t n, int runNumber, RecordAt& recordAt, Append append) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (i + kPrefetchRows < n) {
      const char* ahead = static_cast<const char*>(recordAt(i + kPrefetchRows).start);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    ShowProgress(ProgressPhase::kWriting, runNumber + 1, i, n);
    RunRecord r = recordAt(i);
    if (!append(r)) return;
  }
}

template <typename RecordAt>
bool WriteRecordsInBlocks(RunFileWriter* writer, std::int32_t n, int runNumber,
                          RecordAt& recordAt) {
  BlockedRunWriter blocks(writer);
  if (!blocks.Started()) return false;
  ForEachRunRecord(n, runNumber, recordAt,
                   [&blocks](const RunRecord& r) { return blocks.Append(r.start, r.length); });
  blocks.Finish();
  return true;
}

template <typename RecordAt>
void WriteRecords(RunFileWriter* writer, std::int32_t n, int runNumber, RecordAt& recordAt) {
  if (n >= kBlockedRunRecords && SortThreads() > 1 &&
      WriteRecordsInBlocks(writer, n, runNumber, recordAt)) {
    return;
  }
  ForEachRunRecord(n, runNumber, recordAt,
                   [writer](const RunRecord& r) { return writer->Write(r.start, r.length); });
}

// Writes n records, in the order recordAt(0), ..., recordAt(n-1) gives them, after the
// head as run file `runNumber`. Returns 0, or -1 when the run could not be written
// whole.
template <typename RecordAt>
int WriteRun(std::int32_t n, int runNumber, const RunHead& head, RecordAt&& recordAt) {
  RunFileWriter writer(runNumber, false);
  if (writer.Begin(head)) WriteRecords(&writer, n, runNumber, recordAt);
  const int result = writer.Finish();
  if (result == 0) NoteRunWritten(runNumber, n);
  return result;
}

// The same for UTF-16 records.
template <typename RecordAt>
int WriteRunWide(std::int32_t n, int runNumber, const RunHead& head, RecordAt&& recordAt) {
  RunFileWriter writer(runNumber, true);
  if (writer.Begin(head)) WriteRecords(&writer, n, runNumber, recordAt);
  const int result = writer.Finish();
  if (result == 0) NoteRunWritten(runNumber, n);
  return result;
}

// The same over a table of record starts and lengths, rows 0 to n-1 in order.
int WriteRun(std::int32_t n, int runNumber, const RunHead& head, const char* const* starts,
             const std::int32_t* lengths);
int WriteRunWide(std::int32_t n, int runNumber, const RunHead& head,
                 const std::uint16_t* const* starts, const std::int32_t* lengths);

// Writes run file `runNumber` without records: only its head (possibly nothing). An
// input without records still gives an output file.
int WriteEmptyRun(int runNumber, bool wide, const RunHead& head);

// Results of CopyToStdout and CopyToStream besides 0.
constexpr int kCopyOpenFailed = -1;   // the file cannot be opened (nothing was written)
constexpr int kCopyWriteFailed = -2;  // writing the stream failed
constexpr int kCopyPipeClosed = -3;   // the stream is a pipe whose reader went away (EPIPE)
constexpr int kCopyReadFailed = -4;   // reading the file failed

// Copies a run or merge output to standard output: narrow files byte for byte; wide
// files converted from UTF-16LE to code page 932, one space for each unit without a
// CP932 form. Only a mark that the program wrote is dropped: the result of a sort
// begins with one when the runs it wrote did (the last wide head that WriteHead wrote
// in this process had the mark). Every other unit is data, also a U+FEFF or U+FFFE
// that begins the first record of a result without a mark. Prints nothing; the
// caller reports a failure.
int CopyToStdout(const std::string& path, bool wide);
// The same to any stream; `leadingMark`: a wide file begins with the program's
// byte-order mark FF FE, which is dropped.
int CopyToStream(const std::string& path, bool wide, bool leadingMark, std::FILE* stream);
// CopyToStdout with the report of a failure: the writer's disk line and an error line
// for a write that failed, an error line for a pipe whose reader went away, a file
// that cannot be opened or read. False after the report.
bool CopyResultToStdout(const std::string& path, bool wide);

}  // namespace tw
