// The stable order of the sort programs: rows whose keys are equal keep their input
// order, whatever the number of threads and however the input fell into chunks.
//
// The rows are first sorted by their keys alone, by the quicksort on the sort threads:
// its partition gathers the rows equal to the pivot, so an input of many equal keys
// sorts as fast as before. Equal keys then stand together, in no particular order.
// Only when the quicksort met two different rows with equal keys is the sorted table
// walked once more: each group of equal rows is put in input order by the caller's
// `orderGroup`, which sorts the group by the rows' places in the chunk (rows are loaded
// in input order, so a row's place is its input position; this takes no memory of its
// own). A table without equal keys costs nothing more. (A comparison sort that never
// finds two different rows equal has none: two equal rows end up side by side, and the
// sort can only know their order from a comparison that found them, or a row between
// them, equal.)
#pragma once

#include <atomic>
#include <cstdint>

#include "sortcore/parallelsort.h"

namespace tw {

// Sorts rows 0..n-1 by `compare` on up to `threads` threads, then has each group of
// equal rows (begin..end-1) ordered by `orderGroup(begin, end)`.
template <typename Compare, typename Swap, typename OrderGroup>
void SortRecordsStable(std::int32_t n, int threads, Compare&& compare, Swap&& swap,
                       OrderGroup&& orderGroup) {
  std::atomic<bool> tied{false};
  auto watched = [&compare, &tied](std::int32_t i, std::int32_t j) {
    int r = compare(i, j);
    if (r == 0 && i != j && !tied.load(std::memory_order_relaxed)) {
      tied.store(true, std::memory_order_relaxed);
    }
    return r;
  };
  SortRecordsParallel(n, threads, watched, swap);
  if (!tied.load()) return;
  for (std::int32_t begin = 0; begin < n;) {
    std::int32_t end = begin + 1;
    while (end < n && compare(begin, end) == 0) ++end;
    if (end - begin > 1) orderGroup(begin, end);
    begin = end;
  }
}

}  // namespace tw
