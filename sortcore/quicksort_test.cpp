// Tests of the quicksort over tables of rows.
#include "sortcore/quicksort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

// Sorts values with SortRecords and returns them; counts the comparisons.
std::vector<int> Sorted(std::vector<int> values, long* comparisons = nullptr) {
  // The count lives here rather than behind the pointer, so comparisons are counted even when the
  // caller passes no pointer; it is stored only once the sort has returned.
  long count = 0;
  tw::SortRecords(
      static_cast<std::int32_t>(values.size()),
      [&](std::int32_t i, std::int32_t j) {
        ++count;
        // A three-way result of -1, 0 or 1, as SortRecords reads it: greater than 0 when row i
        // sorts after row j.
        return (values[i] > values[j]) - (values[i] < values[j]);
      },
      [&](std::int32_t i, std::int32_t j) { std::swap(values[i], values[j]); });
  if (comparisons != nullptr) *comparisons = count;
  return values;
}

void ExpectSortedPermutation(const std::vector<int>& input) {
  std::vector<int> want = input;
  // Plain ints with equal values cannot be told apart, so std::sort is a sufficient reference
  // despite not being stable.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Sorted(input), want) << "size " << input.size();
}

TEST(SortRecordsTest, SmallTablesAndShapes) {
  ExpectSortedPermutation({});
  ExpectSortedPermutation({5});
  ExpectSortedPermutation({2, 1});
  ExpectSortedPermutation({1, 2});
  ExpectSortedPermutation({3, 1, 2});
  ExpectSortedPermutation({1, 1, 1, 1, 1});
  for (int n = 0; n < 70; ++n) {
    std::vector<int> ascending(n);
    for (int i = 0; i < n; ++i) ascending[i] = i;
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> organPipe(n);
    // Rises, then falls: for n = 5 the values are 0, 1, 2, 2, 1.
    for (int i = 0; i < n; ++i) organPipe[i] = std::min(i, n - i);
    ExpectSortedPermutation(ascending);
    ExpectSortedPermutation(descending);
    ExpectSortedPermutation(organPipe);
  }
}

TEST(SortRecordsTest, RandomTablesWithManyEqualRows) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    int n = static_cast<int>(random() % 2000);
    // Every third round draws from at most four values, so ties dominate.
    int range = 1 + static_cast<int>(random() % (round % 3 == 0 ? 4 : 100000));
    std::vector<int> values(n);
    for (int& v : values) v = static_cast<int>(random() % range);
    ExpectSortedPermutation(values);
  }
}

TEST(SortRecordsTest, TwoRowsAreOrderedByTheMedianStepAlone) {
  long comparisons = 0;
  EXPECT_EQ(Sorted({9, 4}, &comparisons), (std::vector<int>{4, 9}));
  // With lo = 0 and hi = 1, mid = 0 + 2 / 2 = 1 = hi, so every partition scan ends on its bounds
  // before comparing, and so does the step that skips the pivot's equals.
  EXPECT_EQ(comparisons, 3);  // the three comparisons of the median of three
  Sorted({7}, &comparisons);
  // Fewer than two rows return before any comparison.
  EXPECT_EQ(comparisons, 0);
}

TEST(SortRecordsTest, LargeTableOfEqualAndDistinctRuns) {
  std::vector<int> values(1 << 20);
  std::mt19937 random(11);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Every third row is 42, giving one large group of equal rows among distinct ones.
    values[i] = (i % 3 == 0) ? 42 : static_cast<int>(random());
  }
  ExpectSortedPermutation(values);
}

}  // namespace
