// Line memory and chunk loading (see linechunk.h).
//
// The loader keeps one chunk buffer of `capacity` bytes, fills it piece by piece from
// the input and scans each piece for line feeds while it is fresh in the caches. Each
// complete line is registered by pointer and length (and, for narrow text, a sort
// prefix); nothing is copied. When the scan reaches the end of the data inside a line,
// the buffer is full and input remains, the chunk is complete: its registered lines
// are sorted and written as a run, the unfinished line is moved to the front of the
// buffer, and filling goes on behind it. A chunk is also complete when its line tables
// may not grow any more. Narrow and wide loading are the same template over the unit
// type; every read of the wide loader asks for whole 16-bit units. With more than one
// sort thread, a large fill is read on a thread of its own (BackgroundRead) and the
// lines of each piece are registered as soon as it is in.
//
// An input that the plan takes as one chunk is, where views pay
// (plat::SortsViewInputs), not read at all: the chunk is a read-only view of the input file
// (plat::ViewFile), whose pages the file cache holds already, so the line tables are the only
// memory allocated and nothing is written into the chunk. The memory line counts the view like the
// chunk buffer it stands for. A viewed file that is cut short meanwhile gives zeros for the bytes
// it lost (see mapping.h). Once the last run is written, and before any error of the lines is
// reported, the loader asks whether the view is still whole and whether the input's size and
// change time are still those it had before it was viewed or opened: a cut or a rewrite in
// place meanwhile is the error, since the lines may mix two versions of the file.
#include "linesift/linechunk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/platform/files.h"
#include "common/platform/mapping.h"
#include "common/platform/memory.h"
#include "common/progress.h"
#include "common/report.h"
#include "linesift/lineruns.h"
#include "linesift/linesort.h"
#include "linesift/settings.h"
#include "sortcore/lineorder.h"
#include "sortcore/readahead.h"
#include "sortcore/runfile.h"
#include "sortcore/threads.h"

namespace tw {
namespace {

const char kMemoryMessage[] =
    "ソート用のメモリが不足しています。/mオプションに使用可能なメモリサイズを指定して再度実行して"
    "ください。";

constexpr std::int64_t kMaxChunkBytes = 2000000000;  // the largest chunk and read
constexpr std::int64_t kReadPiece = 4000000;         // bytes read and scanned at a time
constexpr std::int64_t kFallbackProbe = 32000000;    // when the memory cannot be asked
constexpr std::int64_t kTableBytesPerLine = 16;      // what planning reserves per line
// A line's entry: its start, its length and its sort prefix.
constexpr std::int64_t kTableEntryBytes =
    sizeof(const char*) + sizeof(std::int32_t) + sizeof(std::uint64_t);
constexpr std::int64_t kTableFloorLines = 65536;  // tables may always hold this many

// The loader's state; one per process.
struct LoaderState {
  unsigned char* chunk = nullptr;  // capacity + 2 bytes: data, then one zero unit; or the view
  plat::FileView view;             // the whole input as the chunk, read-only, when viewed
  plat::FileStamp stamp;           // the input's size and change time before it was planned
  bool stamped = false;            // `stamp` was taken (a test's chunk has none)
  std::int64_t capacity = 0;       // bytes of data the chunk holds (even in wide mode)
  std::int64_t linesPerBlock = 1;  // entries added to the tables by each block
  std::int64_t maxLines = 1;       // the most entries the tables may have
  std::int64_t tableRoom = 0;      // bytes the plan leaves the tables beside the chunk
  int blockCount = 0;              // blocks allocated so far
  std::int64_t entries = 0;        // entries each table holds now
  plat::FileHandle input = plat::kNoFile;  // the input while it is being read
  bool opened = false;                     // the first call has opened the input
  bool finished = false;                   // loading is over; every call returns 0
  bool failed = false;                     // loading stopped on an error
  std::int64_t unread = 0;                 // bytes of the input not yet read
  std::int64_t scan = 0;                   // the next unit to scan in the chunk
  std::int64_t dataEnd = 0;                // units of data in the chunk
  std::int64_t markUnits = 0;              // a byte-order mark consumed before the first line
  bool headerTaken = false;                // the header option's first line is in the head
  std::string header;                      // that line's bytes (wide: its units' bytes)
  LineOrder order;                         // the order of the settings, for sort prefixes
  int prefixDirection = 0;                 // narrow: the direction of prefixes; 0: none
  int runCount = 0;                        // run files written (or begun)
  std::int64_t linesSorted = 0;            // lines of the runs, before dropping
  std::int64_t linesDropped = 0;           // lines left out as duplicates (unique option)
};

LoaderState g_loader;
LineTables g_tables;

// The background read that fills the chunk while its first lines are registered (with
// more than one sort thread), and where it stands.
BackgroundRead g_readAhead;
struct ReadAheadSpan {
  std::int64_t base = 0;   // the byte of the chunk where it began
  std::int64_t want = 0;   // bytes it was asked for
  std::int64_t taken = 0;  // bytes of it already counted as data
} g_readSpan;
LineRunWriter g_runWriter = WriteLineRun;
void* (*g_allocate)(std::size_t) = plat::AllocateLargeBuffer;  // chunk and tables

// A line table of n entries, in memory for large buffers; not filled.
template <typename Entry>
Entry* NewTable(std::size_t n) {
  return static_cast<Entry*>(g_allocate(n * sizeof(Entry)));
}

void FreeTables() {
  plat::FreeLargeBuffer(g_tables.starts);
  plat::FreeLargeBuffer(g_tables.lengths);
  plat::FreeLargeBuffer(g_tables.prefixes);
  g_tables = LineTables();
  g_loader.entries = 0;
  g_loader.blockCount = 0;
}

// Adds one block to both line tables (and the prefix table of narrow lines), keeping
// their entries; false, with the tables as they were, when the memory cannot be had.
bool AddTableBlock() {
  int blocks = g_loader.blockCount + 1;
  std::size_t entries =
      static_cast<std::size_t>(std::min(g_loader.linesPerBlock * blocks, g_loader.maxLines));
  std::size_t kept = static_cast<std::size_t>(g_tables.count);
  // The entries behind the registered lines are never read: the new tables are not
  // filled, so that their memory is touched only as lines arrive.
  const char** starts = NewTable<const char*>(entries);
  std::int32_t* lengths = NewTable<std::int32_t>(entries);
  std::uint64_t* prefixes =
      g_loader.prefixDirection != 0 ? NewTable<std::uint64_t>(entries) : nullptr;
  if (starts == nullptr || lengths == nullptr ||
      (g_loader.prefixDirection != 0 && prefixes == nullptr)) {
    plat::FreeLargeBuffer(starts);
    plat::FreeLargeBuffer(lengths);
    plat::FreeLargeBuffer(prefixes);
    return false;
  }
  if (kept > 0) {
    std::memcpy(starts, g_tables.starts, kept * sizeof *starts);
    std::memcpy(lengths, g_tables.lengths, kept * sizeof *lengths);
    if (prefixes != nullptr) std::memcpy(prefixes, g_tables.prefixes, kept * sizeof *prefixes);
  }
  FreeTables();
  g_tables.starts = starts;
  g_tables.lengths = lengths;
  g_tables.prefixes = prefixes;
  g_tables.count = static_cast<std::int64_t>(kept);
  g_loader.entries = static_cast<std::int64_t>(entries);
  g_loader.blockCount = blocks;
  return true;
}

void CloseInput() {
  g_readAhead.Finish();  // the background read uses the input until it ends
  if (g_loader.input != plat::kNoFile) plat::CloseFile(g_loader.input);
  g_loader.input = plat::kNoFile;
}

// Ends loading on an error that has been reported.
bool StopLoading() {
  CloseInput();
  g_loader.finished = true;
  g_loader.failed = true;
  return false;
}

bool InputUnreadable(const std::string& inputName) {
  ReportError("\"%s\"は存在しません", inputName.c_str());
  return StopLoading();
}

// The input ended before the size it had when it was opened: it was cut short while
// it was read, and what was read is no whole input.
bool InputCutShort(const std::string& inputName) {
  ReportError(kInputCutShortMessage, inputName.c_str());
  return StopLoading();
}

bool InputIsViewed() {
  return g_loader.view.data != nullptr;
}

// An input that changed since its memory was planned: a viewed input that lost bytes,
// or one whose size or change time is no longer that of its stamp (written in place,
// grown, or cut). Stops loading with that error and returns true: what was loaded from
// it is no whole input of one version (lost bytes read as zeros, lines torn between
// two versions), and any other error it led to may come from that. An input that can
// no longer be asked about (removed meanwhile) is still the file that was read whole.
bool InputChangedMeanwhile() {
  const std::string& inputName = TextSettings().inputName;
  if (InputIsViewed() && !plat::ViewIsWhole(g_loader.view)) return !InputCutShort(inputName);
  plat::FileStamp now;
  if (!g_loader.stamped || !plat::GetFileStamp(inputName, &now) || now == g_loader.stamp) {
    return false;
  }
  if (now.size < g_loader.stamp.size) return !InputCutShort(inputName);
  ReportError(kInputChangedMessage, inputName.c_str());
  return !StopLoading();
}

// Stops loading on an error of the lines; on an input that was cut short or rewritten
// meanwhile, that is the error.
bool StopOnLineError(const char* message) {
  if (InputChangedMeanwhile()) return false;
  ReportError(message);  // as the format, so that it is given in the console encoding
  return StopLoading();
}

bool LineTooLong() {
  return StopOnLineError("最大レコード長[65535]を越えています");
}

bool CanAllocate(std::int64_t bytes) {
  void* block = std::malloc(static_cast<std::size_t>(bytes));
  std::free(block);
  return block != nullptr;
}

bool FitsWithTables(std::int64_t bytes, std::int64_t lineLength, std::int64_t limit) {
  return bytes + (bytes / lineLength) * kTableBytesPerLine < limit;
}

// The largest block of the available memory, in hundredths, that can really be
// allocated (it is freed at once). A larger block is never given where a smaller one
// is refused, so the smallest hundredth whose half holds the whole input is tried
// first: when it is given, the input is the budget whichever larger block the full
// search would have found. Only when the input needs more is the search made from the
// top, so a small input never asks for most of the machine's memory.
std::int64_t ProbeAllocatableMemory(std::int64_t size, std::int32_t lineLength) {
  std::uint64_t available = plat::AvailablePhysicalMemory();
  if (available == 0) return kFallbackProbe;
  std::int64_t hundredth = static_cast<std::int64_t>(available / 100);
  int top = 100;
  for (int p = 1; p <= 100; ++p) {
    if (!FitsWithTables(size, lineLength, (hundredth * p / 100) * 50)) continue;
    if (CanAllocate(hundredth * p)) return hundredth * p;
    top = p - 1;
    break;
  }
  for (int p = top; p >= 1; --p) {
    if (CanAllocate(hundredth * p)) return hundredth * p;
  }
  return hundredth;
}

// Takes `chunk` as the chunk of `bytes` bytes and sizes the line tables for it.
void UseChunk(unsigned char* chunk, std::int64_t bytes, std::int32_t firstLineLength) {
  g_loader.chunk = chunk;
  g_loader.capacity = bytes;
  g_loader.linesPerBlock = LinesPerBlock(bytes, firstLineLength);
  g_loader.maxLines = MaxTableLines(bytes, g_loader.tableRoom);
}

// Allocates the chunk buffer for `bytes` of data (made even in wide mode, so that
// every read is of whole units); false when the memory cannot be had.
bool AllocateChunk(std::int64_t bytes, std::int32_t firstLineLength) {
  if (TextSettings().wide && bytes % 2 != 0) ++bytes;
  unsigned char* chunk =
      static_cast<unsigned char*>(g_allocate(static_cast<std::size_t>(bytes + 2)));
  if (chunk == nullptr) return false;
  plat::FreeLargeBuffer(g_loader.chunk);
  UseChunk(chunk, bytes, firstLineLength);
  return true;
}

// A wide input of odd size ends in half a unit, which the loader completes with a
// zero byte: that needs a chunk buffer of its own.
bool ViewFits(std::int64_t size) {
  return !(TextSettings().wide && size % 2 != 0);
}

// Takes the whole input as one chunk that is a view of the input file, with the first
// block of the line tables as the only memory allocated. False, with nothing kept,
// when there is no view or no tables: the plan then allocates a chunk buffer.
bool ViewWholeInput(std::int64_t size, std::int64_t chunk, std::int32_t firstLineLength) {
  if (!plat::SortsViewInputs() || chunk < size || !ViewFits(size)) return false;
  plat::FileView& view = g_loader.view;
  if (!plat::ViewFile(TextSettings().inputName, chunk, &view)) return false;
  plat::ChangeFileIfDue(view.file);  // the fault seam's rewrite of an input
  if (ViewFits(view.size)) {
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(view.data));
    UseChunk(bytes, view.size, firstLineLength);
    if (AddTableBlock()) return true;
  }
  UseChunk(nullptr, 0, firstLineLength);
  plat::EndView(&view);
  return false;
}

// The largest chunk whose estimated line tables (kTableBytesPerLine for each line of
// the first line's length) fit beside it in `share` bytes.
std::int64_t ChunkWithinShare(std::int64_t share, std::int32_t firstLineLength) {
  return share / (firstLineLength + kTableBytesPerLine) * firstLineLength;
}

// Allocates the chunk buffer for `bytes` of data and the first block of the line
// tables together; false (neither kept) when both cannot be had.
bool AllocateChunkAndTables(std::int64_t bytes, std::int32_t firstLineLength) {
  if (!AllocateChunk(bytes, firstLineLength)) return false;
  if (AddTableBlock()) return true;
  plat::FreeLargeBuffer(g_loader.chunk);
  g_loader.chunk = nullptr;
  g_loader.capacity = 0;
  return false;
}

constexpr std::int64_t kReadFailed = -1;  // a read of the input failed
constexpr std::int64_t kCutShort = -2;    // the input ended before its size at the start

// Reads up to `bytes` bytes of the input into `into`, never beyond the size the input
// had when it was opened; the count read, kReadFailed, or kCutShort when the input
// ends before that size.
std::int64_t ReadInput(unsigned char* into, std::int64_t bytes) {
  std::int64_t want = std::min(bytes, g_loader.unread);
  std::int64_t got = 0;
  while (got < want) {
    std::int64_t piece = std::min(want - got, kMaxChunkBytes);
    std::int64_t r = plat::ReadFile(g_loader.input, into + got, static_cast<std::size_t>(piece));
    if (r < 0) return kReadFailed;
    if (r == 0) return kCutShort;
    plat::ChangeFileIfDue(g_loader.input);  // the fault seam's rewrite of an input
    got += r;
  }
  g_loader.unread -= got;
  return got;
}

// Reads the next piece of the input behind `units` units of data: at most
// kReadPiece bytes, so that the lines are scanned while the bytes just read are still
// in the processor's caches. A wide input of an odd size ends in half a unit; it is
// completed with a zero byte so that no input byte is lost.
// Takes what the background read has brought in since the last look, waiting for the
// next piece when there is none yet. Only whole units count as data until the read has
// ended; the zero unit behind the data is set then, since until then the reading
// thread still writes there.
template <typename Unit>
bool TakeReadAhead(const std::string& inputName) {
  ReadAheadSpan& span = g_readSpan;
  bool ended = false;
  const std::int64_t got = g_readAhead.WaitBeyond(span.taken, &ended);
  if (got < 0) return InputUnreadable(inputName);
  plat::ChangeFileIfDue(g_loader.input);  // the fault seam's rewrite of an input
  g_loader.unread -= got - span.taken;
  span.taken = got;
  std::int64_t end = span.base + got;
  if (ended) {
    g_readAhead.Finish();
    if (got < span.want) return InputCutShort(inputName);
    if (end % static_cast<std::int64_t>(sizeof(Unit)) != 0) g_loader.chunk[end++] = 0;
  }
  g_loader.dataEnd = end / static_cast<std::int64_t>(sizeof(Unit));
  if (ended) reinterpret_cast<Unit*>(g_loader.chunk)[g_loader.dataEnd] = 0;
  return true;
}

template <typename Unit>
bool FillChunk(std::int64_t units, const std::string& inputName) {
  if (g_readAhead.Active()) return TakeReadAhead<Unit>(inputName);
  unsigned char* at = g_loader.chunk + units * sizeof(Unit);
  std::int64_t room = g_loader.capacity - units * static_cast<std::int64_t>(sizeof(Unit));
  const std::int64_t span = std::min(room, g_loader.unread);
  if (span > 2 * BackgroundRead::kPiece && SortThreads() > 1 &&
      g_readAhead.Start(g_loader.input, reinterpret_cast<char*>(at), span)) {
    g_readSpan = ReadAheadSpan{units * static_cast<std::int64_t>(sizeof(Unit)), span, 0};
    return TakeReadAhead<Unit>(inputName);
  }
  std::int64_t got = ReadInput(at, std::min(room, kReadPiece));
  if (got == kCutShort) return InputCutShort(inputName);
  if (got < 0) return InputUnreadable(inputName);
  if (got % static_cast<std::int64_t>(sizeof(Unit)) != 0) at[got++] = 0;
  g_loader.dataEnd = units + got / static_cast<std::int64_t>(sizeof(Unit));
  reinterpret_cast<Unit*>(g_loader.chunk)[g_loader.dataEnd] = 0;
  return true;
}

// The comparison of the lines of a chunk: narrow or wide.
template <typename Unit>
int (*LineComparison())(std::int64_t, std::int64_t) {
  return sizeof(Unit) == 1 ? CompareLines : CompareLinesWide;
}

// The registered lines form a complete chunk: sort them and write them as the next
// run; the tables are then empty.
template <typename Unit>
bool WriteChunk() {
  std::int64_t count = g_tables.count;
  ShowProgress(ProgressPhase::kSorting, g_loader.runCount + 1, 0, 0);
  SortLines(count, LineComparison<Unit>());
  g_loader.linesSorted += count;
  if (TextSettings().unique) {
    // Duplicates within the chunk go now; the merge drops those of different runs.
    const std::int64_t kept = DropRepeatedLines(count, LineComparison<Unit>());
    g_loader.linesDropped += count - kept;
    count = kept;
  }
  int runNumber = g_loader.runCount++;
  int result = g_runWriter(count, runNumber);
  g_tables.count = 0;
  if (result != 0) return StopLoading();
  return true;
}

// Registers a complete line; a full table is written as a run first when it may not
// grow any more.
template <typename Unit>
bool RegisterLine(std::int64_t start, std::int64_t length) {
  if (length > kMaxLineLength) return LineTooLong();
  if (g_tables.count == g_loader.entries) {
    // Full tables grow by a block while they may and the memory is there; otherwise
    // the lines so far are written as a run and the tables start again.
    const bool grown = g_loader.entries < g_loader.maxLines && AddTableBlock();
    if (!grown && g_tables.count == 0) return StopOnLineError(kMemoryMessage);
    if (!grown && !WriteChunk<Unit>()) return false;
  }
  const Unit* units = reinterpret_cast<const Unit*>(g_loader.chunk);
  std::int64_t i = g_tables.count;
  g_tables.starts[i] = reinterpret_cast<const char*>(units + start);
  g_tables.lengths[i] = static_cast<std::int32_t>(length);
  if (g_tables.prefixes != nullptr) {
    g_tables.prefixes[i] =
        LinePrefix(g_loader.order, reinterpret_cast<const unsigned char*>(units + start),
                   static_cast<std::int32_t>(length));
  }
  ++g_tables.count;
  return true;
}

// The first call: open the input, make the first block of the tables, read the
// first chunk and step over a wide input's byte-order mark.
template <typename Unit>
bool OpenInput(const std::string& inputName) {
  g_loader.opened = true;
  g_loader.order = TextLineOrder();
  g_loader.prefixDirection = sizeof(Unit) == 1 ? PrefixDirection(g_loader.order) : 0;
  if (InputIsViewed()) {
    // All of the input is in the chunk already.
    g_loader.unread = 0;
    g_loader.dataEnd = g_loader.capacity / static_cast<std::int64_t>(sizeof(Unit));
  } else {
    std::int64_t size = plat::FileSize(inputName);
    g_loader.input = plat::OpenFile(inputName, plat::OpenMode::kRead);
    if (g_loader.input == plat::kNoFile || size < 0) return InputUnreadable(inputName);
    g_loader.unread = size;
  }
  if (g_loader.entries == 0 && GrowLineTables() == 0) return StopLoading();
  if (!InputIsViewed() && !FillChunk<Unit>(0, inputName)) return false;
  const Unit* units = reinterpret_cast<const Unit*>(g_loader.chunk);
  if (sizeof(Unit) == 2 && g_loader.dataEnd > 0 && units[0] == 0xFEFF) {
    g_loader.scan = 1;
    g_loader.markUnits = 1;
  }
  if (sizeof(Unit) == 1 && TextSettings().utf8Mark &&
      StartsWithUtf8Mark(g_loader.chunk, static_cast<std::size_t>(g_loader.dataEnd))) {
    g_loader.scan = sizeof kUtf8Mark;
    g_loader.markUnits = sizeof kUtf8Mark;
  }
  return true;
}

// A complete line: under the header option the input's first line goes into the head
// of every run instead of the tables; every other line is registered.
template <typename Unit>
bool AcceptLine(std::int64_t start, std::int64_t length) {
  if (!TextSettings().header || g_loader.headerTaken) return RegisterLine<Unit>(start, length);
  if (length > kMaxLineLength) return LineTooLong();
  g_loader.headerTaken = true;
  g_loader.header.assign(reinterpret_cast<const char*>(g_loader.chunk + start * sizeof(Unit)),
                         static_cast<std::size_t>(length) * sizeof(Unit));
  return true;
}

// The end of the input: the last chunk becomes the last run.
template <typename Unit>
std::int64_t FinishInput() {
  CloseInput();
  g_loader.finished = true;
  if (g_tables.count > 0 && !WriteChunk<Unit>()) return 0;
  InputChangedMeanwhile();
  return 0;
}

// The chunk ends inside a line: write the complete lines as a run, move the
// unfinished line to the front and fill the rest of the buffer.
template <typename Unit>
bool CarryLine(std::int64_t* lineStart, const std::string& inputName) {
  if (g_tables.count > 0 && !WriteChunk<Unit>()) return false;
  std::int64_t carried = g_loader.dataEnd - *lineStart;
  std::int64_t carriedBytes = carried * static_cast<std::int64_t>(sizeof(Unit));
  if (carriedBytes >= g_loader.capacity) return LineTooLong();
  std::memmove(g_loader.chunk, g_loader.chunk + *lineStart * sizeof(Unit),
               static_cast<std::size_t>(carriedBytes));
  *lineStart = 0;
  g_loader.scan = carried;
  return FillChunk<Unit>(carried, inputName);
}

template <typename Unit>
std::int64_t FindLineFeed(const Unit* units, std::int64_t from, std::int64_t end) {
  if (sizeof(Unit) == 1) {
    const void* lf = std::memchr(units + from, '\n', static_cast<std::size_t>(end - from));
    return lf == nullptr ? -1 : static_cast<const Unit*>(lf) - units;
  }
  for (std::int64_t i = from; i < end; ++i) {
    if (units[i] == '\n') return i;
  }
  return -1;
}

template <typename Unit>
std::int64_t LoadLine(const std::string& inputName) {
  LoaderState& s = g_loader;
  if (s.finished) return 0;
  if (!s.opened && !OpenInput<Unit>(inputName)) return 0;
  std::int64_t lineStart = s.scan;
  std::int64_t consumed = s.markUnits;
  s.markUnits = 0;
  for (;;) {
    const Unit* units = reinterpret_cast<const Unit*>(s.chunk);
    std::int64_t lf = FindLineFeed(units, s.scan, s.dataEnd);
    if (lf >= 0) {
      consumed += lf + 1 - s.scan;
      s.scan = lf + 1;
      std::int64_t length = lf - lineStart;
      if (length > 0 && units[lf - 1] == '\r') --length;
      return AcceptLine<Unit>(lineStart, length) ? consumed : 0;
    }
    consumed += s.dataEnd - s.scan;
    s.scan = s.dataEnd;
    std::int64_t partial = s.dataEnd - lineStart;
    // One unit more than the limit may still be the carriage return of the line end.
    if (partial > kMaxLineLength + 1) {
      LineTooLong();
      return 0;
    }
    if (s.unread == 0) {
      if (partial == 0) return FinishInput<Unit>();
      // The last line has no line feed; a carriage return at its end is data.
      return AcceptLine<Unit>(lineStart, partial) ? consumed : 0;
    }
    if (s.dataEnd * static_cast<std::int64_t>(sizeof(Unit)) < s.capacity) {
      // Room is left in the chunk: the next piece of the input goes behind the data.
      if (!FillChunk<Unit>(s.dataEnd, inputName)) return 0;
      continue;
    }
    if (!CarryLine<Unit>(&lineStart, inputName)) return 0;
  }
}

}  // namespace

LineTables& CurrentLineTables() {
  return g_tables;
}

std::int64_t LinesPerBlock(std::int64_t capacity, std::int32_t firstLineLength) {
  std::int64_t lines = capacity / std::max<std::int32_t>(firstLineLength, 1);
  return std::clamp<std::int64_t>(lines, 1, MaxTableLines(capacity));
}

std::int64_t MaxTableLines(std::int64_t capacity, std::int64_t tableRoom) {
  std::int64_t lines =
      std::max({capacity / kTableEntryBytes, tableRoom / kTableEntryBytes, kTableFloorLines});
  // Every line but the last takes at least its line feed.
  return std::max<std::int64_t>(1, std::min(lines, capacity + 1));
}

std::int64_t LineMemoryLimit(std::int64_t budget, std::int64_t probe) {
  return budget > 0 ? budget : (probe / 100) * 50;
}

std::int64_t ChooseLineBudget(std::int64_t size, std::int32_t firstLineLength, std::int64_t budget,
                              std::int64_t probe) {
  const std::int64_t l = std::max<std::int32_t>(firstLineLength, 1);
  auto fits = [l](std::int64_t bytes, std::int64_t limit) {
    return FitsWithTables(bytes, l, limit);
  };
  if (budget == 0) {
    budget = LineMemoryLimit(0, probe);
    if (fits(size, budget)) {
      budget = size;
    } else {
      std::int64_t hundredth = size / 100;
      for (int e = 100; e >= 1 && hundredth > 0; --e) {
        if (fits(hundredth * e, budget)) {
          budget = hundredth * e;
          break;
        }
      }
    }
  } else if (fits(size, budget)) {
    budget = size;
  }
  return std::clamp<std::int64_t>(budget, 1, kMaxChunkBytes);
}

int PlanLineMemory() {
  ResetLineLoader();
  const TextSortSettings& settings = TextSettings();
  // Taken before the input is viewed or opened: loading compares it once the input is
  // in, so that a rewrite at any moment after this one is noticed.
  g_loader.stamped = plat::GetFileStamp(settings.inputName, &g_loader.stamp);
  std::int64_t size = plat::FileSize(settings.inputName);
  if (size < 0) {
    ReportError("\"%s\"は存在しません", settings.inputName.c_str());
    return -1;
  }
  if (size == 0) {
    ReportError("ファイルサイズがゼロバイトです");
    return -1;
  }
  std::int32_t l = std::max<std::int32_t>(settings.firstLineLength, 1);
  std::int64_t probe = settings.memoryBudget == 0 ? ProbeAllocatableMemory(size, l) : 0;
  std::int64_t budget = ChooseLineBudget(size, l, settings.memoryBudget, probe);
  // The tables are made here with the chunk, of the kind the loader will use. They
  // may grow into what the memory limit leaves beside the chunk: lines shorter than
  // the first one never split an input that fits the limit with its tables.
  g_loader.prefixDirection = settings.wide ? 0 : PrefixDirection(TextLineOrder());
  const std::int64_t limit = LineMemoryLimit(settings.memoryBudget, probe);
  g_loader.tableRoom = std::max<std::int64_t>(0, limit - budget);
  if (ViewWholeInput(size, budget, l)) {
    tw::PrintSortMemoryLine(g_loader.capacity, false);
    return 0;
  }
  // The whole plan first; when the chunk and the first block of its tables cannot be
  // had together, nine tenths of the budget and so on, each time the chunk whose
  // estimated tables fit beside it.
  for (int tenths = 10; tenths >= 1; --tenths) {
    const std::int64_t share = budget / 10 * tenths;
    const std::int64_t chunk = tenths == 10 ? budget : ChunkWithinShare(share, l);
    if (chunk <= 0) break;
    if (tenths < 10) g_loader.tableRoom = share - chunk;
    if (AllocateChunkAndTables(chunk, l)) {
      tw::PrintSortMemoryLine(g_loader.capacity, tenths < 10);
      return 0;
    }
  }
  ReportError(kMemoryMessage);
  return -1;
}

int SetUpLineChunk(std::int64_t capacity, std::int32_t firstLineLength) {
  ResetLineLoader();
  return AllocateChunk(capacity, std::max<std::int32_t>(firstLineLength, 1)) ? 0 : -1;
}

int GrowLineTables() {
  if (AddTableBlock()) return g_loader.blockCount;
  ReportError(kMemoryMessage);
  return 0;
}

std::int64_t LoadNextLine(const std::string& inputName) {
  return LoadLine<unsigned char>(inputName);
}

std::int64_t LoadNextLineWide(const std::string& inputName) {
  return LoadLine<std::uint16_t>(inputName);
}

bool LineLoadingFailed() {
  return g_loader.failed;
}

int LineRunCount() {
  return g_loader.runCount;
}

std::int64_t LinesSorted() {
  return g_loader.linesSorted;
}

std::int64_t LinesDropped() {
  return g_loader.linesDropped;
}

void ReleaseLineMemory() {
  CloseInput();
  FreeTables();
  if (InputIsViewed()) {
    plat::EndView(&g_loader.view);
  } else {
    plat::FreeLargeBuffer(g_loader.chunk);
  }
  g_loader.chunk = nullptr;
  g_loader.capacity = 0;
}

RunHead LineRunHead() {
  const TextSortSettings& settings = TextSettings();
  RunHead head;
  head.byteOrderMark = settings.wide && settings.byteOrderMark;
  head.utf8Mark = !settings.wide && settings.utf8Mark;
  head.hasHeader = g_loader.headerTaken;
  head.header = g_loader.header;
  return head;
}

void ResetLineLoader() {
  ReleaseLineMemory();
  g_loader = LoaderState();
}

void SetLineRunWriter(LineRunWriter writer) {
  g_runWriter = writer != nullptr ? writer : WriteLineRun;
}

void SetLineMemoryAllocator(void* (*allocate)(std::size_t)) {
  g_allocate = allocate != nullptr ? allocate : plat::AllocateLargeBuffer;
}

}  // namespace tw
