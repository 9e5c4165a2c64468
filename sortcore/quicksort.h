// The quicksort of the sort programs: a median of three, a partition that gathers
// the pivot's equals in the middle, and an explicit stack instead of recursion.
//
// It sorts any table by row numbers: `compare(i, j)` orders rows i and j (greater
// than 0 when row i sorts after row j, 0 when they are equal) and `swap(i, j)`
// exchanges them. Both are template parameters, so that a table's comparison is
// inlined into the partition loops. The sort is not stable, but it is deterministic:
// the same rows in the same order always come out in the same order, and
// sortcore/parallelsort.h sorts the parts of a partition on several threads with
// exactly that result. sortcore/stablesort.h puts equal rows in input order
// afterwards.
#pragma once

#include <cstdint>

namespace tw {

// Sorts rows lo..hi. Each partition leaves two parts that are sorted independently
// of each other: the larger one is offered to `handOff(lo, hi)` first, which takes
// it (true: someone else sorts it, for instance on another thread) or leaves it to
// this loop (false). The order a part gets depends only on its own rows, so which
// thread sorts it, and when, never changes the result, ties included.
template <typename Compare, typename Swap, typename HandOff>
void SortRange(std::int32_t lo, std::int32_t hi, Compare&& compare, Swap&& swap,
               HandOff&& handOff) {
  // The larger part is pushed and the smaller one sorted next, so the range being
  // sorted at least halves with every push: 31 places hold every pending range.
  std::int32_t lowStack[64];
  std::int32_t highStack[64];
  int depth = 0;
  for (;;) {
    if (lo < hi) {
      std::int32_t mid = lo + (hi - lo + 1) / 2;
      if (compare(lo, mid) > 0) swap(lo, mid);
      if (compare(lo, hi) > 0) swap(lo, hi);
      if (compare(mid, hi) > 0) swap(mid, hi);
      std::int32_t up = lo;
      std::int32_t down = hi;
      for (;;) {
        if (mid > up) {
          do {
            ++up;
          } while (up < mid && compare(up, mid) <= 0);
        }
        if (mid <= up) {
          do {
            ++up;
          } while (up <= hi && compare(up, mid) <= 0);
        }
        do {
          --down;
        } while (down > mid && compare(down, mid) > 0);
        if (down < up) break;
        swap(up, down);
        if (mid == down) mid = up;
      }
      // Leave out the rows next to the pivot that equal it: they are in place.
      ++down;
      if (mid < down) {
        do {
          --down;
        } while (down > mid && compare(down, mid) == 0);
      }
      if (mid >= down) {
        do {
          --down;
        } while (down > lo && compare(down, mid) == 0);
      }
      if (down - lo >= hi - up) {
        if (lo < down && !handOff(lo, down)) {
          lowStack[depth] = lo;
          highStack[depth] = down;
          ++depth;
        }
        if (up < hi) {
          lo = up;
          continue;
        }
      } else {
        if (up < hi && !handOff(up, hi)) {
          lowStack[depth] = up;
          highStack[depth] = hi;
          ++depth;
        }
        if (lo < down) {
          hi = down;
          continue;
        }
      }
    }
    if (depth == 0) return;
    --depth;
    lo = lowStack[depth];
    hi = highStack[depth];
  }
}

template <typename Compare, typename Swap>
void SortRecords(std::int32_t n, Compare&& compare, Swap&& swap) {
  if (n < 2) return;
  SortRange(0, n - 1, compare, swap, [](std::int32_t, std::int32_t) { return false; });
}

}  // namespace tw
