// Tests of the chunk sort: prefixes of the first key must order rows exactly as
// CompareKeyAreas does, for every kind of first key.
#include "rowsift/rowsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using tw::CsvKeySet;
using tw::KeyLayout;
using tw::SortRow;

CsvKeySet MakeKeys(std::initializer_list<tw::SortKey> list, bool wide) {
  CsvKeySet keys;
  for (const tw::SortKey& k : list) {
    keys.keys[keys.count++] = k;
    keys.keyAreaSize += k.type == 'S' ? k.length * (wide ? 2 : 1) : 8;
  }
  return keys;
}

// Fills key areas with values drawn from small alphabets, so that equal prefixes and
// equal keys are common.
void FillRandomKeys(const CsvKeySet& keys, bool wide, std::mt19937* random,
                    std::vector<unsigned char>* buffer, std::size_t rows) {
  buffer->assign(rows * keys.keyAreaSize, 0);
  const double numbers[] = {0.0,
                            -0.0,
                            1.5,
                            -1.5,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            5e-324,
                            42.0};
  const unsigned char bytes[] = {0, 'A', 'a', 'B', 'b', 'z', '[', 0x82, 0xFF};
  const std::uint16_t units[] = {0, 'A', 'a', 0x3042, 0xFF21, 0xFFFF, 0x0100};
  for (std::size_t r = 0; r < rows; ++r) {
    unsigned char* area = buffer->data() + r * keys.keyAreaSize;
    std::size_t offset = 0;
    for (int k = 0; k < keys.count; ++k) {
      const tw::SortKey& key = keys.keys[k];
      if (key.type != 'S') {
        double v = numbers[(*random)() % 10];
        std::memcpy(area + offset, &v, 8);
        offset += 8;
        continue;
      }
      std::size_t length = static_cast<std::size_t>(key.length);
      std::size_t used = (*random)() % (length + 1);
      for (std::size_t i = 0; i < used; ++i) {
        if (wide) {
          std::uint16_t u = units[(*random)() % 7];
          std::memcpy(area + offset + 2 * i, &u, 2);
        } else {
          area[offset + i] = bytes[(*random)() % 9];
        }
      }
      offset += wide ? 2 * length : length;
    }
  }
}

struct SortCase {
  const char* name;
  std::vector<tw::SortKey> keys;
  bool wide;
  bool ignoreCase;
  tw::RowCompare compare;  // the kind of comparison the keys give
};

// A table whose key areas are the test's own buffer, one block of them.
tw::SortMemory MemoryOver(std::vector<unsigned char>* areas, const CsvKeySet& keys) {
  tw::SortMemory memory;
  memory.keepsKeyAreas = true;
  memory.keyAreaSize = keys.keyAreaSize;
  memory.blockShift = 30;
  memory.recordsPerBlock = 1 << 30;
  memory.keyBlocks.push_back(areas->data());
  return memory;
}

// Sorts rows keyed from random key areas and checks them against CompareKeyAreas.
void CheckSort(const SortCase& c, std::mt19937* random) {
  CsvKeySet keys;
  for (const tw::SortKey& k : c.keys) {
    keys.keys[keys.count++] = k;
    keys.keyAreaSize += k.type == 'S' ? k.length * (c.wide ? 2 : 1) : 8;
  }
  KeyLayout layout{&keys, c.wide, c.ignoreCase};
  for (int round = 0; round < 20; ++round) {
    std::size_t n = 1 + (*random)() % 3000;
    std::vector<unsigned char> areas;
    FillRandomKeys(keys, c.wide, random, &areas, n);
    tw::SortMemory memory = MemoryOver(&areas, keys);
    tw::RowOrder order = tw::MakeRowOrder(layout, &memory);
    ASSERT_EQ(order.compare, c.compare) << c.name;
    std::vector<SortRow> rows(n);
    bool unordered = false;
    for (std::size_t i = 0; i < n; ++i) {
      rows[i].tag = static_cast<std::uint32_t>(i);
      rows[i].offset = static_cast<std::uint32_t>(i);
      rows[i].key = tw::SortKeyOf(order, areas.data() + i * keys.keyAreaSize, &unordered);
    }
    if (unordered) order.compare = tw::RowCompare::kKeyAreas;
    tw::SortChunk(order, rows.data(), static_cast<std::int32_t>(n));
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < n; ++i) seen.insert(rows[i].offset);
    ASSERT_EQ(seen.size(), n) << c.name;
    for (std::size_t i = 1; i < n; ++i) {
      const unsigned char* a = areas.data() + rows[i - 1].tag * keys.keyAreaSize;
      const unsigned char* b = areas.data() + rows[i].tag * keys.keyAreaSize;
      ASSERT_LE(tw::CompareKeyAreas(layout, a, b), 0)
          << c.name << " rows " << i - 1 << " and " << i;
      ASSERT_LE(tw::CompareRecords(order, rows[i - 1], rows[i]), 0) << c.name;
    }
  }
}

TEST(SortChunkTest, SortKeysOrderRowsLikeTheKeyAreas) {
  using tw::RowCompare;
  const SortCase cases[] = {
      {"short string", {{1, 3, 'A', 'S'}}, false, false, RowCompare::kSortKey},
      {"eight bytes", {{1, 8, 'A', 'S'}}, false, false, RowCompare::kSortKey},
      {"long string", {{1, 12, 'A', 'S'}}, false, false, RowCompare::kThenKeyAreas},
      {"descending", {{1, 10, 'D', 'S'}}, false, false, RowCompare::kThenKeyAreas},
      {"descending short", {{1, 5, 'D', 'S'}}, false, false, RowCompare::kSortKey},
      {"ignore case", {{1, 9, 'A', 'S'}}, false, true, RowCompare::kThenKeyAreas},
      {"ignore case, short", {{1, 2, 'D', 'S'}}, false, true, RowCompare::kSortKey},
      {"number", {{1, 1, 'A', 'I'}}, false, false, RowCompare::kNumber},
      {"number descending", {{1, 1, 'D', 'Z'}}, false, false, RowCompare::kNumber},
      {"number then string",
       {{1, 1, 'D', 'I'}, {2, 2, 'A', 'S'}},
       false,
       false,
       RowCompare::kThenKeyAreas},
      {"mixed",
       {{1, 2, 'A', 'I'}, {2, 3, 'D', 'S'}, {3, 1, 'A', 'Z'}},
       false,
       false,
       RowCompare::kThenKeyAreas},
      {"wide short", {{1, 3, 'A', 'S'}}, true, false, RowCompare::kSortKey},
      {"wide long", {{1, 6, 'D', 'S'}}, true, true, RowCompare::kThenKeyAreas},
      {"wide mixed", {{1, 5, 'A', 'S'}, {2, 1, 'D', 'I'}}, true, false, RowCompare::kThenKeyAreas},
  };
  std::mt19937 random(99);
  for (const SortCase& c : cases) CheckSort(c, &random);
}

TEST(SortChunkTest, NanInAFirstNumberKeyLeavesTheSortKeys) {
  CsvKeySet keys = MakeKeys({{1, 1, 'A', 'I'}, {2, 1, 'A', 'S'}}, false);
  KeyLayout layout{&keys};
  const double values[] = {3.0, NAN, 1.0};
  const char letters[] = {'c', 'a', 'b'};
  std::vector<unsigned char> areas(3 * 9);
  tw::SortMemory memory = MemoryOver(&areas, keys);
  tw::RowOrder order = tw::MakeRowOrder(layout, &memory);
  std::vector<SortRow> rows(3);
  bool unordered = false;
  for (int i = 0; i < 3; ++i) {
    std::memcpy(&areas[i * 9], &values[i], 8);
    areas[i * 9 + 8] = static_cast<unsigned char>(letters[i]);
    rows[i] =
        SortRow{tw::SortKeyOf(order, &areas[i * 9], &unordered), 0, static_cast<std::uint32_t>(i)};
  }
  EXPECT_TRUE(unordered);
  order.compare = tw::RowCompare::kKeyAreas;
  // NaN equals every number, so the letter decides against it; 1 < 3 still holds.
  EXPECT_EQ(tw::CompareRecords(order, rows[1], rows[0]), -1);
  EXPECT_EQ(tw::CompareRecords(order, rows[2], rows[0]), -1);
  EXPECT_EQ(tw::CompareRecords(order, rows[1], rows[2]), -1);
}

TEST(OrderedDoubleBitsTest, KeepsTheOrderOfDoubles) {
  const double ordered[] = {-std::numeric_limits<double>::infinity(),
                            -1e308,
                            -1.0,
                            -5e-324,
                            0.0,
                            5e-324,
                            1e-300,
                            1.0,
                            1.0000000000000002,
                            1e308,
                            std::numeric_limits<double>::infinity()};
  for (std::size_t i = 1; i < sizeof ordered / sizeof ordered[0]; ++i) {
    EXPECT_LT(tw::OrderedDoubleBits(ordered[i - 1]), tw::OrderedDoubleBits(ordered[i])) << i;
  }
  EXPECT_EQ(tw::OrderedDoubleBits(-0.0), tw::OrderedDoubleBits(0.0));
}

}  // namespace
