// The in-memory sort of a chunk's rows.
//
// Rows compare in the one key order of CompareKeyAreas. To keep the partitions of
// the quicksort inside the row array, each row carries a 64-bit sort key made from
// its first key when it is loaded:
//   - a string key: its first 8 bytes (narrow) or 4 units (wide) as a big-endian
//     number, letters folded when case is ignored, inverted when descending. When the
//     key is the only one and fits these 8 bytes, the sort key decides alone.
//   - a number key that is the only key: the double itself, compared as a double
//     (so a NaN equals everything, as in CompareKeyAreas).
//   - a number key followed by others: the double mapped to an integer of the same
//     order (inverted when descending); ties go to the key areas.
// With several keys or a longer string, rows whose sort keys are equal are compared
// by their whole key areas. A chunk in which a first number key holds a NaN is sorted
// by the key areas alone, since a NaN has no place in an integer order.
#pragma once

#include <cstdint>
#include <cstring>

#include "rowsift/sortmemory.h"
#include "sortcore/csvkey.h"

namespace tw {

// How the rows of one kind of chunk compare.
enum class RowCompare {
  kSortKey,       // the sort keys decide alone
  kNumber,        // the sort keys are doubles of the only key
  kThenKeyAreas,  // sort keys first, key areas on ties
  kKeyAreas,      // key areas alone
};

struct RowOrder {
  const KeyLayout* layout;   // the keys and the key area layout
  const SortMemory* memory;  // where key areas are found (kThenKeyAreas, kKeyAreas)
  RowCompare compare;        // how rows compare
  bool descending;           // kNumber: the only key is descending
};

// The order of rows for a key layout; `memory` must keep key areas when the layout
// needs them (NeedsKeyAreas).
RowOrder MakeRowOrder(const KeyLayout& layout, const SortMemory* memory);

// The sort key of a row from its filled key area. Sets `*unordered` when a first
// number key is NaN and the order needs integers (kThenKeyAreas).
std::uint64_t SortKeyOf(const RowOrder& order, const unsigned char* keyArea, bool* unordered);

// Orders two rows: 1 when a sorts after b, -1 before, 0 equal.
int CompareRecords(const RowOrder& order, const SortRow& a, const SortRow& b);
// The wide comparison is the same; the layout tells the text.
inline int CompareRecordsWide(const RowOrder& order, const SortRow& a, const SortRow& b) {
  return CompareRecords(order, a, b);
}

// Sorts rows 0 to n-1 of a chunk with SortRecords, the comparison of `order` inlined.
void SortChunk(const RowOrder& order, SortRow* rows, std::int32_t n);

// The order-preserving integer of a double: -0.0 and 0.0 give the same value.
std::uint64_t OrderedDoubleBits(double value);

}  // namespace tw
