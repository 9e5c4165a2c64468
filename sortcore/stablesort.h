// The stable order of the sort programs: rows whose keys are equal keep their input
// order, whatever the number of threads and however the input fell into chunks.
//
// The rows are first sorted by their keys alone, on the sort threads: by the quicksort,
// whose partition gathers the rows equal to the pivot, so that an input of many equal
// keys sorts as fast as before, or, for rows with 64-bit sort keys, by the radix sort
// of sortcore/radixsort.h. Equal keys then stand together, in no particular order. One
// walk over the sorted table (one comparison per row, most of them decided by the rows'
// sort keys or prefixes) finds each group of equal rows, and the caller's `orderGroup`
// puts a group in input order by the rows' places in the chunk (rows are loaded in
// input order, so a row's place is its input position; this takes no memory of its
// own). A position as the last word of every comparison would cost more: it makes the
// partition's gathering of equals useless, and every comparison longer.
#pragma once

#include <cstdint>

#include "sortcore/parallelsort.h"
#include "sortcore/radixsort.h"

namespace tw {

// After a sort by `compare`: has each group of equal rows (begin..end-1) ordered by
// `orderGroup(begin, end)`.
template <typename Compare, typename OrderGroup>
void OrderEqualGroups(std::int32_t n, Compare& compare, OrderGroup& orderGroup) {
  std::int32_t begin = 0;  // the first row of the group the walk is in
  for (std::int32_t i = 1; i < n; ++i) {
    if (compare(i - 1, i) == 0) continue;
    if (i - begin > 1) orderGroup(begin, i);
    begin = i;
  }
  if (n - begin > 1) orderGroup(begin, n);
}

// Sorts rows 0..n-1 by `compare` on up to `threads` threads, then has each group of
// equal rows (begin..end-1) ordered by `orderGroup(begin, end)`.
template <typename Compare, typename Swap, typename OrderGroup>
void SortRecordsStable(std::int32_t n, int threads, Compare&& compare, Swap&& swap,
                       OrderGroup&& orderGroup) {
  SortRecordsParallel(n, threads, compare, swap);
  OrderEqualGroups(n, compare, orderGroup);
}

// The same for rows with 64-bit sort keys (`keyOf`, see sortcore/radixsort.h): sorted
// byte by byte of their keys, then by `compare` where the keys are equal.
template <typename KeyOf, typename Compare, typename Swap, typename OrderGroup>
void SortKeyedRecordsStable(std::int32_t n, int threads, KeyOf&& keyOf, Compare&& compare,
                            Swap&& swap, OrderGroup&& orderGroup) {
  RadixSortRecords(n, threads, keyOf, swap, compare);
  OrderEqualGroups(n, compare, orderGroup);
}

}  // namespace tw
