// Tests of the stable order on top of the quicksort: rows with equal keys come out in
// their order before the sort, on any number of threads, for tables with many equal
// keys, with a few, and without any (then no group is ordered at all).
#include "sortcore/stablesort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// A row: its key, and its place before the sort (what a group is ordered by).
struct Row {
  int key;
  int origin;
};

// Sorts rows by key on `threads` threads with SortRecordsStable; `groups` counts the
// groups it had ordered.
std::vector<Row> SortStable(std::vector<Row> rows, int threads, int* groups) {
  *groups = 0;
  tw::SortRecordsStable(
      static_cast<std::int32_t>(rows.size()), threads,
      [&rows](std::int32_t i, std::int32_t j) {
        return (rows[i].key > rows[j].key) - (rows[i].key < rows[j].key);
      },
      [&rows](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); },
      [&rows, groups](std::int32_t begin, std::int32_t end) {
        ++*groups;
        std::sort(rows.begin() + begin, rows.begin() + end,
                  [](const Row& a, const Row& b) { return a.origin < b.origin; });
      });
  return rows;
}

std::vector<Row> RandomRows(unsigned seed, int count, int keyRange) {
  std::mt19937 random(seed);
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back({std::uniform_int_distribution<int>(0, keyRange - 1)(random), i});
  }
  return rows;
}

bool SameRows(const std::vector<Row>& a, const std::vector<Row>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Row& x, const Row& y) {
    return x.key == y.key && x.origin == y.origin;
  });
}

TEST(SortRecordsStable, EqualKeysKeepTheirOrderOnAnyThreads) {
  // Sizes below and above what the sort shares between threads; key ranges of many
  // ties, a few, and none to speak of.
  for (int count : {0, 1, 2, 37, 5000, 100000}) {
    for (int keyRange : {1, 3, 1000, 1 << 30}) {
      std::vector<Row> rows = RandomRows(static_cast<unsigned>(count + keyRange), count, keyRange);
      std::vector<Row> model = rows;
      std::stable_sort(model.begin(), model.end(),
                       [](const Row& a, const Row& b) { return a.key < b.key; });
      for (int threads : {1, 2, 4}) {
        int groups = 0;
        EXPECT_TRUE(SameRows(SortStable(rows, threads, &groups), model))
            << count << " rows, keys 0.." << keyRange - 1 << ", " << threads << " threads";
      }
    }
  }
}

TEST(SortRecordsStable, DistinctKeysOrderNoGroup) {
  std::vector<Row> rows;
  for (int i = 0; i < 70000; ++i) rows.push_back({(i * 7919) % 70001, i});
  for (int threads : {1, 2}) {
    int groups = -1;
    std::vector<Row> sorted = SortStable(rows, threads, &groups);
    EXPECT_EQ(groups, 0);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const Row& a, const Row& b) { return a.key < b.key; }));
  }
  // One pair of equal keys among them: exactly that group is ordered.
  rows[500].key = rows[60000].key;
  int groups = 0;
  std::vector<Row> sorted = SortStable(rows, 2, &groups);
  EXPECT_EQ(groups, 1);
  auto first = std::find_if(sorted.begin(), sorted.end(),
                            [&rows](const Row& r) { return r.key == rows[500].key; });
  ASSERT_NE(first, sorted.end());
  EXPECT_EQ(first[0].origin, 500);
  EXPECT_EQ(first[1].origin, 60000);
}

}  // namespace
