// The differential test of the sort: random CSV inputs (Shift_JIS with double-byte
// characters, katakana whose second bytes are ASCII letters, quoted fields holding
// delimiters, doubled quotes and line ends, missing fields, numbers with thousands
// separators, not-a-number, infinity and hexadecimal texts, LF and CR LF line ends,
// UTF-16 with and without a byte-order mark) are sorted by Rowsift with the smallest
// memory budget (many runs, merged by Rowweave; in the heavy runs one case large
// enough for a staged merge) and in one chunk. Both outputs must be the same bytes:
// the input's records stably sorted (records with equal keys in input order), which
// the checker's model confirms. An input whose last record leaves its quotes open must
// be refused alike by both.
//
// The checker is independent of the programs: it splits records and fields and
// builds the keys by itself (strtod of a number's decimal start, a text without one,
// "nan", "inf" and "0x1A" too, taken as 0;
// under ignore case only bytes that are characters of their own by the Shift_JIS
// rule are folded) and confirms that each output is in key order and a permutation
// of the input, and that it is the input stably sorted by those keys.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/merge/merge_fixture.h"

namespace {

using mergetest::MergeFolder;

// ---------------------------------------------------------------- the generator

// A character of the generated text in both encodings.
struct Char {
  const char* narrow;  // Shift_JIS bytes
  std::uint16_t unit;  // UTF-16 unit
};

// Letters that cannot start a number word of strtod (no a, e, f, i, n, x), digits,
// and double-byte characters, two of them with the trail byte 0x5C and five katakana
// whose trail bytes are capital (A 83 41, SA 83 54, ZE 83 5A) or small (DI 83 61, MI
// 83 7A) ASCII letters. Number words come from the number fields.
const Char kChars[] = {
    {"B", 'B'},           {"C", 'C'},           {"D", 'D'},           {"G", 'G'},
    {"K", 'K'},           {"M", 'M'},           {"Q", 'Q'},           {"b", 'b'},
    {"c", 'c'},           {"d", 'd'},           {"g", 'g'},           {"k", 'k'},
    {"m", 'm'},           {"q", 'q'},           {"0", '0'},           {"1", '1'},
    {"5", '5'},           {"9", '9'},           {"-", '-'},           {".", '.'},
    {"/", '/'},           {"\x82\xA0", 0x3042}, {"\x8A\xBF", 0x6F22}, {"\x95\x5C", 0x8868},
    {"\x83\x5C", 0x30BD}, {"\xB1", 0xFF71},     {"\x83\x41", 0x30A2}, {"\x83\x54", 0x30B5},
    {"\x83\x5A", 0x30BC}, {"\x83\x61", 0x30C2}, {"\x83\x7A", 0x30DF},
};

class Generator {
 public:
  Generator(unsigned seed, bool wide, char delimiter)
      : random_(seed), wide_(wide), delimiter_(delimiter) {}

  // Appends records until the text holds about `bytes` bytes; with `openQuote` the
  // last record opens a quote that is never closed.
  std::string Make(std::size_t bytes, bool byteOrderMark, bool openQuote = false) {
    std::string text;
    if (byteOrderMark) text = "\xFF\xFE";
    while (text.size() < bytes) AppendRecord(&text);
    if (openQuote) {
      Text(3, &text);
      Ascii(std::string(1, delimiter_) + "\"", &text);
      Text(2, &text);
      Ascii(Pick(2) == 0 ? "\r\n" : "", &text);
      return text;
    }
    if (Pick(3) == 0) {  // a last record without a line end
      AppendRecord(&text);
      text.resize(text.size() - (wide_ ? 2 : 1));
      if (text.size() >= (wide_ ? 2u : 1u) && Last(text) == '\r') {
        text.resize(text.size() - (wide_ ? 2 : 1));
      }
    }
    return text;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  char Last(const std::string& text) const { return text[text.size() - (wide_ ? 2 : 1)]; }

  void Ascii(const std::string& ascii, std::string* out) const {
    for (char c : ascii) {
      *out += c;
      if (wide_) *out += '\0';
    }
  }

  void AppendChar(const Char& c, std::string* out) const {
    if (wide_) {
      *out += static_cast<char>(c.unit & 0xFF);
      *out += static_cast<char>(c.unit >> 8);
    } else {
      *out += c.narrow;
    }
  }

  void Text(int length, std::string* out) {
    for (int i = 0; i < length; ++i)
      AppendChar(kChars[Pick(sizeof kChars / sizeof kChars[0])], out);
  }

  void Number(std::string* out) {
    long value = std::uniform_int_distribution<long>(-3000000, 3000000)(random_);
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (Pick(8) == 0) {  // what the C library reads as not-a-number, infinity, hexadecimal
      const char* words[] = {"NaN", "nan",       "-nan", "Nancy", "nan(12)",
                             "inf", "-Infinity", "0x1A", "-0x10"};
      Ascii(words[Pick(9)], out);
      return;
    }
    switch (Pick(5)) {
      case 0: {  // thousands separators, quoted
        std::string grouped;
        for (std::size_t i = 0; i < digits.size(); ++i) {
          if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
          grouped += digits[i];
        }
        Ascii("\"" + std::string(value < 0 ? "-" : "") + grouped + "\"", out);
        break;
      }
      case 1:
        Ascii(" " + std::to_string(value % 1000) + "." + std::to_string(Pick(100)) + " ", out);
        break;
      case 2:
        Ascii(std::to_string(value % 50), out);  // many equal numbers
        break;
      default:
        Ascii(std::to_string(value), out);
    }
  }

  void QuotedText(std::string* out) {
    Ascii("\"", out);
    Text(Pick(3), out);
    const char* inner[] = {",", "\r\n", "\"\"", "|", " "};
    Ascii(inner[Pick(5)], out);
    Text(Pick(3), out);
    Ascii("\"", out);
  }

  void Field(std::string* out) {
    switch (Pick(6)) {
      case 0:
      case 1:
        Text(Pick(2) == 0 ? Pick(3) : Pick(7), out);  // short values: many ties
        break;
      case 2:
      case 3:
        Number(out);
        break;
      case 4:
        QuotedText(out);
        break;
      default:
        Ascii(Pick(2) == 0 ? "" : "  ", out);
        Text(Pick(4), out);
    }
  }

  void AppendRecord(std::string* out) {
    if (Pick(200) == 0) {  // an empty line
      Ascii("\r\n", out);
      return;
    }
    int fields = 1 + Pick(6);
    for (int f = 0; f < fields; ++f) {
      if (f > 0) Ascii(std::string(1, delimiter_), out);
      Field(out);
    }
    Ascii(Pick(5) == 0 ? "\n" : "\r\n", out);
  }

  std::mt19937 random_;
  bool wide_;
  char delimiter_;
};

// ---------------------------------------------------------------- the checker

// A record of a file: its units (bytes of narrow text, 16-bit units of wide text).
struct Record {
  const unsigned char* at;
  std::size_t units;
  bool wide;
  std::uint32_t Unit(std::size_t i) const {
    return wide ? static_cast<std::uint32_t>(at[2 * i] | (at[2 * i + 1] << 8)) : at[i];
  }
  std::string Bytes() const {
    return std::string(reinterpret_cast<const char*>(at), units * (wide ? 2 : 1));
  }
};

// Splits a file into records: a line feed ends a record unless the quotes read so far
// are odd; the record is without the line feed and a CR right before it. A leading
// byte-order mark of wide text is skipped and reported.
std::vector<Record> SplitRecords(const std::string& file, bool wide, bool* mark) {
  std::vector<Record> records;
  const unsigned char* base = reinterpret_cast<const unsigned char*>(file.data());
  std::size_t size = wide ? file.size() / 2 : file.size();
  Record all{base, size, wide};
  std::size_t start = 0;
  *mark = wide && size > 0 && all.Unit(0) == 0xFEFF;
  if (*mark) start = 1;
  int quotes = 0;
  for (std::size_t i = start; i < size; ++i) {
    std::uint32_t u = all.Unit(i);
    if (u == '"') quotes ^= 1;
    if (u != '\n' || quotes) continue;
    std::size_t end = i;
    if (end > start && all.Unit(end - 1) == '\r') --end;
    records.push_back({base + (wide ? 2 * start : start), end - start, wide});
    start = i + 1;
  }
  if (start < size) records.push_back({base + (wide ? 2 * start : start), size - start, wide});
  return records;
}

struct Key {
  int field;   // from 1
  int length;  // units of a string key
  bool descending;
  char type;  // 'S', 'I' or 'Z'
};

struct KeyOrder {
  std::vector<Key> keys;
  std::uint32_t delimiter = ',';
  bool foldCase = false;  // narrow "/I"
};

// The value of field n, unquoted and trimmed as the CSV programs take it; false when
// the record has no field n.
bool FieldValue(const Record& r, int n, std::uint32_t delimiter, std::vector<std::uint32_t>* out) {
  out->clear();
  int field = 1;
  bool quoted = false;
  std::size_t begin = 0;
  std::size_t end = r.units;
  bool found = false;
  for (std::size_t i = 0; i < r.units; ++i) {
    std::uint32_t u = r.Unit(i);
    if (u == '"') quoted = !quoted;
    if (u == delimiter && !quoted) {
      if (field == n) {
        end = i;
        found = true;
        break;
      }
      ++field;
      begin = i + 1;
    }
  }
  if (!found && field != n) return false;
  while (end > begin && (r.Unit(end - 1) == '\r' || r.Unit(end - 1) == '\n')) --end;
  while (begin < end && r.Unit(begin) == ' ') ++begin;
  while (end > begin && r.Unit(end - 1) == ' ') --end;
  if (end > begin && r.Unit(begin) == '"' && r.Unit(end - 1) == '"') {
    ++begin;
    if (end > begin) --end;
  }
  for (std::size_t i = begin; i < end; ++i) {
    std::uint32_t u = r.Unit(i);
    if (u == '"') {
      if (i + 1 < end && r.Unit(i + 1) == '"') {
        out->push_back(u);
        ++i;
      } else if (!r.wide) {
        out->push_back(u);
      }
      continue;
    }
    out->push_back(u);
  }
  if (out->size() > 16384) out->resize(16384);
  return true;
}

double NumberOf(const std::vector<std::uint32_t>& value, bool keepDigitsOnly) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    std::uint32_t u = value[i];
    if (keepDigitsOnly) {
      if (i >= 256) break;
      if (u == '+' || u == '-' || u == '.' || (u >= '0' && u <= '9')) text += static_cast<char>(u);
    } else {
      if (u > 0x7F) break;
      text += static_cast<char>(u);
    }
  }
  return twtest::DecimalNumber(text);
}

// Orders two records by the keys: -1, 0 or 1.
// Under ignore case, narrow: the capital letters of a value that are characters of
// their own (not the second byte of a Shift_JIS character) as small letters.
void FoldLetters(std::vector<std::uint32_t>* value) {
  for (std::size_t i = 0; i < value->size(); ++i) {
    std::uint32_t& u = (*value)[i];
    if ((u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC)) {
      ++i;  // a lead byte: the next byte belongs to its character
    } else if (u >= 'A' && u <= 'Z') {
      u += 'a' - 'A';
    }
  }
}

int CompareByKeys(const KeyOrder& order, const Record& a, const Record& b) {
  std::vector<std::uint32_t> x, y;
  for (const Key& key : order.keys) {
    FieldValue(a, key.field, order.delimiter, &x);
    FieldValue(b, key.field, order.delimiter, &y);
    if (order.foldCase && !a.wide && key.type == 'S') {
      FoldLetters(&x);
      FoldLetters(&y);
    }
    int r = 0;
    if (key.type == 'S') {
      for (int i = 0; i < key.length && r == 0; ++i) {
        std::uint32_t p = i < static_cast<int>(x.size()) ? x[i] : 0;
        std::uint32_t q = i < static_cast<int>(y.size()) ? y[i] : 0;
        r = p < q ? -1 : (p > q ? 1 : 0);
      }
    } else {
      double p = NumberOf(x, key.type == 'Z');
      double q = NumberOf(y, key.type == 'Z');
      r = p < q ? -1 : (p > q ? 1 : 0);
    }
    if (r != 0) return key.descending ? -r : r;
  }
  return 0;
}

// A fingerprint of a multiset of records: the count and two sums of record hashes, so
// that a lost, doubled or changed record shows without sorting millions of records.
struct Fingerprint {
  std::size_t count = 0;
  std::uint64_t sum1 = 0;
  std::uint64_t sum2 = 0;
  bool operator==(const Fingerprint& o) const {
    return count == o.count && sum1 == o.sum1 && sum2 == o.sum2;
  }
};

Fingerprint FingerprintOf(const std::vector<Record>& records) {
  Fingerprint f;
  for (const Record& r : records) {
    std::uint64_t h = 1469598103934665603ULL;
    std::size_t bytes = r.units * (r.wide ? 2 : 1);
    for (std::size_t i = 0; i < bytes; ++i) h = (h ^ r.at[i]) * 1099511628211ULL;
    std::uint64_t z = h + 0x9E3779B97F4A7C15ULL * (bytes + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    ++f.count;
    f.sum1 += h;
    f.sum2 += z ^ (z >> 31);
  }
  return f;
}

// Checks that `output` is the input's records in key order.
void CheckSorted(const KeyOrder& order, const std::vector<Record>& input,
                 const std::vector<Record>& output, const std::string& what) {
  ASSERT_EQ(output.size(), input.size()) << what;
  for (std::size_t i = 1; i < output.size(); ++i) {
    ASSERT_LE(CompareByKeys(order, output[i - 1], output[i]), 0)
        << what << ": record " << i << " is out of order";
  }
  EXPECT_TRUE(FingerprintOf(input) == FingerprintOf(output)) << what << ": records lost or changed";
}

// Checks that `output` is the model of the stable sort: the input's records stably
// sorted by the checker's keys, so records with equal keys keep their input order.
void CheckStableOrder(const KeyOrder& order, const std::vector<Record>& input,
                      const std::vector<Record>& output, const std::string& what) {
  std::vector<Record> model = input;
  std::stable_sort(model.begin(), model.end(), [&order](const Record& a, const Record& b) {
    return CompareByKeys(order, a, b) < 0;
  });
  ASSERT_EQ(output.size(), model.size()) << what;
  for (std::size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(output[i].Bytes(), model[i].Bytes())
        << what << ": record " << i << " is not the record of its place in the stable order";
  }
}

// ---------------------------------------------------------------- the test

struct DiffCase {
  const char* name;
  std::size_t bytes;  // input size
  bool wide, mark;    // UTF-16 input, with a byte-order mark
  char delimiter;
  std::vector<std::string> words;  // key text and options for Rowsift
  KeyOrder order;                  // the same keys for the checker
  bool heavy;                      // the large case: over 256 runs, a staged merge
};

class RowsiftDifferentialTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(RowsiftDifferentialTest, ManyRunsGiveTheBytesOfOneChunk) {
  const DiffCase& c = GetParam();
  // The large case runs in the heavy runs only (the native build without sanitizers);
  // staged merges are covered elsewhere by the staging tests of Rowweave.
  if (c.heavy && !twtest::HeavyTestsEnabled()) GTEST_SKIP() << "a heavy case";
  MergeFolder folder;
  std::string work = folder.File("work");
  ASSERT_TRUE(plat::CreateFolder(work));
  twtest::ScopedEnv tmp("TMP", work);
  Generator generator(static_cast<unsigned>(c.bytes) ^ 0x5EED, c.wide, c.delimiter);
  std::string inputText = generator.Make(c.bytes, c.mark);
  std::string input = folder.Input("input.csv", inputText);
  bool inputMark = false;
  std::vector<Record> inputRecords = SplitRecords(inputText, c.wide, &inputMark);

  struct Sorted {
    std::string text;
    std::vector<Record> records;
  } outputs[2];
  const char* budgets[2] = {"1", nullptr};  // the smallest budget, then one chunk
  for (int i = 0; i < 2; ++i) {
    std::string out = folder.File("out" + std::to_string(i) + ".csv");
    std::vector<std::string> args{input, out};
    args.insert(args.end(), c.words.begin(), c.words.end());
    if (budgets[i] != nullptr) {
      args.push_back("/M");
      args.push_back(budgets[i]);
    }
    twtest::RunResult run = twtest::RunProgram(twtest::ProgramPath("Rowsift"), args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err.find(twtest::Console("◆")), std::string::npos) << run.err;
    outputs[i].text = twtest::ReadFileBytes(out);
    bool mark = false;
    outputs[i].records = SplitRecords(outputs[i].text, c.wide, &mark);
    EXPECT_EQ(mark, c.mark) << "budget " << (budgets[i] ? budgets[i] : "auto");
    const std::string what = std::string("budget ") + (budgets[i] ? budgets[i] : "auto");
    CheckSorted(c.order, inputRecords, outputs[i].records, what);
    // The model takes too long for the records of the heavy case; its two outputs are
    // still compared byte for byte below.
    if (!c.heavy) CheckStableOrder(c.order, inputRecords, outputs[i].records, what);
    EXPECT_TRUE(folder.Entries() ==
                (i == 0 ? std::vector<std::string>{"input.csv", "out0.csv", "work"}
                        : std::vector<std::string>{"input.csv", "out0.csv", "out1.csv", "work"}));
    std::vector<std::string> left;
    plat::ListFolder(work, &left);
    EXPECT_TRUE(left.empty()) << "run files left behind";
  }
  EXPECT_TRUE(outputs[0].text == outputs[1].text) << "many runs and one chunk differ";
}

// An input whose last record leaves its quotes open has no end that a run could keep:
// one chunk and many runs refuse it alike, with the same error line and status 1, and
// leave no output and no run file.
TEST(RowsiftDifferentialQuoteTest, AnOpenLastQuoteIsRefusedAlike) {
  for (bool wide : {false, true}) {
    MergeFolder folder;
    std::string work = folder.File("work");
    ASSERT_TRUE(plat::CreateFolder(work));
    twtest::ScopedEnv tmp("TMP", work);
    Generator generator(wide ? 77 : 78, wide, ',');
    std::string input = folder.Input("input.csv", generator.Make(2000000, wide, true));
    std::string errors[2];
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> args{input, folder.File("out.csv"), "key(2,3)", "key(3)attr(D;I)"};
      if (i == 0) {
        args.push_back("/M");
        args.push_back("1");
      }
      twtest::RunResult run = twtest::RunProgram(twtest::ProgramPath("Rowsift"), args);
      EXPECT_EQ(run.status, 1) << run.err;
      errors[i] = twtest::MaskTimes(run.err);
      EXPECT_NE(errors[i].find(twtest::Console("の最後のレコードの引用符が閉じていません")),
                std::string::npos)
          << errors[i];
      EXPECT_TRUE(folder.Entries() == (std::vector<std::string>{"input.csv", "work"}));
      std::vector<std::string> left;
      plat::ListFolder(work, &left);
      EXPECT_TRUE(left.empty()) << "run files left behind";
    }
    // The settings lines differ in the memory line only.
    auto errorLine = [](const std::string& err) {
      return err.substr(err.find(twtest::Console("◆")));
    };
    EXPECT_EQ(errorLine(errors[0]), errorLine(errors[1]));
  }
}

KeyOrder Keys(std::vector<Key> keys, char delimiter = ',', bool foldCase = false) {
  KeyOrder order;
  order.keys = std::move(keys);
  order.delimiter = static_cast<unsigned char>(delimiter);
  order.foldCase = foldCase;
  return order;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RowsiftDifferentialTest,
    ::testing::Values(
        DiffCase{
            "string", 3000000, false, false, ',', {"key(2,4)"}, Keys({{2, 4, false, 'S'}}), false},
        DiffCase{"numbers",
                 3000000,
                 false,
                 false,
                 ',',
                 {"key(3)attr(D;I)", "key(1,2)"},
                 Keys({{3, 32, true, 'I'}, {1, 2, false, 'S'}}),
                 false},
        DiffCase{"separators",
                 2500000,
                 false,
                 false,
                 ',',
                 {"key(4)attr(A;Z)", "key(5,3)attr(D;S)", "/I"},
                 Keys({{4, 32, false, 'Z'}, {5, 3, true, 'S'}}, ',', true),
                 false},
        DiffCase{"fold",
                 2500000,
                 false,
                 false,
                 ',',
                 {"/I", "key(1,5)", "key(2)attr(D;S)", "key(3)attr(A;I)"},
                 Keys({{1, 5, false, 'S'}, {2, 32, true, 'S'}, {3, 32, false, 'I'}}, ',', true),
                 false},
        DiffCase{"bar",
                 2000000,
                 false,
                 false,
                 '|',
                 {"key(2,3)", "{|}"},
                 Keys({{2, 3, false, 'S'}}, '|'),
                 false},
        DiffCase{"wide-mark",
                 3000000,
                 true,
                 true,
                 ',',
                 {"key(2,3)", "key(3)attr(D;I)"},
                 Keys({{2, 3, false, 'S'}, {3, 32, true, 'I'}}),
                 false},
        DiffCase{"wide",
                 3000000,
                 true,
                 false,
                 ',',
                 {"/W", "key(1,4)attr(D;S)", "/I"},
                 Keys({{1, 4, true, 'S'}}),
                 false},
        DiffCase{"staged",
                 270000000,
                 false,
                 false,
                 ',',
                 {"key(2,3)", "key(3)attr(A;Z)"},
                 Keys({{2, 3, false, 'S'}, {3, 32, false, 'Z'}}),
                 true}),
    [](const ::testing::TestParamInfo<DiffCase>& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
