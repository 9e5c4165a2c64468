// Tests of the list reader: line ends, whole long lines, lines across reads, the
// probe that refuses UTF-16 and binary files, missing and empty lists, the locked
// buffer, passes, and the path that a list line names.
#include "merge/list_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/console.h"
#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::TempFolder;
using twtest::WriteFileBytes;

// Reads a whole pass; the lines, and the result that ended it.
std::vector<std::string> ReadPass(const std::string& path, int* last = nullptr) {
  std::vector<std::string> lines;
  std::string line;
  int got;
  while ((got = tw::ReadListLine(path, &line)) > 0) {
    EXPECT_EQ(static_cast<std::size_t>(got), line.size());
    lines.push_back(line);
  }
  if (last != nullptr) *last = got;
  return lines;
}

class ListReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    tw::CloseListReader();
    tw::ForceLockedListBuffer(false);
    tw::SetListBufferLimit(0);
  }
  TempFolder folder_;
};

TEST_F(ListReaderTest, LineEndsAreKeptAndALastLineNeedsNone) {
  std::string path = folder_.File("list.def");
  WriteFileBytes(path, "a.csv\r\nb.csv\nc.csv");
  int last = 99;
  EXPECT_EQ(ReadPass(path, &last), (std::vector<std::string>{"a.csv\r\n", "b.csv\n", "c.csv"}));
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(tw::ListReaderFailed());
  // The pass closed itself; the next call starts again at the first line.
  EXPECT_EQ(ReadPass(path).size(), 3u);
}

TEST_F(ListReaderTest, LongLinesComeBackWhole) {
  std::string path = folder_.File("list.def");
  std::string longName(300, 'x');
  std::string huge(70000, 'y');
  WriteFileBytes(path, longName + "\r\n" + huge + "\r\nz\r\n");
  EXPECT_EQ(ReadPass(path), (std::vector<std::string>{longName + "\r\n", huge + "\r\n", "z\r\n"}));
}

TEST_F(ListReaderTest, LinesThatCrossReadsAreJoined) {
  std::string path = folder_.File("list.def");
  std::string text = "first-line.csv\r\nsecond.csv\r\n\r\nthird-and-longer-line.csv";
  WriteFileBytes(path, text);
  for (bool locked : {false, true}) {
    tw::ForceLockedListBuffer(locked);
    for (std::size_t limit : {1u, 3u, 7u, 16u}) {
      tw::SetListBufferLimit(limit);
      EXPECT_EQ(ReadPass(path), (std::vector<std::string>{"first-line.csv\r\n", "second.csv\r\n",
                                                          "\r\n", "third-and-longer-line.csv"}))
          << "limit " << limit << " locked " << locked;
      EXPECT_EQ(tw::ListReaderUsedLockedMemory(), locked);
    }
  }
}

TEST_F(ListReaderTest, ProbeRefusesUtf16AndBinaryFiles) {
  struct Case {
    std::string bytes;
    int expected;
  };
  const Case cases[] = {
      {std::string("\xFF\xFE"
                   "a\0.\0c\0s\0v\0\r\0\n\0",
                   16),
       -1},                                       // UTF-16LE with mark
      {std::string("\xFE\xFF\0a\0.\0c", 8), -1},  // UTF-16BE mark
      {std::string("a.csv\r\n\0b", 9), -1},       // a zero byte
      {std::string("a.csv\r\n\xFF"
                   "b",
                   9),
       -1},                                                 // a byte 0xFF
      {std::string(5000, 'a') + std::string(1, '\0'), -1},  // zero past 4096 bytes
      {"\xEF\xBB\xBF"
       "a.csv\r\n",
       1},  // UTF-8 mark is text
  };
  std::string path = folder_.File("list.def");
  for (const Case& c : cases) {
    WriteFileBytes(path, c.bytes);
    std::string line;
    int got = tw::ReadListLine(path, &line);
    EXPECT_EQ(got > 0 ? 1 : got, c.expected) << c.bytes.size();
    tw::CloseListReader();
    if (c.expected < 0) {
      // The reader stays closed and answers the same again.
      EXPECT_EQ(tw::ReadListLine(path, &line), -1);
    }
  }
}

// A NUL or 0xFF behind the probe's first 4096 bytes: the lines before it come back,
// the line that holds it ends the pass with -1 and one error line naming the list,
// and a second pass ends there again without a second line. Through small buffers and
// the locked path alike.
TEST_F(ListReaderTest, ALateNulOr0xFFEndsThePassWithAnError) {
  const std::string name(100, 'n');
  std::string good;
  for (int i = 0; i < 50; ++i) good += name + std::to_string(i) + "\r\n";
  const struct {
    std::string bad;
    const char* reason;
  } cases[] = {{name + "A" + std::string(1, '\0') + "B\r\n", "NULのバイトがあります"},
               {name + "A\xFF" + "B\r\n", "0xFFのバイトがあります"},
               {std::string("\0", 1), "NULのバイトがあります"}};  // a last line without end
  int serial = 0;
  for (const auto& c : cases) {
    for (std::size_t limit : {std::size_t{0}, std::size_t{7}, std::size_t{4096}}) {
      for (bool locked : {false, true}) {
        // A list of its own each time: a list is reported once per process.
        const std::string path = folder_.File("late" + std::to_string(++serial) + ".def");
        WriteFileBytes(path, good + c.bad + "after\r\n");
        tw::SetListBufferLimit(limit);
        tw::ForceLockedListBuffer(locked);
        twtest::CapturedReport report;
        for (int pass = 0; pass < 2; ++pass) {
          std::string line;
          std::string given;
          int r;
          while ((r = tw::ReadListLine(path, &line)) > 0) given += line;
          EXPECT_EQ(r, -1) << c.reason << " limit " << limit;
          EXPECT_TRUE(tw::ListReaderFailed());
          EXPECT_EQ(given, good) << c.reason << " limit " << limit;
        }
        tw::ForceLockedListBuffer(false);
        tw::SetListBufferLimit(0);
        const std::string tail =
            std::string("\"はテキストファイルではありません(") + c.reason + ")";
        EXPECT_EQ(twtest::MaskTimes(report.Text()),
                  plat::ToConsoleText("◆") + "T " + plat::ToConsoleText("リストファイル\"") + path +
                      plat::ToConsoleText(tail.c_str()) + "\n")
            << c.reason << " limit " << limit << " locked " << locked;
      }
    }
  }
}

TEST_F(ListReaderTest, MissingListIsReportedAndEmptyListIsNot) {
  twtest::CapturedReport report;
  std::string missing = folder_.File("missing.def");
  std::string line;
  EXPECT_EQ(tw::ReadListLine(missing, &line), 0);
  EXPECT_TRUE(tw::ListReaderFailed());
  // The reader's plain line, then the error line that names the list.
  EXPECT_EQ(twtest::MaskTimes(report.Text()), plat::ToConsoleText("[") + missing +
                                                  plat::ToConsoleText("]は存在しません\n") +
                                                  plat::ToConsoleText("◆") + "T \"" + missing +
                                                  plat::ToConsoleText("\"を読み込めません") + "\n");

  std::string empty = folder_.File("empty.def");
  WriteFileBytes(empty, "");
  EXPECT_EQ(tw::ReadListLine(empty, &line), 0);
  EXPECT_FALSE(tw::ListReaderFailed());
}

// A list that another process cuts short while it is read (its size when the pass
// began is not reached) is an error naming it, never a shorter list; one cut at a line
// end as well as inside a line.
TEST_F(ListReaderTest, AListCutShortWhileReadIsAnError) {
  for (std::size_t keep : {std::size_t{12}, std::size_t{15}}) {
    std::string list = folder_.File("cut.def");
    WriteFileBytes(list, "aaaa.txt\r\nbbbb.txt\r\ncccc.txt\r\n");
    tw::SetListBufferLimit(8);
    twtest::CapturedReport report;
    std::string line;
    ASSERT_GT(tw::ReadListLine(list, &line), 0);
    std::filesystem::resize_file(list, keep);
    int read = 0;
    while ((read = tw::ReadListLine(list, &line)) > 0) {
    }
    EXPECT_EQ(read, -1) << keep;
    EXPECT_TRUE(tw::ListReaderFailed());
    EXPECT_NE(twtest::MaskTimes(report.Text())
                  .find(plat::ToConsoleText("◆") + "T \"" + list +
                        plat::ToConsoleText("\"がソート中に短くなりました")),
              std::string::npos)
        << keep << report.Text();
    tw::SetListBufferLimit(0);
  }
}

TEST_F(ListReaderTest, ClosingAPassStartsTheNextListAtItsFirstLine) {
  std::string first = folder_.File("one.def");
  std::string second = folder_.File("two.def");
  WriteFileBytes(first, "1a\r\n1b\r\n1c\r\n");
  WriteFileBytes(second, "2a\r\n2b\r\n");
  std::string line;
  ASSERT_GT(tw::ReadListLine(first, &line), 0);
  EXPECT_EQ(line, "1a\r\n");
  // While the pass is under way, the path is not looked at.
  ASSERT_GT(tw::ReadListLine(second, &line), 0);
  EXPECT_EQ(line, "1b\r\n");
  tw::CloseListReader();
  ASSERT_GT(tw::ReadListLine(second, &line), 0);
  EXPECT_EQ(line, "2a\r\n");
}

TEST(ListLineToPathTest, TrimsSpacesLineEndsAndOnePairOfQuotes) {
  struct Case {
    const char* line;
    const char* path;
  };
  const Case cases[] = {
      {"  \"C:\\data\\a.csv\" \r\n", "C:\\data\\a.csv"},
      {"/data/a.csv\n", "/data/a.csv"},
      {"/data/a.csv", "/data/a.csv"},
      {"  with space.csv  \r\n", "with space.csv"},
      {"\"quoted space.csv\"", "quoted space.csv"},
      {"\"one-sided.csv\r\n", "\"one-sided.csv"},
      {"\ttab.csv\t\r\n", "\ttab.csv\t"},
      {"\"\"\r\n", ""},
      {"\r\n", ""},
      {"   \n", ""},
      {"", ""},
      {"x", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tw::ListLineToPath(c.line), c.path) << "[" << c.line << "]";
  }
}

}  // namespace
