// Tests of the line order shared by Linesift and Lineweave: whole lines, column keys
// over lines of different lengths, numeric keys and ignore case, in both widths.
#include "sortcore/lineorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds a SortKey from a 1-based column, a length, an order ('D' reverses the key in the model
// below, anything else ascends) and a type ('S' compares bytes, any other letter such as 'I' or
// 'Z' reads a number), in the field order of tw::SortKey.
tw::SortKey Key(int position, int length, char order = 'A', char type = 'S') {
  return tw::SortKey{position, length, order, type};
}

// The compare functions promise only a sign, so results are squeezed to -1, 0 or 1 before being
// matched against a table; for example 7 gives (1) - (0) = 1.
int Sign(int r) {
  return (r > 0) - (r < 0);
}

// The LineOrder only points into keys, which outlives the call; utf8 stays false, so folding here
// always follows the Shift_JIS character rule, and an empty keys vector gives keyCount 0, the
// whole-line order.
int CompareNarrow(const std::vector<tw::SortKey>& keys, const std::string& a, const std::string& b,
                  bool fold = false) {
  tw::LineOrder order;
  order.keys = keys.data();
  order.keyCount = static_cast<int>(keys.size());
  order.foldCase = fold;
  // Reading the chars as unsigned char makes bytes from 0x80 up compare above ASCII, as the "bytes
  // compare unsigned" row expects.
  auto bytes = [](const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  return Sign(tw::CompareLineBytes(order, bytes(a), static_cast<std::int32_t>(a.size()), bytes(b),
                                   static_cast<std::int32_t>(b.size())));
}

// Each char becomes one 16-bit unit of the same value; the tests only pass ASCII here, so no char
// is negative.
std::u16string Units(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// Passes fold into the order like CompareNarrow does, so the wide tests can show that a true
// foldCase changes nothing.
int CompareWide(const std::vector<tw::SortKey>& keys, const std::u16string& a,
                const std::u16string& b, bool fold = false) {
  tw::LineOrder order;
  order.keys = keys.data();
  order.keyCount = static_cast<int>(keys.size());
  order.foldCase = fold;
  auto units = [](const std::u16string& s) {
    return reinterpret_cast<const std::uint16_t*>(s.data());
  };
  return Sign(tw::CompareLineUnits(order, units(a), static_cast<std::int32_t>(a.size()), units(b),
                                   static_cast<std::int32_t>(b.size())));
}

// One row of a table; the loops check both argument orders, so expected must simply flip its sign
// when a and b are swapped, and 0 must hold both ways.
struct OrderCase {
  const char* what;
  std::vector<tw::SortKey> keys;
  std::string a;
  std::string b;
  bool fold;
  int expected;  // sign of compare(a, b)
};

TEST(CompareLineBytes, TableOfCases) {
  using std::string;
  // Worked rows: with a key at column 5, "abc" ends before column 4 and does not reach the key,
  // while "abcd" reaches it with an empty field; a numeric key reads "1,000" as 1000 because the
  // comma is dropped, and "abcd" reads 0 against -1 from "abcd-1", so it sorts after.
  const std::vector<OrderCase> cases = {
      {"whole: first difference", {}, "abc", "abd", false, -1},
      {"whole: a beginning sorts first", {}, "abc", "abcd", false, -1},
      {"whole: TAB after the end still sorts after", {}, "foo", "foo\tbar", false, -1},
      {"whole: a CR inside is data", {}, "foo\rx", "foo", false, 1},
      {"whole: equal", {}, "same", "same", false, 0},
      {"whole: a NUL inside is data", {}, "foo", string("foo\0", 4), false, -1},
      {"whole: bytes compare unsigned", {}, "\x81\x40", "z", false, 1},
      {"whole: case counts", {}, "Apple", "apple", false, -1},
      {"whole: case folded", {}, "ABC", "abc", true, 0},
      {"whole: folding keeps the order of the rest", {}, "ABD", "abc", true, 1},
      {"key (1,10) shorter first", {Key(1, 10)}, "abc", "abcdef", false, -1},
      {"key (1,10) descending shorter last", {Key(1, 10, 'D')}, "abc", "abcdef", false, 1},
      {"key (5,3) starts behind both: length decides", {Key(5, 3)}, "abc", "abcd", false, -1},
      {"key (5,3) descending", {Key(5, 3, 'D')}, "abc", "abcd", false, 1},
      {"key (5,3) equal lengths go on", {Key(5, 3), Key(1, 1)}, "abc", "xyz", false, -1},
      {"key (3,5) stops at the shorter end", {Key(3, 5)}, "abcd", "abcdxyz", false, -1},
      {"key (3,2) inside both", {Key(3, 2)}, "abcd", "xxcdyy", false, 0},
      {"key past the end of a short line, ab", {Key(5, 3)}, "ab", "abcdefg", false, -1},
      {"key past the end, descending", {Key(5, 3, 'D')}, "ab", "abcdefg", false, 1},
      {"padding zeros meet the longer line's NUL bytes",
       {Key(1, 10)},
       "abc",
       string("abc\0", 4),
       false,
       0},
      {"a byte behind the longer line's NUL still counts",
       {Key(1, 10)},
       "abc",
       string("abc\0x", 5),
       false,
       -1},
      {"behind the key's end nothing counts", {Key(1, 4)}, "abc", string("abc\0x", 5), false, 0},
      {"NUL bytes inside both windows",
       {Key(2, 3)},
       string("a\0\0b", 4),
       string("a\0b", 3),
       false,
       -1},
      {"second key decides", {Key(1, 1), Key(2, 1, 'D')}, "ab", "ac", false, 1},
      {"column folding", {Key(1, 3)}, "ABC", "abc", true, 0},
      {"column without folding", {Key(1, 3)}, "ABC", "abc", false, -1},
      {"number +3 before 12", {Key(1, 6, 'A', 'I')}, "+3", " 12", false, -1},
      {"number 12 before 1,000", {Key(1, 6, 'A', 'I')}, " 12", "1,000", false, -1},
      {"number Z like I", {Key(1, 6, 'A', 'Z')}, "1,000", " 12", false, 1},
      {"number descending", {Key(1, 6, 'D', 'I')}, "1,000", " 12", false, -1},
      {"number of letters is zero", {Key(1, 3, 'A', 'I')}, "abc", "", false, 0},
      {"numbers 12ab after 3xyz", {Key(1, 4, 'A', 'I')}, "12ab", "3xyz", false, 1},
      {"a longer line's number is read whole",
       {Key(11, 12, 'A', 'I')},
       "banana    1,050",
       "apple     120",
       false,
       1},
      {"a longer line's decimals count",
       {Key(11, 12, 'A', 'I')},
       "eggplant  7.25",
       "fig       7",
       false,
       1},
      {"the shorter line's number is its own",
       {Key(11, 12, 'A', 'I')},
       "cherry    98",
       "date      1,200.5",
       false,
       -1},
      {"a line ending right in front of a number key reads 0",
       {Key(5, 3, 'A', 'I')},
       "abcd",
       "abcd-1",
       false,
       1},
      {"a line ending before that does not reach the number key",
       {Key(5, 3, 'A', 'I')},
       "abc",
       "abcd-1",
       false,
       -1},
      {"empty line first on a column key", {Key(1, 1)}, "", "\t", false, -1},
  };
  // Checking the swapped pair as well tests that the order is antisymmetric, not only that one
  // direction comes out right.
  for (const OrderCase& c : cases) {
    EXPECT_EQ(CompareNarrow(c.keys, c.a, c.b, c.fold), c.expected) << c.what;
    EXPECT_EQ(CompareNarrow(c.keys, c.b, c.a, c.fold), -c.expected) << c.what << " (swapped)";
  }
}

TEST(CompareLineUnits, WideLinesCompareByUnitValueWithCase) {
  std::vector<tw::SortKey> none;
  // Case counts even though fold is true: 'A' (0x41) is below 'a' (0x61).
  EXPECT_EQ(CompareWide(none, Units("A"), Units("a"), true), -1);
  EXPECT_EQ(CompareWide(none, Units("abc"), Units("abcd")), -1);
  EXPECT_EQ(CompareWide(none, Units("foo"), Units("foo\tbar")), -1);
  EXPECT_EQ(CompareWide(none, u"\u3042", u"\uFF21"), -1);
  // A signed 16-bit view would make 0xFFFF negative and sort it first; as an unsigned unit it
  // sorts after 'a'.
  EXPECT_EQ(CompareWide(none, u"\uFFFF", u"a"), 1);  // unsigned units
  EXPECT_EQ(CompareWide({Key(1, 2)}, Units("AB"), Units("ab"), true), -1);
  EXPECT_EQ(CompareWide({Key(3, 5)}, Units("abcd"), Units("abcdxyz")), -1);
  EXPECT_EQ(CompareWide({Key(5, 3, 'D')}, Units("ab"), Units("abcdefg")), 1);
  EXPECT_EQ(CompareWide({Key(1, 5, 'A', 'I')}, Units("1,000"), Units(" 12")), 1);
  // The key covers columns 2 and 3, which are the same in both lines; the differing first unit
  // lies outside every key, so the lines tie.
  EXPECT_EQ(CompareWide({Key(2, 2)}, u"x\u3042b", u"y\u3042b"), 0);
}

// Ignoring case folds only the ASCII letters that are characters of their own; the
// second byte of a Shift_JIS character (0x40 to 0xFC) stays as it is, whether the
// comparison starts at the line's first byte or inside a two-byte character.
TEST(CompareLineBytes, FoldingSkipsTheSecondByteOfShiftJisCharacters) {
  const std::string a = "\x83\x41";                     // katakana A
  const std::string dzi = "\x83\x61";                   // katakana DI with voicing marks
  const std::string sony = "\x83\x5C\x83\x6A\x81\x5B";  // "sony": its second bytes 0x5C, 0x6A
  const std::string apple = "\x83\x41\x83\x62\x83\x76\x83\x8B";
  // Worked rows: 0x83 lies in the lead range 0x81 to 0x9F, so in "\x83\x83A" the first two bytes
  // pair off and the letter at column 3 stands alone and folds; with three such bytes the third is
  // a lead and the letter becomes its second byte, left as 0x41, below 'a'. In "\x83\x41\x42"
  // under key (2,2), column 2 is a second byte and stays 0x41 while column 3 folds to 'b', so the
  // line sorts before "xab".
  const std::vector<OrderCase> cases = {
      {"whole: A and DI differ", {}, a, dzi, true, -1},
      {"whole: sony after apple", {}, sony, apple, true, 1},
      {"whole: letters behind a character still fold", {}, a + "X", a + "x", true, 0},
      {"whole: a lone lead byte at the end", {}, "b\x83", "B\x83", true, 0},
      {"key on both bytes", {Key(1, 2)}, a, dzi, true, -1},
      {"key starting on the second byte", {Key(2, 1)}, a, "xa", true, -1},
      {"key starting on a letter of its own", {Key(2, 1)}, "xA", "xa", true, 0},
      {"two lead-range bytes pair off before a letter",
       {Key(3, 1)},
       "\x83\x83"
       "A",
       "\x83\x83"
       "a",
       true,
       0},
      {"three lead-range bytes make the letter a second byte",
       {Key(4, 1)},
       "\x83\x83\x83"
       "A",
       "\x83\x83\x83"
       "a",
       true,
       -1},
      {"a single-byte katakana is a character of its own",
       {Key(2, 1)},
       "\xB1"
       "A",
       "\xB1"
       "a",
       true,
       0},
      {"each line counts its own characters", {Key(2, 2)}, "\x83\x41\x42", "xab", true, -1},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(CompareNarrow(c.keys, c.a, c.b, c.fold), c.expected) << c.what;
    EXPECT_EQ(CompareNarrow(c.keys, c.b, c.a, c.fold), -c.expected) << c.what << " (swapped)";
  }
}

// An independent model of the order: each line has, per key, a value of its own (not
// reaching the key, with its length; or the key's columns padded with zero bytes; or
// the number read from its own columns), and lines compare by these values. The line
// order must agree with it on every pair, which also makes it an order.
template <typename Text>
Text FoldedText(const Text& line, bool fold) {
  // Without folding the model compares the raw line; the wide model is only ever called with fold
  // false, so the byte cast below never truncates a wide unit that matters.
  if (!fold) return line;
  Text folded = line;
  bool second = false;
  for (auto& c : folded) {
    auto byte = static_cast<unsigned char>(c);
    // A byte right after a lead byte is taken as its second byte and never folded; a lead byte at
    // the line's end just leaves second set, so nothing follows it.
    if (second) {
      second = false;
    } else if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      second = true;
    } else if (byte >= 'A' && byte <= 'Z') {
      c = static_cast<typename Text::value_type>(byte - 'A' + 'a');
    }
  }
  return folded;
}

template <typename Text>
double ModelNumber(const Text& field) {
  std::string kept;
  for (std::size_t i = 0; i < field.size() && i < 256; ++i) {
    // Widening to 16 bits before the test keeps a wide unit such as 0xFF11 from being mistaken for
    // a digit by its low byte.
    auto c = static_cast<std::uint16_t>(field[i]);
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') kept += static_cast<char>(c);
  }
  return std::atof(kept.c_str());
}

template <typename Text>
int ModelCompareKey(const tw::SortKey& key, const Text& a, const Text& b, bool fold) {
  // start is the 0-based index of the key's first column; a line reaches the key when its size is
  // at least start, so a key at column 5 gives start 4, reached by "abcd" (empty field) but not by
  // "abc".
  std::size_t start = static_cast<std::size_t>(key.position - 1);
  bool reachesA = a.size() >= start;
  bool reachesB = b.size() >= start;
  // One line reaching the key puts it after the other; when neither reaches it, the shorter line
  // sorts first and equal lengths tie, so the next key decides.
  if (!reachesA || !reachesB) {
    if (reachesA != reachesB) return reachesA ? 1 : -1;
    return (a.size() > b.size()) - (a.size() < b.size());
  }
  auto columns = [&](const Text& line) {
    return line.substr(start, static_cast<std::size_t>(key.length));
  };
  // Numeric fields are cut from each line's own columns without padding; substr cannot throw here
  // because the reach check guaranteed start <= size.
  if (key.type != 'S') {
    double x = ModelNumber(columns(a));
    double y = ModelNumber(columns(b));
    return (x > y) - (x < y);
  }
  // The whole line is folded before the window is cut, so Shift_JIS pairs are counted from the
  // line's first byte; the window is then padded with zero units to the key's length, making "ab"
  // compare as "ab\0" against "abc" and letting padding tie with a real NUL.
  auto padded = [&](const Text& line) {
    Text window = FoldedText(line, fold).substr(start, static_cast<std::size_t>(key.length));
    window.resize(static_cast<std::size_t>(key.length), 0);
    return window;
  };
  return Sign(padded(a).compare(padded(b)));
}

template <typename Text>
int ModelCompare(const std::vector<tw::SortKey>& keys, const Text& a, const Text& b, bool fold) {
  // With no keys the folded whole lines compare as strings, and std::basic_string::compare puts a
  // line that is the beginning of the other first.
  if (keys.empty()) return Sign(FoldedText(a, fold).compare(FoldedText(b, fold)));
  for (const tw::SortKey& key : keys) {
    int r = ModelCompareKey(key, a, b, fold);
    // The first key that tells the lines apart decides, and 'D' reverses even the not-reaching and
    // length cases.
    if (r != 0) return key.order == 'D' ? -r : r;
  }
  return 0;
}

// Draws 0 to 3 keys at columns 1 to 9 with lengths 1 to 6, so against lines of up to 12 characters
// keys often start past a line's end or overlap it partly, and zero keys covers whole-line order.
std::vector<tw::SortKey> RandomKeys(std::mt19937* random) {
  std::uniform_int_distribution<int> count(0, 3);
  std::uniform_int_distribution<int> column(1, 9);
  std::uniform_int_distribution<int> length(1, 6);
  std::bernoulli_distribution coin(0.5);
  std::vector<tw::SortKey> keys;
  for (int k = count(*random); k > 0; --k) {
    keys.push_back(Key(column(*random), length(*random), coin(*random) ? 'D' : 'A',
                       coin(*random) ? 'S' : 'I'));
  }
  return keys;
}

// UTF-8 text folds every ASCII letter: after "あ" (E3 81 82) the Shift_JIS rule would
// pair 0x81 0x82 and take the letter behind them as a second byte.
TEST(CompareLineBytes, Utf8FoldingFoldsEveryAsciiLetter) {
  const std::string hiraganaA = "\xE3\x81\x82";
  const std::vector<tw::SortKey> wholeLine;
  const std::vector<tw::SortKey> column = {Key(4, 2)};
  // Runs every check once for the whole-line order and once for a key over columns 4 and 5,
  // exactly the two letters after the three-byte character; utf8 is set again at the start of each
  // pass after being cleared at its end.
  for (const auto* keys : {&wholeLine, &column}) {
    tw::LineOrder order;
    order.keys = keys->data();
    order.keyCount = static_cast<int>(keys->size());
    order.foldCase = true;
    order.utf8 = true;
    const std::string a = hiraganaA + "Ab";
    const std::string b = hiraganaA + "aB";
    auto bytes = [](const std::string& s) {
      return reinterpret_cast<const unsigned char*>(s.data());
    };
    EXPECT_EQ(tw::CompareLineBytes(order, bytes(a), 5, bytes(b), 5), 0);
    // The prefix must fold the letters the same way as the full comparison, or a sort could split
    // lines that compare equal.
    EXPECT_EQ(tw::LinePrefix(order, bytes(a), 5), tw::LinePrefix(order, bytes(b), 5));
    // Multi-byte characters are never folded: "Ã" (C3 83) and "ã" (C3 A3) differ.
    const std::string upper = "xyz\xC3\x83";
    const std::string lower = "xyz\xC3\xA3";
    // With utf8 set only ASCII bytes fold, so the second bytes 0x83 and 0xA3 still compare as they
    // are, the first one lower.
    EXPECT_LT(tw::CompareLineBytes(order, bytes(upper), 5, bytes(lower), 5), 0);
    order.utf8 = false;  // the Shift_JIS rule reads the letter as a second byte
    EXPECT_NE(tw::CompareLineBytes(order, bytes(a), 5, bytes(b), 5), 0);
  }
}

TEST(CompareLineBytes, AgreesWithAValueOfEachLine) {
  // A fixed seed repeats any failure, and the round number in the message finds it again.
  std::mt19937 random(31);
  // Taking sizeof minus one keeps the embedded NUL and drops only the terminator; building the
  // string from the pointer alone would stop at the NUL.
  static const char kAlphabet[] = "aAbB\0\x83\x41\x61\xB1 ,.-19";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::bernoulli_distribution coin(0.5);
  // Each round compares every ordered pair of 40 lines, each line with itself too; ASSERT_EQ stops
  // at the first disagreement and prints both lines as integers, since they hold NUL and high
  // bytes.
  for (int round = 0; round < 300; ++round) {
    std::vector<tw::SortKey> keys = RandomKeys(&random);
    bool fold = coin(random);
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) {
      std::string line;
      for (int k = length(random); k > 0; --k) line += alphabet[pick(random)];
      lines.push_back(line);
    }
    for (const std::string& a : lines) {
      for (const std::string& b : lines) {
        ASSERT_EQ(CompareNarrow(keys, a, b, fold), ModelCompare(keys, a, b, fold))
            << ::testing::PrintToString(std::vector<int>(a.begin(), a.end())) << " / "
            << ::testing::PrintToString(std::vector<int>(b.begin(), b.end())) << " round " << round;
      }
    }
  }
}

TEST(CompareLineUnits, AgreesWithAValueOfEachLine) {
  std::mt19937 random(37);
  static const char16_t kAlphabet[] = u"aAbB\0\u3042\uFF41 ,.-19\uFFFF";
  // Dividing by the element size counts units rather than bytes, and the minus one again keeps the
  // embedded NUL unit.
  const std::u16string alphabet(kAlphabet, sizeof kAlphabet / sizeof kAlphabet[0] - 1);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int round = 0; round < 300; ++round) {
    std::vector<tw::SortKey> keys = RandomKeys(&random);
    std::vector<std::u16string> lines;
    for (int i = 0; i < 40; ++i) {
      std::u16string line;
      for (int k = length(random); k > 0; --k) line += alphabet[pick(random)];
      lines.push_back(line);
    }
    for (const std::u16string& a : lines) {
      for (const std::u16string& b : lines) {
        // Case always counts in wide text, whatever the order asks.
        ASSERT_EQ(CompareWide(keys, a, b, true), ModelCompare(keys, a, b, false))
            << ::testing::PrintToString(std::vector<int>(a.begin(), a.end())) << " / "
            << ::testing::PrintToString(std::vector<int>(b.begin(), b.end())) << " round " << round;
      }
    }
  }
}

struct NumberCase {
  std::string field;
  double expected;
};

// Worked rows: "1e5" keeps "15" because 'e' is dropped; "..5" and "+-3" keep text that atof cannot
// start a number with, so they read 0; "3.25.1" stops at the second dot.
TEST(KeyNumber, KeepsNumberCharactersAndReadsLikeAtof) {
  const std::vector<NumberCase> cases = {
      {"1,234", 1234},
      {"-12.5kg", -12.5},
      {"12-3", 12},
      {"", 0},
      {"abc", 0},
      {" +7 ", 7},
      {"1e5", 15},
      {"\x82\x50"
       "9",
       9},
      {"-.5", -0.5},
      {"..5", 0},
      {"+-3", 0},
      {"3.25.1", 3.25},
  };
  for (const NumberCase& c : cases) {
    auto text = reinterpret_cast<const unsigned char*>(c.field.data());
    EXPECT_DOUBLE_EQ(tw::KeyNumber(text, static_cast<std::int32_t>(c.field.size())), c.expected)
        << c.field;
    std::u16string wide(c.field.begin(), c.field.end());
    // Copying the chars sign-extends bytes from 0x80 up; masking to the low byte gives each unit
    // the same value as the narrow byte, so both widths must agree.
    for (char16_t& u : wide) u = static_cast<unsigned char>(u);
    EXPECT_DOUBLE_EQ(tw::WideKeyNumber(reinterpret_cast<const std::uint16_t*>(wide.data()),
                                       static_cast<std::int32_t>(wide.size())),
                     c.expected)
        << c.field;
  }
}

TEST(KeyNumber, LooksAtTheFirst256CharactersOnly) {
  // 255 spaces leave only the '4' inside the first 256 characters; the '5' at index 256 is never
  // looked at, so the value is 4.
  std::string field(255, ' ');
  field += "45";
  auto text = reinterpret_cast<const unsigned char*>(field.data());
  EXPECT_DOUBLE_EQ(tw::KeyNumber(text, static_cast<std::int32_t>(field.size())), 4);
}

TEST(KeyNumber, WideFullWidthDigitsAreNotDigits) {
  std::u16string field =
      u"\uFF11"
      u"2";
  // The unit 0xFF11 is not among '0' to '9' and is dropped, leaving only "2".
  EXPECT_DOUBLE_EQ(tw::WideKeyNumber(reinterpret_cast<const std::uint16_t*>(field.data()), 2), 2);
}

}  // namespace

// The sort prefix may decide a comparison only as the full comparison would, NUL
// bytes, Shift_JIS characters and folding included.
TEST(LinePrefix, NeverContradictsTheFullComparison) {
  // A seed of its own keeps this test's lines independent of the other random tests.
  std::mt19937 random(17);
  // 0x01 and 0xFF sit just above the zero padding and at the top of the byte range, where a prefix
  // that packed or padded bytes the wrong way would show.
  static const char kAlphabet[] = "aAbB\0\x01\xFF z\x83";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> column(1, 9);
  std::bernoulli_distribution coin(0.5);
  for (int round = 0; round < 200; ++round) {
    std::vector<tw::SortKey> keys;
    // Every fourth round has no keys and tests whole-line prefixes; the others use an ascending or
    // descending string first key, with lengths up to 9, and sometimes a second key that the
    // prefix never looks at.
    if (round % 4 != 0) {
      keys.push_back(Key(column(random), column(random), coin(random) ? 'D' : 'A'));
      if (coin(random)) keys.push_back(Key(column(random), 2));
    }
    tw::LineOrder order;
    order.keys = keys.data();
    order.keyCount = static_cast<int>(keys.size());
    order.foldCase = coin(random);
    int direction = tw::PrefixDirection(order);
    // String and whole-line first keys must always give a direction, since only a numeric first
    // key gives 0.
    ASSERT_NE(direction, 0);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
      std::string line;
      for (int k = length(random); k > 0; --k) line += alphabet[pick(random)];
      lines.push_back(line);
    }
    for (const std::string& a : lines) {
      for (const std::string& b : lines) {
        auto bytes = [](const std::string& s) {
          return reinterpret_cast<const unsigned char*>(s.data());
        };
        std::int32_t la = static_cast<std::int32_t>(a.size());
        std::int32_t lb = static_cast<std::int32_t>(b.size());
        std::uint64_t pa = tw::LinePrefix(order, bytes(a), la);
        std::uint64_t pb = tw::LinePrefix(order, bytes(b), lb);
        // Equal prefixes promise nothing and leave the decision to the full comparison, so only
        // differing prefixes are checked.
        if (pa == pb) continue;
        int full = Sign(tw::CompareLineBytes(order, bytes(a), la, bytes(b), lb));
        // For a descending first key pa < pb means a sorts after b, so the expected full result is
        // -1 * -1 = 1.
        int byPrefix = (pa < pb ? -1 : 1) * direction;
        EXPECT_EQ(full, byPrefix) << ::testing::PrintToString(std::vector<int>(a.begin(), a.end()))
                                  << " / "
                                  << ::testing::PrintToString(std::vector<int>(b.begin(), b.end()))
                                  << " key " << (keys.empty() ? 0 : keys[0].position) << ","
                                  << (keys.empty() ? 0 : keys[0].length) << " fold "
                                  << order.foldCase << " round " << round;
      }
    }
  }
}

// A numeric first key gives direction 0, which tells a sort that prefixes cannot decide any
// comparison.
TEST(LinePrefix, NumericFirstKeysHaveNone) {
  std::vector<tw::SortKey> keys = {Key(1, 4, 'A', 'I')};
  tw::LineOrder order;
  order.keys = keys.data();
  order.keyCount = 1;
  EXPECT_EQ(tw::PrefixDirection(order), 0);
}
