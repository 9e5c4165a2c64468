// Rowsift's sort memory: the one chunk buffer that holds a chunk of the input, and
// the record table with one row per record of the chunk.
//
// A row is 16 bytes: a 64-bit sort key (an order-preserving prefix of the first key,
// or a single number key's double), where its record lies in the chunk, and a tag.
// The sort moves rows only. When the sort key decides every comparison (one string
// key of at most 8 bytes, or one number key) the table keeps nothing else and the tag
// is the record's length. Otherwise the tag is the row's load number, which finds its
// record length and its key area (in one buffer per block; they never move). Rows
// live in one array that grows by blocks. The table may grow up to a limit set by the
// memory plan; when it cannot grow, the chunk is simply written as a run early, so
// valid input never fails for lack of table memory.
#pragma once

#include <cstdint>
#include <vector>

#include "rowsift/settings.h"

namespace tw {

// One record of the chunk.
struct SortRow {
  std::uint64_t key;     // sort key: first-key prefix, or the bits of a number key's double
  std::uint32_t offset;  // where the record starts: bytes from the chunk buffer's start
  std::uint32_t tag;     // record length, or the load number when key areas are kept
};

struct SortMemory {
  char* chunk = nullptr;                  // chunk buffer: capacity + 2 bytes
  std::int64_t capacity = 0;              // bytes of input the chunk buffer holds
  std::int64_t tableLimit = 0;            // bytes the record table may take at most
  bool keepsKeyAreas = false;             // rows have key areas and lengths apart
  std::int32_t keyAreaSize = 0;           // bytes of one key area
  int blockShift = 0;                     // log2 of the rows per block
  std::int32_t recordsPerBlock = 0;       // rows added by each block (a power of two)
  std::int32_t blockCount = 0;            // blocks allocated so far
  SortRow* rows = nullptr;                // recordsPerBlock * blockCount rows
  std::uint16_t* lengths = nullptr;       // record length by load number (key areas kept)
  std::vector<unsigned char*> keyBlocks;  // key areas of each block's rows (key areas kept)
};

// Sizes and allocates the chunk buffer from the input size, the first-line length,
// the key area size and the memory budget (or the available memory); prints the
// memory line. 0, or -1 after an error line.
int PlanSortMemory(const SortSettings& settings, SortMemory* memory);

// Adds one block of rows and key areas. Returns the new block count, or 0 when the
// table would pass its limit or the memory cannot be had (nothing is printed; the
// table stays as it was).
std::int32_t GrowRecordArrays(SortMemory* memory);

// The key area of the row loaded as number i of its chunk (key areas kept).
inline unsigned char* KeyAreaOfRow(const SortMemory& memory, std::uint32_t i) {
  const std::uint32_t within = i & static_cast<std::uint32_t>(memory.recordsPerBlock - 1);
  return memory.keyBlocks[i >> memory.blockShift] +
         static_cast<std::size_t>(within) * static_cast<std::size_t>(memory.keyAreaSize);
}

// The record length of a row.
inline std::uint32_t RecordLengthOf(const SortMemory& memory, const SortRow& row) {
  return memory.keepsKeyAreas ? memory.lengths[row.tag] : row.tag;
}

// Whether rows need key areas: more than one key, or a string key longer than the
// 8 bytes of a row's sort key.
bool NeedsKeyAreas(const SortSettings& settings);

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
