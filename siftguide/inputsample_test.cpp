// Tests of the input examination: character codes, the first line as a code page 932
// sample, field counts and fields, and the proposed output name.
#include "siftguide/inputsample.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/testsupport.h"

namespace guide {
namespace {

struct ExamineCase {
  const char* what;
  std::string bytes;
  int code;
  std::string line;
  int fields;  // under ","
};

// "テスト" and "名前" in code page 932, and in UTF-8 and UTF-16LE.
const std::string kTestSjis = "\x83\x65\x83\x58\x83\x67";
const std::string kNameUtf8 = "\xE5\x90\x8D\xE5\x89\x8D";
const std::string kNameSjis = "\x96\xBC\x91\x4F";
const std::string kNameUtf16 = std::string("\x0D\x54\x4D\x52", 4);

std::string Wide(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

const ExamineCase kExamineCases[] = {
    {"Shift_JIS, quoted comma, CR LF", "abc,\"x,y\"," + kTestSjis + "\r\nnext,1\r\n", kNoMark,
     "abc,\"x,y\"," + kTestSjis, 3},
    {"two bytes and CR LF", "ab\r\nc\r\n", kNoMark, "ab", 1},
    {"a lone CR inside the line stays", "a\rb\nc\n", kNoMark, "a\rb", 1},
    {"only a line end", "\r\nabc\n", kNoMark, "", 0},
    {"no line feed at all", "a,b,c", kNoMark, "", 0},
    {"empty file", "", kNoMark, "", 0},
    {"FF then not FE", "\xFF\x41,b\n", kNoMark, "\xFF\x41,b", 2},
    {"UTF-8 mark", "\xEF\xBB\xBF" + kNameUtf8 + ",x\r\n", kUtf8, kNameSjis + ",x", 2},
    {"UTF-8 character that code page 932 lacks",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9,1\n",
     kUtf8, "caf?,1", 2},
    {"UTF-8 mark, malformed byte",
     "\xEF\xBB\xBF"
     "a\x80z\n",
     kUtf8, "a?z", 1},
    {"UTF-16LE mark", "\xFF\xFE" + kNameUtf16 + Wide(",b\r\n"), kUtf16Le, kNameSjis + ",b", 2},
    {"UTF-16LE unit that code page 932 lacks becomes a space",
     "\xFF\xFE" + Wide("caf") + std::string("\xE9\x00", 2) + Wide(",1\n"), kUtf16Le, "caf ,1", 2},
    {"UTF-16LE without line feed", "\xFF\xFE" + Wide("abc"), kUtf16Le, "", 0},
    {"UTF-16LE mark only", "\xFF\xFE", kUtf16Le, "", 0},
    {"UTF-8 without a mark", kNameUtf8 + ",x\r\n" + kNameUtf8 + "\n", kUtf8NoMark, kNameSjis + ",x",
     2},
    {"ASCII only is no evidence of UTF-8", "abc,d\n", kNoMark, "abc,d", 2},
    {"a Shift_JIS byte after UTF-8 characters", kNameUtf8 + ",x\n\x83\x65\n", kNoMark,
     kNameUtf8 + ",x", 2},
};

class ExamineInputTest : public ::testing::TestWithParam<ExamineCase> {};

TEST_P(ExamineInputTest, FindsCodeSampleAndFields) {
  const ExamineCase& c = GetParam();
  twtest::TempFolder folder;
  const std::string path = folder.File("in.csv");
  twtest::WriteFileBytes(path, c.bytes);
  InputSample sample = ExamineInput(path, ',', true);
  EXPECT_EQ(sample.characterCode, c.code) << c.what;
  EXPECT_EQ(sample.line, c.line) << c.what;
  EXPECT_EQ(sample.Length(), static_cast<int>(c.line.size())) << c.what;
  EXPECT_EQ(sample.fieldCount, c.fields) << c.what;
  // The text page counts no fields.
  EXPECT_EQ(ExamineInput(path, ',', false).fieldCount, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Files, ExamineInputTest, ::testing::ValuesIn(kExamineCases));

TEST(ExamineInput, ReadsOnlyTheFirst65535Bytes) {
  twtest::TempFolder folder;
  const std::string path = folder.File("long.txt");
  // A line feed as the last byte read is found; one byte later it is not.
  twtest::WriteFileBytes(path, std::string(65534, 'a') + "\nrest\n");
  EXPECT_EQ(ExamineInput(path, ',', false).Length(), 65534);
  twtest::WriteFileBytes(path, std::string(65535, 'a') + "\nrest\n");
  InputSample sample = ExamineInput(path, ',', true);
  EXPECT_EQ(sample.characterCode, kNoMark);
  EXPECT_EQ(sample.Length(), 0);
  EXPECT_EQ(sample.fieldCount, 0);
}

// UTF-8 without a mark: well-formed sequences with at least one multibyte character.
// A sample that fills the read may end inside a character.
TEST(IsUtf8Text, AcceptsOnlyWellFormedUtf8WithMultibyteCharacters) {
  struct Case {
    std::string bytes;
    bool cut;
    bool utf8;
  };
  const Case cases[] = {
      {"plain ASCII", false, false},
      {"\xC3\xA9", false, true},  // é
      {"\xE3\x81\x82"
       "a",
       false, true},                               // あa
      {"\xF0\x9F\x98\x80", false, true},           // a four-byte character
      {"\xC0\xAF", false, false},                  // overlong "/"
      {"\xE0\x80\xAF", false, false},              // overlong three-byte form
      {"\xED\xA0\x80", false, false},              // a surrogate
      {"\xF4\x90\x80\x80", false, false},          // past U+10FFFF
      {"\x82\xA0", false, false},                  // Shift_JIS "あ": a lone second byte
      {"\x83\x65\x83\x58\x83\x67", false, false},  // Shift_JIS "テスト"
      {"\xB1\xB2", false, false},                  // half-width katakana "ｱｲ"
      {"\xE3\x81\x82\xE3\x81", false, false},      // cut short in a whole file
      {"\xE3\x81\x82\xE3\x81", true, true},        // cut by the end of the sample
      {"\xE3\x81", true, false},                   // nothing whole before the cut
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUtf8Text(c.bytes, c.cut), c.utf8) << c.bytes;
  }
}

// Shift_JIS text of every kind of double-byte character is never taken for UTF-8: its
// hiragana and katakana begin with 0x82 and 0x83, which begin no UTF-8 character.
TEST(IsUtf8Text, ShiftJisTextIsNotUtf8) {
  const std::string sjis =
      "\x93\x8C\x8B\x9E,\x82\xA0\x82\xA2\x82\xA4,\x83\x41\x83\x43,\x95\x5C,"
      "\xB1\xB2\xB3,\x81\x40\x81\x41\r\n";  // 東京,あいう,アイ,表,ｱｲｳ,"　、"
  EXPECT_FALSE(IsUtf8Text(sjis, false));
  EXPECT_FALSE(IsUtf8Text(sjis + sjis, true));
}

struct HeaderCase {
  const char* first;
  const char* second;
  char delimiter;
  bool header;
};

const HeaderCase kHeaderCases[] = {
    {"name,amount", "sato,100", ',', true},
    {"id,name", "\"1,001\",sato", ',', true},  // a quoted number with a thousands comma
    {"code,price,note", "A-1,-12.5,", ',', true},
    {"b,2", "a,1", ',', false},               // a number in the first line: data
    {"name,city", "sato,tokyo", ',', false},  // no number below: nothing to go by
    {"name,amount", "", ',', false},          // no second line
    {"total,", "x,5", ',', false},            // the number stands under an empty field
    {"ID  NAME   AMOUNT", "0001 sato   120", ' ', true},
    {"0001 sato 120", "0002 kato 90", ' ', false},
};

class LooksLikeHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(LooksLikeHeaderTest, GuessesFromTheFirstTwoLines) {
  const HeaderCase& c = GetParam();
  EXPECT_EQ(LooksLikeHeader(c.first, c.second, c.delimiter), c.header)
      << c.first << " / " << c.second;
}

INSTANTIATE_TEST_SUITE_P(Lines, LooksLikeHeaderTest, ::testing::ValuesIn(kHeaderCases));

TEST(ExamineInput, GuessesTheHeaderOfEveryKindOfFile) {
  twtest::TempFolder folder;
  const std::string path = folder.File("h.csv");
  const std::string wide = std::string("\xFF\xFE") + Wide("name,n\r\nsato,5\r\n");
  const std::string marked = "\xEF\xBB\xBF" + std::string("name,n\nsato,5\n");
  const std::string files[] = {"name,n\r\nsato,5\r\n", marked, wide};
  for (const std::string& bytes : files) {
    twtest::WriteFileBytes(path, bytes);
    InputSample sample = ExamineInput(path, ',', true);
    EXPECT_TRUE(sample.headerLikely) << bytes;
    EXPECT_EQ(sample.secondLine, "sato,5") << bytes;
  }
  twtest::WriteFileBytes(path, "b,2\na,1\n");
  EXPECT_FALSE(ExamineInput(path, ',', true).headerLikely);
  // The text page splits at spaces.
  twtest::WriteFileBytes(path, "code qty\nA1   12\n");
  EXPECT_TRUE(ExamineInput(path, ',', false).headerLikely);
  EXPECT_FALSE(ExamineInput(path, ',', true).headerLikely);
}

TEST(ExamineInput, WhatCannotBeReadIsUnreadable) {
  twtest::TempFolder folder;
  EXPECT_EQ(ExamineInput(folder.File("missing.csv"), ',', true).characterCode, kUnreadable);
  EXPECT_EQ(ExamineInput(folder.path(), ',', true).characterCode, kUnreadable);
  EXPECT_EQ(ExamineInput("", ',', true).characterCode, kUnreadable);
}

TEST(ExamineInput, CountsFieldsUnderTheGivenDelimiter) {
  twtest::TempFolder folder;
  const std::string path = folder.File("in.tsv");
  twtest::WriteFileBytes(path, "a\tb,c\t\"d\te\"\n");
  EXPECT_EQ(ExamineInput(path, '\t', true).fieldCount, 3);
  EXPECT_EQ(ExamineInput(path, ',', true).fieldCount, 2);
}

struct FieldCase {
  std::string line;
  int n;
  char delimiter;
  bool found;
  std::string field;
};

const FieldCase kFieldCases[] = {
    {"a,b", 1, ',', true, "a"},
    {"a,b", 2, ',', true, "b"},
    {"a,b", 3, ',', false, ""},
    {"a,b", 0, ',', false, ""},
    {"", 1, ',', false, ""},
    {"a,\"b,c\",d", 2, ',', true, "b,c"},
    {"a,\"b,c\",d", 3, ',', true, "d"},
    {"a,,b", 2, ',', true, ""},
    {"a,", 2, ',', true, ""},
    {" \"x\"\"y\" ", 1, ',', true, "x\"y"},
    {"\"", 1, ',', true, ""},
    {"  padded  ,b", 1, ',', true, "padded"},
    {"\ttab\t,b", 1, ',', true, "\ttab\t"},
    {"a\r\n", 1, ',', true, "a"},
    {"x\ty", 2, '\t', true, "y"},
    // The scan is byte by byte: the second byte of "ソ" (83 5C) is a delimiter "\".
    {"a\x83\x5C"
     "b",
     2, '\\', true, "b"},
};

class ExtractSampleFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ExtractSampleFieldTest, TakesTheField) {
  const FieldCase& c = GetParam();
  std::string field = "stale";
  EXPECT_EQ(ExtractSampleField(c.line, c.n, c.delimiter, &field), c.found);
  EXPECT_EQ(field, c.field);
  // Field count and extraction agree: fields 1..count succeed, count+1 fails.
  int count = CountSampleFields(c.line, c.delimiter);
  if (count > 0) {
    EXPECT_TRUE(ExtractSampleField(c.line, count, c.delimiter, &field));
  }
  EXPECT_FALSE(ExtractSampleField(c.line, count + 1, c.delimiter, &field));
}

INSTANTIATE_TEST_SUITE_P(Lines, ExtractSampleFieldTest, ::testing::ValuesIn(kFieldCases));

struct NameCase {
  std::string input;
  bool windows;
  std::string expected;
};

// "表" is 95 5C in code page 932: its second byte is no separator on Windows.
const NameCase kNameCases[] = {
    {"C:\\data\\sales.csv", true, "C:\\data\\sales_153012.csv"},
    {"sales.csv", true, ".\\sales_153012.csv"},
    {"C:\\in\\data", true, "C:\\in\\data_153012"},
    {"C:\\in\\.profile", true, "C:\\in\\_153012.profile"},
    {"C:\\a.b\\c.tar.gz", true, "C:\\a.b\\c.tar_153012.gz"},
    {"C:\\\x95\x5C\\x.csv", true, "C:\\\x95\x5C\\x_153012.csv"},
    {"\x95\x5C.csv", true, ".\\\x95\x5C_153012.csv"},
    {"C:/data/sales.csv", true, "C:/data/sales_153012.csv"},
    {"C:\\\x83\x5C\x97\x5C.csv", true, "C:\\\x83\x5C\x97\x5C_153012.csv"},
    {"/home/u/a.b.csv", false, "/home/u/a.b_153012.csv"},
    {"dir.d/file", false, "dir.d/file_153012"},
    {"sales.csv", false, "./sales_153012.csv"},
};

class ProposeOutputNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ProposeOutputNameTest, PutsTheTimeBeforeTheExtension) {
  const NameCase& c = GetParam();
  EXPECT_EQ(ProposeOutputName(c.input, TimeOfDay{15, 30, 12}, c.windows), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ProposeOutputNameTest, ::testing::ValuesIn(kNameCases));

TEST(ProposeOutputName, PadsTheTimeAndKeepsTheWholePath) {
  EXPECT_EQ(ProposeOutputName("a.csv", TimeOfDay{7, 5, 9}, true), ".\\a_070509.csv");
  std::string longPath = "C:\\" + std::string(300, 'x') + ".csv";
  EXPECT_EQ(ProposeOutputName(longPath, TimeOfDay{0, 0, 0}, true),
            "C:\\" + std::string(300, 'x') + "_000000.csv");
}

}  // namespace
}  // namespace guide
