// Tests of Rowsift's memory plan: the fit test, which rows keep key entries, how
// a budget is shared between the chunk buffer and the record table (within the
// budget, and never more table than the chunk's records can fill), and the fall-back
// when the planned memory cannot be had.
#include "rowsift/sortmemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/platform/memory.h"
#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

tw::SortSettings SettingsWith(std::initializer_list<tw::SortKey> keys, bool wide = false) {
  tw::SortSettings s;
  for (const tw::SortKey& k : keys) {
    s.keys.keys[s.keys.count++] = k;
    s.keys.keyAreaSize += k.type == 'S' ? k.length * (wide ? 2 : 1) : 8;
  }
  s.wide = wide;
  return s;
}

TEST(FitsMemoryTest, InputAndTableAgainstTheAmount) {
  // 1,000 bytes of 10-byte records with 8 key bytes: 1,000 + 100 * 48 = 5,800.
  EXPECT_TRUE(tw::FitsMemory(1000, 10, 8, 5801));
  EXPECT_FALSE(tw::FitsMemory(1000, 10, 8, 5800));
  EXPECT_FALSE(tw::FitsMemory(2000000000, 80, 32, 2000000000));
}

TEST(NeedsKeyEntriesTest, OnlyWhenTheSortKeyCannotDecide) {
  tw::SortSettings s = SettingsWith({{1, 8, 'A', 'S'}});
  EXPECT_FALSE(tw::NeedsKeyEntries(s));
  s.keys.keys[0].length = 9;
  EXPECT_TRUE(tw::NeedsKeyEntries(s));
  s.wide = true;
  s.keys.keys[0].length = 4;
  EXPECT_FALSE(tw::NeedsKeyEntries(s));
  s.keys.keys[0].length = 5;
  EXPECT_TRUE(tw::NeedsKeyEntries(s));
  s.keys.keys[0] = tw::SortKey{3, 100, 'D', 'I'};
  EXPECT_FALSE(tw::NeedsKeyEntries(s));
  s.keys.count = 2;
  s.keys.keys[1] = tw::SortKey{1, 1, 'A', 'S'};
  EXPECT_TRUE(tw::NeedsKeyEntries(s));
}

struct PlanCase {
  const char* name;
  tw::SortSettings settings;
  std::int64_t size;        // input bytes
  std::int64_t lineLength;  // first-line estimate
  std::int64_t budget;
  bool oneChunk;  // the whole input is the chunk
};

// The most a chunk can fill, counted here from the record rules: every record takes
// one byte (unit) of the chunk at least; a row is 16 bytes, its key entry at most 9
// bytes besides its keys, each string key at most 2 bytes (3 wide) per unit of its
// record and 2 (3) more, each number 8.
std::int64_t MostNeeded(const tw::SortSettings& s, std::int64_t chunk) {
  const std::int64_t units = s.wide ? chunk / 2 : chunk;
  if (!tw::NeedsKeyEntries(s)) return (units + 1) * 16;
  std::int64_t perRow = 16 + 9;
  std::int64_t perUnit = 0;
  for (int k = 0; k < s.keys.count; ++k) {
    const bool text = s.keys.keys[k].type == 'S';
    perRow += text ? (s.wide ? 3 : 2) : 8;
    perUnit += text ? (s.wide ? 3 : 2) : 0;
  }
  return (units + 1) * perRow + units * perUnit;
}

TEST(PlanWithinTest, ChunkAndTableShareTheBudget) {
  const tw::SortSettings longKey = SettingsWith({{1, 16384, 'A', 'S'}});
  const tw::SortSettings number = SettingsWith({{1, 1, 'A', 'I'}});
  const tw::SortSettings mixed = SettingsWith({{2, 10, 'D', 'S'}, {1, 1, 'A', 'Z'}});
  const tw::SortSettings wide = SettingsWith({{1, 300, 'A', 'S'}}, true);
  const std::int64_t gigabytes = std::int64_t{8} * 1000 * 1000 * 1000;
  const PlanCase cases[] = {
      {"long key, short records, 2 MB", longKey, 6000000, 10, 2000000, false},
      {"long key, short records, much memory", longKey, 6000000, 10, gigabytes, true},
      {"long key, empty first line", longKey, 6000000, 1, gigabytes, true},
      {"long key, empty first line, 3 MB", longKey, 6000000, 1, 3000000, false},
      {"number, 1 MB", number, 10000000, 20, 1000000, false},
      {"number, small input", number, 1000, 5, gigabytes, true},
      {"number, empty first line", number, 100000000, 1, gigabytes, true},
      {"mixed, 5 MB", mixed, 50000000, 60, 5000000, false},
      {"mixed, long first line", mixed, 50000000, 60000, 5000000, false},
      {"wide, 4 MB", wide, 30000000, 40, 4000000, false},
      {"wide, odd input", wide, 30001, 41, gigabytes, true},
  };
  for (const PlanCase& c : cases) {
    const tw::SortPlan plan = tw::PlanWithin(c.settings, c.size, c.lineLength, c.budget);
    EXPECT_EQ(plan.chunk == c.size || plan.chunk == c.size + 1, c.oneChunk) << c.name;
    EXPECT_LE(plan.chunk + plan.table, c.budget) << c.name;
    // (A small input gets the smallest table, which may be more than it can fill.)
    EXPECT_LE(plan.table, std::max<std::int64_t>(MostNeeded(c.settings, plan.chunk), 65536))
        << c.name;
    EXPECT_GE(plan.chunk, std::min<std::int64_t>(c.size, 262144)) << c.name;
    if (c.settings.wide) {
      EXPECT_EQ(plan.chunk % 2, 0) << c.name;
    }
  }
}

// A degenerate estimate cannot oversize the table: with an empty first line every
// record is taken to be one byte long, and the table still stays within what the
// chunk's records can fill and near the estimate the records imply.
TEST(PlanWithinTest, EmptyFirstLine) {
  const tw::SortSettings number = SettingsWith({{1, 1, 'A', 'I'}});
  const std::int64_t size = 200000000;
  const tw::SortPlan plan = tw::PlanWithin(number, size, 1, std::int64_t{1} << 40);
  EXPECT_EQ(plan.chunk, size);
  EXPECT_EQ(plan.table, (size + 1) * 16);  // one row for each byte is the most
}

// However small the budget, the table holds two rows with the largest key entry a
// record can have (256 keys of 16,384 bytes here), so every record can be sorted.
TEST(PlanWithinTest, TheTableHoldsTheLargestEntries) {
  tw::SortSettings many;
  for (int k = 0; k < 256; ++k) many.keys.keys[many.keys.count++] = tw::SortKey{1, 16384, 'A', 'S'};
  const tw::SortPlan plan = tw::PlanWithin(many, 10000000, 50, 1000000);
  EXPECT_GE(plan.table, 2 * (16 + tw::KeyEntryBytes(256 * (2 * 16384 + 2))));
  const tw::SortSettings single = SettingsWith({{1, 4, 'A', 'S'}});
  EXPECT_GE(tw::PlanWithin(single, 100, 100, 1000000).table, 1024 * 16);
}

// Gives blocks of at most g_allocationLimit bytes and refuses larger ones.
std::size_t g_allocationLimit = 0;
void* LimitedAllocation(std::size_t n) {
  return n <= g_allocationLimit ? plat::AllocateLargeBuffer(n) : nullptr;
}

// When the planned chunk and table cannot be had, the plan takes nine tenths of what
// they take and so on, also under a budget far larger than the input needs (/M 2000,
// whose every tenth would hold the same plan): the memory line says (B) and the
// table fits what is given. When not even a tenth can be had, the plan fails.
TEST(PlanSortMemoryTest, FallsBackWithinWhatThePlanTakes) {
  twtest::TempFolder folder;
  std::string lines;
  for (int i = 0; i < 25000; ++i) lines += std::to_string(1000000 + i) + "\n";
  tw::SortSettings s = SettingsWith({{1, 32, 'A', 'S'}});
  s.inputName = folder.File("in.csv");
  twtest::WriteFileBytes(s.inputName, lines);
  s.firstLineLength = 8;
  s.memoryBudget = 2000000000;
  tw::SetSortMemoryAllocator(LimitedAllocation);
  g_allocationLimit = 1000000;  // less than the table of the whole plan
  tw::SortMemory memory;
  {
    twtest::CapturedReport capture;
    ASSERT_EQ(tw::PlanSortMemory(s, &memory), 0);
    EXPECT_NE(capture.Text().find(twtest::Console("使用します(B)")), std::string::npos)
        << capture.Text();
  }
  EXPECT_EQ(memory.capacity, static_cast<std::int64_t>(lines.size()));
  EXPECT_LE(memory.tableBytes, 1000000);
  tw::ReleaseSortMemory(&memory);
  g_allocationLimit = 1000;
  {
    twtest::CapturedReport capture;
    EXPECT_EQ(tw::PlanSortMemory(s, &memory), -1);
    EXPECT_EQ(twtest::MaskTimes(capture.Text()),
              twtest::Console("◆T ソート用のメモリが不足しています。/mオプションに使用可能な"
                              "メモリサイズを指定して再度実行してください。\n"));
  }
  tw::SetSortMemoryAllocator(nullptr);
}

}  // namespace
