// Tests of the quicksort on several threads: every thread count gives exactly the
// rows' order of the one-thread sort, equal keys included, and every row is there.
#include "sortcore/parallelsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A row: the key the sort sees, and where the row stood before the sort, which the
// sort never looks at: it tells rows with equal keys apart afterwards.
struct Row {
  int key;
  int origin;
};

std::vector<Row> RowsOf(const std::vector<int>& keys) {
  std::vector<Row> rows;
  for (std::size_t i = 0; i < keys.size(); ++i) rows.push_back({keys[i], static_cast<int>(i)});
  return rows;
}

// The origins of the rows after sorting them on `threads` threads.
std::vector<int> SortedOrigins(std::vector<Row> rows, int threads) {
  tw::SortRecordsParallel(
      static_cast<std::int32_t>(rows.size()), threads,
      [&rows](std::int32_t i, std::int32_t j) {
        return (rows[i].key > rows[j].key) - (rows[i].key < rows[j].key);
      },
      [&rows](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); });
  std::vector<int> origins;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0 && rows[i - 1].key > rows[i].key) {
      ADD_FAILURE() << "out of order at row " << i << " with " << threads << " threads";
      break;
    }
    origins.push_back(rows[i].origin);
  }
  return origins;
}

// The one-thread order, from the plain quicksort.
std::vector<int> OneThreadOrigins(std::vector<Row> rows) {
  tw::SortRecords(
      static_cast<std::int32_t>(rows.size()),
      [&rows](std::int32_t i, std::int32_t j) {
        return (rows[i].key > rows[j].key) - (rows[i].key < rows[j].key);
      },
      [&rows](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); });
  std::vector<int> origins;
  for (const Row& row : rows) origins.push_back(row.origin);
  return origins;
}

struct KeysCase {
  const char* name;
  int rows;
  int distinct;  // keys are drawn from 0..distinct-1: few values give many ties
};

TEST(SortRecordsParallelTest, EveryThreadCountGivesTheOneThreadOrder) {
  const KeysCase cases[] = {
      {"all equal", 200000, 1},
      {"two values", 150000, 2},
      {"many ties", 300000, 50},
      {"mostly distinct", 250000, 1 << 30},
      {"just above the shared part size", 2 * tw::kSmallestSharedPart + 5, 7},
  };
  std::mt19937 random(3);
  for (const KeysCase& c : cases) {
    std::vector<int> keys(static_cast<std::size_t>(c.rows));
    for (int& key : keys) key = static_cast<int>(random() % static_cast<unsigned>(c.distinct));
    const std::vector<Row> rows = RowsOf(keys);
    const std::vector<int> want = OneThreadOrigins(rows);
    for (int threads : {1, 2, 3, 8}) {
      EXPECT_EQ(SortedOrigins(rows, threads), want) << c.name << ", " << threads << " threads";
    }
  }
}

TEST(SortRecordsParallelTest, SortedAndReversedInputs) {
  std::vector<int> ascending(120000);
  for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] = static_cast<int>(i / 3);
  std::vector<int> descending(ascending.rbegin(), ascending.rend());
  for (const auto& keys : {ascending, descending}) {
    const std::vector<Row> rows = RowsOf(keys);
    EXPECT_EQ(SortedOrigins(rows, 2), OneThreadOrigins(rows));
    EXPECT_EQ(SortedOrigins(rows, 5), OneThreadOrigins(rows));
  }
}

// The parts really are sorted on more than one thread: otherwise the tests above
// would prove nothing about sharing.
TEST(SortRecordsParallelTest, LargeTablesUseSeveralThreads) {
  std::vector<int> keys(400000);
  std::mt19937 random(9);
  for (int& key : keys) key = static_cast<int>(random());
  std::vector<Row> rows = RowsOf(keys);
  std::mutex mutex;
  std::vector<std::thread::id> seen;
  tw::SortRecordsParallel(
      static_cast<std::int32_t>(rows.size()), 4,
      [&](std::int32_t i, std::int32_t j) {
        if ((i & 0xFFF) == 0) {
          std::lock_guard<std::mutex> lock(mutex);
          const std::thread::id me = std::this_thread::get_id();
          if (std::find(seen.begin(), seen.end(), me) == seen.end()) seen.push_back(me);
        }
        return (rows[i].key > rows[j].key) - (rows[i].key < rows[j].key);
      },
      [&rows](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); });
  EXPECT_GE(seen.size(), 2u);
  for (std::size_t i = 1; i < rows.size(); ++i) ASSERT_LE(rows[i - 1].key, rows[i].key);
}

TEST(SortRecordsParallelTest, SmallTablesStayOnTheCallingThread) {
  std::vector<Row> rows = RowsOf({3, 1, 2, 2, 0});
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  tw::SortRecordsParallel(
      static_cast<std::int32_t>(rows.size()), 8,
      [&](std::int32_t i, std::int32_t j) {
        if (std::this_thread::get_id() != caller) elsewhere = true;
        return (rows[i].key > rows[j].key) - (rows[i].key < rows[j].key);
      },
      [&rows](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); });
  EXPECT_FALSE(elsewhere);
  EXPECT_EQ(rows[0].key, 0);
  EXPECT_EQ(rows[4].key, 3);
}

}  // namespace
