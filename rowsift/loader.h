// Rowsift's chunk loader: reads the input into the chunk buffer, finds its records
// one by one, and writes each full chunk, sorted, as the next run file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/platform/files.h"
#include "rowsift/recordscan.h"
#include "rowsift/rowsort.h"
#include "rowsift/settings.h"
#include "rowsift/sortmemory.h"
#include "sortcore/csvkey.h"
#include "sortcore/readahead.h"
#include "sortcore/runfile.h"

namespace tw {

constexpr std::int64_t kLongestRecord = 65535;  // bytes (narrow) or units (wide)

// A record ends at the first line feed outside double quotes; a carriage return
// directly before that line feed belongs to the line end, every other one is data.
// The byte-order mark of a wide input, and the UTF-8 mark EF BB BF at the start of a
// narrow one, are dropped from the records and kept in the runs' head; a U+FEFF
// anywhere else is data. With the header option the input's first record is no row:
// it goes into the head of every run. With the unique option each sorted chunk keeps
// only the first of its rows with equal keys.
// An input that ends inside double quotes is refused: its last record has no end that
// a run file could keep (the line end written after it would read as part of a
// quoted field, and the merge would take the records after it into it), so neither
// one chunk nor many runs sort it.
// The input is read up to the size it had when it was opened: what it grows by
// meanwhile is not read, and an input that ends before that size (cut short while it
// is sorted) is an error, never a shorter result. A viewed input (one chunk, see
// sortmemory.h) is the same: cut short before its last run is written, it is that
// error.
class ChunkLoader {
 public:
  ChunkLoader(const SortSettings& settings, const KeyLayout& layout, SortMemory* memory);
  ~ChunkLoader();
  ChunkLoader(const ChunkLoader&) = delete;
  ChunkLoader& operator=(const ChunkLoader&) = delete;

  // Loads the next record of a narrow input as the chunk's last row and keys it
  // (BuildKey or EncodeKey). Returns the bytes of input the record took (more than 0), 0 when the
  // input has ended and the last chunk was written, or -1 after an error line (the
  // rows of the current chunk are not written).
  std::int64_t LoadNextRecord();
  // The same for a UTF-16LE input (BuildKeyWide or EncodeKeyWide); the count is in
  // 16-bit units.
  std::int64_t LoadNextRecordWide();

  const SortRow& LastRow() const { return RowsOf(*memory_)[rowCount_ - 1]; }
  const char* RecordBytes(const SortRow& row) const { return memory_->chunk + row.offset; }
  int RunCount() const { return runCount_; }
  // Rows sorted into runs so far, and of them the rows the unique option left out.
  std::int64_t RowsSorted() const { return rowsSorted_; }
  std::int64_t RowsDropped() const { return rowsDropped_; }
  // What every run starts with (marks and header record), as far as loaded.
  const RunHead& Head() const { return head_; }
  // Closes the input (also done when loading ends).
  void Close();

 private:
  template <typename Unit>
  std::int64_t LoadNext();
  bool Open();
  std::size_t FindNarrowRecordEnd(std::size_t begin, std::size_t end);
  template <typename Unit>
  bool QuoteLeftOpen(std::size_t begin, std::size_t end) const;
  bool Refill();
  bool TakeReadAhead();
  bool InputCutShort();
  bool InputChangedMeanwhile();
  template <typename... Args>
  void ReportLoadError(const char* format, Args... args);
  bool FlushChunk();
  std::int64_t AddRow(std::int64_t offset, std::int64_t length, std::int64_t taken);
  std::int64_t KeyRecord(const char* record, std::uint32_t length, std::uint64_t* sortKey);
  bool SkipUtf8Mark(std::size_t* begin, std::size_t end);
  void TakeHeader(std::int64_t offset, std::int64_t length, std::int64_t taken);
  bool HasRoom(std::int64_t entryBytes) const;
  void StoreRow(std::uint32_t offset, std::uint32_t length, std::uint64_t sortKey,
                std::int64_t entryBytes);
  void ResetTable();

  const SortSettings& settings_;
  const KeyLayout& layout_;
  RowOrder order_;                      // how the rows compare
  std::vector<unsigned char> keyArea_;  // key area of a row without a key entry
  std::vector<unsigned char> encoded_;  // encoded keys of a row with a key entry
  std::size_t encodedBytes_ = 0;        // bytes of encoded_ in use
  SortMemory* memory_;
  plat::FileHandle file_ = plat::kNoFile;  // the input while it is open
  bool started_ = false;                   // the first load has run
  bool finished_ = false;                  // loading has ended
  bool endOfInput_ = false;                // every byte of the input is in the buffer
  bool atFileStart_ = true;                // no record has been taken yet (for the byte-order mark)
  RunHead head_;                           // what every run starts with
  std::int64_t inputSize_ = 0;             // bytes of the input when it was opened
  std::int64_t readTotal_ = 0;             // bytes read so far
  std::int64_t dataEnd_ = 0;               // bytes of data in the chunk buffer
  std::int64_t scan_ = 0;                  // where the next record starts in the chunk buffer
  std::int32_t rowCount_ = 0;              // rows of the current chunk
  std::int64_t entryTop_ = 0;              // where the lowest key entry of the table starts
  int runCount_ = 0;                       // run files written
  std::int64_t rowsSorted_ = 0;            // rows of the runs written, before dropping
  std::int64_t rowsDropped_ = 0;           // rows left out as duplicates (unique option)
  RecordEndScanner scanner_;               // finds record ends in narrow text
  BackgroundRead readAhead_;               // fills the chunk behind the records being loaded
  std::int64_t readAheadBase_ = 0;         // where in the chunk the background read began
  std::int64_t readAheadWant_ = 0;         // bytes it was asked for
  std::int64_t readAheadTaken_ = 0;        // bytes of it already counted in dataEnd_
  std::size_t scannerNext_ = 0;            // the record start the scanner expects next
};

}  // namespace tw
