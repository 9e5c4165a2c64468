// Tests of the in-memory sort: the two line tables move together, the result is in
// the order of the settings for whole lines and column keys, narrow and wide.
#include "linesift/linesort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "linesift/linechunk.h"
#include "linesift/settings.h"

namespace {

// Points the line tables at `lines` (narrow bytes or wide units as bytes) for one test.
class SortedTables {
 public:
  SortedTables(const std::vector<std::string>& lines, std::size_t unit) : lines_(lines) {
    for (const std::string& line : lines_) {
      starts_.push_back(line.data());
      lengths_.push_back(static_cast<std::int32_t>(line.size() / unit));
    }
    tw::LineTables& t = tw::CurrentLineTables();
    t.starts = starts_.data();
    t.lengths = lengths_.data();
    t.count = static_cast<std::int64_t>(lines_.size());
    unit_ = unit;
  }
  ~SortedTables() { tw::CurrentLineTables() = tw::LineTables(); }

  // The table's lines in table order; checks that each start still has its length.
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      out.emplace_back(starts_[i], static_cast<std::size_t>(lengths_[i]) * unit_);
    }
    return out;
  }

 private:
  std::vector<std::string> lines_;
  std::vector<const char*> starts_;
  std::vector<std::int32_t> lengths_;
  std::size_t unit_ = 1;
};

std::vector<std::string> RandomLines(std::mt19937* random, int count, const std::string& alphabet) {
  std::vector<std::string> lines;
  std::uniform_int_distribution<int> length(0, 6);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (int i = 0; i < count; ++i) {
    std::string line;
    int n = length(*random);
    for (int k = 0; k < n; ++k) line += alphabet[pick(*random)];
    lines.push_back(line);
  }
  return lines;
}

class LineSort : public ::testing::Test {
 protected:
  void SetUp() override { tw::ResetTextSortSettings(); }
  void TearDown() override { tw::ResetTextSortSettings(); }
};

TEST_F(LineSort, WholeLinesInByteOrderWithLengthsAlongside) {
  std::mt19937 random(7);
  for (int count : {0, 1, 2, 3, 10, 500}) {
    std::vector<std::string> lines = RandomLines(&random, count, std::string("ab\t\r\0\x81z", 7));
    SortedTables tables(lines, 1);
    tw::SortLines(count, tw::CompareLines);
    std::vector<std::string> expected = lines;
    std::sort(expected.begin(), expected.end());  // unsigned bytes, shorter first
    EXPECT_EQ(tables.Lines(), expected) << count;
  }
}

TEST_F(LineSort, ColumnKeysDescendingWithIgnoreCase) {
  tw::TextSortSettings& s = tw::TextSettings();
  s.ignoreCase = true;
  s.columnKeys.count = 1;
  s.columnKeys.keys[0] = tw::SortKey{2, 2, 'D', 'S'};
  std::vector<std::string> lines = {"xAb", "yab", "zz", "a", "wB"};
  SortedTables tables(lines, 1);
  tw::SortLines(static_cast<std::int64_t>(lines.size()), tw::CompareLines);
  std::vector<std::string> sorted = tables.Lines();
  // Columns 2 and 3, folded, descending: "z" and the zero behind "zz", then "b" and the
  // zero behind "wB", then "Ab" and "ab", which are equal in either order, and last "a",
  // which has only the zero behind its end in column 2.
  ASSERT_EQ(sorted.size(), 5u);
  EXPECT_EQ(sorted[0], "zz");
  EXPECT_EQ(sorted[1], "wB");
  std::vector<std::string> tied = {sorted[2], sorted[3]};
  std::sort(tied.begin(), tied.end());
  EXPECT_EQ(tied, (std::vector<std::string>{"xAb", "yab"}));
  EXPECT_EQ(sorted[4], "a");
}

TEST_F(LineSort, NumericKeys) {
  tw::TextSortSettings& s = tw::TextSettings();
  s.columnKeys.count = 1;
  s.columnKeys.keys[0] = tw::SortKey{1, 5, 'A', 'I'};
  std::vector<std::string> lines = {"1,000", "+3", " 12", "-7.5", "abc"};
  SortedTables tables(lines, 1);
  tw::SortLines(5, tw::CompareLines);
  EXPECT_EQ(tables.Lines(), (std::vector<std::string>{"-7.5", "abc", "+3", " 12", "1,000"}));
}

TEST_F(LineSort, WideLinesByUnitValue) {
  tw::TextSettings().wide = true;
  tw::TextSettings().ignoreCase = true;  // no effect on wide text
  auto wide = [](const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  std::vector<std::string> lines = {wide(u"a"),      wide(u"\uFF21"), wide(u"A"),
                                    wide(u"\u3042"), wide(u"Ab"),     wide(u"")};
  SortedTables tables(lines, 2);
  tw::SortLines(static_cast<std::int64_t>(lines.size()), tw::CompareLinesWide);
  EXPECT_EQ(tables.Lines(),
            (std::vector<std::string>{wide(u""), wide(u"A"), wide(u"Ab"), wide(u"a"),
                                      wide(u"\u3042"), wide(u"\uFF21")}));
}

int ReverseLength(std::int64_t a, std::int64_t b) {
  const tw::LineTables& t = tw::CurrentLineTables();
  return t.lengths[b] - t.lengths[a];
}

TEST_F(LineSort, AnyComparisonFunction) {
  std::vector<std::string> lines = {"a", "abc", "", "ab"};
  SortedTables tables(lines, 1);
  tw::SortLines(4, ReverseLength);
  EXPECT_EQ(tables.Lines(), (std::vector<std::string>{"abc", "ab", "a", ""}));
}

}  // namespace
