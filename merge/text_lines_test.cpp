// Tests of Lineweave's records: lines read whole with their line ends removed, the
// order of two current lines (the same as Linesift's), and the key conversion.
#include "merge/text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::MaskTimes;

// Reads every line of `content` with a read buffer of `bufferBytes`.
std::vector<std::string> ReadAll(const std::string& content, bool wide, std::size_t bufferBytes) {
  twtest::TempFolder folder;
  std::string path = folder.File("lines.txt");
  twtest::WriteFileBytes(path, content);
  tw::InputReader reader;
  EXPECT_TRUE(tw::OpenInputFile(path, &reader));
  EXPECT_TRUE(tw::AllocateInputBuffer(bufferBytes, &reader));
  std::vector<std::string> lines;
  tw::RecordView record;
  int r;
  while ((r = tw::ReadTextLine(&reader, wide, &record)) == 1) {
    lines.emplace_back(reinterpret_cast<const char*>(record.bytes), record.length * (wide ? 2 : 1));
  }
  EXPECT_EQ(r, 0);
  tw::CloseInputReader(&reader);
  return lines;
}

TEST(ReadTextLine, LineEndsRemovedAndInnerCarriageReturnsKept) {
  std::vector<std::string> lines = ReadAll("a\r\n\"quoted\nb\"\r\n\nx\ry\n\r\nlast", false, 16);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "\"quoted", "b\"", "", "x\ry", "", "last"}));
}

TEST(ReadTextLine, ALineLongerThanTheBufferComesWhole) {
  std::string longLine(100000, 'q');
  std::vector<std::string> lines = ReadAll("s\n" + longLine + "\r\nt\n", false, 16);
  EXPECT_EQ(lines, (std::vector<std::string>{"s", longLine, "t"}));
}

TEST(ReadTextLine, WideLinesWithoutTheMark) {
  std::u16string text = u"\uFEFFab\r\n\u3042\n";
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  std::vector<std::string> lines = ReadAll(bytes, true, 16);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("a\0b\0", 4));
  EXPECT_EQ(lines[1], std::string("\x42\x30", 2));
}

tw::SortKey Key(int position, int length, char order = 'A', char type = 'S') {
  return tw::SortKey{position, length, order, type};
}

int Compare(const std::vector<tw::SortKey>& keys, const std::string& a, const std::string& b,
            bool fold = false) {
  tw::LineOrder order;
  order.keys = keys.data();
  order.keyCount = static_cast<int>(keys.size());
  order.foldCase = fold;
  tw::RecordView ra{reinterpret_cast<const unsigned char*>(a.data()), a.size()};
  tw::RecordView rb{reinterpret_cast<const unsigned char*>(b.data()), b.size()};
  return tw::CompareCurrentLines(order, false, ra, rb);
}

TEST(CompareCurrentLines, LinesWithoutTheirLineEnds) {
  // The record lengths exclude the line ends, so "abc" at the end of a file and "abc"
  // followed by CR LF are the same line.
  EXPECT_EQ(Compare({}, "abc", "abc"), 0);
  EXPECT_EQ(Compare({}, "abc", "abcd"), -1);
  EXPECT_EQ(Compare({}, "abcd", "abd"), -1);
  EXPECT_EQ(Compare({}, "foo", "foo\tbar"), -1);
  EXPECT_EQ(Compare({}, "ABC", "abc", true), 0);
  EXPECT_EQ(Compare({}, "ABC", "abc"), -1);
  EXPECT_EQ(Compare({Key(3, 5)}, "abcd", "abcdxyz"), -1);
  EXPECT_EQ(Compare({Key(5, 3)}, "ab", "abcdefg"), -1);
  EXPECT_EQ(Compare({Key(5, 3, 'D')}, "ab", "abcdefg"), 1);
  EXPECT_EQ(Compare({Key(1, 4, 'A', 'I')}, "12ab", "3xyz"), 1);
  EXPECT_EQ(Compare({Key(1, 4, 'A', 'Z')}, "12ab", "3xyz"), 1);
  EXPECT_EQ(Compare({Key(1, 1)}, "", "\t"), -1);
}

// Lines read from a file keep their NUL bytes, and the merge orders them as the sort
// does: a NUL in a key meets the zeros that pad the shorter line, a byte behind it
// still counts, and equal windows leave the order to the next key.
TEST(CompareCurrentLines, LinesWithNulBytesAsRead) {
  using namespace std::string_literals;
  std::vector<std::string> lines =
      ReadAll("00000001\0\0a\r\n00000002\0b\n00000003\n00000004\0\n"s, false, 16);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "00000001\0\0a"s);
  const std::vector<tw::SortKey> keys = {Key(9, 3), Key(1, 8)};
  std::sort(lines.begin(), lines.end(), [&keys](const std::string& a, const std::string& b) {
    return Compare(keys, a, b) < 0;
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"00000003", "00000004\0"s, "00000001\0\0a"s,
                                             "00000002\0b"s}));
}

TEST(CompareCurrentLines, WideUnitsWithCase) {
  std::u16string a = u"A";
  std::u16string b = u"a";
  tw::LineOrder order;
  order.foldCase = false;
  tw::RecordView ra{reinterpret_cast<const unsigned char*>(a.data()), 1};
  tw::RecordView rb{reinterpret_cast<const unsigned char*>(b.data()), 1};
  EXPECT_EQ(tw::CompareCurrentLines(order, true, ra, rb), -1);
  EXPECT_EQ(tw::CompareCurrentLines(order, true, rb, ra), 1);
}

struct KeyTextCase {
  const char* keyText;
  int result;
  int count;
  const char* report;  // after the masked time
};

TEST(ConvertLineweaveKeys, EmptyMeansWholeLinesAndTheColumnRules) {
  const std::vector<KeyTextCase> cases = {
      {"", 0, 0, ""},
      {"(3,5)[D;I](1,2)", 0, 2, ""},
      {"(1-2)", -1, 0, "◆T 開始カラムが指定されていません\n"},
      {"(4)", -1, 0, "◆T 比較する長さが指定されていません\n"},
      {"(1,65537)", -1, 0, "◆T カラムと長さの指定は1～65536の範囲で指定してください\n"},
      {"(1,2)(3)", -1, 0, "◆T カラムと長さの指定は1～65536の範囲で指定してください\n"},
      {"key(1,2)attr(D,S)", -1, 0, "◆T \"key(1,2)attr(D,S)\"の指定に誤りがあります\n"},
  };
  for (const KeyTextCase& c : cases) {
    tw::MergeSettings settings;
    settings.keyText = c.keyText;
    CapturedReport capture;
    EXPECT_EQ(tw::ConvertLineweaveKeys(&settings), c.result) << c.keyText;
    if (c.result == 0) {
      EXPECT_EQ(settings.keys.count, c.count) << c.keyText;
    }
    EXPECT_EQ(MaskTimes(capture.Text()), Console(c.report)) << c.keyText;
  }
}

TEST(TextLineFormat, TakesTheKeysOfTheSettings) {
  tw::MergeSettings settings;
  settings.keyText = "(2,1)[D]";
  ASSERT_EQ(tw::ConvertLineweaveKeys(&settings), 0);
  std::unique_ptr<tw::RecordFormat> format = tw::MakeTextLineFormat(settings);
  tw::MergeInput a;
  tw::MergeInput b;
  std::string x = "ab";
  std::string y = "ac";
  a.record = tw::RecordView{reinterpret_cast<const unsigned char*>(x.data()), 2};
  b.record = tw::RecordView{reinterpret_cast<const unsigned char*>(y.data()), 2};
  EXPECT_EQ(format->Compare(a, b), 1);
}

}  // namespace
