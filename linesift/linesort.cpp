// The in-memory sort of Linesift (see linesort.h): the shared quicksort of the sort
// programs over the line tables, which are always swapped together, on the sort
// threads (the same order on any number of them). Lines are compared in place, through
// the line order of the settings; equal lines are then put in the order of their starts.
// The radix sort of Rowsift's rows (sortcore/radixsort.h) is not used here: the tables
// are three arrays, so each of its moves touches three scattered places, and it measured
// slower than the quicksort, whose partitions walk the arrays in order.
#include "linesift/linesort.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "linesift/linechunk.h"
#include "linesift/settings.h"
#include "sortcore/lineorder.h"
#include "sortcore/stablesort.h"
#include "sortcore/threads.h"

namespace tw {
namespace {

// The line order over the tables, built once per sort rather than per comparison.
// Where the tables keep sort prefixes, two different prefixes decide at once, and only
// lines with equal prefixes are compared in full.
struct NarrowLines {
  const LineTables* tables;
  LineOrder order;
  int direction;  // of the prefixes: 1, -1, or 0 when there are none
  int operator()(std::int32_t a, std::int32_t b) const {
    if (direction != 0) {
      std::uint64_t pa = tables->prefixes[a];
      std::uint64_t pb = tables->prefixes[b];
      if (pa != pb) return pa < pb ? -direction : direction;
    }
    return CompareLineBytes(
        order, reinterpret_cast<const unsigned char*>(tables->starts[a]), tables->lengths[a],
        reinterpret_cast<const unsigned char*>(tables->starts[b]), tables->lengths[b]);
  }
};

NarrowLines MakeNarrowLines() {
  const LineTables& t = CurrentLineTables();
  LineOrder order = TextLineOrder();
  return NarrowLines{&t, order, t.prefixes != nullptr ? PrefixDirection(order) : 0};
}

struct WideLines {
  const LineTables* tables;
  LineOrder order;
  int operator()(std::int32_t a, std::int32_t b) const {
    return CompareLineUnits(
        order, reinterpret_cast<const std::uint16_t*>(tables->starts[a]), tables->lengths[a],
        reinterpret_cast<const std::uint16_t*>(tables->starts[b]), tables->lengths[b]);
  }
};

// An entry of the line tables, for putting a group of equal lines in input order.
struct LineEntry {
  const char* start;
  std::int32_t length;
  std::uint64_t prefix;
};

// Puts entries begin..end-1 (lines with equal keys) in the order of their starts, which
// is their input order: the lines of a chunk lie in the chunk buffer one after the
// other.
void OrderByStart(LineTables* t, std::int32_t begin, std::int32_t end,
                  std::vector<LineEntry>* group) {
  group->clear();
  for (std::int32_t i = begin; i < end; ++i) {
    group->push_back({t->starts[i], t->lengths[i], t->prefixes != nullptr ? t->prefixes[i] : 0});
  }
  std::sort(group->begin(), group->end(),
            [](const LineEntry& a, const LineEntry& b) { return a.start < b.start; });
  for (std::int32_t i = begin; i < end; ++i) {
    const LineEntry& e = (*group)[static_cast<std::size_t>(i - begin)];
    t->starts[i] = e.start;
    t->lengths[i] = e.length;
    if (t->prefixes != nullptr) t->prefixes[i] = e.prefix;
  }
}

template <typename Compare>
void SortTables(std::int64_t n, const Compare& compare) {
  LineTables& t = CurrentLineTables();
  std::vector<LineEntry> group;
  auto orderGroup = [&t, &group](std::int32_t begin, std::int32_t end) {
    OrderByStart(&t, begin, end, &group);
  };
  if (t.prefixes != nullptr) {
    auto swap = [&t](std::int32_t i, std::int32_t j) {
      std::swap(t.starts[i], t.starts[j]);
      std::swap(t.lengths[i], t.lengths[j]);
      std::swap(t.prefixes[i], t.prefixes[j]);
    };
    SortRecordsStable(static_cast<std::int32_t>(n), SortThreads(), compare, swap, orderGroup);
    return;
  }
  auto swap = [&t](std::int32_t i, std::int32_t j) {
    std::swap(t.starts[i], t.starts[j]);
    std::swap(t.lengths[i], t.lengths[j]);
  };
  SortRecordsStable(static_cast<std::int32_t>(n), SortThreads(), compare, swap, orderGroup);
}

template <typename Compare>
std::int64_t DropRepeated(std::int64_t n, const Compare& compare) {
  if (n == 0) return 0;
  LineTables& t = CurrentLineTables();
  std::int32_t kept = 1;
  for (std::int32_t i = 1; i < n; ++i) {
    if (compare(kept - 1, i) == 0) continue;
    t.starts[kept] = t.starts[i];
    t.lengths[kept] = t.lengths[i];
    if (t.prefixes != nullptr) t.prefixes[kept] = t.prefixes[i];
    ++kept;
  }
  return kept;
}

}  // namespace

int CompareLines(std::int64_t a, std::int64_t b) {
  return MakeNarrowLines()(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
}

int CompareLinesWide(std::int64_t a, std::int64_t b) {
  WideLines lines{&CurrentLineTables(), TextLineOrder()};
  return lines(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b));
}

void SortLines(std::int64_t n, int (*compare)(std::int64_t a, std::int64_t b)) {
  if (compare == CompareLines) {
    SortTables(n, MakeNarrowLines());
  } else if (compare == CompareLinesWide) {
    SortTables(n, WideLines{&CurrentLineTables(), TextLineOrder()});
  } else {
    SortTables(n, [compare](std::int32_t a, std::int32_t b) { return compare(a, b); });
  }
}

std::int64_t DropRepeatedLines(std::int64_t n, int (*compare)(std::int64_t a, std::int64_t b)) {
  if (compare == CompareLines) return DropRepeated(n, MakeNarrowLines());
  if (compare == CompareLinesWide) {
    return DropRepeated(n, WideLines{&CurrentLineTables(), TextLineOrder()});
  }
  return DropRepeated(n, [compare](std::int32_t a, std::int32_t b) { return compare(a, b); });
}

}  // namespace tw
