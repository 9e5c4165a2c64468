// Rowsift's sorting end to end on small fixtures: line ends, quoting, missing
// fields, number keys, several keys, ignore case, delimiters, wide input and the
// output to standard output.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "tests/rowsift/rowsift_fixture.h"

namespace rowsifttest {
namespace {

struct SortCase {
  const char* name;
  std::string input;
  std::vector<std::string> words;
  std::string output;
};

TEST_F(RowsiftTest, NarrowSorts) {
  const SortCase cases[] = {
      {"LF becomes CR LF", "b\na\nc\n", {"key(1)"}, "a\r\nb\r\nc\r\n"},
      {"no final line end", "b\r\na", {"key(1)"}, "a\r\nb\r\n"},
      {"empty lines", "b\n\n\na\n", {"key(1)"}, "\r\n\r\na\r\nb\r\n"},
      {"one record", "x", {"key(1)"}, "x\r\n"},
      {"lone CR is data", "b\rz\r\na\r\r\nc\r", {"key(1)"}, "a\r\r\nb\rz\r\nc\r\r\n"},
      {"quoted delimiters and line ends",
       "\"b,1\",x\r\n\"a\r\nz\",y\r\n\"a\"\"q\",w\r\n",
       {"key(1)"},
       "\"a\r\nz\",y\r\n\"a\"\"q\",w\r\n\"b,1\",x\r\n"},
      {"key on a quoted field",
       "1,\"b,c\"\r\n2,\"a,z\"\r\n3,\" a\"\r\n",
       {"key(2)"},
       "3,\" a\"\r\n2,\"a,z\"\r\n1,\"b,c\"\r\n"},
      {"spaces around values", "1,  b\r\n2,a  \r\n", {"key(2)"}, "2,a  \r\n1,  b\r\n"},
      {"missing fields sort as empty",
       "1,a,z\r\n2\r\n3,b,y\r\n",
       {"key(3)"},
       "2\r\n3,b,y\r\n1,a,z\r\n"},
      {"missing field, next key reads its own",
       "1,b\r\n2\r\n3,a\r\n",
       {"key(3)", "key(2)attr(D)"},
       "1,b\r\n3,a\r\n2\r\n"},
      {"string key length",
       "abc,1\r\nab,2\r\nabd,3\r\n",
       {"key(1,3)"},
       "ab,2\r\nabc,1\r\nabd,3\r\n"},
      {"beyond the key length is not compared",
       "abX,1\r\nabA,2\r\n",
       {"key(1,2)", "key(2)attr(D)"},
       "abA,2\r\nabX,1\r\n"},
      {"descending strings", "ab\r\nabc\r\nb\r\n", {"key(1)attr(D)"}, "b\r\nabc\r\nab\r\n"},
      {"double-byte after ASCII",
       "\x82\xa0\r\nz\r\n\x83\x41\r\n",
       {"key(1)"},
       "z\r\n\x82\xa0\r\n\x83\x41\r\n"},
      {"I numbers",
       "10\r\n9\r\n-5\r\n\"1,234\"\r\nabc\r\n1e1x\r\n",
       {"key(1)attr(A;I)", "key(1)"},
       "-5\r\nabc\r\n\"1,234\"\r\n9\r\n10\r\n1e1x\r\n"},
      {"Z numbers",
       "\"1,234\"\r\n\"\\1,200\"\r\n\"-3,000.5\"\r\n1e3\r\n",
       {"key(1)attr(A;Z)"},
       "\"-3,000.5\"\r\n1e3\r\n\"\\1,200\"\r\n\"1,234\"\r\n"},
      {"descending numbers", "2\r\n10\r\n-1\r\n", {"key(1)attr(D;I)"}, "10\r\n2\r\n-1\r\n"},
      {"mixed keys",
       "b,2,x\r\na,2,y\r\nb,10,z\r\na,1,w\r\n",
       {"key(2)attr(D;I)", "key(1,1)attr(A;S)"},
       "b,10,z\r\na,2,y\r\nb,2,x\r\na,1,w\r\n"},
      {"three keys",
       "1,b,3\r\n1,a,2\r\n0,b,1\r\n1,a,1\r\n",
       {"key(1)attr(A;I)key(2,1)attr(D;S)key(3)attr(A;Z)"},
       "0,b,1\r\n1,b,3\r\n1,a,1\r\n1,a,2\r\n"},
      {"case matters without /I", "b,1\r\nB,2\r\na,3\r\n", {"key(1)"}, "B,2\r\na,3\r\nb,1\r\n"},
      {"ignore case",
       "b,1\r\nB,2\r\na,3\r\n",
       {"/I", "key(1)", "key(2)attr(D;I)"},
       "a,3\r\nB,2\r\nb,1\r\n"},
      {"ignore case folds before comparing", "_\r\nB\r\n", {"/I", "key(1)"}, "_\r\nB\r\n"},
      {"tab delimiter", "1\tb,z\r\n2\ta,z\r\n", {"key(2)", "{0x09}"}, "2\ta,z\r\n1\tb,z\r\n"},
      {"bar delimiter", "1|b\r\n2|a\r\n", {"key(2){|}"}, "2|a\r\n1|b\r\n"},
      {"NUL is data",
       std::string("b\0z\r\na\0y\r\n", 10),
       {"key(1)"},
       std::string("a\0y\r\nb\0z\r\n", 10)},
  };
  for (const SortCase& c : cases) {
    EXPECT_EQ(Sort(c.input, c.words), c.output) << c.name;
  }
}

TEST_F(RowsiftTest, WideSorts) {
  const SortCase cases[] = {
      {"mark kept", Utf16(u"\ufeffb,1\r\na,2\r\n"), {"key(1)"}, Utf16(u"\ufeffa,2\r\nb,1\r\n")},
      {"no mark with /W", Utf16(u"b,1\na,2"), {"/W", "key(1)"}, Utf16(u"a,2\r\nb,1\r\n")},
      {"units compare unsigned",
       Utf16(u"\ufeff\uff21\r\n\u3042\r\nz\r\n"),
       {"key(1)"},
       Utf16(u"\ufeffz\r\n\u3042\r\n\uff21\r\n")},
      {"U+FEFF is data after the start",
       Utf16(u"\ufeffb\r\n\ufeffa\r\nc\r\n"),
       {"key(1)"},
       Utf16(u"\ufeffb\r\nc\r\n\ufeffa\r\n")},
      {"quotes and lone CR",
       Utf16(u"\ufeff\"b\r\n1\",x\r\na\rq,y\r\n"),
       {"key(1)"},
       Utf16(u"\ufeffa\rq,y\r\n\"b\r\n1\",x\r\n")},
      {"numbers and ignore case has no effect",
       Utf16(u"\ufeffb,\"1,5\"\r\nB,7\r\na,1\r\n"),
       {"/I", "key(1,1)", "key(2)attr(D;Z)"},
       Utf16(u"\ufeffB,7\r\na,1\r\nb,\"1,5\"\r\n")},
      {"tab delimiter",
       Utf16(u"\ufeff1\tb\r\n2\ta\r\n"),
       {"key(2){0x09}"},
       Utf16(u"\ufeff2\ta\r\n1\tb\r\n")},
  };
  for (const SortCase& c : cases) {
    EXPECT_EQ(Sort(c.input, c.words), c.output) << c.name;
  }
}

TEST_F(RowsiftTest, StandardOutput) {
  // Narrow: the bytes as they were, with CR LF.
  EXPECT_EQ(SortToStdout("b,\x82\xa0\na,\x8a\xbf\n", {"key(1)"}), "a,\x8a\xbf\r\nb,\x82\xa0\r\n");
  // Wide: code page 932 without the mark; a space for a character without a CP932
  // form (e with acute) and for each half of a surrogate pair.
  EXPECT_EQ(SortToStdout(Utf16(u"\ufeffb,\u00e9\r\na,\u3042\U0001F600\r\n"), {"key(1)"}),
            "a,\x82\xa0  \r\nb, \r\n");
  EXPECT_EQ(SortToStdout(Utf16(u"y\nx\n"), {"/W", "key(1)"}), "x\r\ny\r\n");
  EXPECT_FALSE(Exists("stdout"));
  // Settings go to standard error only.
  twtest::RunResult result = Run({Write("in.csv", "a\n"), "stdout", "key(1)"});
  EXPECT_EQ(result.out, "a\r\n");
  EXPECT_EQ(SettingsLines(result)[1], Message("◇標準出力に出力します"));
}

// A carriage return in front of the line feed of a record that ends inside quotes is
// part of the quoted field; it is kept.
TEST_F(RowsiftTest, QuotedLineEndsAreKeptWhole) {
  EXPECT_EQ(Sort("\"b\r\n\r\n\"\r\n\"a\r\"\r\n", {"key(1)"}), "\"a\r\"\r\n\"b\r\n\r\n\"\r\n");
}

// Keys without a length whose values end around the 8 bytes of a row's sort key: rows
// whose keys the sort key holds whole and rows with key entries meet with equal sort
// keys (values of 7, 8 and 9 bytes that share their first 8, NUL bytes inside and at
// the end, which the key's zero padding makes the same as no byte). In one chunk and
// in many runs, against a stable sort by the values with their final NULs taken off.
TEST_F(RowsiftTest, KeysAroundTheEightBytesOfTheSortKey) {
  const std::vector<std::string> values = {"ABCDEFG",
                                           "ABCDEFGH",
                                           "ABCDEFGHI",
                                           "ABCDEFGG",
                                           "ABCDEFGHA",
                                           std::string("ABCDEFGH\0", 9),
                                           std::string("ABCDEFG\0", 8),
                                           std::string("ABCDEFG\0H", 9),
                                           std::string("ABCDEFGH\0I", 10),
                                           "ABCDEF",
                                           "ABCDEFGH\x01",
                                           "ABCDEFGH\xff",
                                           "",
                                           "ABCDEFGHIJKLMNOP"};
  std::mt19937 random(8);
  std::vector<std::pair<std::string, std::string>> records;  // key without final NULs, record
  std::string input;
  while (input.size() < 2500000) {
    const std::string& value = values[random() % values.size()];
    std::string record = std::to_string(records.size()) + "," + value + ",x";
    std::string key = value;
    while (!key.empty() && key.back() == '\0') key.pop_back();
    records.emplace_back(key, record);
    input += record + "\r\n";
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string expected;
  for (const auto& r : records) expected += r.second + "\r\n";
  EXPECT_TRUE(Sort(input, {"key(2)"}) == expected) << "one chunk";
  EXPECT_TRUE(Sort(input, {"key(2)", "/M", "1"}) == expected) << "many runs";
  std::string unique;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == 0 || records[i].first != records[i - 1].first) unique += records[i].second + "\r\n";
  }
  EXPECT_TRUE(Sort(input, {"key(2)", "/U"}) == unique) << "unique";
}

// Encoded keys of 10 bytes whose last two are not zeros: an empty string key (its two
// zeros) and a number key whose values differ only in their lowest bytes. Such rows
// need their key entries; a row that kept only its sort key would find them equal.
TEST_F(RowsiftTest, NumbersThatDifferBeyondTheSortKeyAfterAnEmptyKey) {
  const std::vector<std::string> numbers = {"1.0000000000000004", "1", "0.9999999999999999",
                                            "1.0000000000000002", "2"};
  std::vector<std::pair<double, std::string>> records;
  std::string input;
  for (int i = 0; i < 400; ++i) {
    const std::string& number = numbers[(i * 7 + i / 5) % numbers.size()];
    std::string record = std::to_string(i) + "," + number + ",";
    records.emplace_back(std::strtod(number.c_str(), nullptr), record);
    input += record + "\r\n";
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string expected;
  for (const auto& r : records) expected += r.second + "\r\n";
  EXPECT_EQ(Sort(input, {"key(3)key(2)attr(A;I)"}), expected);
}

}  // namespace
}  // namespace rowsifttest
