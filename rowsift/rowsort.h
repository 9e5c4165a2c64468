// The in-memory sort of a chunk's rows.
//
// Rows compare by their key areas in the one key order of CompareKeyAreas. To keep
// the partitions of the quicksort inside the row array, each row first carries an
// order-preserving 64-bit prefix of its first key: the first 8 bytes (narrow) or 4
// units (wide) of a string key as a big-endian number (letters folded when case is
// ignored), or a number key's double mapped to an integer of the same order; a
// descending key's prefix is inverted. Rows with different prefixes are ordered by
// them alone; rows with equal prefixes are compared by their whole key areas, except
// when the only key lies wholly in the prefix, in which case they are equal.
#pragma once

#include <cstdint>

#include "rowsift/sortmemory.h"
#include "sortcore/csvkey.h"

namespace tw {

// How the rows of one chunk compare.
struct RowOrder {
  const KeyLayout* layout;  // the keys and the key area layout
  bool prefixDecides;       // equal prefixes mean equal rows
};

// Fills the prefixes of rows 0 to n-1 and tells how they compare. When a number key
// holds a value that orders with nothing (NaN), prefixes are not used for the chunk.
RowOrder PreparePrefixes(const KeyLayout& layout, SortRow* rows, std::int32_t n);

// Orders two rows: 1 when a sorts after b, -1 before, 0 equal.
inline int CompareRows(const RowOrder& order, const SortRow& a, const SortRow& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  if (order.prefixDecides) return 0;
  return CompareKeyAreas(*order.layout, a.key, b.key);
}
// The comparisons of narrow and wide chunks; the layout says which text it is.
inline int CompareRecords(const RowOrder& order, const SortRow& a, const SortRow& b) {
  return CompareRows(order, a, b);
}
inline int CompareRecordsWide(const RowOrder& order, const SortRow& a, const SortRow& b) {
  return CompareRows(order, a, b);
}

// Sorts rows 0 to n-1 of a chunk with SortRecords.
void SortChunk(const KeyLayout& layout, SortRow* rows, std::int32_t n);

// The order-preserving integer of a double: -0.0 and 0.0 give the same value.
std::uint64_t OrderedDoubleBits(double value);

}  // namespace tw
