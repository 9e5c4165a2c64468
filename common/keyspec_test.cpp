// Tests of the key specification: rewriting into the bracket form, token scanning,
// the parser's grammar and limits, and the conversion into CSV keys with its
// settings lines and messages.
#include "common/keyspec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/testcapture.h"
#include "common/words.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::MaskTimes;

// NormalizeKeyText rewrites its argument in place, so the text is first copied into a writable,
// NUL-terminated buffer. The returned pointer points into that buffer and is copied into the
// result string before the buffer is freed.
std::string Normalized(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  return tw::NormalizeKeyText(buffer.data());
}

// Rewrites and parses a key text into a fresh zero-filled table.
struct Parsed {
  int result;
  // A KeySpecTable is 256 records of about 23 KB each, roughly 6 MB in all, so it lives on the
  // heap. make_unique value-initializes it, giving the zero-filled table the parser expects, where
  // a record no group filled has first number 0.
  std::unique_ptr<tw::KeySpecTable> table;
};

Parsed Parse(const std::string& keyText) {
  Parsed parsed{0, std::make_unique<tw::KeySpecTable>()};
  // The temporary string from Normalized lives until the end of the full expression, so its
  // c_str() stays valid for the whole ParseKeySpec call.
  parsed.result = tw::ParseKeySpec(Normalized(keyText).c_str(), parsed.table.get());
  return parsed;
}

struct NormalizeCase {
  const char* text;
  const char* expected;
};

// In "(1)attr(A" no ")" follows, so the search for the next "attr" restarts just after this one,
// finds none, and the final pass deletes the word. In "attr((A)" the first "(" is already "[" when
// the second one returns, so the rewrite stays partial and "attr" is never deleted.
TEST(NormalizeKeyText, RewritesIntoTheBracketForm) {
  const NormalizeCase cases[] = {
      {"key(2,10)attr(A,S){0x09}", "(2,10)[A;S]{0x09}"},
      {"key(1,10)attr(D;I)", "(1,10)[D;I]"},
      {"KEY(1,10)ATTR(a,s)", "(1,10)[a;s]"},
      {"(1,10)[A;S]", "(1,10)[A;S]"},
      {"key(1)attr(A)key(2)attr(D,I)", "(1)[A](2)[D;I]"},
      {"(1,10)attr(\"Descending\",\"Integer\")", "(1,10)[\"Descending\";\"Integer\"]"},
      {"key(1)\"key\"", "(1)\"\""},  // every "key" goes, also inside quotes
      {"(1)attr(A", "(1)[A"},
      // A second "(" or a ")" before any "(" stops the rewriting where it is.
      {"attr((A)", "attr[(A)"},
      {"(1)attr)(A)", "(1)attr)(A)"},
      {"", ""},
  };
  for (const NormalizeCase& c : cases) EXPECT_EQ(Normalized(c.text), c.expected) << c.text;
}

TEST(RemoveAllText, DeletesEveryOccurrenceWithoutCase) {
  char text[] = "keyKEYkey(1)kEy";
  EXPECT_EQ(tw::RemoveAllText(text, "key"), 4);
  EXPECT_STREQ(text, "(1)");
  // The bytes around a deleted word that join into the word again stay.
  char joined[] = "kkeyey";
  // In "kkeyey" the match at offset 1 is removed and the search goes on from offset 4, after it.
  // The "k" and "ey" that meet at the gap are never searched as one word, so they survive as
  // "key".
  EXPECT_EQ(tw::RemoveAllText(joined, "key"), 1);
  EXPECT_STREQ(joined, "key");
  char none[] = "abc";
  EXPECT_EQ(tw::RemoveAllText(none, "x"), 0);
  EXPECT_STREQ(none, "abc");
}

struct TokenCase {
  const char* text;
  const char* separators;
  const char* token;
  int rest;  // offset of the returned position; -1 for none
};

TEST(ScanKeyToken, CopiesUpToASeparatorAndTrims) {
  static const std::string kLong(70, 'x');
  // The rest offset is one past the separator when one stopped the scan ("2,10)" gives 2), but the
  // end of the scanned bytes when none did ("abc" gives 3). The 70-byte text fills the 63-byte
  // token and stops at offset 63 with no separator.
  const TokenCase cases[] = {
      {"2,10)", "(,)[;]{}", "2", 2},      {"  A ;S]", "(,)[;]{}", "A", 5},
      {"\"a,b\"]", "(,)[;]{}", "a,b", 6}, {"a\r\nb)", "(,)[;]{}", "ab", 5},
      {"abc", "(,)[;]{}", "abc", 3},      {"1-3)", "-,)", "1", 2},
      {"", "(,)[;]{}", "", -1},           {kLong.c_str(), "(,)", "", 63},
  };
  for (const TokenCase& c : cases) {
    char out[64];
    const char* rest = tw::ScanKeyToken(c.text, out, c.separators);
    EXPECT_EQ(rest == nullptr ? -1 : static_cast<int>(rest - c.text), c.rest) << c.text;
    // The long case is picked out by its pointer, since its expected token, 63 copies of "x", is
    // no literal; the empty token in its table entry goes unused.
    if (c.text == kLong.c_str()) {
      EXPECT_EQ(std::string(out), std::string(63, 'x'));
    } else {
      EXPECT_STREQ(out, c.token) << c.text;
    }
  }
}

// "key(1,10){;}" opens the delimiter group with an empty token, which is the default ",", then
// fails at ";" because a type item needs state 3. "(1,)" and "key(1,10),key(2,5)" fail because the
// token after the comma stops at once at a separator and is empty. "key(1" and "key(1,10)attr(A"
// end with a group still open, so the final state check fails.
TEST(ParseKeySpec, RefusesWhatTheGrammarDoesNotAllow) {
  const char* refused[] = {
      "key(0)",
      "key(1,0)",
      "key(1,10)attr()",
      "key(1,10)attr(A;)",
      "key(1,10)attr(A;S)attr(D;S)",  // a second attribute group
      "key(1,10),key(2,5)",           // a comma between groups
      "key(1,10){;}",
      "key(1,10){0x}",
      "key(1,10){ab}",
      "key(1,10){0x09,}",
      "key(1,10)attr(0x4;S)",  // hexadecimal item of odd length
      "key(-1)",               // a "-" makes a range, whose first half is missing
      "key(3-1)",
      "key(0-2)",
      "key(1",
      "key(1,10)attr(A",
      "{0x09",
      "[A]",
      "(1)(2)]",
      "(1)[A]]",
      "(1,)",
      "()",
      "(1)[A;0123456789abcdef]",  // a type word longer than its 15-byte slot
  };
  for (const char* text : refused) EXPECT_EQ(Parse(text).result, -1) << text;
}

TEST(ParseKeySpec, FillsOneRecordPerKeyGroup) {
  // Rewritten, the text is "(1,10)[D;I](2-5,7)[A,0x44;Z]{0x09}". The second record gets the range
  // 2-5 from its first entry and 7 from the comma entry. Item clears each item's type word, so "A"
  // keeps "" and only the item before ";" gets "Z". The delimiter group fills the second record,
  // the current one, and records[2] keeps the zero fill.
  Parsed p = Parse("key(1,10)attr(D;I)(2-5,7)[A,0x44;Z]{0x09}");
  ASSERT_EQ(p.result, 0);
  const tw::KeySpecRecord& first = p.table->records[0];
  EXPECT_EQ(first.numberCount, 2);
  EXPECT_EQ(first.numbers[0], 1);
  EXPECT_EQ(first.numbers[1], 10);
  EXPECT_EQ(first.itemCount, 1);
  EXPECT_STREQ(first.items[0], "D");
  EXPECT_STREQ(first.typeItems[0], "I");
  EXPECT_EQ(first.delimiterCount, 0);
  const tw::KeySpecRecord& second = p.table->records[1];
  EXPECT_EQ(second.rangeCount, 1);
  EXPECT_EQ(second.ranges[0][0], 2);
  EXPECT_EQ(second.ranges[0][1], 5);
  EXPECT_EQ(second.numberCount, 1);
  EXPECT_EQ(second.numbers[0], 7);
  EXPECT_EQ(second.itemCount, 2);
  EXPECT_STREQ(second.items[1], "D");  // 0x44
  EXPECT_STREQ(second.typeItems[0], "");
  EXPECT_STREQ(second.typeItems[1], "Z");
  EXPECT_EQ(second.delimiterCount, 1);
  EXPECT_EQ(second.delimiters[0], 0x09);
  EXPECT_EQ(p.table->records[2].numbers[0], 0);
}

struct DelimiterCase {
  const char* text;
  int record;  // the record that holds the delimiter
  unsigned char delimiter;
};

TEST(ParseKeySpec, DelimiterGroups) {
  // "{}" and "{\",\"}" both give ",": an empty token means the default, and a quoted comma is a
  // one-byte token. "{0xZZ}" has the three-or-more-byte "0x" form, but HexByte gives 0 for
  // non-digits.
  const DelimiterCase cases[] = {
      {"key(1,10){0x09}", 0, 0x09},  {"key(1,10){0x2c}", 0, ','},
      {"key(1,10){\",\"}", 0, ','},  {"key(1,10){}", 0, ','},
      {"key(1,10){|}", 0, '|'},      {"key(1,10)attr(A){0xff}", 0, 0xFF},
      {"key(1,10) {0x09}", 0, 0x09}, {"{0x09}key(1,10)", 0, 0x09},
      {"key(1){0xZZ}", 0, 0},  // not hexadecimal digits: the byte 0
  };
  for (const DelimiterCase& c : cases) {
    Parsed p = Parse(c.text);
    ASSERT_EQ(p.result, 0) << c.text;
    EXPECT_EQ(p.table->records[c.record].delimiters[0], c.delimiter) << c.text;
  }
  // A delimiter before any key group is record 0's; the key group fills record 1.
  Parsed early = Parse("{0x09}key(1,10)");
  // OpenDelimiterGroup starts record 0 when no record exists, and the key group then starts record
  // 1. The conversion later reports no key for this text, since record 0 has no number.
  EXPECT_EQ(early.table->records[0].numberCount, 0);
  EXPECT_EQ(early.table->records[1].numbers[0], 1);
}

TEST(ParseKeySpec, HexadecimalAndQuotedItems) {
  Parsed hex = Parse("key(1,10)attr(0x41;S)");
  ASSERT_EQ(hex.result, 0);
  EXPECT_STREQ(hex.table->records[0].items[0], "A");
  // Only a lowercase "0x" marks hexadecimal, so "0X41" stays as written, and the conversion later
  // refuses it as an order word.
  Parsed upper = Parse("key(1,10)attr(0X41;S)");
  ASSERT_EQ(upper.result, 0);
  EXPECT_STREQ(upper.table->records[0].items[0], "0X41");
  Parsed quoted = Parse("key(1,10)attr(\"Descending\";\"Integer\")");
  ASSERT_EQ(quoted.result, 0);
  EXPECT_STREQ(quoted.table->records[0].items[0], "Descending");
  EXPECT_STREQ(quoted.table->records[0].typeItems[0], "Integer");
  Parsed type = Parse("(1)[A;String;]");  // ";" after a type word needs a word
  EXPECT_EQ(type.result, -1);
}

TEST(ParseKeySpec, GroupCharactersInsideQuotesOrTrailBytesDoNotCount) {
  // With the rule on, 0x81 starts a two-byte character, so neither the parser nor ScanKeyToken
  // takes the next byte as a group character, and the item keeps both bytes. With the rule off,
  // 0x7B counts as "{" inside the attribute group, where no group may open, and parsing fails.
  bool saved = tw::ShiftJisRule();
  tw::SetShiftJisRule(true);
  // 0x81 0x7B is one character whose trail byte has the value of "{".
  EXPECT_EQ(Parse("(1,10)[\"A)\";S]").result, 0);
  Parsed trail = Parse("(1,10)[\x81\x7B;S]");
  EXPECT_EQ(trail.result, 0);
  EXPECT_STREQ(trail.table->records[0].items[0], "\x81\x7B");
  // EXPECT rather than ASSERT is used between the switches, so a failure still reaches the restore
  // of the saved setting and later tests get the rule they started with.
  tw::SetShiftJisRule(false);
  EXPECT_EQ(Parse("(1,10)[\x81\x7B;S]").result, -1);
  tw::SetShiftJisRule(saved);
}

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(ParseKeySpec, Limits) {
  EXPECT_EQ(Parse("").result, 0);
  // The key-group check refuses once record + 1 reaches 256: the 256th group lands in record 255
  // and the 257th is refused. Entries and items of a record stop at 256 and delimiters at 16, so
  // each pair shows the last count accepted and the first refused.
  EXPECT_EQ(Parse(Repeat("(1)", 256)).result, 0);
  EXPECT_EQ(Parse(Repeat("(1)", 257)).result, -1);
  EXPECT_EQ(Parse("(1" + Repeat(",2", 255) + ")").result, 0);
  EXPECT_EQ(Parse("(1" + Repeat(",2", 256) + ")").result, -1);
  EXPECT_EQ(Parse("(1)[A" + Repeat(",A", 255) + "]").result, 0);
  EXPECT_EQ(Parse("(1)[A" + Repeat(",A", 256) + "]").result, -1);
  EXPECT_EQ(Parse("(1){a" + Repeat(",a", 15) + "}").result, 0);
  EXPECT_EQ(Parse("(1){a" + Repeat(",a", 16) + "}").result, -1);
  // A long key text is read to its end: spaces are no part of an entry.
  Parsed spaced = Parse("(1" + std::string(60000, ' ') + ",10)");
  // ScanKeyToken copies at most 63 bytes, here "1" and spaces that trim to "1". The parser itself
  // walks the 60000 spaces to the comma and reads "10" from there.
  ASSERT_EQ(spaced.result, 0);
  EXPECT_EQ(spaced.table->records[0].numbers[1], 10);
  // A number too large for 32 bits does not wrap round to a small one.
  Parsed huge = Parse("(4294967297)");
  // 4294967297 passes INT32_MAX while being read and is clamped to 2147483647, which as a nonzero
  // number is accepted.
  ASSERT_EQ(huge.result, 0);
  EXPECT_EQ(huge.table->records[0].numbers[0], 2147483647);
}

// The conversion with its console output.
struct Converted {
  int result;
  tw::CsvKeySet keys;
  std::string output;  // settings and error lines, times masked
};

// EXPECT is used because gtest's ASSERT macros return from a void function, and this one returns a
// value.
Converted Convert(const std::string& keyText, tw::CsvKeyConversion how = {}) {
  Parsed p = Parse(keyText);
  EXPECT_EQ(p.result, 0) << keyText;
  // ConvertCsvKeys adds to count and keyAreaSize, so each call needs the fresh,
  // default-initialized key set of a new Converted.
  Converted c;
  CapturedReport report;
  c.result = tw::ConvertCsvKeys(*p.table, how, &c.keys);
  c.output = MaskTimes(report.Text());
  return c;
}

struct KeyCase {
  const char* text;
  int position;
  int length;
  char order;
  char type;
  int keyAreaSize;
  const char* setting;
};

TEST(ConvertCsvKeys, OneKeyWithItsSettingsLine) {
  // "key(3)" has no length, so it gets 32. "I" and "Z" keys take 8 bytes of key area whatever
  // their length. "%02d" pads to two digits but prints 16384 in full, the largest position and
  // length accepted.
  const KeyCase cases[] = {
      {"key(3)", 3, 32, 'A', 'S', 32,
       "◇ソート条件[01]は 項目 03 の先頭 32 バイトを文字として昇順で ソートします\n"},
      {"key(1,10)attr(D;I)", 1, 10, 'D', 'I', 8,
       "◇ソート条件[01]は 項目 01 を実数として降順で ソートします\n"},
      {"KEY(1,10)ATTR(a,s)", 1, 10, 'A', 'S', 10,
       "◇ソート条件[01]は 項目 01 の先頭 10 バイトを文字として昇順で ソートします\n"},
      {"(2,5)[Descending;Integer]", 2, 5, 'D', 'I', 8,
       "◇ソート条件[01]は 項目 02 を実数として降順で ソートします\n"},
      {"(2,5)[ascending;z]", 2, 5, 'A', 'Z', 8,
       "◇ソート条件[01]は 項目 02 を実数として昇順で ソートします\n"},
      {"key(16384,16384)", 16384, 16384, 'A', 'S', 16384,
       "◇ソート条件[01]は 項目 16384 の先頭 16384 バイトを文字として昇順で ソートします\n"},
      {"key(1,10)attr(0x41;S)", 1, 10, 'A', 'S', 10,
       "◇ソート条件[01]は 項目 01 の先頭 10 バイトを文字として昇順で ソートします\n"},
  };
  for (const KeyCase& k : cases) {
    Converted c = Convert(k.text);
    ASSERT_EQ(c.result, 0) << k.text;
    ASSERT_EQ(c.keys.count, 1) << k.text;
    EXPECT_EQ(c.keys.keys[0].position, k.position) << k.text;
    EXPECT_EQ(c.keys.keys[0].length, k.length) << k.text;
    EXPECT_EQ(c.keys.keys[0].order, k.order) << k.text;
    EXPECT_EQ(c.keys.keys[0].type, k.type) << k.text;
    EXPECT_EQ(c.keys.keyAreaSize, k.keyAreaSize) << k.text;
    EXPECT_EQ(c.keys.delimiter, ',') << k.text;
    EXPECT_EQ(c.output, Console(k.setting)) << k.text;
  }
}

struct ErrorCase {
  const char* text;
  const char* message;
};

TEST(ConvertCsvKeys, ReportsWhatCannotBeAKey) {
  // "key(1-3)" holds only a range, so record 0 has no first number and the missing-key message is
  // given. The out-of-range lengths fail even for a number key, because the range check does not
  // look at the type. The type and order words are checked before the range.
  const ErrorCase cases[] = {
      {"key(1-3)", "ソートキーの指定がありません"},
      {"{0x09}key(1,10)", "ソートキーの指定がありません"},
      {"{0x09}", "ソートキーの指定がありません"},
      {"", "ソートキーの指定がありません"},
      {"key(16385)", "項目番号に対する長さの指定は1～16384の範囲で指定してください"},
      {"key(1,16385)", "項目番号に対する長さの指定は1～16384の範囲で指定してください"},
      {"key(1,16385)attr(A;I)", "項目番号に対する長さの指定は1～16384の範囲で指定してください"},
      {"key(1,10)attr(0X41;S)", "キーの昇順・降順の指定が誤っています"},
      {"key(1)attr(Asc)", "キーの昇順・降順の指定が誤っています"},
      {"key(1)attr(A;X)", "キーの比較タイプ指定が誤っています"},
      // The type is looked at before the order.
      {"key(1)attr(X;X)", "キーの比較タイプ指定が誤っています"},
  };
  for (const ErrorCase& e : cases) {
    Converted c = Convert(e.text);
    EXPECT_EQ(c.result, -1) << e.text;
    EXPECT_EQ(c.output, Console("◆T ") + Console(e.message) + "\n") << e.text;
  }
}

TEST(ConvertCsvKeys, KeysConvertedBeforeAnErrorHaveTheirLines) {
  // Each key's settings line is printed as soon as that key is converted, so the first key's line
  // appears before the second key's order word "X" fails the conversion.
  Converted c = Convert("key(1)key(2)attr(X)");
  EXPECT_EQ(c.result, -1);
  EXPECT_EQ(c.output,
            Console("◇ソート条件[01]は 項目 01 の先頭 32 バイトを文字として昇順で ソートします\n"
                    "◆T キーの昇順・降順の指定が誤っています\n"));
}

TEST(ConvertCsvKeys, SeveralKeysWideWordingAndKeyArea) {
  tw::CsvKeyConversion wide;
  wide.wide = true;
  Converted c = Convert("key(2,5)key(1)attr(D;I)key(3,4)attr(A;S)", wide);
  ASSERT_EQ(c.result, 0);
  ASSERT_EQ(c.keys.count, 3);
  // Wide string keys take two bytes per unit, so 5 units give 10 and 4 give 8, while the "I" key
  // takes 8.
  EXPECT_EQ(c.keys.keyAreaSize, 10 + 8 + 8);
  EXPECT_EQ(c.output,
            Console("◇ソート条件[01]は 項目 02 の先頭 05 文字を文字として昇順で ソートします\n"
                    "◇ソート条件[02]は 項目 01 を実数として降順で ソートします\n"
                    "◇ソート条件[03]は 項目 03 の先頭 04 文字を文字として昇順で ソートします\n"));
  // A record without a first number ends the list.
  Converted ended = Convert("(1,10)(2-3)(4)");
  // Record 1 holds only the range 2-3, so its numberCount is 0 and the loop stops there; the third
  // group "(4)" is never converted.
  EXPECT_EQ(ended.result, 0);
  EXPECT_EQ(ended.keys.count, 1);
}

struct CsvDelimiterCase {
  const char* text;
  unsigned char delimiter;
  unsigned short wide;
};

TEST(ConvertCsvKeys, DelimiterAndItsWideForm) {
  // A later record's delimiter replaces an earlier one's, as with "{a}" then "{b}", while a record
  // without one leaves it as it was. The byte 0 from "{0xZZ}" is skipped, which keeps the default.
  const CsvDelimiterCase cases[] = {
      {"key(1,10){0x09}", 0x09, 0x0009}, {"key(1){0x7f}", 0x7F, 0x007F},
      {"key(1){0x80}", 0x80, 0xFF80},    {"key(1){0xff}", 0xFF, 0xFFFF},
      {"key(1){a}key(2){b}", 'b', 'b'},  {"key(1){a}key(2)", 'a', 'a'},
      {"key(1){0xZZ}", ',', ','},  // the byte 0 leaves the default
  };
  for (const CsvDelimiterCase& d : cases) {
    Converted c = Convert(d.text);
    ASSERT_EQ(c.result, 0) << d.text;
    EXPECT_EQ(c.keys.delimiter, d.delimiter) << d.text;
    EXPECT_EQ(c.keys.wideDelimiter, d.wide) << d.text;
  }
  // The settings line prints the delimiter byte with "%c", so a tab appears as a real tab
  // character.
  Converted tab = Convert("key(1,10){0x09}");
  EXPECT_EQ(tab.output,
            Console("◇ソート条件[01]は 項目 01 の先頭 10 バイトを文字として昇順で ソートします\n"
                    "◇デリミタは\tです\n"));
}

TEST(ConvertCsvKeys, MergeWordingPrintsNoSettings) {
  // With printSettings off, neither key lines nor the delimiter line are printed, and the
  // missing-key error uses the message set here; "{0x3b}" gives ";".
  tw::CsvKeyConversion merge;
  merge.printSettings = false;
  merge.missingKeyMessage = "マージキーの指定がありません";
  Converted ok = Convert("(2,8)[D;I]{0x3b}", merge);
  ASSERT_EQ(ok.result, 0);
  EXPECT_EQ(ok.output, "");
  EXPECT_EQ(ok.keys.delimiter, ';');
  EXPECT_EQ(ok.keys.keys[0].order, 'D');
  Converted missing = Convert("(1-3)", merge);
  EXPECT_EQ(missing.result, -1);
  EXPECT_EQ(missing.output, Console("◆T マージキーの指定がありません\n"));
}

struct WordCase {
  const char* word;
  bool known;
  char value;
};

TEST(OrderAndTypeWords, AreComparedWithoutCase) {
  // Only whole words match, so "Asc", "AD" and "Int" are refused and "N" is no type; empty words
  // give the defaults.
  const WordCase orders[] = {
      {"", true, 'A'},           {"A", true, 'A'},         {"a", true, 'A'},
      {"Ascending", true, 'A'},  {"ASCENDING", true, 'A'}, {"D", true, 'D'},
      {"descending", true, 'D'}, {"Asc", false, 0},        {"AD", false, 0},
  };
  for (const WordCase& w : orders) {
    char order = 0;
    EXPECT_EQ(tw::ParseOrderWord(w.word, &order), w.known) << w.word;
    if (w.known) {
      EXPECT_EQ(order, w.value) << w.word;
    }
  }
  const WordCase types[] = {
      {"", true, 'S'},        {"s", true, 'S'}, {"STRING", true, 'S'}, {"i", true, 'I'},
      {"Integer", true, 'I'}, {"z", true, 'Z'}, {"Int", false, 0},     {"N", false, 0},
  };
  for (const WordCase& w : types) {
    char type = 0;
    EXPECT_EQ(tw::ParseTypeWord(w.word, &type), w.known) << w.word;
    if (w.known) {
      EXPECT_EQ(type, w.value) << w.word;
    }
  }
}

}  // namespace
