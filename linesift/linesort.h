// The in-memory sort of Linesift: the comparison of two lines of the line tables, in
// the order of the settings, and the quicksort that reorders the two tables together.
#pragma once

#include <cstdint>

namespace tw {

// Compares the lines at indexes a and b of the line tables: greater than 0 when line a
// sorts after line b, less than 0 when before, 0 when the keys do not tell them apart.
int CompareLines(std::int64_t a, std::int64_t b);      // narrow text
int CompareLinesWide(std::int64_t a, std::int64_t b);  // wide text

// Sorts entries 0..n-1 of the line tables with `compare`; nothing happens when n < 2.
// The sort is stable (sortcore/stablesort.h): lines that `compare` finds equal keep
// their input order. The lines of a chunk lie in the chunk buffer in input order, so
// equal lines are ordered by their starts, which takes no memory of its own.
void SortLines(std::int64_t n, int (*compare)(std::int64_t a, std::int64_t b));

// Of each group of sorted entries 0..n-1 that `compare` finds equal, keeps the first
// and drops the others, moving the entries kept together. Returns the entries kept.
std::int64_t DropRepeatedLines(std::int64_t n, int (*compare)(std::int64_t a, std::int64_t b));

}  // namespace tw
