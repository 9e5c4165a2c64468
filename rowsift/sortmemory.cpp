// Rowsift's memory plan and record table.
//
// The budget is the memory option, or half of the largest block the system gives.
// The chunk buffer and the record table share it: the whole input is one chunk when
// it and its estimated table fit the budget (the fit test counts 40 bytes per row
// beside the stored key bytes: a row takes 16 bytes, a key entry 6 and up to 3 of
// padding besides its encoded keys), otherwise the chunk takes the share of the budget
// whose rows and key entries fill the rest. The estimate counts the first line as a
// typical record.
//
// The table is sized by the estimated rows and key entries of the chunk with room to
// spare (twice the estimate, for records shorter than the first line), but
// never larger than the rest of the budget, nor than the most the chunk's records can
// fill: each record takes at least one byte (unit) of the chunk, its line feed, so a
// degenerate estimate (an empty first line gives records of one byte) cannot ask for
// more than the chunk can hold. It is never smaller than two rows with the largest key
// entry a record can have. The memory line reports the chunk and the table together;
// a chunk whose table is full is written as a run before loading goes on.
//
// Both are large buffers of the platform (huge pages where the system has them): they
// are filled once, front to back, and a fault for every 4 KB of fresh memory would
// cost more than the sort itself. Neither is cleared: every byte is written before it
// is read.
//
// When the whole input is one chunk, the chunk is a read-only view of the input file
// where views pay (plat::SortsViewInputs): no fresh pages for data the file cache holds, and no
// copy. The plan and its memory line are the same as with a chunk buffer.
#include "rowsift/sortmemory.h"

#include <algorithm>
#include <cstdlib>

#include "common/platform/files.h"
#include "common/platform/memory.h"
#include "common/report.h"
#include "sortcore/csvkey.h"

namespace tw {
namespace {

constexpr std::int64_t kLargestChunk = 2000000000;
constexpr std::int64_t kFallbackProbe = 32000000;
constexpr std::int64_t kSmallestChunk = 262144;  // two longest records, unless the input is smaller
constexpr std::int64_t kRowBytes = sizeof(SortRow);
constexpr std::int64_t kRowAllowance = 40;  // the estimate's bytes per row beside its keys
constexpr std::int64_t kFewestRows = 1024;  // rows of the smallest table without key entries
constexpr std::int64_t kSmallestKeyTable = 65536;
constexpr std::int64_t kLongestRecordUnits = 65535;

void* (*g_allocate)(std::size_t) = plat::AllocateLargeBuffer;  // chunk and table

bool CanAllocate(std::int64_t n) {
  void* block = std::malloc(static_cast<std::size_t>(n));
  std::free(block);
  return block != nullptr;
}

// The budget of a probe: half of it.
std::int64_t HalfOf(std::int64_t probe) {
  return (probe / 100) * 50;
}

// Half of the largest block the system gives, probed in steps of 1% of the
// available physical memory, from 100% down. Larger blocks are never given where a
// smaller one is refused, so when the input needs less than the largest block the
// smallest step that holds it is tried first: when it is given, the largest block
// holds the input as well, and the input is the budget either way.
std::int64_t AutomaticBudget(std::int64_t size, std::int64_t lineLength, std::int64_t keyWidth) {
  const std::uint64_t available = plat::AvailablePhysicalMemory();
  if (available == 0) return HalfOf(kFallbackProbe);
  const std::int64_t step = static_cast<std::int64_t>(available / 100);
  int top = 100;
  for (int p = 1; p <= 100; ++p) {
    if (!FitsMemory(size, lineLength, keyWidth, HalfOf(step * p))) continue;
    if (CanAllocate(step * p)) return HalfOf(step * p);
    top = p - 1;
    break;
  }
  for (int p = top; p >= 1; --p) {
    if (CanAllocate(step * p)) return HalfOf(step * p);
  }
  return HalfOf(step);
}

KeyLayout LayoutOf(const SortSettings& s) {
  return KeyLayout{&s.keys, s.wide, false};
}

// The key entry of a record whose key values are about `lineLength` bytes long.
std::int64_t EstimatedKeyBytes(const SortSettings& s, std::int64_t lineLength) {
  if (!NeedsKeyEntries(s)) return 0;
  const std::int64_t units = s.wide ? lineLength / 2 : lineLength;
  std::int64_t encoded = 0;
  for (int k = 0; k < s.keys.count; ++k) {
    const SortKey& key = s.keys.keys[k];
    if (key.type != 'S') {
      encoded += 8;
      continue;
    }
    const std::int64_t value = std::min<std::int64_t>(key.length, units);
    encoded += s.wide ? 2 * value + 3 : value + 2;
  }
  return KeyEntryBytes(encoded);
}

// The largest row and key entry any record can have.
std::int64_t LargestRowBytes(const SortSettings& s) {
  if (!NeedsKeyEntries(s)) return kRowBytes;
  const KeyLayout layout = LayoutOf(s);
  const auto bound = static_cast<std::int64_t>(EncodedKeyBound(layout, kLongestRecordUnits));
  return kRowBytes + KeyEntryBytes(bound);
}

std::int64_t SmallestTable(const SortSettings& s) {
  if (!NeedsKeyEntries(s)) return kFewestRows * kRowBytes;
  return std::max(kSmallestKeyTable, 2 * LargestRowBytes(s));
}

// The most a chunk of `chunk` bytes can fill: each of its records takes at least one
// unit (its line feed; the last record may lack it), and a string key's encoded
// value takes at most 2 bytes (3 wide) for each unit of its record besides a
// terminator of 2 (3).
std::int64_t MostTableBytes(const SortSettings& s, std::int64_t chunk) {
  const std::int64_t units = s.wide ? chunk / 2 : chunk;
  const std::int64_t rows = units + 1;
  if (!NeedsKeyEntries(s)) return rows * kRowBytes;
  std::int64_t perRow = kRowBytes + kKeyEntryHeader + 3;
  std::int64_t perUnit = 0;
  for (int k = 0; k < s.keys.count; ++k) {
    const SortKey& key = s.keys.keys[k];
    if (key.type != 'S') {
      perRow += 8;
    } else {
      perRow += s.wide ? 3 : 2;
      perUnit += s.wide ? 3 : 2;
    }
  }
  return rows * perRow + units * perUnit;
}

// The most table bytes that rows and tags can address.
std::int64_t AddressableTableBytes(const SortSettings& s) {
  if (!NeedsKeyEntries(s)) return kRowBytes * INT32_MAX;
  return std::int64_t{4} * UINT32_MAX;
}

std::int64_t EstimatedTableBytes(std::int64_t chunk, std::int64_t lineLength,
                                 std::int64_t keyBytes) {
  return (chunk / lineLength + 1) * (kRowBytes + keyBytes);
}

// The whole input when it and its estimated table fit the budget (and the smallest
// table fits beside it), else the share of the budget whose estimated table fills the
// rest: a row of 16 bytes and its key entry for every record of the estimated length.
std::int64_t ChunkWithin(std::int64_t size, std::int64_t lineLength, std::int64_t keyBytes,
                         std::int64_t smallestTable, std::int64_t budget, bool wide) {
  std::int64_t chunk = size;
  if (!FitsMemory(size, lineLength, keyBytes, budget) || size + smallestTable > budget) {
    chunk =
        std::min(budget / (lineLength + kRowBytes + keyBytes) * lineLength, budget - smallestTable);
  }
  chunk = std::min({chunk, size, kLargestChunk});
  chunk = std::max(chunk, std::min(size, kSmallestChunk));
  if (wide && chunk % 2 != 0) ++chunk;  // whole 16-bit units
  return chunk;
}

// A wide input of odd size ends in half a unit, which the loader completes with a
// zero byte: that needs a chunk buffer of its own.
bool ViewFits(const SortSettings& s, std::int64_t size) {
  return !(s.wide && size % 2 != 0);
}

// Takes a plan of the whole input as one chunk with a view of the input as the chunk
// and the table as the only memory allocated. False, with nothing kept, when there is
// no view or no table: the plan then allocates a chunk buffer as usual.
bool ViewWholeInput(const SortSettings& s, std::int64_t size, const SortPlan& plan, SortMemory* m) {
  if (!plat::SortsViewInputs() || plan.chunk < size || !ViewFits(s, size)) return false;
  if (!plat::ViewFile(s.inputName, plan.chunk, &m->view)) return false;
  plat::ChangeFileIfDue(m->view.file);  // the fault seam's rewrite of an input
  if (ViewFits(s, m->view.size)) {
    m->table = static_cast<unsigned char*>(g_allocate(static_cast<std::size_t>(plan.table)));
  }
  if (m->table == nullptr) {
    plat::EndView(&m->view);
    return false;
  }
  m->chunk = const_cast<char*>(m->view.data);
  m->capacity = m->view.size;
  m->tableBytes = plan.table;
  return true;
}

}  // namespace

bool FitsMemory(std::int64_t size, std::int64_t lineLength, std::int64_t keyWidth,
                std::int64_t amount) {
  std::uint64_t need =
      static_cast<std::uint64_t>(size) + static_cast<std::uint64_t>(size / lineLength) *
                                             static_cast<std::uint64_t>(keyWidth + kRowAllowance);
  return need < static_cast<std::uint64_t>(amount);
}

SortPlan PlanWithin(const SortSettings& s, std::int64_t size, std::int64_t lineLength,
                    std::int64_t budget) {
  const std::int64_t keyBytes = EstimatedKeyBytes(s, lineLength);
  const std::int64_t smallest = SmallestTable(s);
  SortPlan plan;
  plan.chunk = ChunkWithin(size, lineLength, keyBytes, smallest, budget, s.wide);
  const std::int64_t estimate = EstimatedTableBytes(plan.chunk, lineLength, keyBytes);
  plan.table = std::min({budget - plan.chunk, 2 * estimate + smallest,
                         MostTableBytes(s, plan.chunk), AddressableTableBytes(s)});
  plan.table = std::max(plan.table, smallest);
  return plan;
}

int PlanSortMemory(const SortSettings& s, SortMemory* m) {
  ReleaseSortMemory(m);
  // Taken before the input is viewed or opened: the loader compares it once the input
  // is in, so that a rewrite at any moment after this one is noticed.
  m->inputStamped = plat::GetFileStamp(s.inputName, &m->inputStamp);
  const std::int64_t size = plat::FileSize(s.inputName);
  if (size < 0) {
    ReportError("\"%s\"は存在しません", s.inputName.c_str());
    return -1;
  }
  if (size == 0) {
    ReportError("ファイルサイズがゼロバイトです");
    return -1;
  }
  const std::int64_t lineLength = s.firstLineLength > 0 ? s.firstLineLength : 80;
  const std::int64_t budget =
      s.memoryBudget > 0 ? s.memoryBudget
                         : AutomaticBudget(size, lineLength, EstimatedKeyBytes(s, lineLength));
  m->keepsKeyEntries = NeedsKeyEntries(s);
  // The whole plan first; when that cannot be had, nine tenths of what it takes and so
  // on (of the plan, not of a budget far larger than the input needs, whose tenths
  // would all give the same plan).
  const SortPlan whole = PlanWithin(s, size, lineLength, budget);
  if (ViewWholeInput(s, size, whole, m)) {
    tw::PrintSortMemoryLine(whole.chunk + whole.table, false);
    return 0;
  }
  const std::int64_t planned = std::min(budget, whole.chunk + whole.table);
  SortPlan tried;
  for (int tenths = 10; tenths >= 1; --tenths) {
    const SortPlan plan =
        tenths == 10 ? whole : PlanWithin(s, size, lineLength, planned / 10 * tenths);
    if (tenths < 10 && plan.chunk == tried.chunk && plan.table == tried.table) continue;
    tried = plan;
    m->chunk = static_cast<char*>(g_allocate(static_cast<std::size_t>(plan.chunk) + 2));
    m->table = static_cast<unsigned char*>(g_allocate(static_cast<std::size_t>(plan.table)));
    if (m->chunk != nullptr && m->table != nullptr) {
      m->capacity = plan.chunk;
      m->tableBytes = plan.table;
      tw::PrintSortMemoryLine(plan.chunk + plan.table, tenths < 10);
      return 0;
    }
    ReleaseSortMemory(m);
  }
  ReportError(kSortMemoryMessage);
  return -1;
}

bool NeedsKeyEntries(const SortSettings& s) {
  if (s.keys.count != 1) return true;
  const SortKey& key = s.keys.keys[0];
  return key.type == 'S' && key.length > (s.wide ? 4 : 8);
}

void SetSortMemoryAllocator(void* (*allocate)(std::size_t)) {
  g_allocate = allocate != nullptr ? allocate : plat::AllocateLargeBuffer;
}

void ReleaseSortMemory(SortMemory* m) {
  if (InputIsViewed(*m)) {
    plat::EndView(&m->view);
  } else {
    plat::FreeLargeBuffer(m->chunk);
  }
  plat::FreeLargeBuffer(m->table);
  m->chunk = nullptr;
  m->table = nullptr;
  m->capacity = 0;
  m->tableBytes = 0;
}

}  // namespace tw
