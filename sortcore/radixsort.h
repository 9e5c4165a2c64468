// The sort of tables whose rows carry a 64-bit sort key: an in-place radix sort on
// the key's bytes, most significant first (American flag sort), on the sort threads,
// with the comparison sort of sortcore/quicksort.h for what the bytes leave open.
//
// The rows' order is the full comparison `compare(i, j)`; `keyOf(i)` is an unsigned
// 64-bit sort key that agrees with it: a smaller key means a smaller row, equal keys
// tell nothing. Each pass counts the rows' values of one key byte and swaps every row
// into the bucket of its value, so a row is moved once per byte that its range still
// needs and compared not at all; ranges of a few rows, and rows whose eight key bytes
// are all equal, are sorted by `compare`. A table of 2.8 million rows needs about three
// passes where the quicksort needs twenty levels of comparisons, each a branch that no
// processor predicts.
//
// The order of rows that `compare` finds equal depends on the threads; callers that
// need one order put each group of equal rows in input order afterwards
// (sortcore/stablesort.h).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "sortcore/parallelsort.h"
#include "sortcore/quicksort.h"

namespace tw {

// Ranges of at most this many rows go to the comparison sort: counting 256 byte values
// costs more than the comparisons it saves.
constexpr std::int32_t kRadixSmallestRange = 64;

// A range of rows still to be sorted: rows begin..end-1, whose sort keys agree in the
// bytes before `byte` (0 is the most significant; 8 means the keys are equal).
struct RadixRange {
  std::int32_t begin;
  std::int32_t end;
  int byte;
};

inline unsigned KeyByte(std::uint64_t key, int byte) {
  return static_cast<unsigned>(key >> (56 - 8 * byte)) & 0xFFu;
}

// Counts the values of byte `byte` in rows begin..end-1 and, unless they all have the
// same value, swaps every row into the bucket of its value. Afterwards bucket v is rows
// bounds[v]..bounds[v+1]-1. False (and nothing moved) when all rows share the value.
template <typename KeyOf, typename Swap>
bool DistributeByByte(const RadixRange& range, KeyOf& keyOf, Swap& swap, std::int32_t* bounds) {
  std::int32_t counts[256] = {};
  for (std::int32_t i = range.begin; i < range.end; ++i) ++counts[KeyByte(keyOf(i), range.byte)];
  std::int32_t heads[256];
  std::int32_t at = range.begin;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] == range.end - range.begin) return false;
    heads[v] = at;
    bounds[v] = at;
    at += counts[v];
  }
  bounds[256] = range.end;
  for (int v = 0; v < 256; ++v) {
    // Every row taken from the head of bucket v goes to the next free place of its
    // own bucket, and the row found there is looked at next, until v's own comes.
    while (heads[v] < bounds[v + 1]) {
      unsigned value = KeyByte(keyOf(heads[v]), range.byte);
      while (value != static_cast<unsigned>(v)) {
        swap(heads[v], heads[value]++);
        value = KeyByte(keyOf(heads[v]), range.byte);
      }
      ++heads[v];
    }
  }
  return true;
}

// Sorts the rows of `range` on the calling thread: byte by byte while the range is
// larger than a few rows, then by `compare`.
template <typename KeyOf, typename Swap, typename Compare>
void RadixSortRange(RadixRange range, KeyOf& keyOf, Swap& swap, Compare& compare) {
  std::int32_t bounds[257];
  for (;;) {
    if (range.end - range.begin <= kRadixSmallestRange || range.byte >= 8) {
      if (range.end - range.begin > 1) {
        SortRange(range.begin, range.end - 1, compare, swap,
                  [](std::int32_t, std::int32_t) { return false; });
      }
      return;
    }
    if (DistributeByByte(range, keyOf, swap, bounds)) break;
    ++range.byte;  // all rows share this byte: the next one tells them apart
  }
  for (int v = 0; v < 256; ++v) {
    if (bounds[v + 1] - bounds[v] > 1) {
      RadixSortRange(RadixRange{bounds[v], bounds[v + 1], range.byte + 1}, keyOf, swap, compare);
    }
  }
}

// Sorts the rows of `range`, whose keys are all equal, by `compare` on up to `threads`
// threads (the parallel quicksort, on row numbers counted from the range's start).
template <typename Swap, typename Compare>
void SortEqualKeysParallel(const RadixRange& range, int threads, Swap& swap, Compare& compare) {
  const std::int32_t base = range.begin;
  SortRecordsParallel(
      range.end - range.begin, threads,
      [&compare, base](std::int32_t i, std::int32_t j) { return compare(base + i, base + j); },
      [&swap, base](std::int32_t i, std::int32_t j) { swap(base + i, base + j); });
}

// Splits rows 0..n-1 by their leading key bytes on the calling thread into ranges of
// at most `grain` rows (or of equal keys, which are sorted at once), largest first.
template <typename KeyOf, typename Swap, typename Compare>
std::vector<RadixRange> SplitForThreads(std::int32_t n, std::int32_t grain, int threads,
                                        KeyOf& keyOf, Swap& swap, Compare& compare) {
  std::vector<RadixRange> pending{RadixRange{0, n, 0}};
  std::vector<RadixRange> parts;
  std::int32_t bounds[257];
  while (!pending.empty()) {
    RadixRange range = pending.back();
    pending.pop_back();
    if (range.end - range.begin <= grain) {
      parts.push_back(range);
    } else if (range.byte >= 8) {
      SortEqualKeysParallel(range, threads, swap, compare);
    } else if (!DistributeByByte(range, keyOf, swap, bounds)) {
      pending.push_back(RadixRange{range.begin, range.end, range.byte + 1});
    } else {
      for (int v = 0; v < 256; ++v) {
        if (bounds[v + 1] - bounds[v] > 1) {
          pending.push_back(RadixRange{bounds[v], bounds[v + 1], range.byte + 1});
        }
      }
    }
  }
  std::sort(parts.begin(), parts.end(), [](const RadixRange& a, const RadixRange& b) {
    return a.end - a.begin > b.end - b.begin;
  });
  return parts;
}

// Sorts rows 0..n-1 by `compare`, using the sort keys of `keyOf`, on up to `threads`
// threads. `swap` and `compare` are called from several threads at once, always on
// rows of different ranges.
template <typename KeyOf, typename Swap, typename Compare>
void RadixSortRecords(std::int32_t n, int threads, KeyOf&& keyOf, Swap&& swap, Compare&& compare) {
  if (n < 2) return;
  if (threads <= 1 || n < 2 * kSmallestSharedPart) {
    RadixSortRange(RadixRange{0, n, 0}, keyOf, swap, compare);
    return;
  }
  // Enough ranges for the threads to share the work evenly.
  const std::int32_t grain = std::max(n / (16 * threads), kSmallestSharedPart);
  const std::vector<RadixRange> parts = SplitForThreads(n, grain, threads, keyOf, swap, compare);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < parts.size(); i = next++) {
      RadixSortRange(parts[i], keyOf, swap, compare);
    }
  };
  RunOnSortThreads(threads, work);
}

}  // namespace tw
