// Rowsift end to end on inputs that test the one key order: number keys over
// not-a-number texts, katakana under ignore case, and an input that ends inside
// quotes. Small fixtures show the exact output; larger inputs are sorted in one chunk
// and, with the smallest memory budget, in many runs merged by Rowweave, and both
// results must be the same.
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/rowsift/rowsift_fixture.h"

namespace rowsifttest {
namespace {

// Narrow records joined with CR LF, as the sort writes them.
std::string Lines(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + "\r\n";
  return text;
}

std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

struct OrderCase {
  const char* name;
  std::string input;
  std::vector<std::string> words;
  std::string output;
};

// Only decimal numbers are numbers: a text that the C library reads as not-a-number,
// infinity or a hexadecimal number counts as 0, like any text without a number; a
// decimal number too large for a double is infinity.
TEST_F(RowsiftTest, NotANumberCountsAsZero) {
  const std::string numbers =
      "A,3\nB,NaN\nC,1\nD,2\nE,Nancy\nF,-1\nG,inf\nH,0x10\nI,-nan\nJ,INFO\nK,1e999\n";
  const std::vector<std::string> ascending = {"F,-1",   "B,NaN",  "E,Nancy", "G,inf",
                                              "H,0x10", "I,-nan", "J,INFO",  "C,1",
                                              "D,2",    "A,3",    "K,1e999"};
  const std::vector<std::string> descending = {"K,1e999", "A,3",     "D,2",   "C,1",
                                               "B,NaN",   "E,Nancy", "G,inf", "H,0x10",
                                               "I,-nan",  "J,INFO",  "F,-1"};
  const OrderCase cases[] = {
      {"the header and NaN tie at 0",
       "id,score\nA,3\nB,NaN\nC,1\nD,2\n",
       {"key(2)attr(A;I)", "key(1)"},
       Lines({"B,NaN", "id,score", "C,1", "D,2", "A,3"})},
      {"ascending", numbers, {"key(2)attr(A;I)", "key(1)"}, Lines(ascending)},
      {"descending", numbers, {"key(2)attr(D;I)", "key(1)"}, Lines(descending)},
      {"the only key", "x,5\ny,nan\nz,-5\n", {"key(2)attr(A;I)"}, Lines({"z,-5", "y,nan", "x,5"})},
      {"wide",
       Utf16(u"\ufeff" + Widen(numbers)),
       {"key(2)attr(A;I)", "key(1)"},
       Utf16(u"\ufeff" + Widen(Lines(ascending)))},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(Sort(c.input, c.words), c.output) << c.name;
}

// Under ignore case the second byte of a Shift_JIS character is never folded:
// katakana keep the order they have without ignore case, and a second key decides
// only between records whose first keys are equal.
TEST_F(RowsiftTest, KatakanaUnderIgnoreCase) {
  const std::string sony = "\x83\x5c\x83\x6a\x81\x5b";           // SO NI (long vowel)
  const std::string apple = "\x83\x41\x83\x62\x83\x76\x83\x8b";  // A (small TSU) PU RU
  const std::string sakura = "\x83\x54\x83\x4e\x83\x89";         // SA KU RA
  const std::string a = "\x83\x41";                              // A
  const std::string di = "\x83\x61";                             // DI
  const OrderCase cases[] = {
      {"words",
       sony + ",1\n" + apple + ",2\n" + sakura + ",3\n",
       {"/I", "key(1)"},
       Lines({apple + ",2", sakura + ",3", sony + ",1"})},
      {"A and DI differ",
       di + ",1\n" + a + ",2\n",
       {"/I", "key(1,2)", "key(2)attr(D;I)"},
       Lines({a + ",2", di + ",1"})},
      {"letters around them fold",
       "Ab" + a + ",1\naB" + a + ",2\nab" + di + ",3\n",
       {"/I", "key(1,4)", "key(2)attr(D;I)"},
       Lines({"aB" + a + ",2", "Ab" + a + ",1", "ab" + di + ",3"})},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(Sort(c.input, c.words), c.output) << c.name;
}

// An input whose last record leaves its quotes open is refused with status 1, in one
// chunk and in many runs alike; nothing is written and no work file stays.
TEST_F(RowsiftTest, AnInputEndingInsideQuotesIsRefused) {
  std::string large;
  for (int i = 0; i < 150000; ++i) large += std::to_string(100000 + (i * 7919) % 90000) + ",xx\n";
  large += "0,\"never closed\n";
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> words;
  } cases[] = {
      {"small", "b\na,\"x\n", {"key(1)"}},
      {"no line end", "b\n\"x", {"key(1)"}},
      {"wide", Utf16(u"\ufeffb\r\na,\"x\r\n"), {"key(1)"}},
      {"one chunk", large, {"key(1)"}},
      {"many runs", large, {"key(1)", "/M", "1"}},
  };
  for (const auto& c : cases) {
    const std::string in = Write("in.csv", c.input);
    for (const char* output : {"out.csv", "stdout"}) {
      std::vector<std::string> args = {in, std::string(output) == "stdout" ? output : Path(output)};
      args.insert(args.end(), c.words.begin(), c.words.end());
      twtest::RunResult result = Run(args);
      EXPECT_EQ(result.status, 1) << c.name;
      std::vector<std::string> lines = SettingsLines(result);
      ASSERT_FALSE(lines.empty()) << c.name;
      EXPECT_EQ(lines.back(), ErrorLine("\"%s\"の最後のレコードの引用符が閉じていません", in))
          << c.name;
      EXPECT_EQ(result.out, "") << c.name;
      EXPECT_FALSE(Exists("out.csv")) << c.name;
      EXPECT_TRUE(WorkFolderEntries().empty()) << c.name;
    }
  }
}

// ------------------------------------------------- one chunk against many runs

// The checker's own reading of a number: its decimal start, 0 when it has none.
double NumberOf(const std::string& text) {
  return twtest::DecimalNumber(text);
}

// Splits a sorted output into its records (no quotes in these inputs).
std::vector<std::string> Records(const std::string& text) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    records.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

std::string FieldOf(const std::string& record, int n) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = record.find(',', start) + 1;
  return record.substr(start, record.find(',', start) - start);
}

class ManyRunsTest : public RowsiftTest {
 protected:
  void SetUp() override {
    RowsiftTest::SetUp();
    if (!twtest::FileExists(twtest::ProgramPath("Rowweave"))) GTEST_SKIP() << "no Rowweave";
  }

  // Sorts `input` in one chunk and with /M 1 (which must need several runs) and
  // returns the one-chunk result after checking that both are the same bytes.
  std::string SortBothWays(const std::string& input, std::vector<std::string> words) {
    EXPECT_GT(input.size(), 2000000u);
    const std::string one = Sort(input, words);
    words.push_back("/M");
    words.push_back("1");
    const std::string many = Sort(input, words);
    EXPECT_TRUE(one == many) << "one chunk and many runs differ";
    return one;
  }
};

// Numbers with three in ten fields not-a-number texts; the first field is unique, so
// the order is total and both results must be the same bytes.
TEST_F(ManyRunsTest, NotANumberFields) {
  std::mt19937 random(31);
  const char* const words[] = {"NaN", "nan", "Nancy", "-nan", "nan(1)"};
  std::string input;
  for (int i = 0; i < 200000; ++i) {
    input += "r" + std::to_string(i) + ",";
    if (random() % 10 < 3) {
      input += words[random() % 5];
    } else {
      input += std::to_string(static_cast<int>(random() % 2001) - 1000);
    }
    input += "\n";
  }
  const std::vector<std::string> sorted =
      Records(SortBothWays(input, {"key(2)attr(A;I)", "key(1)"}));
  ASSERT_EQ(sorted.size(), 200000u);
  int outOfOrder = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const double x = NumberOf(FieldOf(sorted[i - 1], 2));
    const double y = NumberOf(FieldOf(sorted[i], 2));
    if (x > y || (x == y && FieldOf(sorted[i - 1], 1) > FieldOf(sorted[i], 1))) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0);
}

// Katakana and ASCII letters under ignore case: the checker folds only bytes that are
// characters of their own, by the Shift_JIS rule.
TEST_F(ManyRunsTest, KatakanaUnderIgnoreCase) {
  std::mt19937 random(37);
  const char* const pieces[] = {"\x83\x41", "\x83\x61", "\x83\x54", "\x83\x74", "\x83\x5a",
                                "\x83\x7a", "A",        "a",        "Z",        "z"};
  std::string input;
  for (int i = 0; i < 180000; ++i) {
    std::string word;
    for (int k = 0; k < 3; ++k) word += pieces[random() % 10];
    input += word + "," + std::to_string(i) + "\n";
  }
  const std::vector<std::string> sorted =
      Records(SortBothWays(input, {"/I", "key(1,6)", "key(2)attr(A;I)"}));
  auto folded = [](const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto c = static_cast<unsigned char>(value[i]);
      if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
        out += value.substr(i, 2);
        ++i;
      } else {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
    }
    return out;
  };
  ASSERT_EQ(sorted.size(), 180000u);
  int outOfOrder = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const std::string x = folded(FieldOf(sorted[i - 1], 1));
    const std::string y = folded(FieldOf(sorted[i], 1));
    const bool later = x > y || (x == y && std::stol(FieldOf(sorted[i - 1], 2)) >
                                               std::stol(FieldOf(sorted[i], 2)));
    if (later) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0);
}

// A string key of the longest length (16,384 bytes, or units in a wide input) compares
// its last byte too: pairs of records that differ only there come out in the order of
// that byte, in one chunk and in many runs.
TEST_F(ManyRunsTest, TheLongestKeyComparesItsLastByte) {
  for (const bool wide : {false, true}) {
    std::string text;
    const int pairs = wide ? 60 : 110;
    for (int i = 0; i < pairs; ++i) {
      const std::string prefix = std::to_string(100 + i) + std::string(16380, 'p');
      text += prefix + "b,1\n" + prefix + "a,2\n";
    }
    const std::string input = wide ? Utf16(std::u16string(text.begin(), text.end())) : text;
    std::vector<std::string> words = {"key(1,16384)"};
    if (wide) words.push_back("/W");
    std::string sorted = SortBothWays(input, words);
    if (wide) {
      std::string narrow;
      for (std::size_t i = 0; i < sorted.size(); i += 2) narrow += sorted[i];
      sorted = narrow;
    }
    const std::vector<std::string> records = Records(sorted);
    ASSERT_EQ(records.size(), 2u * pairs) << wide;
    for (int i = 0; i < pairs; ++i) {
      EXPECT_EQ(records[2 * i].substr(16383), "a,2") << wide << " pair " << i;
      EXPECT_EQ(records[2 * i + 1].substr(16383), "b,1") << wide << " pair " << i;
    }
  }
}

// A work folder whose name holds a space is one word, also for the merge of many runs.
TEST_F(ManyRunsTest, AWorkFolderWithASpace) {
  const std::string folder = Path("work folder");
  ASSERT_TRUE(plat::CreateFolder(folder));
  std::string input;
  for (int i = 0; i < 250000; ++i) input += std::to_string((i * 7919) % 250000) + ",x\n";
  const std::string sorted = SortBothWays(input, {"key(1)attr(A;I)", "/T", folder});
  EXPECT_EQ(Records(sorted).size(), 250000u);
  EXPECT_EQ(sorted.substr(0, 10), "0,x\r\n1,x\r\n");
}

}  // namespace
}  // namespace rowsifttest
