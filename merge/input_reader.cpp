// The buffered record reader of the merge inputs. The unread data of an input always
// lies in buffer[start, end); a record is searched from `start`, and when its end is
// not in the buffer the unread part moves to the front (or the buffer doubles when it
// is full) and more of the file is read behind it.
#include "merge/input_reader.h"

#include <cstdlib>
#include <cstring>

#include "common/report.h"
#include "sortcore/runfile.h"

namespace tw {
namespace {

constexpr std::size_t kMinBuffer = 64 * 1024;          // buffer of each of many inputs
constexpr std::size_t kMaxBuffer = 1024 * 1024;        // buffer of each of few inputs
constexpr std::size_t kAllBuffers = 16 * 1024 * 1024;  // about all buffers together,
                                                       // so that they stay in the cache

// Makes room behind the unread data and reads more of the file. Returns the number of
// bytes read (0 at the end of the file), or -1 when the read or the growth failed.
std::int64_t Refill(InputReader* reader) {
  if (reader->start > 0) {
    std::size_t unread = reader->end - reader->start;
    std::memmove(reader->buffer, reader->buffer + reader->start, unread);
    reader->start = 0;
    reader->end = unread;
  }
  if (reader->end == reader->capacity) {
    std::size_t grown = reader->capacity * 2;
    void* bigger = std::realloc(reader->buffer, grown);
    if (bigger == nullptr) return -1;
    reader->buffer = static_cast<unsigned char*>(bigger);
    reader->capacity = grown;
  }
  std::int64_t n =
      plat::ReadFile(reader->file, reader->buffer + reader->end, reader->capacity - reader->end);
  if (n > 0) {
    reader->end += static_cast<std::size_t>(n);
    reader->bytesRead += n;
  }
  return n;
}

// A wide file of odd length ends in half a unit: it is completed with a zero byte,
// as the sorts do, so that the last record keeps it. False when the buffer could not
// grow for it.
bool CompleteLastUnit(InputReader* reader) {
  if (reader->end == reader->capacity) {
    void* bigger = std::realloc(reader->buffer, reader->capacity + 2);
    if (bigger == nullptr) return false;
    reader->buffer = static_cast<unsigned char*>(bigger);
    reader->capacity += 2;
  }
  reader->buffer[reader->end++] = 0;
  return true;
}

// At the end of the file: whether the input was read whole, as it was when opened.
// An input read short of its size at open was cut short; one whose size is now
// another, or of which more was read, changed while it was read. Either refuses it.
bool ReadAsOpened(InputReader* reader) {
  if (reader->sizeAtOpen < 0) return true;  // the system told no size: nothing to compare
  std::int64_t now = plat::SizeOfOpenFile(reader->file);
  if (reader->bytesRead < reader->sizeAtOpen) {
    reader->cutShort = true;
  } else if (reader->bytesRead != reader->sizeAtOpen || now != reader->sizeAtOpen) {
    reader->resized = true;
  }
  if (reader->cutShort || reader->resized) reader->failed = true;
  return !reader->failed;
}

// The file has no more bytes: checks that it was read as opened and closes it. False
// when it was not (the input is then refused).
bool FinishFile(InputReader* reader) {
  reader->atEnd = true;
  bool whole = true;
  if (reader->file != plat::kNoFile) {
    whole = ReadAsOpened(reader);
    plat::CloseFile(reader->file);
    reader->file = plat::kNoFile;
  }
  return whole;
}

// Counts the double quotes among n bytes, modulo 2.
int QuoteParity(const unsigned char* bytes, std::size_t n) {
  int parity = 0;
  const unsigned char* at = bytes;
  const unsigned char* stop = bytes + n;
  while (at < stop) {
    const void* quote = std::memchr(at, '"', static_cast<std::size_t>(stop - at));
    if (quote == nullptr) break;
    parity ^= 1;
    at = static_cast<const unsigned char*>(quote) + 1;
  }
  return parity;
}

// Byte text: finds the end of the record that starts at reader->start. `scan` is the
// offset from `start` up to which the record was already searched, `parity` the
// quote count of that part. Sets `lineFeed` to the offset of the final line feed, or
// returns false when the buffer holds no end yet.
bool FindNarrowEnd(const InputReader& reader, bool quotes, std::size_t* scan, int* parity,
                   std::size_t* lineFeed) {
  const unsigned char* base = reader.buffer + reader.start;
  std::size_t size = reader.end - reader.start;
  while (*scan < size) {
    const void* found = std::memchr(base + *scan, '\n', size - *scan);
    std::size_t stop =
        found != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - base)
                         : size;
    if (quotes) *parity ^= QuoteParity(base + *scan, stop - *scan);
    if (found == nullptr) {
      *scan = size;
      return false;
    }
    *scan = stop + 1;
    if (*parity == 0) {
      *lineFeed = stop;
      return true;
    }
  }
  return false;
}

// UTF-16 text: the same in 16-bit units; offsets count bytes and stay even.
bool FindWideEnd(const InputReader& reader, bool quotes, std::size_t* scan, int* parity,
                 std::size_t* lineFeed) {
  const unsigned char* base = reader.buffer + reader.start;
  std::size_t size = (reader.end - reader.start) & ~static_cast<std::size_t>(1);
  for (std::size_t at = *scan; at < size; at += 2) {
    std::uint16_t unit = static_cast<std::uint16_t>(base[at] | (base[at + 1] << 8));
    if (unit == 0x0022 && quotes) {
      *parity ^= 1;
    } else if (unit == 0x000A && *parity == 0) {
      *scan = at + 2;
      *lineFeed = at;
      return true;
    }
  }
  *scan = size;
  return false;
}

// Whether the unread data begins with the `size` bytes of `mark`.
bool StartsWith(const InputReader& reader, const unsigned char* mark, std::size_t size) {
  return reader.end - reader.start >= size &&
         std::memcmp(reader.buffer + reader.start, mark, size) == 0;
}

// Asks the processor to fetch the start of the next record. With many inputs the next
// record of this one is needed only after the others had their turn; by then its bytes
// are in the cache instead of far away in a buffer nobody touched for a while.
void PrefetchNextRecord(const InputReader& reader) {
  constexpr std::size_t kAhead = 256;  // bytes fetched: about the start of a record
  constexpr std::size_t kLine = 64;    // bytes of a cache line
  for (std::size_t at = reader.start; at < reader.end && at < reader.start + kAhead; at += kLine) {
    __builtin_prefetch(reader.buffer + at);
  }
}

}  // namespace

bool SkipInputMark(InputReader* reader, bool wide) {
  static const unsigned char kWideMark[2] = {0xFF, 0xFE};
  const unsigned char* mark = wide ? kWideMark : kUtf8Mark;
  std::size_t size = wide ? sizeof kWideMark : sizeof kUtf8Mark;
  reader->markChecked = true;
  while (reader->end - reader->start < size && !reader->atEnd) {
    std::int64_t n = Refill(reader);
    if (n < 0) {
      reader->failed = true;
      return false;
    }
    if (n == 0 && !FinishFile(reader)) return false;
  }
  if (StartsWith(*reader, mark, size)) {
    reader->start += size;
    (wide ? reader->hadByteOrderMark : reader->hadUtf8Mark) = true;
  }
  return true;
}

bool OpenInputFile(const std::string& path, InputReader* reader) {
  *reader = InputReader();
  reader->file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (reader->file == plat::kNoFile) return false;
  // A FIFO has no size to hold it to; it is read once, as it comes.
  if (plat::KindOfPath(path) == plat::PathKind::kRegular) {
    reader->sizeAtOpen = plat::SizeOfOpenFile(reader->file);
  }
  return true;
}

bool AllocateInputBuffer(std::size_t bytes, InputReader* reader) {
  if (bytes < 16) bytes = 16;
  reader->buffer = static_cast<unsigned char*>(std::malloc(bytes));
  if (reader->buffer == nullptr) return false;
  reader->capacity = bytes;
  return true;
}

void CloseInputReader(InputReader* reader) {
  if (reader->file != plat::kNoFile) plat::CloseFile(reader->file);
  reader->file = plat::kNoFile;
  std::free(reader->buffer);
  reader->buffer = nullptr;
  reader->capacity = 0;
  reader->start = 0;
  reader->end = 0;
}

int ReadInputRecord(InputReader* reader, bool wide, bool quotesSpanLines, RecordView* record) {
  if (!reader->markChecked && !SkipInputMark(reader, wide)) return -1;
  std::size_t scan = 0;
  int parity = 0;
  std::size_t lineFeed = 0;
  for (;;) {
    bool found = wide ? FindWideEnd(*reader, quotesSpanLines, &scan, &parity, &lineFeed)
                      : FindNarrowEnd(*reader, quotesSpanLines, &scan, &parity, &lineFeed);
    if (found) break;
    if (reader->atEnd) {
      if (wide && (reader->end - reader->start) % 2 != 0) {
        if (!CompleteLastUnit(reader)) {
          reader->failed = true;
          return -1;
        }
        continue;  // the completed unit may end the record
      }
      std::size_t size = reader->end - reader->start;
      if (size == 0) {
        reader->start = reader->end;
        return 0;
      }
      if (parity != 0) {
        reader->unclosedQuote = true;
        reader->failed = true;
        return -1;
      }
      record->bytes = reader->buffer + reader->start;
      record->length = wide ? size / 2 : size;
      reader->start = reader->end;
      return 1;
    }
    std::int64_t n = Refill(reader);
    if (n < 0) {
      reader->failed = true;
      return -1;
    }
    if (n == 0 && !FinishFile(reader)) return -1;
  }
  const unsigned char* base = reader->buffer + reader->start;
  std::size_t bytes = lineFeed;
  std::size_t unit = wide ? 2 : 1;
  if (bytes >= unit && base[bytes - unit] == '\r' && (!wide || base[bytes - 1] == 0)) {
    bytes -= unit;
  }
  record->bytes = base;
  record->length = bytes / unit;
  reader->start += lineFeed + unit;
  PrefetchNextRecord(*reader);
  return 1;
}

const char* ReadFailureMessage(const InputReader& reader) {
  if (reader.unclosedQuote) return "\"%s\"の最後のレコードの引用符が閉じていません";
  if (reader.cutShort) return kInputCutShortMessage;
  if (reader.resized) return kInputChangedMessage;
  return "\"%s\"が読み込めません";
}

std::size_t InputBufferSize(std::size_t inputCount) {
  if (inputCount == 0) return kMaxBuffer;
  std::size_t share = kAllBuffers / inputCount;
  if (share < kMinBuffer) return kMinBuffer;
  if (share > kMaxBuffer) return kMaxBuffer;
  return share;
}

}  // namespace tw
