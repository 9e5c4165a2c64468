// Tests of the line order shared by Linesift and Lineweave: whole lines, column keys
// over lines of different lengths, numeric keys and ignore case, in both widths.
#include "sortcore/lineorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

tw::SortKey Key(int position, int length, char order = 'A', char type = 'S') {
  return tw::SortKey{position, length, order, type};
}

int Sign(int r) {
  return (r > 0) - (r < 0);
}

int CompareNarrow(const std::vector<tw::SortKey>& keys, const std::string& a, const std::string& b,
                  bool fold = false) {
  tw::LineOrder order;
  order.keys = keys.data();
  order.keyCount = static_cast<int>(keys.size());
  order.foldCase = fold;
  auto bytes = [](const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  };
  return Sign(tw::CompareLineBytes(order, bytes(a), static_cast<std::int32_t>(a.size()), bytes(b),
                                   static_cast<std::int32_t>(b.size())));
}

std::u16string Units(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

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
      {"zero behind the line equals a NUL byte",
       {Key(1, 10)},
       "abc",
       string("abc\0x", 5),
       false,
       0},
      {"second key decides", {Key(1, 1), Key(2, 1, 'D')}, "ab", "ac", false, 1},
      {"column folding", {Key(1, 3)}, "ABC", "abc", true, 0},
      {"column without folding", {Key(1, 3)}, "ABC", "abc", false, -1},
      {"number +3 before 12", {Key(1, 6, 'A', 'I')}, "+3", " 12", false, -1},
      {"number 12 before 1,000", {Key(1, 6, 'A', 'I')}, " 12", "1,000", false, -1},
      {"number Z like I", {Key(1, 6, 'A', 'Z')}, "1,000", " 12", false, 1},
      {"number descending", {Key(1, 6, 'D', 'I')}, "1,000", " 12", false, -1},
      {"number of letters is zero", {Key(1, 3, 'A', 'I')}, "abc", "", false, 0},
      {"numbers 12ab after 3xyz", {Key(1, 4, 'A', 'I')}, "12ab", "3xyz", false, 1},
      {"empty line first on a column key", {Key(1, 1)}, "", "\t", false, -1},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(CompareNarrow(c.keys, c.a, c.b, c.fold), c.expected) << c.what;
    EXPECT_EQ(CompareNarrow(c.keys, c.b, c.a, c.fold), -c.expected) << c.what << " (swapped)";
  }
}

TEST(CompareLineUnits, WideLinesCompareByUnitValueWithCase) {
  std::vector<tw::SortKey> none;
  EXPECT_EQ(CompareWide(none, Units("A"), Units("a"), true), -1);
  EXPECT_EQ(CompareWide(none, Units("abc"), Units("abcd")), -1);
  EXPECT_EQ(CompareWide(none, Units("foo"), Units("foo\tbar")), -1);
  EXPECT_EQ(CompareWide(none, u"\u3042", u"\uFF21"), -1);
  EXPECT_EQ(CompareWide(none, u"\uFFFF", u"a"), 1);  // unsigned units
  EXPECT_EQ(CompareWide({Key(1, 2)}, Units("AB"), Units("ab"), true), -1);
  EXPECT_EQ(CompareWide({Key(3, 5)}, Units("abcd"), Units("abcdxyz")), -1);
  EXPECT_EQ(CompareWide({Key(5, 3, 'D')}, Units("ab"), Units("abcdefg")), 1);
  EXPECT_EQ(CompareWide({Key(1, 5, 'A', 'I')}, Units("1,000"), Units(" 12")), 1);
  EXPECT_EQ(CompareWide({Key(2, 2)}, u"x\u3042b", u"y\u3042b"), 0);
}

struct NumberCase {
  std::string field;
  double expected;
};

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
    for (char16_t& u : wide) u = static_cast<unsigned char>(u);
    EXPECT_DOUBLE_EQ(tw::WideKeyNumber(reinterpret_cast<const std::uint16_t*>(wide.data()),
                                       static_cast<std::int32_t>(wide.size())),
                     c.expected)
        << c.field;
  }
}

TEST(KeyNumber, LooksAtTheFirst256CharactersOnly) {
  std::string field(255, ' ');
  field += "45";
  auto text = reinterpret_cast<const unsigned char*>(field.data());
  EXPECT_DOUBLE_EQ(tw::KeyNumber(text, static_cast<std::int32_t>(field.size())), 4);
}

TEST(KeyNumber, WideFullWidthDigitsAreNotDigits) {
  std::u16string field =
      u"\uFF11"
      u"2";
  EXPECT_DOUBLE_EQ(tw::WideKeyNumber(reinterpret_cast<const std::uint16_t*>(field.data()), 2), 2);
}

}  // namespace

// The sort prefix may decide a comparison only as the full comparison would. With
// column keys, lines hold no NUL byte here: a NUL where the other line has ended
// compares equal to that end, which leaves no consistent order to agree with.
TEST(LinePrefix, NeverContradictsTheFullComparison) {
  std::mt19937 random(17);
  const std::string withNul("aAbB\0\x01\xFF z", 9);
  const std::string withoutNul("aAbB\x01\xFF z");
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<int> column(1, 9);
  std::bernoulli_distribution coin(0.5);
  for (int round = 0; round < 200; ++round) {
    std::vector<tw::SortKey> keys;
    if (round % 4 != 0) {
      keys.push_back(Key(column(random), column(random), coin(random) ? 'D' : 'A'));
      if (coin(random)) keys.push_back(Key(column(random), 2));
    }
    tw::LineOrder order;
    order.keys = keys.data();
    order.keyCount = static_cast<int>(keys.size());
    order.foldCase = coin(random);
    int direction = tw::PrefixDirection(order);
    ASSERT_NE(direction, 0);
    const std::string& alphabet = keys.empty() ? withNul : withoutNul;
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
        if (pa == pb) continue;
        int full = Sign(tw::CompareLineBytes(order, bytes(a), la, bytes(b), lb));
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

TEST(LinePrefix, NumericFirstKeysHaveNone) {
  std::vector<tw::SortKey> keys = {Key(1, 4, 'A', 'I')};
  tw::LineOrder order;
  order.keys = keys.data();
  order.keyCount = 1;
  EXPECT_EQ(tw::PrefixDirection(order), 0);
}
