// Tests of the radix sort on 64-bit sort keys: the rows come out in the order of the
// full comparison, with every row kept, whatever the threads, for keys spread over all
// bytes, keys that agree in their leading bytes, few distinct keys, and keys that are
// all equal (where only the comparison tells rows apart); and the stable sort on top
// of it gives the same table as a stable sort by the full comparison.
#include "sortcore/radixsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sortcore/stablesort.h"

namespace {

// A row: its sort key, what the comparison looks at beyond it, and its place before
// the sort.
struct Row {
  std::uint64_t key;
  std::uint32_t rest;
  std::uint32_t origin;
};

int CompareRows(const Row& a, const Row& b) {
  if (a.key != b.key) return a.key < b.key ? -1 : 1;
  return (a.rest > b.rest) - (a.rest < b.rest);
}

bool Before(const Row& a, const Row& b) {
  return CompareRows(a, b) < 0;
}

// Keys of one kind of table.
enum class Keys {
  kSpread,       // random over all 64 bits
  kSharedHigh,   // the high five bytes the same, the rest random
  kFewValues,    // 40 values spread over the bytes
  kAllEqual,     // one key: only `rest` orders
  kBytePerLine,  // each byte one of two values, so that every level splits
};

std::vector<Row> MakeRows(Keys kind, int n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<std::uint64_t> values(40);
  for (std::uint64_t& v : values) v = random();
  std::vector<Row> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::uint64_t key = random();
    switch (kind) {
      case Keys::kSpread:
        break;
      case Keys::kSharedHigh:
        key = 0x0102030405000000ull | (key & 0xFFFFFF);
        break;
      case Keys::kFewValues:
        key = values[key % values.size()];
        break;
      case Keys::kAllEqual:
        key = 0x4142434445464748ull;
        break;
      case Keys::kBytePerLine:
        key &= 0x0101010101010101ull;
        break;
    }
    rows[static_cast<std::size_t>(i)] =
        Row{key, static_cast<std::uint32_t>(random() % 7), static_cast<std::uint32_t>(i)};
  }
  return rows;
}

void RadixSort(std::vector<Row>* rows, int threads) {
  Row* r = rows->data();
  tw::RadixSortRecords(
      static_cast<std::int32_t>(rows->size()), threads, [r](std::int32_t i) { return r[i].key; },
      [r](std::int32_t i, std::int32_t j) { std::swap(r[i], r[j]); },
      [r](std::int32_t i, std::int32_t j) { return CompareRows(r[i], r[j]); });
}

std::vector<std::uint32_t> Origins(std::vector<Row> rows) {
  std::vector<std::uint32_t> origins;
  for (const Row& row : rows) origins.push_back(row.origin);
  std::sort(origins.begin(), origins.end());
  return origins;
}

class RadixSortTest : public ::testing::TestWithParam<std::tuple<Keys, int, int>> {};

TEST_P(RadixSortTest, SortsByTheFullComparisonAndKeepsEveryRow) {
  const auto [kind, n, threads] = GetParam();
  const std::vector<Row> input = MakeRows(kind, n, static_cast<unsigned>(n) * 31 + 7);
  std::vector<Row> rows = input;
  RadixSort(&rows, threads);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), Before));
  EXPECT_EQ(Origins(rows), Origins(input));
}

// Sizes around the smallest range the bytes sort and the smallest part the threads
// share, and tables large enough to be split for the threads.
INSTANTIATE_TEST_SUITE_P(Tables, RadixSortTest,
                         ::testing::Combine(::testing::Values(Keys::kSpread, Keys::kSharedHigh,
                                                              Keys::kFewValues, Keys::kAllEqual,
                                                              Keys::kBytePerLine),
                                            ::testing::Values(0, 1, 2, 64, 65, 1000, 40000, 300000),
                                            ::testing::Values(1, 2, 3)));

TEST(RadixSortStableTest, GivesTheTableOfAStableSortByTheFullComparison) {
  for (Keys kind : {Keys::kSpread, Keys::kFewValues, Keys::kAllEqual, Keys::kBytePerLine}) {
    for (int threads : {1, 2, 4}) {
      std::vector<Row> rows = MakeRows(kind, 120000, 99);
      std::vector<Row> expected = rows;
      std::stable_sort(expected.begin(), expected.end(), Before);
      Row* r = rows.data();
      tw::SortKeyedRecordsStable(
          static_cast<std::int32_t>(rows.size()), threads, [r](std::int32_t i) { return r[i].key; },
          [r](std::int32_t i, std::int32_t j) { return CompareRows(r[i], r[j]); },
          [r](std::int32_t i, std::int32_t j) { std::swap(r[i], r[j]); },
          [r](std::int32_t begin, std::int32_t end) {
            std::sort(r + begin, r + end,
                      [](const Row& a, const Row& b) { return a.origin < b.origin; });
          });
      ASSERT_EQ(rows.size(), expected.size());
      for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].origin, expected[i].origin)
            << "row " << i << ", keys " << static_cast<int>(kind) << ", threads " << threads;
      }
    }
  }
}

}  // namespace
