// The in-memory sort of a chunk's rows.
//
// Rows compare in the one key order of CompareKeyAreas. So that the rows are sorted
// inside the row array by the bytes of a number (sortcore/radixsort.h), each row
// carries a 64-bit sort key made when it is loaded:
//   - when the rows keep no key entries (one string key of at most 8 bytes or 4
//     units, or one number key): the key itself as a big-endian number (a string's
//     bytes or units zero-padded, a number's OrderedDoubleBits), inverted when
//     descending. It decides alone.
//   - otherwise: the first 8 bytes of the row's encoded keys (EncodeKey), zero-padded.
//     Rows whose sort keys are equal are compared by their whole encoded keys.
// Both sort keys keep the order exactly: a smaller sort key means a smaller row.
//
// The sort is stable (sortcore/stablesort.h): rows whose keys are equal keep their
// input order. Rows are loaded into the chunk buffer one after the other, so a row's
// offset is its place in the input among the rows of its chunk, and equal keys are
// ordered by it. This needs no memory of its own, and the order of a chunk never
// depends on the threads.
#pragma once

#include <cstdint>

#include "rowsift/sortmemory.h"
#include "sortcore/csvkey.h"

namespace tw {

// How the rows of one kind of chunk compare.
enum class RowCompare {
  kSortKey,         // the sort keys decide alone
  kThenKeyEntries,  // sort keys first, encoded keys on ties
};

struct RowOrder {
  const SortMemory* memory;  // where the key entries are (kThenKeyEntries)
  RowCompare compare;        // how rows compare
};

// The order of the rows of `memory`'s table.
RowOrder MakeRowOrder(const SortMemory* memory);

// The sort key of a row that keeps no key entry, from its key area (BuildKey).
std::uint64_t SortKeyOfKeyArea(const KeyLayout& layout, const unsigned char* keyArea);
// The sort key of a row with a key entry, from its encoded keys.
std::uint64_t SortKeyOfEncoded(const unsigned char* encoded, std::size_t bytes);

// Orders two rows by their keys: 1 when a sorts after b, -1 before, 0 equal.
int CompareRecords(const RowOrder& order, const SortRow& a, const SortRow& b);
// The wide comparison is the same; the keys were made from the wide text.
inline int CompareRecordsWide(const RowOrder& order, const SortRow& a, const SortRow& b) {
  return CompareRecords(order, a, b);
}

// Sorts rows 0 to n-1 of a chunk with SortRecords, the comparison of `order` inlined,
// equal keys in input order.
void SortChunk(const RowOrder& order, SortRow* rows, std::int32_t n);

// Of each group of sorted rows with equal keys, keeps the first and drops the others,
// moving the rows kept together. Returns the number of rows kept.
std::int32_t DropRepeatedRows(const RowOrder& order, SortRow* rows, std::int32_t n);

}  // namespace tw
