// Tests of the pieces of Rowsift's setup that the end-to-end tests cannot see
// directly: the first-line estimate. (The memory plan has its own tests beside it.)
#include "rowsift/settings.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
