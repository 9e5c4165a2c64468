// Property test of Rowsift: random CSV inputs of the kinds users have (Shift_JIS
// text, quoted fields with delimiters, doubled quotes and line ends, missing fields,
// numbers with thousands separators), random keys, narrow and wide, sorted in one
// chunk and, where Rowweave is built, in many runs. An independent checker, written
// here from the record and field rules (numbers by strtod of their decimal start alone,
// a text without one, "nan", "inf" and "0x1f" too, taken as 0; ignore case folding only bytes that
// are characters of their own by the Shift_JIS rule), verifies that the output is a permutation of
// the input's records in key order.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/rowsift/rowsift_fixture.h"

namespace rowsifttest {
namespace {

using Units = std::u16string;  // text as units: bytes (narrow) or UTF-16 units (wide)

// One key as the checker understands it.
struct CheckKey {
  int field;
  int length;
  bool descending;
  char type;
};

struct Keys {
  std::vector<CheckKey> keys;
  char16_t delimiter;
  bool ignoreCase;
  bool wide;
};

// --- generation --------------------------------------------------------------

const char* const kSjisWords[] = {"\x8e\x52\x93\x63", "\x92\x86\x91\xba", "\x89\xc2\x8a\x76",
                                  "\x83\x41\x83\x43", "\x82\xa0\x82\xa2", "\xb1\xb2",
                                  "\x83\x61\x83\x63"};
const char16_t* const kWideWords[] = {u"\u5c71\u7530", u"\u4e2d\u6751", u"\u00e9t\u00e9",
                                      u"\U0001F600",   u"\uff21\uff22", u"\ufeffx"};

Units Ascii(const std::string& text) {
  return Units(text.begin(), text.end());
}
Units Bytes(const char* text) {
  Units u;
  for (const char* p = text; *p != '\0'; ++p)
    u += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return u;
}

Units RandomWord(std::mt19937* r) {
  static const char letters[] = "abcdeABCDExyzXYZ_09";
  Units word;
  int n = static_cast<int>((*r)() % 6);
  for (int i = 0; i < n; ++i) word += static_cast<char16_t>(letters[(*r)() % (sizeof letters - 1)]);
  return word;
}

Units RandomNumber(std::mt19937* r) {
  char text[64];
  if ((*r)() % 8 == 0) {  // what the C library reads as not-a-number, infinity, hexadecimal
    const char* const words[] = {"NaN", "nan", "-nan", "Nancy", "inf", "-Infinity", "0x1f"};
    return Ascii(words[(*r)() % 7]);
  }
  switch ((*r)() % 5) {
    case 0:
      std::snprintf(text, sizeof text, "%d", static_cast<int>((*r)() % 2000) - 1000);
      return Ascii(text);
    case 1: {  // thousands separators, quoted
      int v = static_cast<int>((*r)() % 3000000);
      std::snprintf(text, sizeof text, "\"%s%d,%03d\"", (*r)() % 2 ? "-" : "", v / 1000, v % 1000);
      return Ascii(text);
    }
    case 2:
      std::snprintf(text, sizeof text, "%.2f", ((*r)() % 100000) / 7.0);
      return Ascii(text);
    case 3:
      std::snprintf(text, sizeof text, "\"\\%d,%03d\"", static_cast<int>((*r)() % 50),
                    static_cast<int>((*r)() % 1000));
      return Ascii(text);
    default:
      std::snprintf(text, sizeof text, "%de%d", static_cast<int>((*r)() % 9),
                    static_cast<int>((*r)() % 4));
      return Ascii(text);
  }
}

Units RandomField(std::mt19937* r, bool wide, char16_t delimiter) {
  switch ((*r)() % 9) {
    case 0:
    case 1:
      return RandomWord(r);
    case 2:
    case 3:
      return RandomNumber(r);
    case 4:
      return wide ? Units(kWideWords[(*r)() % 6]) : Bytes(kSjisWords[(*r)() % 7]);
    case 5:  // delimiters and doubled quotes inside quotes
      return u"\"" + RandomWord(r) + delimiter + u"\"\"" + RandomWord(r) + u"\"";
    case 6:  // line ends inside quotes
      return u"\"" + RandomWord(r) + ((*r)() % 2 ? u"\r\n" : u"\n") + RandomWord(r) + u"\"";
    case 7:  // spaces around a value
      return u" " + RandomWord(r) + u"  ";
    default:
      return Units();
  }
}

Units RandomInput(std::mt19937* r, int records, bool wide, char16_t delimiter) {
  Units text;
  for (int i = 0; i < records; ++i) {
    int fields = 1 + static_cast<int>((*r)() % 6);
    for (int f = 0; f < fields; ++f) {
      if (f > 0) text += delimiter;
      text += RandomField(r, wide, delimiter);
    }
    if ((*r)() % 40 == 0) text += u"\rq";  // a lone carriage return is data
    if (i + 1 < records || (*r)() % 2) text += (*r)() % 3 ? u"\r\n" : u"\n";
  }
  return text;
}

Keys RandomKeys(std::mt19937* r, bool wide) {
  Keys k;
  k.wide = wide;
  k.delimiter = (*r)() % 4 == 0 ? u'\t' : u',';
  k.ignoreCase = (*r)() % 3 == 0;
  int count = 1 + static_cast<int>((*r)() % 3);
  for (int i = 0; i < count; ++i) {
    static const char types[] = {'S', 'S', 'I', 'Z'};
    k.keys.push_back(CheckKey{1 + static_cast<int>((*r)() % 6), 1 + static_cast<int>((*r)() % 12),
                              (*r)() % 3 == 0, types[(*r)() % 4]});
  }
  return k;
}

std::vector<std::string> KeyWords(const Keys& k) {
  std::vector<std::string> words;
  for (const CheckKey& key : k.keys) {
    words.push_back("key(" + std::to_string(key.field) + "," + std::to_string(key.length) +
                    ")attr(" + (key.descending ? "D" : "A") + ";" + key.type + ")");
  }
  if (k.delimiter == u'\t') words.push_back("{0x09}");
  if (k.ignoreCase) words.push_back("/I");
  return words;
}

std::string ToFileBytes(const Units& text, bool wide, bool mark) {
  if (!wide) {
    std::string bytes;
    for (char16_t c : text) bytes += static_cast<char>(c);
    return bytes;
  }
  return Utf16((mark ? u"\ufeff" : u"") + text);
}

Units FromFileBytes(const std::string& bytes, bool wide) {
  Units text;
  if (!wide) {
    for (char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
  }
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return text;
}

// --- the checker -------------------------------------------------------------

// Records: a line feed outside quotes ends one, with the CR directly before it.
std::vector<Units> SplitRecords(const Units& text) {
  std::vector<Units> records;
  Units current;
  bool quoted = false;
  bool open = false;
  for (char16_t c : text) {
    if (c == u'"') quoted = !quoted;
    if (c == u'\n' && !quoted) {
      if (!current.empty() && current.back() == u'\r') current.pop_back();
      records.push_back(current);
      current.clear();
      open = false;
      continue;
    }
    current += c;
    open = true;
  }
  if (open) records.push_back(current);
  return records;
}

// The value of field n, or false when the record has no field n.
bool FieldValue(const Units& record, int n, const Keys& k, Units* value) {
  std::vector<Units> fields(1);
  bool quoted = false;
  for (char16_t c : record) {
    if (c == u'"') quoted = !quoted;
    if (c == k.delimiter && !quoted) {
      fields.emplace_back();
      continue;
    }
    fields.back() += c;
  }
  if (n > static_cast<int>(fields.size())) return false;
  Units f = fields[n - 1];
  while (!f.empty() && (f.back() == u'\r' || f.back() == u'\n')) f.pop_back();
  while (!f.empty() && f.front() == u' ') f.erase(0, 1);
  while (!f.empty() && f.back() == u' ') f.pop_back();
  if (!f.empty() && f.front() == u'"' && f.back() == u'"')
    f = f.size() == 1 ? Units() : f.substr(1, f.size() - 2);
  value->clear();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] == u'"') {
      if (i + 1 < f.size() && f[i + 1] == u'"') {
        *value += u'"';
        ++i;
      } else if (!k.wide) {
        *value += u'"';
      }
      continue;
    }
    *value += f[i];
  }
  return true;
}

double NumberOf(const Units& value, bool filter) {
  std::string text;
  std::size_t n = 0;
  for (char16_t c : value) {
    if (filter) {
      if (++n > 256) break;
      if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')
        text += static_cast<char>(c);
    } else {
      if (c == 0 || c > 0x7F) break;
      text += static_cast<char>(c);
    }
  }
  return twtest::DecimalNumber(text);  // "nan", "inf" and "0x1f" count as 0
}

// Ignore case in narrow text: capital letters that are characters of their own become
// small; a Shift_JIS lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it stay.
void FoldLetters(Units* value) {
  for (std::size_t i = 0; i < value->size(); ++i) {
    char16_t& c = (*value)[i];
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
    } else if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c + 32);
    }
  }
}

int CompareKey(const CheckKey& key, const Keys& k, const Units& a, const Units& b) {
  Units x;
  Units y;
  bool hasX = FieldValue(a, key.field, k, &x);
  bool hasY = FieldValue(b, key.field, k, &y);
  int r = 0;
  if (key.type == 'S') {
    // Values padded with zeros to the key length, folded when case is ignored.
    if (k.ignoreCase && !k.wide) {
      FoldLetters(&x);
      FoldLetters(&y);
    }
    for (int i = 0; i < key.length && r == 0; ++i) {
      unsigned cx = hasX && i < static_cast<int>(x.size()) ? x[i] : 0;
      unsigned cy = hasY && i < static_cast<int>(y.size()) ? y[i] : 0;
      if (cx != cy) r = cx < cy ? -1 : 1;
    }
  } else {
    double dx = hasX ? NumberOf(x, key.type == 'Z') : 0.0;
    double dy = hasY ? NumberOf(y, key.type == 'Z') : 0.0;
    r = dx < dy ? -1 : dx > dy ? 1 : 0;
  }
  return key.descending ? -r : r;
}

int CompareRecords(const Keys& k, const Units& a, const Units& b) {
  for (const CheckKey& key : k.keys) {
    int r = CompareKey(key, k, a, b);
    if (r != 0) return r;
  }
  return 0;
}

::testing::AssertionResult SortedPermutation(const Units& input, const Units& output,
                                             const Keys& k) {
  std::vector<Units> in = SplitRecords(input);
  std::vector<Units> out = SplitRecords(output);
  for (std::size_t i = 1; i < out.size(); ++i) {
    if (CompareRecords(k, out[i - 1], out[i]) > 0) {
      return ::testing::AssertionFailure()
             << "records " << i - 1 << " and " << i << " out of order";
    }
  }
  std::sort(in.begin(), in.end());
  std::sort(out.begin(), out.end());
  if (in != out) {
    return ::testing::AssertionFailure()
           << "not a permutation: " << in.size() << " records in, " << out.size() << " out";
  }
  return ::testing::AssertionSuccess();
}

class PropertyTest : public RowsiftTest {
 protected:
  // Sorts a random input and checks the result; `records` per input.
  void CheckRound(std::mt19937* r, bool wide, int records, const std::vector<std::string>& extra) {
    Keys keys = RandomKeys(r, wide);
    bool mark = wide && (*r)() % 2 == 0;
    Units text = RandomInput(r, records, wide, keys.delimiter);
    std::vector<std::string> words = KeyWords(keys);
    if (wide && !mark) words.push_back("/W");
    words.insert(words.end(), extra.begin(), extra.end());
    std::string input = ToFileBytes(text, wide, mark);
    // With the memory option of 1 MB the input must need several runs.
    if (!extra.empty()) {
      ASSERT_GT(input.size(), 2000000u);
    }
    std::string output = Sort(input, words);
    Units sorted = FromFileBytes(output, wide);
    if (mark) {
      ASSERT_FALSE(sorted.empty());
      ASSERT_EQ(sorted[0], u'\ufeff');
      sorted.erase(0, 1);
    }
    std::string described;
    for (const std::string& w : words) described += w + " ";
    ASSERT_TRUE(SortedPermutation(text, sorted, keys)) << described;
  }
};

TEST_F(PropertyTest, OneChunk) {
  std::mt19937 random(20240601);
  const int rounds = SlowProcesses() ? 6 : 24;
  for (int round = 0; round < rounds; ++round) {
    CheckRound(&random, round % 2 == 1, 1 + static_cast<int>(random() % 400), {});
  }
}

// Many runs and a merge must give the same key order as one chunk.
TEST_F(PropertyTest, ManyRunsThroughTheMerge) {
  if (!twtest::FileExists(twtest::ProgramPath("Rowweave"))) GTEST_SKIP() << "Rowweave is not built";
  std::mt19937 random(77);
  const int rounds = SlowProcesses() ? 2 : 4;
  for (int round = 0; round < rounds; ++round) {
    CheckRound(&random, round % 2 == 1, 100000, {"/M", "1"});
  }
}

}  // namespace
}  // namespace rowsifttest
