// Rowsift's memory plan and record table.
//
// The plan takes the whole input as one chunk when the input and its estimated
// record table fit the budget (the memory option, or half of the largest block the
// system gives); otherwise the largest share of the input in steps of 1% that fits.
// The estimate counts the first line as a typical record.
//
// The record table may take what the budget leaves beside the chunk, and at least
// twice the chunk's size (rows of short records take more room than their bytes).
// It is sized by blocks of rows; a block never takes more than a quarter of the
// table's limit, so a degenerate estimate (an empty first line gives records of one
// byte) cannot ask for a huge table at once. The table grows block by block up to
// its limit, and a chunk that reaches the limit is written as a run before loading
// goes on.
#include "rowsift/sortmemory.h"

#include <algorithm>
#include <cstdlib>

#include "common/platform/files.h"
#include "common/platform/memory.h"
#include "common/report.h"

namespace tw {
namespace {

constexpr std::int64_t kLargestChunk = 2000000000;
constexpr std::int64_t kFallbackProbe = 32000000;
constexpr std::int64_t kSmallestChunk = 1000000;  // unless the whole input is smaller
constexpr std::int64_t kFewestRowsPerBlock = 1024;
constexpr std::int64_t kMegabyte = 1000000;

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

// The share of the input, in steps of 1%, whose chunk and table fit the budget.
std::int64_t LargestFittingPart(std::int64_t size, std::int64_t lineLength, std::int64_t keySize,
                                std::int64_t budget) {
  for (int p = 100; p >= 1; --p) {
    std::int64_t part = (size / 100) * p;
    if (part + (part / lineLength) * (keySize + 20) * 2 < budget) return part;
  }
  return budget;
}

std::int64_t RowBytes(const SortMemory& m) {
  std::int64_t bytes = sizeof(SortRow);
  if (m.keepsKeyAreas) bytes += sizeof(std::uint16_t) + m.keyAreaSize;
  return bytes;
}

// The most rows one chunk can need (every record takes at least one byte) and the
// table's limit allow.
std::int64_t MostRows(const SortMemory& m) {
  std::int64_t rows = std::min(m.tableLimit / RowBytes(m), m.capacity + 1);
  return std::min<std::int64_t>(rows, INT32_MAX);
}

void SizeTable(const SortSettings& s, std::int64_t budget, SortMemory* m) {
  m->keepsKeyAreas = NeedsKeyAreas(s);
  m->keyAreaSize = s.keys.keyAreaSize;
  m->tableLimit = std::max(2 * m->capacity, budget - m->capacity);
  std::int64_t perBlock = std::max<std::int64_t>(m->capacity / s.firstLineLength, 1);
  std::int64_t blockLimit = std::max(kFewestRowsPerBlock, m->tableLimit / 4 / RowBytes(*m));
  perBlock = std::min({perBlock, blockLimit, std::max<std::int64_t>(MostRows(*m), 1)});
  // A power of two, so that a load number splits into block and place by bits.
  m->blockShift = 0;
  while ((std::int64_t{2} << m->blockShift) <= perBlock) ++m->blockShift;
  m->recordsPerBlock = std::int32_t{1} << m->blockShift;
}

// Grows an array to `count` elements; false (the array unchanged) when the memory
// cannot be had.
template <typename T>
bool GrowArray(T** array, std::int64_t count) {
  void* grown = std::realloc(*array, static_cast<std::size_t>(count) * sizeof(T));
  if (grown == nullptr) return false;
  *array = static_cast<T*>(grown);
  return true;
}

}  // namespace

bool FitsMemory(std::int64_t size, std::int64_t lineLength, std::int64_t keyWidth,
                std::int64_t amount) {
  std::uint64_t need =
      static_cast<std::uint64_t>(size) +
      static_cast<std::uint64_t>(size / lineLength) * static_cast<std::uint64_t>(keyWidth + 40);
  return need < static_cast<std::uint64_t>(amount);
}

int PlanSortMemory(const SortSettings& s, SortMemory* m) {
  ReleaseSortMemory(m);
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
  const std::int64_t keySize = s.keys.keyAreaSize;
  const std::int64_t keyWidth = s.wide ? 2 * keySize : keySize;
  std::int64_t limit =
      s.memoryBudget > 0 ? s.memoryBudget : AutomaticBudget(size, lineLength, keyWidth);
  std::int64_t budget = limit;
  if (FitsMemory(size, lineLength, keyWidth, limit)) {
    budget = size;
  } else if (s.memoryBudget == 0) {
    budget = LargestFittingPart(size, lineLength, keySize, limit);
  }
  budget = std::min(budget, kLargestChunk);
  budget = std::max(budget, std::min(size, kSmallestChunk));
  if (s.wide && budget % 2 != 0) ++budget;  // whole 16-bit units

  m->chunk = static_cast<char*>(std::malloc(static_cast<std::size_t>(budget) + 2));
  if (m->chunk != nullptr) {
    m->capacity = budget;
    SizeTable(s, limit, m);
    PrintSetting("◇ソート用のメモリを %dMB使用します(A)\n", static_cast<int>(budget / kMegabyte));
    return 0;
  }
  const std::int64_t step = budget / 10;
  for (int t = 9; t >= 1; --t) {
    std::int64_t attempt = step * t;
    attempt -= (attempt / lineLength) * (keyWidth + 40);
    if (s.wide) attempt -= attempt % 2;
    if (attempt <= 0) break;
    m->chunk = static_cast<char*>(std::malloc(static_cast<std::size_t>(attempt) + 2));
    if (m->chunk != nullptr) {
      m->capacity = attempt;
      SizeTable(s, limit, m);
      PrintSetting("◇ソート用のメモリを %dMB使用します(B)\n",
                   static_cast<int>(attempt / kMegabyte));
      return 0;
    }
  }
  ReportError(kSortMemoryMessage);
  return -1;
}

bool NeedsKeyAreas(const SortSettings& s) {
  if (s.keys.count != 1) return true;
  const SortKey& key = s.keys.keys[0];
  return key.type == 'S' && key.length > (s.wide ? 4 : 8);
}

std::int32_t GrowRecordArrays(SortMemory* m) {
  const std::int64_t rows = static_cast<std::int64_t>(m->recordsPerBlock) * (m->blockCount + 1);
  if (m->blockCount > 0 && rows > MostRows(*m)) return 0;
  if (!GrowArray(&m->rows, rows)) return 0;
  if (m->keepsKeyAreas) {
    if (!GrowArray(&m->lengths, rows)) return 0;
    const std::size_t keyBytes =
        static_cast<std::size_t>(m->recordsPerBlock) * static_cast<std::size_t>(m->keyAreaSize);
    auto* keys = static_cast<unsigned char*>(std::malloc(keyBytes));
    if (keys == nullptr) return 0;
    m->keyBlocks.push_back(keys);
  }
  return ++m->blockCount;
}

void ReleaseSortMemory(SortMemory* m) {
  std::free(m->chunk);
  std::free(m->rows);
  std::free(m->lengths);
  for (unsigned char* keys : m->keyBlocks) std::free(keys);
  m->keyBlocks.clear();
  m->chunk = nullptr;
  m->rows = nullptr;
  m->lengths = nullptr;
  m->capacity = 0;
  m->blockCount = 0;
}

}  // namespace tw
