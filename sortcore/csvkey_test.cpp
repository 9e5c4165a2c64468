// Tests of CSV field extraction, key building, the key order and the number
// conversion that Rowsift and Rowweave share.
#include "sortcore/csvkey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using tw::CsvKeySet;
using tw::KeyLayout;

std::string Field(const std::string& record, int n, char delimiter = ',') {
  std::vector<char> out(tw::kFieldBufferUnits);
  std::size_t length = 99;
  int found = tw::ExtractField(n, record.data(), record.size(),
                               static_cast<unsigned char>(delimiter), out.data(), &length);
  if (!found) {
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(out[0], '\0');
    return "<missing>";
  }
  EXPECT_EQ(out[length], '\0');
  return std::string(out.data(), length);
}

std::u16string WideField(const std::u16string& record, int n, char16_t delimiter = u',') {
  std::vector<std::uint16_t> out(tw::kFieldBufferUnits);
  std::size_t length = 99;
  int found = tw::ExtractFieldWide(n, reinterpret_cast<const std::uint16_t*>(record.data()),
                                   record.size(), delimiter, out.data(), &length);
  if (!found) return u"<missing>";
  EXPECT_EQ(out[length], 0);
  return std::u16string(reinterpret_cast<const char16_t*>(out.data()), length);
}

struct FieldCase {
  const char* record;
  int field;
  const char* value;
};

TEST(ExtractFieldTest, ValuesFollowTheQuoteAndTrimRules) {
  const FieldCase cases[] = {
      {"a,\"b,c\",d", 1, "a"},
      {"a,\"b,c\",d", 2, "b,c"},
      {"a,\"b,c\",d", 3, "d"},
      {"a,\"b,c\",d", 4, "<missing>"},
      {"\"x\"\"y\"", 1, "x\"y"},
      {"ab\"c", 1, "ab\"c"},  // a single quote stays in narrow text
      {"a, b ,c", 2, "b"},
      {"a,\" b \",c", 2, " b "},
      {"\"l1\r\nl2\",x", 1, "l1\r\nl2"},
      {"\"l1\r\nl2\",x", 2, "x"},
      {"", 1, ""},  // field 1 of an empty record exists
      {"", 2, "<missing>"},
      {"a,b", 3, "<missing>"},
      {"a,", 2, ""},
      {",", 1, ""},
      {"\"", 1, ""},  // one double quote becomes empty
      {"\"\"", 1, ""},
      {"\"\"\"\"", 1, "\""},
      {"abc\r\r\n", 1, "abc"},  // trailing CR and LF are dropped, then spaces
      {"abc \r", 1, "abc"},
      {"abc\r ", 1, "abc\r"},
      {"a\rb,c", 1, "a\rb"},  // a CR inside is data
      {"a,b", 0, "<missing>"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(Field(c.record, c.field), c.value) << "record [" << c.record << "] field " << c.field;
  }
}

TEST(ExtractFieldTest, NulIsDataAndOtherDelimitersSplit) {
  std::string record("a\0b,c", 5);
  EXPECT_EQ(Field(record, 1), std::string("a\0b", 3));
  EXPECT_EQ(Field(record, 2), "c");
  EXPECT_EQ(Field("a\tb,c\td", 2, '\t'), "b,c");
  EXPECT_EQ(Field("x|y", 2, '|'), "y");
  // The delimiter is compared byte by byte: a trail byte 0x7C splits a double-byte
  // character (Shift_JIS 0x83 0x7C).
  EXPECT_EQ(Field("\x83\x7c"
                  "z",
                  2, '|'),
            "z");
}

TEST(ExtractFieldTest, LongValuesAreCutToTheFieldBuffer) {
  std::string record = "x," + std::string(20000, 'v');
  std::string value = Field(record, 2);
  EXPECT_EQ(value.size(), static_cast<std::size_t>(tw::kFieldValueUnits));
  // A value as long as the longest key is kept whole, its last unit included.
  EXPECT_EQ(Field(std::string(16383, 'p') + "q,1", 1), std::string(16383, 'p') + "q");
  const std::u16string wide = std::u16string(16383, u'p') + u"q,1";
  EXPECT_EQ(WideField(wide, 1), std::u16string(16383, u'p') + u"q");
}

// The field rules written out plainly, to check the extraction on long records.
std::string ReferenceField(const std::string& record, int n, char delimiter, bool* found) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (char c : record) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      fields.emplace_back();
      continue;
    }
    fields.back() += c;
  }
  *found = n >= 1 && n <= static_cast<int>(fields.size());
  if (!*found) return "";
  std::string f = fields[n - 1];
  while (!f.empty() && (f.back() == '\r' || f.back() == '\n')) f.pop_back();
  while (!f.empty() && f.front() == ' ') f.erase(0, 1);
  while (!f.empty() && f.back() == ' ') f.pop_back();
  if (!f.empty() && f.front() == '"' && f.back() == '"') {
    f = f.size() == 1 ? std::string() : f.substr(1, f.size() - 2);
  }
  std::string value;
  for (std::size_t i = 0; i < f.size(); ++i) {
    value += f[i];
    if (f[i] == '"' && i + 1 < f.size() && f[i + 1] == '"') ++i;
  }
  return value;
}

TEST(ExtractFieldTest, LongRandomRecordsFollowTheRules) {
  std::mt19937 random(42);
  const char alphabet[] = {'a', 'b', ',', ',', '"', ' ', '\t', '\0', '\x82', '\r', '\n', '|'};
  const char delimiters[] = {',', '\t', '|', '"'};
  for (int round = 0; round < 20000; ++round) {
    std::string record;
    int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) record += alphabet[random() % sizeof alphabet];
    char delimiter = delimiters[random() % 4];
    int n = 1 + static_cast<int>(random() % 10);
    bool found = false;
    std::string expected = ReferenceField(record, n, delimiter, &found);
    ASSERT_EQ(Field(record, n, delimiter), found ? expected : "<missing>")
        << "round " << round << " field " << n;
  }
}

TEST(ExtractFieldTest, WideTextDropsSingleQuotes) {
  EXPECT_EQ(WideField(u"ab\"c", 1), u"abc");
  EXPECT_EQ(WideField(u"ab\"c,d", 1), u"abc,d");  // the quote opened a quoted part
  EXPECT_EQ(WideField(u"a,\"b,c\",d", 2), u"b,c");
  EXPECT_EQ(WideField(u"\"x\"\"y\"", 1), u"x\"y");
  EXPECT_EQ(WideField(u"a\u3042,\uff0c", 2), u"\uff0c");
  EXPECT_EQ(WideField(u"a,b", 3), u"<missing>");
  EXPECT_EQ(WideField(u"p\tq", 2, u'\t'), u"q");
  EXPECT_EQ(WideField(u"p\xff7cq", 2, u'\xff7c'), u"q");
}

// Key sets written out directly, so these tests do not depend on the key parser.
CsvKeySet MakeKeys(std::initializer_list<tw::SortKey> list, bool wide = false) {
  CsvKeySet keys;
  for (const tw::SortKey& k : list) {
    keys.keys[keys.count++] = k;
    int width = k.type == 'S' ? k.length * (wide ? 2 : 1) : 8;
    keys.keyAreaSize += width;
  }
  return keys;
}

double DoubleAt(const std::vector<unsigned char>& area, std::size_t offset) {
  double d;
  std::memcpy(&d, area.data() + offset, sizeof d);
  return d;
}

std::vector<unsigned char> Key(const KeyLayout& layout, const std::string& record) {
  std::vector<unsigned char> area(layout.keys->keyAreaSize, 0xEE);
  tw::BuildKey(layout, record.data(), record.size(), area.data());
  return area;
}

std::vector<unsigned char> WideKey(const KeyLayout& layout, const std::u16string& record) {
  std::vector<unsigned char> area(layout.keys->keyAreaSize, 0xEE);
  tw::BuildKeyWide(layout, reinterpret_cast<const std::uint16_t*>(record.data()), record.size(),
                   area.data());
  return area;
}

TEST(BuildKeyTest, StringKeysArePaddedAndCut) {
  CsvKeySet keys = MakeKeys({{3, 4, 'A', 'S'}});
  KeyLayout layout{&keys};
  auto area = Key(layout, "x,y,abcdef");
  EXPECT_EQ(std::string(area.begin(), area.end()), "abcd");
  area = Key(layout, "x,y,ab");
  EXPECT_EQ(std::string(area.begin(), area.end()), std::string("ab\0\0", 4));
  area = Key(layout, "x,y");  // missing field: zeros
  EXPECT_EQ(std::string(area.begin(), area.end()), std::string(4, '\0'));
}

struct NumberCase {
  char type;
  const char* value;
  double expected;
};

TEST(BuildKeyTest, NumberKeysConvertLikeAtof) {
  const NumberCase cases[] = {
      {'I', "1,234", 1.0},
      {'I', "\"1,234\"", 1.0},
      {'I', "12.5", 12.5},
      {'I', "abc", 0.0},
      {'I', " -7e2", -700.0},
      {'Z', "\"1,234\"", 1234.0},
      {'Z', "\"\\1,200\"", 1200.0},
      {'Z', "\"-3,000.5\"", -3000.5},
      {'Z', "1e3", 13.0},
      {'Z',
       "\"\x81\x8f"
       "1,200\"",
       1200.0},  // full-width yen sign in Shift_JIS
  };
  for (const NumberCase& c : cases) {
    CsvKeySet keys = MakeKeys({{2, 10, 'A', c.type}});
    KeyLayout layout{&keys};
    std::string record = std::string("id,") + c.value + ",tail";
    auto area = Key(layout, record);
    EXPECT_EQ(DoubleAt(area, 0), c.expected) << c.type << " " << c.value;
  }
}

TEST(BuildKeyTest, SeveralKeysTakeTheirOwnPlaces) {
  CsvKeySet keys =
      MakeKeys({{3, 3, 'A', 'S'}, {1, 5, 'D', 'I'}, {9, 2, 'A', 'S'}, {2, 4, 'A', 'Z'}});
  KeyLayout layout{&keys};
  auto area = Key(layout, "42,x1y2,hello");
  ASSERT_EQ(area.size(), 3u + 8u + 2u + 8u);
  EXPECT_EQ(std::string(area.begin(), area.begin() + 3), "hel");
  EXPECT_EQ(DoubleAt(area, 3), 42.0);
  EXPECT_EQ(area[11], 0);  // field 9 is missing
  EXPECT_EQ(area[12], 0);
  EXPECT_EQ(DoubleAt(area, 13), 12.0);
}

TEST(BuildKeyTest, TabDelimiter) {
  CsvKeySet keys = MakeKeys({{2, 8, 'A', 'S'}});
  keys.delimiter = '\t';
  KeyLayout layout{&keys};
  auto area = Key(layout, "a,b\tc,d");
  EXPECT_EQ(std::string(area.begin(), area.begin() + 3), "c,d");
}

TEST(BuildKeyWideTest, UnitsAndNumbers) {
  CsvKeySet keys = MakeKeys({{1, 3, 'A', 'S'}, {2, 1, 'A', 'Z'}, {3, 1, 'A', 'I'}}, true);
  KeyLayout layout{&keys, true};
  ASSERT_EQ(keys.keyAreaSize, 6 + 8 + 8);
  auto area = WideKey(layout, u"\u3042b,\uffe51,200,2.5e1");
  std::uint16_t units[3];
  std::memcpy(units, area.data(), 6);
  EXPECT_EQ(units[0], 0x3042);
  EXPECT_EQ(units[1], 'b');
  EXPECT_EQ(units[2], 0);
  // "\uffe51" then "200": the field is "\uffe51" only, the comma splits.
  EXPECT_EQ(DoubleAt(area, 6), 1.0);
  EXPECT_EQ(DoubleAt(area, 14), 200.0);
  // A full-width digit is above 0x7F and ends the number.
  CsvKeySet numberKeys = MakeKeys({{1, 1, 'A', 'I'}}, true);
  KeyLayout numberLayout{&numberKeys, true};
  EXPECT_EQ(DoubleAt(WideKey(numberLayout, u"12\uff13"), 0), 12.0);
  numberKeys.wideDelimiter = u'\t';
  EXPECT_EQ(DoubleAt(WideKey(numberLayout, u"3.5\t9"), 0), 3.5);
}

int Compare(const KeyLayout& layout, const std::string& a, const std::string& b) {
  auto x = Key(layout, a);
  auto y = Key(layout, b);
  return tw::CompareKeyAreas(layout, x.data(), y.data());
}

TEST(CompareKeyAreasTest, StringOrder) {
  CsvKeySet asc = MakeKeys({{1, 3, 'A', 'S'}});
  CsvKeySet desc = MakeKeys({{1, 3, 'D', 'S'}});
  KeyLayout a{&asc};
  KeyLayout d{&desc};
  EXPECT_EQ(Compare(a, "ab", "abc"), -1);  // padded with zero bytes
  EXPECT_EQ(Compare(a, "abc", "ab"), 1);
  EXPECT_EQ(Compare(d, "abc", "ab"), -1);
  EXPECT_EQ(Compare(a, "abcX", "abcY"), 0);  // beyond the key length
  EXPECT_EQ(Compare(a, "Apple", "apple"), -1);
  EXPECT_EQ(Compare(a, "z", "\x82\xa0"), -1);  // double-byte sorts after ASCII
  EXPECT_EQ(Compare(a, "", "a,b"), -1);
  EXPECT_EQ(Compare(a, "x", "x"), 0);
}

// Under ignore case only the bytes that are characters of their own fold: the
// second byte of a Shift_JIS character stays, so that katakana keep their order.
TEST(CompareKeyAreasTest, IgnoreCaseFoldsSingleByteCharactersOnly) {
  CsvKeySet keys = MakeKeys({{1, 5, 'A', 'S'}});
  KeyLayout fold{&keys, false, true};
  EXPECT_EQ(Compare(fold, "Apple", "apple"), 0);
  EXPECT_EQ(Compare(fold, "APPLE", "applf"), -1);
  EXPECT_EQ(Compare(fold, "[", "a"), -1);  // '[' (0x5B) < 'a' (0x61) after folding
  EXPECT_EQ(Compare(fold, "_", "B"), -1);  // '_' 0x5F < 'b' 0x62
  struct FoldCase {
    const char* a;
    const char* b;
    int order;
  };
  const FoldCase cases[] = {
      {"\x83\x41", "\x83\x61", -1},   // katakana A (83 41) before DI (83 61)
      {"\x83\x5a", "\x83\x7a", -1},   // ZE (83 5A) before MI (83 7A)
      {"\x83\x41X", "\x83\x41x", 0},  // the letter after a double-byte character folds
      {"Q\x83\x41", "q\x83\x41", 0},  // and the one before it
      {"\x82\xa0\x83\x41", "\x82\xa0\x83\x61", -1},
      {"\xb1Z", "\xb1z", 0},    // a half-width katakana is a character of its own
      {"ab\x83", "AB\x83", 0},  // a lead byte at the end of the value
      {"\x83\x5c\x83\x6a", "\x83\x41\x83\x62", 1},  // SO after A, as without ignore case
  };
  for (const FoldCase& c : cases) {
    EXPECT_EQ(Compare(fold, c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(Compare(fold, c.b, c.a), -c.order) << c.b << " " << c.a;
  }
  // The key area holds the folded value.
  auto area = Key(fold, "\x83\x41Zz,x");
  EXPECT_EQ(std::string(area.begin(), area.end()), std::string("\x83\x41zz\0", 5));

  // UTF-8 text: the letter behind "あ" (E3 81 82) folds, multi-byte bytes never do.
  KeyLayout utf8{&keys, false, true, true};
  EXPECT_EQ(Compare(utf8, "\xE3\x81\x82X", "\xE3\x81\x82x"), 0);
  EXPECT_NE(Compare(fold, "\xE3\x81\x82X", "\xE3\x81\x82x"), 0);
  EXPECT_EQ(Compare(utf8, "\xC3\x83", "\xC3\xA3"), -1);

  CsvKeySet wideKeys = MakeKeys({{1, 5, 'A', 'S'}}, true);
  KeyLayout wide{&wideKeys, true, true};
  auto x = WideKey(wide, u"Apple");
  auto y = WideKey(wide, u"apple");
  EXPECT_EQ(tw::CompareKeyAreas(wide, x.data(), y.data()), -1);  // wide text compares exactly
}

TEST(CompareKeyAreasTest, NumbersAndMixedKeys) {
  CsvKeySet keys = MakeKeys({{1, 1, 'A', 'I'}, {2, 3, 'D', 'S'}});
  KeyLayout layout{&keys};
  EXPECT_EQ(Compare(layout, "-5,a", "3,a"), -1);
  EXPECT_EQ(Compare(layout, "10,a", "9,a"), 1);
  EXPECT_EQ(Compare(layout, "1.0,abc", "1,ab"), -1);  // equal numbers, descending text
  EXPECT_EQ(Compare(layout, "-0,x", "0,x"), 0);
  EXPECT_EQ(Compare(layout, "x", "0,"), 0);  // missing fields compare as 0.0 and empty
  // Not-a-number texts count as 0, so the order stays an order.
  EXPECT_EQ(Compare(layout, "nan,a", "5,b"), -1);
  EXPECT_EQ(Compare(layout, "5,a", "NaN,b"), 1);
  EXPECT_EQ(Compare(layout, "Nancy,a", "-1,a"), 1);
  EXPECT_EQ(Compare(layout, "nan,a", "0,a"), 0);
  EXPECT_EQ(Compare(layout, "-nan(7),b", "nan,a"), -1);  // equal numbers, descending text
  // Infinity and hexadecimal spellings are text: 0, like "abc".
  EXPECT_EQ(Compare(layout, "inf,a", "1e308,a"), -1);
  EXPECT_EQ(Compare(layout, "-inf,a", "-1e308,a"), 1);
  EXPECT_EQ(Compare(layout, "0x10,a", "15,a"), -1);
  EXPECT_EQ(Compare(layout, "INFO,b", "abc,a"), -1);    // equal numbers, descending text
  EXPECT_EQ(Compare(layout, "1e999,a", "1e308,a"), 1);  // too large: strtod's infinity
  CsvKeySet desc = MakeKeys({{1, 1, 'D', 'Z'}});
  KeyLayout d{&desc};
  EXPECT_EQ(Compare(d, "\"1,000\"", "999"), -1);
  EXPECT_EQ(Compare(d, "inf", "1e308"), 1);  // Z keeps no letters: 0 against 1308
}

// The three readings of a field that a sort of many records meets: no number reads
// as NaN, whatever the text.
TEST(BuildKeyTest, NoKeyAreaHoldsNan) {
  CsvKeySet keys = MakeKeys({{1, 1, 'A', 'I'}});
  KeyLayout layout{&keys};
  CsvKeySet wideKeys = MakeKeys({{1, 1, 'A', 'I'}}, true);
  KeyLayout wide{&wideKeys, true};
  for (const char* text : {"nan", "NaN", "-nan", "+NAN(0x7)", " nan", "Nancy", "nanx"}) {
    EXPECT_EQ(DoubleAt(Key(layout, text), 0), 0.0) << text;
    std::string t(text);
    EXPECT_EQ(DoubleAt(WideKey(wide, std::u16string(t.begin(), t.end())), 0), 0.0) << text;
  }
}

// Random records of pieces that make equal prefixes, zero bytes inside values,
// letters of both cases, double-byte characters and numbers of every reading common.
std::string RandomNarrowRecord(std::mt19937* random) {
  static const char* const pieces[] = {"a",        "B",    "z",    "Z",    "\x83\x41", "\x83\x61",
                                       "\x82\xa0", "\xb1", "0",    "-0",   "1.5",      "nan",
                                       "Nancy",    "inf",  "-inf", "0x1f", "1e3",      "\"q,\"",
                                       "\"\"",     ",",    ",",    " ",    "9"};
  std::string record;
  const int n = static_cast<int>((*random)() % 9);
  for (int i = 0; i < n; ++i) {
    if ((*random)() % 12 == 0) {
      record += '\0';
    } else {
      record += pieces[(*random)() % (sizeof pieces / sizeof pieces[0])];
    }
  }
  return record;
}

std::u16string RandomWideRecord(std::mt19937* random) {
  static const char16_t* const pieces[] = {u"a",      u"B",      u"Z",      u"\u3042", u"\uff21",
                                           u"\u0100", u"\u00ff", u"\uffff", u"0",      u"-1.5",
                                           u"nan",    u"inf",    u"\"q,\"", u",",      u","};
  std::u16string record;
  const int n = static_cast<int>((*random)() % 9);
  for (int i = 0; i < n; ++i) {
    if ((*random)() % 12 == 0) {
      record += u'\0';
    } else {
      record += pieces[(*random)() % (sizeof pieces / sizeof pieces[0])];
    }
  }
  return record;
}

CsvKeySet RandomKeys(std::mt19937* random, bool wide) {
  CsvKeySet keys;
  const int count = 1 + static_cast<int>((*random)() % 3);
  for (int k = 0; k < count; ++k) {
    const char types[] = {'S', 'S', 'I', 'Z'};
    tw::SortKey key{1 + static_cast<int>((*random)() % 4), 1 + static_cast<int>((*random)() % 7),
                    (*random)() % 2 ? 'D' : 'A', types[(*random)() % 4]};
    keys.keys[keys.count++] = key;
    keys.keyAreaSize += key.type == 'S' ? key.length * (wide ? 2 : 1) : 8;
  }
  return keys;
}

int Sign(int r) {
  return (r > 0) - (r < 0);
}

// The encoded keys of any two records compare exactly as their key areas do, narrow
// (with and without ignore case) and wide, and never need more than the bound.
TEST(EncodeKeyTest, OrdersLikeTheKeyAreas) {
  std::mt19937 random(4711);
  for (int round = 0; round < 400; ++round) {
    const bool wide = round % 3 == 2;
    CsvKeySet keys = RandomKeys(&random, wide);
    KeyLayout layout{&keys, wide, !wide && round % 2 == 1};
    std::vector<std::vector<unsigned char>> areas;
    std::vector<std::vector<unsigned char>> encoded;
    for (int i = 0; i < 30; ++i) {
      std::vector<unsigned char> area(keys.keyAreaSize);
      std::size_t length;
      std::vector<unsigned char> code;
      if (wide) {
        std::u16string record = RandomWideRecord(&random);
        const auto* units = reinterpret_cast<const std::uint16_t*>(record.data());
        length = record.size();
        tw::BuildKeyWide(layout, units, length, area.data());
        code.resize(tw::EncodedKeyBound(layout, length));
        code.resize(tw::EncodeKeyWide(layout, units, length, code.data()));
      } else {
        std::string record = RandomNarrowRecord(&random);
        length = record.size();
        tw::BuildKey(layout, record.data(), length, area.data());
        code.resize(tw::EncodedKeyBound(layout, length));
        code.resize(tw::EncodeKey(layout, record.data(), length, code.data()));
      }
      ASSERT_LE(code.size(), tw::EncodedKeyBound(layout, length));
      areas.push_back(area);
      encoded.push_back(code);
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
      for (std::size_t j = 0; j < areas.size(); ++j) {
        const int want = tw::CompareKeyAreas(layout, areas[i].data(), areas[j].data());
        const int got = tw::CompareEncodedKeys(encoded[i].data(), encoded[i].size(),
                                               encoded[j].data(), encoded[j].size());
        ASSERT_EQ(Sign(got), want) << "round " << round << " records " << i << ", " << j;
      }
    }
  }
}

// A string key of the longest length (16,384 units) compares every unit of its
// field: two values that differ only in their last unit are ordered by it, in key
// areas and encoded keys, narrow and wide.
TEST(EncodeKeyTest, TheLongestKeyComparesItsLastUnit) {
  const std::string prefix(16383, 'p');
  for (const bool wide : {false, true}) {
    CsvKeySet keys = MakeKeys({{1, 16384, 'A', 'S'}}, wide);
    KeyLayout layout{&keys, wide};
    std::vector<unsigned char> areas[2];
    std::vector<unsigned char> codes[2];
    const char lasts[2] = {'b', 'a'};
    for (int i = 0; i < 2; ++i) {
      const std::string record = prefix + lasts[i] + ",1";
      const std::u16string units(record.begin(), record.end());
      const auto* wideUnits = reinterpret_cast<const std::uint16_t*>(units.data());
      areas[i] = wide ? WideKey(layout, units) : Key(layout, record);
      codes[i].resize(tw::EncodedKeyBound(layout, record.size()));
      codes[i].resize(wide ? tw::EncodeKeyWide(layout, wideUnits, units.size(), codes[i].data())
                           : tw::EncodeKey(layout, record.data(), record.size(), codes[i].data()));
    }
    EXPECT_EQ(tw::CompareKeyAreas(layout, areas[0].data(), areas[1].data()), 1) << wide;
    EXPECT_EQ(
        tw::CompareEncodedKeys(codes[0].data(), codes[0].size(), codes[1].data(), codes[1].size()),
        1)
        << wide;
  }
}

TEST(EncodeKeyTest, TheFormOfEachKind) {
  CsvKeySet keys = MakeKeys({{1, 4, 'A', 'S'}, {2, 1, 'D', 'S'}, {3, 1, 'A', 'I'}});
  KeyLayout layout{&keys};
  std::string record("a\0b\0\0,x,-0", 10);
  std::vector<unsigned char> code(tw::EncodedKeyBound(layout, record.size()));
  code.resize(tw::EncodeKey(layout, record.data(), record.size(), code.data()));
  // "a\0b\0" cut to 4 bytes, without its last zero; then "x" inverted; then -0 as 0.
  const std::vector<unsigned char> expected = {'a',  0, 1, 'b', 0, 0, 0xFF - 'x', 0xFF, 0xFF,
                                               0x80, 0, 0, 0,   0, 0, 0,          0};
  EXPECT_EQ(code, expected);
  CsvKeySet wideKeys = MakeKeys({{1, 3, 'A', 'S'}}, true);
  KeyLayout wide{&wideKeys, true};
  std::u16string units(u"\u3042\0b", 3);
  code.assign(tw::EncodedKeyBound(wide, units.size()), 0);
  code.resize(tw::EncodeKeyWide(wide, reinterpret_cast<const std::uint16_t*>(units.data()),
                                units.size(), code.data()));
  EXPECT_EQ(code, (std::vector<unsigned char>{0x30, 0x42, 0, 0, 1, 0, 'b', 0, 0, 0}));
}

TEST(OrderedDoubleBitsTest, KeepsTheOrderOfDoubles) {
  const double ordered[] = {-std::numeric_limits<double>::infinity(),
                            -1e308,
                            -1.0,
                            -5e-324,
                            0.0,
                            5e-324,
                            1e-300,
                            1.0,
                            1.0000000000000002,
                            1e308,
                            std::numeric_limits<double>::infinity()};
  for (std::size_t i = 1; i < sizeof ordered / sizeof ordered[0]; ++i) {
    EXPECT_LT(tw::OrderedDoubleBits(ordered[i - 1]), tw::OrderedDoubleBits(ordered[i])) << i;
  }
  EXPECT_EQ(tw::OrderedDoubleBits(-0.0), tw::OrderedDoubleBits(0.0));
}

TEST(CompareUnits16Test, UnsignedUnits) {
  const std::uint16_t a[] = {0x0041, 0xFF21, 0x0000};
  const std::uint16_t b[] = {0x0041, 0x3042, 0x0000};
  EXPECT_EQ(tw::CompareUnits16(a, b, 3), 1);
  EXPECT_EQ(tw::CompareUnits16(b, a, 3), -1);
  EXPECT_EQ(tw::CompareUnits16(a, a, 3), 0);
  EXPECT_EQ(tw::CompareUnits16(a, b, 1), 0);
  EXPECT_EQ(tw::CompareUnits16(a, b, 0), 0);
}

// The reference: strtod on the decimal prefix alone, 0 when there is none. What
// strtod would make of "inf", "nan" or "0x1A" never enters.
double Reference(const std::string& text) {
  return twtest::DecimalNumber(text);
}

::testing::AssertionResult SameDouble(const std::string& text, double got) {
  double want = Reference(text);
  if (std::memcmp(&want, &got, sizeof want) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "text [" << text << "]: strtod " << want << " (" << std::hexfloat << want << "), got "
         << got << " (" << got << ")";
}

TEST(ConvertNumberTest, EqualsStrtodOnKnownTexts) {
  const char* texts[] = {
      "",
      "0",
      "-0",
      "+0",
      "-0.0",
      "-",
      "+",
      ".",
      "-.",
      ".5",
      "5.",
      "1.5e",
      "1e+",
      "1e-",
      "1E5",
      "  \t\n\v\f\r12",
      " - 1",
      "12abc",
      "1,234",
      "0x1A",
      "0X1p3",
      "-0x",
      "0x",
      "00x1",
      "inf",
      "-Infinity",
      "infinit",
      "nan",
      "NAN(123)",
      "-nan",
      "1e308",
      "1e309",
      "-1e400",
      "1e-320",
      "1e-400",
      "4.9e-324",
      "2.2250738585072011e-308",
      "9007199254740993",
      "9007199254740992",
      "18446744073709551615",
      "18446744073709551616",
      "123456789012345678901234567890",
      "0.1",
      "0.3",
      "3.14159265358979323846",
      "1234567.891",
      "1e22",
      "1e23",
      "9999999999999999e22",
      "0.000000000000000000000000000001",
      "1.7976931348623157e308",
      "1.7976931348623159e308",
      "000000000000000000000000000000001.5",
      "1.00000000000000000000000000000000001",
      "12e99999999999",
      "1e-99999999999",
      "0e99999999999",
  };
  for (const char* t : texts) {
    std::string s(t);
    EXPECT_TRUE(SameDouble(s, tw::ConvertNumber(s.data(), s.size())));
  }
}

// Spellings the C library reads as numbers though they are none here: each is 0, like
// "abc", narrow and wide, in a key of type I; a decimal number before text keeps its
// value, and one too large for a double is infinity.
TEST(ConvertNumberTest, OnlyDecimalSpellingsAreNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"abc", 0.0},       {"INFO", 0.0},      {"information", 0.0},
      {"inf", 0.0},       {"Infinity", 0.0},  {"-INF", 0.0},
      {"+iNfInItY", 0.0}, {"nan", 0.0},       {"NaN", 0.0},
      {"-nan(7)", 0.0},   {" NAN", 0.0},      {"0xAB", 0.0},
      {"0XAB", 0.0},      {"-0x10", 0.0},     {"0x1p3", 0.0},
      {"x12", 0.0},       {".", 0.0},         {"-", 0.0},
      {"+.e5", 0.0},      {"12abc", 12.0},    {"12inf", 12.0},
      {"1.5e3x", 1500.0}, {"-2.5E-1", -0.25}, {" +7.", 7.0},
      {".5", 0.5},        {"1e", 1.0},        {"3e+", 3.0},
      {"1e999", inf},     {"-1e999", -inf},   {"12e99999999999", inf},
  };
  CsvKeySet keys = MakeKeys({{1, 1, 'A', 'I'}});
  KeyLayout layout{&keys};
  CsvKeySet wideKeys = MakeKeys({{1, 1, 'A', 'I'}}, true);
  KeyLayout wide{&wideKeys, true};
  for (const auto& c : cases) {
    const std::string text(c.text);
    const std::u16string units(text.begin(), text.end());
    EXPECT_EQ(tw::ConvertNumber(text.data(), text.size()), c.value) << text;
    EXPECT_EQ(
        tw::ConvertNumberWide(reinterpret_cast<const std::uint16_t*>(units.data()), units.size()),
        c.value)
        << text;
    EXPECT_EQ(DoubleAt(Key(layout, text), 0), c.value) << text;
    EXPECT_EQ(DoubleAt(WideKey(wide, units), 0), c.value) << text;
  }
}

TEST(ConvertNumberTest, StopsAtTheGivenLengthAndAtNonAscii) {
  std::string s = "12345";
  EXPECT_EQ(tw::ConvertNumber(s.data(), 3), 123.0);
  std::string withNul(
      "7\0"
      "8",
      3);
  EXPECT_EQ(tw::ConvertNumber(withNul.data(), withNul.size()), 7.0);
  std::string high = "9\x82\x4f";
  EXPECT_EQ(tw::ConvertNumber(high.data(), high.size()), 9.0);
  const std::uint16_t wide[] = {'4', '2', 0xFF10, '1'};
  EXPECT_EQ(tw::ConvertNumberWide(wide, 4), 42.0);
  const std::uint16_t wideExp[] = {' ', '-', '2', '.', '5', 'e', '1'};
  EXPECT_EQ(tw::ConvertNumberWide(wideExp, 7), -25.0);
  const std::uint16_t wideNan[] = {'n', 'a', 'n'};
  EXPECT_EQ(tw::ConvertNumberWide(wideNan, 3), 0.0);
  // A unit whose low byte is an ASCII digit is not a digit.
  const std::uint16_t disguised[] = {'1', 0x0132};
  EXPECT_EQ(tw::ConvertNumberWide(disguised, 2), 1.0);
}

// Random texts made of the characters numbers are written with, in many lengths, and
// random plain decimals of up to 20 digits: the fast path and the fallback must both
// give exactly what strtod gives.
TEST(ConvertNumberTest, EqualsStrtodOnRandomTexts) {
  std::mt19937_64 random(20240305);
  const std::string alphabet = "0123456789012345678901234567890123456789+-.eE xX";
  const int rounds = 200000;
  for (int i = 0; i < rounds; ++i) {
    std::string s;
    int kind = static_cast<int>(random() % 3);
    if (kind == 0) {
      int length = static_cast<int>(random() % 24);
      for (int k = 0; k < length; ++k) s += alphabet[random() % alphabet.size()];
    } else {
      if (random() % 2) s += '-';
      int intDigits = static_cast<int>(random() % 12);
      for (int k = 0; k < intDigits; ++k) s += static_cast<char>('0' + random() % 10);
      if (random() % 3) {
        s += '.';
        int fracDigits = static_cast<int>(random() % (kind == 1 ? 8 : 14));
        for (int k = 0; k < fracDigits; ++k) s += static_cast<char>('0' + random() % 10);
      }
      if (kind == 2 && random() % 2) {
        s += 'e';
        s += std::to_string(static_cast<int>(random() % 60) - 30);
      }
    }
    ASSERT_TRUE(SameDouble(s, tw::ConvertNumber(s.data(), s.size())));
    std::u16string w(s.begin(), s.end());
    double wide = tw::ConvertNumberWide(reinterpret_cast<const std::uint16_t*>(w.data()), w.size());
    ASSERT_TRUE(SameDouble(s, wide));
  }
}

}  // namespace

namespace {

// The prefix of a key area never contradicts CompareKeyAreas: different prefixes order
// two areas as the full comparison does, for string keys short and long, narrow and
// wide, ascending and descending, and for numbers (-0.0 equals 0.0; a NaN has none).
TEST(KeyAreaPrefixTest, DifferentPrefixesOrderAsTheKeysDo) {
  struct Case {
    tw::SortKey key;
    bool wide;
  };
  const Case cases[] = {
      {{1, 3, 'A', 'S'}, false},  {{1, 8, 'D', 'S'}, false}, {{1, 12, 'A', 'S'}, false},
      {{1, 2, 'A', 'S'}, true},   {{1, 6, 'D', 'S'}, true},  {{1, 10, 'A', 'I'}, false},
      {{1, 10, 'D', 'Z'}, false},
  };
  const std::vector<std::string> narrow = {"",     "a",        "ab",        "abc",
                                           "abd",  "abcdefgh", "abcdefghi", "abcdefghj",
                                           "\xFF", "\x81\x40", "b",         "B"};
  const std::vector<std::string> numbers = {"",    "0",     "-0",     "1",  "-1",
                                            "2.5", "1e300", "-1e300", "10", "9"};
  for (const Case& c : cases) {
    CsvKeySet keys = MakeKeys({c.key}, c.wide);
    KeyLayout layout{&keys, c.wide};
    std::vector<std::vector<unsigned char>> areas;
    for (const std::string& v : c.key.type == 'S' ? narrow : numbers) {
      if (c.wide) {
        std::u16string u(v.begin(), v.end());
        for (char16_t& unit : u)
          unit = static_cast<char16_t>(static_cast<unsigned char>(unit) * 257);
        areas.push_back(WideKey(layout, u));
      } else {
        areas.push_back(Key(layout, v));
      }
    }
    for (const auto& a : areas) {
      for (const auto& b : areas) {
        std::uint64_t pa;
        std::uint64_t pb;
        ASSERT_TRUE(tw::KeyAreaPrefix(layout, a.data(), &pa));
        ASSERT_TRUE(tw::KeyAreaPrefix(layout, b.data(), &pb));
        const int full = tw::CompareKeyAreas(layout, a.data(), b.data());
        if (pa != pb) {
          EXPECT_EQ(full, pa < pb ? -1 : 1);
        }
        if (full == 0) {
          EXPECT_EQ(pa, pb);
        }
      }
    }
  }
  CsvKeySet keys = MakeKeys({{1, 10, 'A', 'I'}});
  KeyLayout layout{&keys};
  std::vector<unsigned char> area(8);
  const double nan = std::nan("");
  std::memcpy(area.data(), &nan, sizeof nan);
  std::uint64_t prefix;
  EXPECT_FALSE(tw::KeyAreaPrefix(layout, area.data(), &prefix));
}

}  // namespace
