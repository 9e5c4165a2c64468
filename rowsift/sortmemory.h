// Rowsift's sort memory: the one chunk buffer that holds a chunk of the input, and
// the record table with one row per record of the chunk.
//
// A row is 16 bytes: a 64-bit sort key (an order-preserving prefix of the record's
// keys), where its record lies in the chunk, and a tag. The sort moves rows only.
// When the sort key decides every comparison (one string key of at most 8 bytes, or
// one number key) the table keeps nothing else and the tag is the record's length.
// Otherwise each row has a key entry: the record's length and its keys in the
// compact form of EncodeKey, which takes about the room of the key values instead of
// the full key widths (a key of 16,384 bytes on a field of ten bytes takes a dozen).
// The tag then finds the entry.
//
// The table is one block planned with the chunk: rows fill it from its start, key
// entries from its end, and it is full when the next row and its entry no longer fit
// between them. A full table ends the chunk: its rows are sorted and written as a run
// and loading goes on. The chunk buffer and the table together stay within the
// amount the memory line reports.
//
// An input that the plan takes as one chunk is, where views pay
// (plat::SortsViewInputs), not read into a chunk buffer at all: the chunk is a read-only view of
// the input file (plat::ViewFile), whose pages the system's file cache holds already, and the table
// is the only memory allocated. The memory line counts the view like the chunk buffer
// it stands for: its pages are in memory while the sort works on them, though they are
// the file's, shared with the file cache, and the system may drop and read them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/platform/mapping.h"
#include "rowsift/settings.h"

namespace tw {

// One record of the chunk.
struct SortRow {
  std::uint64_t key;     // sort key: the first bytes of the record's keys
  std::uint32_t offset;  // where the record starts: bytes from the chunk buffer's start
  std::uint32_t tag;     // record length, or where its key entry starts / 4 (key entries),
                         // or kKeyInRow with the key's and the record's lengths
};

struct SortMemory {
  char* chunk = nullptr;           // chunk buffer: capacity + 2 bytes, or the view's bytes
  std::int64_t capacity = 0;       // bytes of input the chunk buffer holds
  unsigned char* table = nullptr;  // record table: rows from the start, key entries from the end
  std::int64_t tableBytes = 0;     // size of the record table
  bool keepsKeyEntries = false;    // rows have key entries
  plat::FileView view;             // the input as one read-only chunk, when it is viewed
  plat::FileStamp inputStamp;      // the input's size and change time before it was planned
  bool inputStamped = false;       // inputStamp was taken (memory set up by a test has none)
};

// True when the chunk is a view of the whole input (read-only; nothing is read into it).
inline bool InputIsViewed(const SortMemory& memory) {
  return memory.view.data != nullptr;
}

// A key entry: 4 bytes of key length, 2 bytes of record length, the encoded keys;
// entries start at multiples of 4 bytes.
constexpr std::int64_t kKeyEntryHeader = 6;

// Where rows keep key entries, a row whose encoded keys are at most kKeyInRowBytes
// long and hold only zeros after the 8 bytes of the sort key keeps none: the sort key
// gives them again. Its tag is kKeyInRow, the encoded length times 65,536 and the
// record length (at most 65,535). A key of one 8-byte code (8 bytes and the two zeros
// that end a string) is such a key: the rows of such keys take 16 bytes, not 32.
constexpr std::uint32_t kKeyInRow = 0x80000000u;
constexpr std::uint32_t kKeyInRowBytes = 10;

inline bool KeyIsInRow(const SortRow& row) {
  return (row.tag & kKeyInRow) != 0;
}

// Whether encoded keys of `bytes` bytes can be kept in a row's sort key alone.
inline bool KeyFitsRow(const unsigned char* encoded, std::size_t bytes) {
  if (bytes > kKeyInRowBytes) return false;
  for (std::size_t i = 8; i < bytes; ++i) {
    if (encoded[i] != 0) return false;
  }
  return true;
}

// The tag of a row whose key is in its sort key.
inline std::uint32_t KeyInRowTag(std::size_t keyBytes, std::uint32_t recordLength) {
  return kKeyInRow | static_cast<std::uint32_t>(keyBytes) << 16 | recordLength;
}

// The bytes a key entry of `keyBytes` encoded bytes takes in the table.
inline std::int64_t KeyEntryBytes(std::int64_t keyBytes) {
  return (kKeyEntryHeader + keyBytes + 3) & ~std::int64_t{3};
}

// Sizes and allocates the chunk buffer and the record table from the input size, the
// first-line length, the keys and the memory budget (or the available memory);
// prints the memory line with the size of both (A). When the two cannot be had, nine
// tenths of what they take are planned and so on, and the line says (B). 0, or -1
// after an error line when not even a tenth can be had.
int PlanSortMemory(const SortSettings& settings, SortMemory* memory);

// Frees the chunk buffer and the table; safe to call more than once.
void ReleaseSortMemory(SortMemory* memory);

// Replaces the allocation of the chunk buffer and the table (plat::AllocateLargeBuffer;
// they are released with plat::FreeLargeBuffer). Null restores it. For tests of the
// plan's fall-back.
void SetSortMemoryAllocator(void* (*allocate)(std::size_t));

// Whether rows need key entries: more than one key, or a string key longer than the
// 8 bytes (4 units) of a row's sort key.
bool NeedsKeyEntries(const SortSettings& settings);

// The rows of the table.
inline SortRow* RowsOf(const SortMemory& memory) {
  return reinterpret_cast<SortRow*>(memory.table);
}

// The encoded keys of a row and their length (key entries kept). The keys of a row
// that keeps them in its sort key are made again in `scratch`.
inline const unsigned char* EncodedKeyOfRow(const SortMemory& memory, const SortRow& row,
                                            std::uint32_t* keyBytes,
                                            unsigned char (&scratch)[kKeyInRowBytes]) {
  if (KeyIsInRow(row)) {
    *keyBytes = (row.tag >> 16) & 0x7FFFu;
    for (std::uint32_t i = 0; i < kKeyInRowBytes; ++i) {
      scratch[i] = i < 8 ? static_cast<unsigned char>(row.key >> (56 - 8 * i)) : 0;
    }
    return scratch;
  }
  const unsigned char* entry = memory.table + std::size_t{row.tag} * 4;
  std::memcpy(keyBytes, entry, sizeof *keyBytes);
  return entry + kKeyEntryHeader;
}

// The record length of a row.
inline std::uint32_t RecordLengthOf(const SortMemory& memory, const SortRow& row) {
  if (!memory.keepsKeyEntries) return row.tag;
  if (KeyIsInRow(row)) return row.tag & 0xFFFFu;
  std::uint16_t length;
  std::memcpy(&length, memory.table + std::size_t{row.tag} * 4 + 4, sizeof length);
  return length;
}

// The fit test of the plan: whether an input of `size` bytes with records of about
// `lineLength` bytes and `keyWidth` key bytes per row fits `amount` bytes, counting
// 40 bytes per row for the row itself.
bool FitsMemory(std::int64_t size, std::int64_t lineLength, std::int64_t keyWidth,
                std::int64_t amount);

// The parts of a plan, apart from allocating them.
struct SortPlan {
  std::int64_t chunk = 0;  // bytes of the chunk buffer (without its 2 extra bytes)
  std::int64_t table = 0;  // bytes of the record table
};

// What the plan makes of an input of `size` bytes with the first-line length
// `lineLength` and the settings' keys, within `budget` bytes: the whole input as one
// chunk when it and its estimated table fit, else the largest chunk whose estimated
// table fits beside it. The table is never more than the chunk's records can fill,
// and never less than two rows of the largest key entry.
SortPlan PlanWithin(const SortSettings& settings, std::int64_t size, std::int64_t lineLength,
                    std::int64_t budget);

}  // namespace tw
