// Rowsift's sort memory: the one chunk buffer that holds a chunk of the input, and
// the record table with one row per record of the chunk.
//
// A row holds where its record lies in the chunk, its length, its key area and an
// order-preserving prefix of its first key; the sort moves rows only. Rows live in
// one array that grows by blocks; key areas live in one buffer per block and never
// move. The table may grow up to a limit set by the memory plan; when it cannot grow
// the chunk is simply written as a run early, so valid input never fails for lack of
// table memory.
#pragma once

#include <cstdint>
#include <vector>

#include "rowsift/settings.h"

namespace tw {

// One record of the chunk.
struct SortRow {
  std::uint64_t prefix;  // order-preserving prefix of the first key (set before sorting)
  unsigned char* key;    // the row's key area (key area size bytes)
  std::uint32_t offset;  // where the record starts: bytes from the chunk buffer's start
  std::uint32_t length;  // record length in bytes (narrow) or 16-bit units (wide)
};

struct SortMemory {
  char* chunk = nullptr;                  // chunk buffer: capacity + 2 bytes
  std::int64_t capacity = 0;              // bytes of input the chunk buffer holds
  std::int64_t tableLimit = 0;            // bytes the record table may take at most
  std::int32_t keyAreaSize = 0;           // bytes of one key area
  std::int32_t recordsPerBlock = 0;       // rows added by each block
  std::int32_t blockCount = 0;            // blocks allocated so far
  SortRow* rows = nullptr;                // recordsPerBlock * blockCount rows
  std::vector<unsigned char*> keyBlocks;  // key areas of each block's rows
};

// Sizes and allocates the chunk buffer from the input size, the first-line length,
// the key area size and the memory budget (or the available memory); prints the
// memory line. 0, or -1 after an error line.
int PlanSortMemory(const SortSettings& settings, SortMemory* memory);

// Adds one block of rows and key areas. Returns the new block count, or 0 when the
// table would pass its limit or the memory cannot be had (nothing is printed; the
// table stays as it was).
std::int32_t GrowRecordArrays(SortMemory* memory);

// The key area of the row loaded as number i of its chunk.
unsigned char* KeyAreaOfRow(const SortMemory& memory, std::int32_t i);

// Rows the table holds now.
inline std::int64_t RowCapacity(const SortMemory& memory) {
  return static_cast<std::int64_t>(memory.recordsPerBlock) * memory.blockCount;
}

// Frees the chunk buffer and the table; safe to call more than once.
void ReleaseSortMemory(SortMemory* memory);

// The fit test of the plan: whether an input of `size` bytes with records of about
// `lineLength` bytes and `keyWidth` key bytes per row fits `amount` bytes.
bool FitsMemory(std::int64_t size, std::int64_t lineLength, std::int64_t keyWidth,
                std::int64_t amount);

}  // namespace tw
