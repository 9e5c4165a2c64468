// Rowsift's chunk loader.
//
// The input is read into the chunk buffer in reads as large as the free space. Each
// call finds the next record from the scan position: the first line feed outside
// double quotes ends it (narrow text is scanned 64 bytes at a time by the record-end
// scanner, which carries on from one record to the next while the buffer's data
// stays the same). When the data ends inside a record, more is read
// after it while the buffer has room; when the buffer is full, the rows loaded so
// far are sorted and written as a run, the unfinished record is moved to the front
// and the buffer is filled again behind it.
//
// Each row gets its sort key and, when the sort key cannot decide alone, a key entry
// with its encoded keys (EncodeKey); both go into the one record table, rows from its
// start and entries from its end. When a record's row and entry do not fit, the
// chunk so far is written early the same way (without any move) and the record
// starts the next one.
//
// Reads stop after the input's size when it was opened: the sort takes that much of
// it, and an input that ends before (cut short while it is read) is an error. An input
// that is one chunk may be a view of the file instead (see sortmemory.h): then all of
// it is in from the start, nothing is read, and nothing is ever written into the
// chunk. A viewed file that is cut short meanwhile gives zeros for the bytes it lost
// (see mapping.h). Once the last run is written, and before any error of the records is
// reported, the loader asks whether the view is still whole and whether the input's
// size and change time are still those it had before it was viewed or opened (see
// SortMemory): a cut or a rewrite in place meanwhile is the error, since the records
// may mix two versions of the file. With more than one sort thread, a large fill is
// read on a thread of its own in pieces (BackgroundRead), and records are found and
// keyed in each piece as soon as it is in.
#include "rowsift/loader.h"

#include <algorithm>
#include <cstring>

#include "common/progress.h"
#include "common/report.h"
#include "rowsift/rowsort.h"
#include "sortcore/runfile.h"
#include "sortcore/threads.h"

namespace tw {
namespace {

constexpr std::int64_t kLargestRead = 2000000000;

// The line feed that ends the wide record starting at `begin`, or `end` when the
// data ends first.
std::size_t FindRecordEnd(const std::uint16_t* base, std::size_t begin, std::size_t end) {
  bool quoted = false;
  for (std::size_t i = begin; i < end; ++i) {
    std::uint16_t unit = base[i];
    if (unit == '"') {
      quoted = !quoted;
    } else if (unit == '\n' && !quoted) {
      return i;
    }
  }
  return end;
}

}  // namespace

ChunkLoader::ChunkLoader(const SortSettings& settings, const KeyLayout& layout, SortMemory* memory)
    : settings_(settings),
      layout_(layout),
      order_(MakeRowOrder(memory)),
      keyArea_(static_cast<std::size_t>(layout.keys->keyAreaSize)),
      memory_(memory) {
  head_.byteOrderMark = settings.wide && settings.byteOrderMark;
  head_.utf8Mark = !settings.wide && settings.utf8Mark;
  ResetTable();
}

ChunkLoader::~ChunkLoader() {
  Close();
}

void ChunkLoader::Close() {
  readAhead_.Finish();  // the background read uses the file until it ends
  if (file_ != plat::kNoFile) plat::CloseFile(file_);
  file_ = plat::kNoFile;
}

std::int64_t ChunkLoader::LoadNextRecord() {
  return LoadNext<unsigned char>();
}

std::int64_t ChunkLoader::LoadNextRecordWide() {
  return LoadNext<std::uint16_t>();
}

bool ChunkLoader::Open() {
  started_ = true;
  if (InputIsViewed(*memory_)) {
    inputSize_ = memory_->view.size;
    readTotal_ = inputSize_;
    dataEnd_ = inputSize_;
    endOfInput_ = true;
    return true;
  }
  inputSize_ = plat::FileSize(settings_.inputName);
  file_ = plat::OpenFile(settings_.inputName, plat::OpenMode::kRead);
  if (inputSize_ < 0 || file_ == plat::kNoFile) {
    ReportError("\"%s\"は存在しません", settings_.inputName.c_str());
    return false;
  }
  return true;
}

template <typename Unit>
std::int64_t ChunkLoader::LoadNext() {
  if (finished_) return 0;
  if (!started_ && !Open()) {
    finished_ = true;
    return -1;
  }
  const std::int64_t unit = sizeof(Unit);
  for (;;) {
    const Unit* base = reinterpret_cast<const Unit*>(memory_->chunk);
    std::size_t begin = static_cast<std::size_t>(scan_ / unit);
    const std::size_t end = static_cast<std::size_t>(dataEnd_ / unit);
    if (unit == 2 && atFileStart_ && begin < end) {
      atFileStart_ = false;
      if (settings_.byteOrderMark && base[begin] == 0xFEFF) {
        ++begin;
        scan_ += unit;
      }
    }
    if (unit == 1 && atFileStart_ && !SkipUtf8Mark(&begin, end)) {
      // The first bytes are not all in yet.
    } else if (begin < end) {
      std::size_t lf;
      if constexpr (sizeof(Unit) == 1) {
        lf = FindNarrowRecordEnd(begin, end);
      } else {
        lf = FindRecordEnd(base, begin, end);
      }
      if (lf < end) {
        std::size_t stop = lf;
        if (stop > begin && base[stop - 1] == '\r') --stop;  // the CR of a CR LF
        return AddRow(static_cast<std::int64_t>(begin), static_cast<std::int64_t>(stop - begin),
                      static_cast<std::int64_t>(lf + 1 - begin));
      }
      if (endOfInput_) {
        // The last record, without a line feed: every byte of it is data. When its
        // quotes are left open it has no end a run could keep.
        if (end - begin <= static_cast<std::size_t>(kLongestRecord) &&
            QuoteLeftOpen<Unit>(begin, end)) {
          ReportLoadError("\"%s\"の最後のレコードの引用符が閉じていません",
                          settings_.inputName.c_str());
          finished_ = true;
          return -1;
        }
        return AddRow(static_cast<std::int64_t>(begin), static_cast<std::int64_t>(end - begin),
                      static_cast<std::int64_t>(end - begin));
      }
      if (static_cast<std::int64_t>(end - begin) > kLongestRecord + 1) {
        ReportLoadError("最大レコード長[65535]を越えています");
        finished_ = true;
        return -1;
      }
    } else if (endOfInput_) {
      finished_ = true;
      Close();
      if (rowCount_ > 0 && !FlushChunk()) return -1;
      return InputChangedMeanwhile() ? -1 : 0;
    }
    if (!Refill()) {
      finished_ = true;
      return -1;
    }
  }
}

// Drops the UTF-8 mark at the start of a narrow input once its three bytes are in the
// buffer (or the input ended before them). False while that is still open.
bool ChunkLoader::SkipUtf8Mark(std::size_t* begin, std::size_t end) {
  if (end - *begin < sizeof kUtf8Mark && !endOfInput_) return false;
  atFileStart_ = false;
  if (settings_.utf8Mark && StartsWithUtf8Mark(memory_->chunk + *begin, end - *begin)) {
    *begin += sizeof kUtf8Mark;
    scan_ += sizeof kUtf8Mark;
  }
  return true;
}

std::size_t ChunkLoader::FindNarrowRecordEnd(std::size_t begin, std::size_t end) {
  // The scan goes on where the last record ended while the data stays the same.
  if (begin != scannerNext_ || end != scanner_.end()) {
    scanner_.Reset(reinterpret_cast<const unsigned char*>(memory_->chunk), begin, end);
  }
  std::size_t lf = scanner_.Next();
  scannerNext_ = lf + 1;
  return lf;
}

template <typename Unit>
bool ChunkLoader::QuoteLeftOpen(std::size_t begin, std::size_t end) const {
  const Unit* base = reinterpret_cast<const Unit*>(memory_->chunk);
  bool open = false;
  for (std::size_t i = begin; i < end; ++i) {
    if (base[i] == '"') open = !open;
  }
  return open;
}

bool ChunkLoader::Refill() {
  if (readAhead_.Active()) return TakeReadAhead();
  if (readTotal_ >= inputSize_) {
    endOfInput_ = true;
  } else {
    if (dataEnd_ == memory_->capacity) {
      // The buffer is full: write the rows so far and move the unfinished record
      // to the front.
      if (rowCount_ > 0 && !FlushChunk()) return false;
      const std::int64_t partial = dataEnd_ - scan_;
      if (partial >= memory_->capacity) {
        ReportError("最大レコード長[65535]を越えています");
        return false;
      }
      std::memmove(memory_->chunk, memory_->chunk + scan_, static_cast<std::size_t>(partial));
      scan_ = 0;
      dataEnd_ = partial;
    }
    const std::int64_t want =
        std::min({memory_->capacity - dataEnd_, inputSize_ - readTotal_, kLargestRead});
    if (want > 2 * BackgroundRead::kPiece && SortThreads() > 1 &&
        readAhead_.Start(file_, memory_->chunk + dataEnd_, want)) {
      readAheadBase_ = dataEnd_;
      readAheadWant_ = want;
      readAheadTaken_ = 0;
      return TakeReadAhead();
    }
    const std::int64_t got =
        plat::ReadFile(file_, memory_->chunk + dataEnd_, static_cast<std::size_t>(want));
    if (got < 0) {
      ReportError("\"%s\"を読み込めません", settings_.inputName.c_str());
      return false;
    }
    // A read gives less than it was asked for only at the end of the file.
    if (got < want) return InputCutShort();
    plat::ChangeFileIfDue(file_);  // the fault seam's rewrite of an input
    dataEnd_ += got;
    readTotal_ += got;
    if (readTotal_ >= inputSize_) endOfInput_ = true;
  }
  if (endOfInput_ && settings_.wide && dataEnd_ % 2 != 0) {
    // A wide input of odd length: its last byte is taken as a unit of its own.
    memory_->chunk[dataEnd_] = 0;
    ++dataEnd_;
  }
  return true;
}

// Takes the bytes the background read has brought in since the last look (waiting
// for the next piece when there is none yet).
bool ChunkLoader::TakeReadAhead() {
  bool ended = false;
  const std::int64_t got = readAhead_.WaitBeyond(readAheadTaken_, &ended);
  if (got < 0) {
    readAhead_.Finish();
    ReportError("\"%s\"を読み込めません", settings_.inputName.c_str());
    return false;
  }
  plat::ChangeFileIfDue(file_);  // the fault seam's rewrite of an input
  dataEnd_ = readAheadBase_ + got;
  readTotal_ += got - readAheadTaken_;
  readAheadTaken_ = got;
  if (ended) {
    readAhead_.Finish();
    if (got < readAheadWant_) return InputCutShort();
    if (readTotal_ >= inputSize_) endOfInput_ = true;
  }
  if (endOfInput_ && settings_.wide && dataEnd_ % 2 != 0) {
    memory_->chunk[dataEnd_] = 0;
    ++dataEnd_;
  }
  return true;
}

// The input ended before the size it had when it was opened: it was cut short while
// it was read, and what was read is no whole input.
bool ChunkLoader::InputCutShort() {
  ReportError(kInputCutShortMessage, settings_.inputName.c_str());
  return false;
}

// An input that changed since its memory was planned: a viewed input that lost bytes,
// or one whose size or change time is no longer that of its stamp (written in place,
// grown, or cut). Reports it and returns true: what was loaded from it is no whole
// input of one version (lost bytes read as zeros, records torn between two versions).
// An input that can no longer be asked about (removed meanwhile) is still the file
// that was opened and read whole.
bool ChunkLoader::InputChangedMeanwhile() {
  if (InputIsViewed(*memory_) && !plat::ViewIsWhole(memory_->view)) {
    InputCutShort();
    return true;
  }
  plat::FileStamp now;
  if (!memory_->inputStamped || !plat::GetFileStamp(settings_.inputName, &now) ||
      now == memory_->inputStamp) {
    return false;
  }
  if (now.size < memory_->inputStamp.size) {
    InputCutShort();
  } else {
    ReportError(kInputChangedMessage, settings_.inputName.c_str());
  }
  return true;
}

// An error of loading; on a viewed input that lost bytes meanwhile the cut is the
// error (the bytes that led to this one may be the zeros in place of the lost ones).
template <typename... Args>
void ChunkLoader::ReportLoadError(const char* format, Args... args) {
  if (!InputChangedMeanwhile()) ReportError(format, args...);
}

std::int64_t ChunkLoader::AddRow(std::int64_t offset, std::int64_t length, std::int64_t taken) {
  if (length > kLongestRecord) {
    ReportLoadError("最大レコード長[65535]を越えています");
    finished_ = true;
    return -1;
  }
  const std::int64_t unit = settings_.wide ? 2 : 1;
  if (settings_.header && !head_.hasHeader) {
    TakeHeader(offset * unit, length * unit, taken * unit);
    return taken;
  }
  const char* record = memory_->chunk + offset * unit;
  std::uint64_t sortKey = 0;
  const std::int64_t entryBytes = KeyRecord(record, static_cast<std::uint32_t>(length), &sortKey);
  if (!HasRoom(entryBytes)) {
    // The table is full: this chunk is written now and the table starts again. (The
    // table always holds two rows of the largest entry, so a row fits an empty one.)
    if (rowCount_ > 0 && !FlushChunk()) {
      finished_ = true;  // the run writer reported the failure
      return -1;
    }
    if (!HasRoom(entryBytes)) {
      ReportLoadError(kSortMemoryMessage);
      finished_ = true;
      return -1;
    }
  }
  StoreRow(static_cast<std::uint32_t>(offset * unit), static_cast<std::uint32_t>(length), sortKey,
           entryBytes);
  scan_ = (offset + taken) * unit;
  return taken;
}

// The input's first record under the header option: kept (bytes, without line end)
// for the head of every run, and no row of the chunk.
void ChunkLoader::TakeHeader(std::int64_t offset, std::int64_t length, std::int64_t taken) {
  head_.hasHeader = true;
  head_.header.assign(memory_->chunk + offset, static_cast<std::size_t>(length));
  scan_ = offset + taken;
}

// Keys a record: its sort key and, when rows keep key entries, its encoded keys in
// encoded_. Returns the bytes its key entry takes (0 without key entries, and for keys
// that the sort key holds: KeyFitsRow).
std::int64_t ChunkLoader::KeyRecord(const char* record, std::uint32_t length,
                                    std::uint64_t* sortKey) {
  const auto* units = reinterpret_cast<const std::uint16_t*>(record);
  if (!memory_->keepsKeyEntries) {
    unsigned char* area = keyArea_.data();
    if (settings_.wide) {
      BuildKeyWide(layout_, units, length, area);
    } else {
      BuildKey(layout_, record, length, area);
    }
    *sortKey = SortKeyOfKeyArea(layout_, area);
    return 0;
  }
  const std::size_t bound = EncodedKeyBound(layout_, length);
  if (encoded_.size() < bound) encoded_.resize(bound);
  encodedBytes_ = settings_.wide ? EncodeKeyWide(layout_, units, length, encoded_.data())
                                 : EncodeKey(layout_, record, length, encoded_.data());
  *sortKey = SortKeyOfEncoded(encoded_.data(), encodedBytes_);
  if (KeyFitsRow(encoded_.data(), encodedBytes_)) return 0;
  return KeyEntryBytes(static_cast<std::int64_t>(encodedBytes_));
}

bool ChunkLoader::HasRoom(std::int64_t entryBytes) const {
  if (rowCount_ == INT32_MAX) return false;
  const std::int64_t rowsEnd = (static_cast<std::int64_t>(rowCount_) + 1) * sizeof(SortRow);
  return rowsEnd + entryBytes <= entryTop_;
}

void ChunkLoader::StoreRow(std::uint32_t offset, std::uint32_t length, std::uint64_t sortKey,
                           std::int64_t entryBytes) {
  SortRow& row = RowsOf(*memory_)[rowCount_++];
  row.key = sortKey;
  row.offset = offset;
  if (!memory_->keepsKeyEntries) {
    row.tag = length;
    return;
  }
  if (entryBytes == 0) {
    row.tag = KeyInRowTag(encodedBytes_, length);
    return;
  }
  entryTop_ -= entryBytes;
  unsigned char* entry = memory_->table + entryTop_;
  const auto keyBytes = static_cast<std::uint32_t>(encodedBytes_);
  const auto recordLength = static_cast<std::uint16_t>(length);
  std::memcpy(entry, &keyBytes, sizeof keyBytes);
  std::memcpy(entry + 4, &recordLength, sizeof recordLength);
  std::memcpy(entry + kKeyEntryHeader, encoded_.data(), encodedBytes_);
  row.tag = static_cast<std::uint32_t>(entryTop_ / 4);
}

void ChunkLoader::ResetTable() {
  rowCount_ = 0;
  entryTop_ = memory_->tableBytes & ~std::int64_t{3};
}

bool ChunkLoader::FlushChunk() {
  SortRow* rows = RowsOf(*memory_);
  ShowProgress(ProgressPhase::kSorting, runCount_ + 1, 0, 0);
  SortChunk(order_, rows, rowCount_);
  rowsSorted_ += rowCount_;
  if (settings_.unique) {
    // Duplicates within the chunk go now; the merge drops those of different runs.
    const std::int32_t kept = DropRepeatedRows(order_, rows, rowCount_);
    rowsDropped_ += rowCount_ - kept;
    rowCount_ = kept;
  }
  const int run = runCount_++;
  const SortMemory& memory = *memory_;
  auto recordAt = [&memory, rows](std::int32_t i) {
    const SortRow& row = rows[i];
    return RunRecord{memory.chunk + row.offset, RecordLengthOf(memory, row)};
  };
  const int written = settings_.wide ? WriteRunWide(rowCount_, run, head_, recordAt)
                                     : WriteRun(rowCount_, run, head_, recordAt);
  ResetTable();
  return written == 0;
}

}  // namespace tw
