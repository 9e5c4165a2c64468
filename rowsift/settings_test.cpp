// Tests of the pieces of Rowsift's setup that the end-to-end tests cannot see
// directly: the first-line estimate, the fit test of the memory plan and the
// table's choice of key areas.
#include "rowsift/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "rowsift/sortmemory.h"
#include "tests/support/testsupport.h"

namespace {

struct FirstLineCase {
  std::string bytes;
  bool wide;
  bool mark;
  std::int32_t length;
};

TEST(MeasureFirstLineTest, LengthsAndTheDefault) {
  const FirstLineCase cases[] = {
      {"a,b\r\nc\r\n", false, false, 5},
      {"a,b\nc\n", false, false, 4},
      {"\nx\n", false, false, 1},
      {"no line feed", false, false, 80},
      {std::string(65535, 'x') + "\n", false, false, 80},  // beyond the bytes read
      {std::string(65534, 'x') + "\n", false, false, 65535},
      {std::string("\xFF\xFE"
                   "a\0\r\0\n\0",
                   8),
       true, true, 6},
      {std::string("a\0\n\0", 4), true, false, 4},
      {std::string("\n\0", 2), true, false, 2},
      {std::string("a\0b\0", 4), true, false, 80},
      {std::string("\x0a\x30", 2), true, false, 80},  // U+300A is not a line feed
  };
  twtest::TempFolder folder;
  int i = 0;
  for (const FirstLineCase& c : cases) {
    std::string path = folder.File("f" + std::to_string(i++));
    twtest::WriteFileBytes(path, c.bytes);
    EXPECT_EQ(tw::MeasureFirstLine(path, c.wide, c.mark), c.length) << "case " << i;
  }
  EXPECT_EQ(tw::MeasureFirstLine(folder.File("missing"), false, false), -1);
}

TEST(FitsMemoryTest, InputAndTableAgainstTheAmount) {
  // 1,000 bytes of 10-byte records with 8 key bytes: 1,000 + 100 * 48 = 5,800.
  EXPECT_TRUE(tw::FitsMemory(1000, 10, 8, 5801));
  EXPECT_FALSE(tw::FitsMemory(1000, 10, 8, 5800));
  EXPECT_FALSE(tw::FitsMemory(2000000000, 80, 32, 2000000000));
}

TEST(NeedsKeyAreasTest, OnlyWhenTheSortKeyCannotDecide) {
  tw::SortSettings s;
  s.keys.count = 1;
  s.keys.keys[0] = tw::SortKey{1, 8, 'A', 'S'};
  EXPECT_FALSE(tw::NeedsKeyAreas(s));
  s.keys.keys[0].length = 9;
  EXPECT_TRUE(tw::NeedsKeyAreas(s));
  s.wide = true;
  s.keys.keys[0].length = 4;
  EXPECT_FALSE(tw::NeedsKeyAreas(s));
  s.keys.keys[0].length = 5;
  EXPECT_TRUE(tw::NeedsKeyAreas(s));
  s.keys.keys[0] = tw::SortKey{3, 100, 'D', 'I'};
  EXPECT_FALSE(tw::NeedsKeyAreas(s));
  s.keys.count = 2;
  s.keys.keys[1] = tw::SortKey{1, 1, 'A', 'S'};
  EXPECT_TRUE(tw::NeedsKeyAreas(s));
}

}  // namespace
