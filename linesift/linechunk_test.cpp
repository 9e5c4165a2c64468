// Tests of chunk loading: lines that straddle the end of the buffer, line ends, the
// line-length limit, wide inputs and their byte-order mark, the sizing of the line
// tables, and the choice of the chunk budget. Runs are caught by a test writer that
// keeps the lines of each sorted chunk.
#include "linesift/linechunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/testcapture.h"
#include "linesift/settings.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::MaskTimes;

std::vector<std::vector<std::string>> g_runs;  // the lines of every run written

int CatchRun(std::int64_t count, int runNumber) {
  EXPECT_EQ(runNumber, static_cast<int>(g_runs.size()));
  const tw::LineTables& t = tw::CurrentLineTables();
  std::size_t unit = tw::TextSettings().wide ? 2 : 1;
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < count; ++i) {
    lines.emplace_back(t.starts[i], static_cast<std::size_t>(t.lengths[i]) * unit);
    // The unit behind each line is zero.
    EXPECT_EQ(std::string(t.starts[i] + lines.back().size(), unit), std::string(unit, '\0'));
  }
  g_runs.push_back(lines);
  return 0;
}

int FailRun(std::int64_t, int) {
  return -1;
}

class ChunkLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs.clear();
    tw::ResetTextSortSettings();
    tw::SetLineRunWriter(CatchRun);
  }
  void TearDown() override {
    tw::ResetLineLoader();
    tw::SetLineRunWriter(nullptr);
  }

  // Loads `content` with a chunk of `capacity` bytes; returns the loader's results.
  std::vector<std::int64_t> Load(const std::string& content, std::int64_t capacity,
                                 bool wide = false, std::int32_t firstLine = 80) {
    std::string path = folder_.File("in.txt");
    twtest::WriteFileBytes(path, content);
    tw::TextSettings().inputName = path;
    tw::TextSettings().wide = wide;
    EXPECT_EQ(tw::SetUpLineChunk(capacity, firstLine), 0);
    CapturedReport capture;
    std::vector<std::int64_t> results;
    for (;;) {
      std::int64_t r = wide ? tw::LoadNextLineWide(path) : tw::LoadNextLine(path);
      results.push_back(r);
      if (r <= 0) break;
    }
    report_ = MaskTimes(capture.Text());
    return results;
  }

  std::vector<std::string> AllLines() const {
    std::vector<std::string> all;
    for (const auto& run : g_runs) all.insert(all.end(), run.begin(), run.end());
    std::sort(all.begin(), all.end());
    return all;
  }

  twtest::TempFolder folder_;
  std::string report_;
};

TEST_F(ChunkLoading, OneChunkWithEveryKindOfLineEnd) {
  std::vector<std::int64_t> r = Load("b\r\na\n\nx\ry\r\nlast", 100);
  EXPECT_EQ(r, (std::vector<std::int64_t>{3, 2, 1, 5, 4, 0}));
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0], (std::vector<std::string>{"", "a", "b", "last", "x\ry"}));
  EXPECT_FALSE(tw::LineLoadingFailed());
  EXPECT_EQ(tw::LineRunCount(), 1);
}

TEST_F(ChunkLoading, CarriageReturnBeforeTheEndOfTheFileIsData) {
  Load("a\r", 100);
  ASSERT_EQ(g_runs.size(), 1u);
  EXPECT_EQ(g_runs[0], (std::vector<std::string>{"a\r"}));
}

TEST_F(ChunkLoading, LinesStraddlingTheBufferAreCarriedWhole) {
  // Every capacity from 9 (the longest line with its line end) to 40 cuts the lines at other
  // places, also between a CR and its LF and right behind an LF.
  std::string content = "delta\r\nalpha\ncharlie\r\n\nbravo\r\necho";
  std::vector<std::string> expected = {"", "alpha", "bravo", "charlie", "delta", "echo"};
  for (std::int64_t capacity = 9; capacity <= 40; ++capacity) {
    g_runs.clear();
    Load(content, capacity);
    EXPECT_EQ(AllLines(), expected) << "capacity " << capacity;
    for (const auto& run : g_runs) {
      EXPECT_FALSE(run.empty()) << "capacity " << capacity;
      EXPECT_TRUE(std::is_sorted(run.begin(), run.end())) << "capacity " << capacity;
    }
    EXPECT_EQ(tw::LineRunCount(), static_cast<int>(g_runs.size()));
  }
}

TEST_F(ChunkLoading, ChunkEndingBehindALineFeedAddsNoEmptyLine) {
  Load("ab\ncd\nef\n", 6);
  EXPECT_EQ(AllLines(), (std::vector<std::string>{"ab", "cd", "ef"}));
  EXPECT_EQ(g_runs.size(), 2u);
}

TEST_F(ChunkLoading, LineLengthLimit) {
  std::string longest(65535, 'x');
  Load("a\n" + longest + "\r\nb\n", 200000);
  EXPECT_FALSE(tw::LineLoadingFailed());
  EXPECT_EQ(AllLines(), (std::vector<std::string>{"a", "b", longest}));

  g_runs.clear();
  Load("a\n" + longest + "y\nb\n", 200000);
  EXPECT_TRUE(tw::LineLoadingFailed());
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(report_, Console("◆T 最大レコード長[65535]を越えています\n"));

  // Found as soon as the carried part is too long, also without a line feed.
  g_runs.clear();
  Load("a\n" + std::string(300000, 'z'), 100000);
  EXPECT_TRUE(tw::LineLoadingFailed());
  EXPECT_EQ(report_, Console("◆T 最大レコード長[65535]を越えています\n"));
}

TEST_F(ChunkLoading, AFailedRunStopsLoading) {
  tw::SetLineRunWriter(FailRun);
  std::vector<std::int64_t> r = Load("a\nb\nc\nd\n", 4);
  EXPECT_TRUE(tw::LineLoadingFailed());
  EXPECT_EQ(r.back(), 0);
  EXPECT_EQ(tw::LineRunCount(), 1);
}

std::string Wide(const std::u16string& text) {
  std::string bytes;
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

TEST_F(ChunkLoading, WideLinesInWholeUnitsWithTheMarkDroppedAtTheStartOnly) {
  std::string content = Wide(u"\uFEFFb\r\n\uFEFFa\n\u3042\rz\r\n\u0A0D");
  std::vector<std::string> expected = {Wide(u"b"), Wide(u"\u0A0D"), Wide(u"\u3042\rz"),
                                       Wide(u"\uFEFFa")};
  std::sort(expected.begin(), expected.end());
  // 11 bytes become 12: whole units only.
  for (std::int64_t capacity : {11, 14, 18, 100}) {
    g_runs.clear();
    Load(content, capacity, true);
    EXPECT_EQ(AllLines(), expected) << "capacity " << capacity;
    EXPECT_FALSE(tw::LineLoadingFailed());
  }
}

TEST_F(ChunkLoading, WideInputOfOddSizeKeepsItsLastByte) {
  Load(Wide(u"b\na") + "c", 100, true);
  EXPECT_EQ(AllLines(), (std::vector<std::string>{Wide(u"a") + std::string("c\0", 2), Wide(u"b")}));
}

TEST_F(ChunkLoading, TinyLinesFillTheTablesBeforeTheChunk) {
  // An empty first line estimates lines of one byte: the tables may still take no
  // more memory than the chunk, so a chunk of short lines is written in parts.
  std::int64_t capacity = 1000000;
  std::int64_t maxLines = tw::MaxTableLines(capacity);
  ASSERT_LT(maxLines, 200000);
  Load(std::string(200000, '\n'), capacity, false, 1);
  EXPECT_FALSE(tw::LineLoadingFailed());
  ASSERT_EQ(g_runs.size(), static_cast<std::size_t>((200000 + maxLines - 1) / maxLines));
  std::size_t total = 0;
  for (const auto& run : g_runs) total += run.size();
  EXPECT_EQ(total, 200000u);
}

TEST(LineTableSizing, NeverLargerThanTheChunk) {
  const std::int64_t entryBytes = sizeof(const char*) + sizeof(std::int32_t);
  for (std::int64_t capacity :
       {std::int64_t{10}, std::int64_t{1000000}, std::int64_t{2000000000}}) {
    for (std::int32_t estimate : {1, 2, 80, 70000}) {
      std::int64_t perBlock = tw::LinesPerBlock(capacity, estimate);
      std::int64_t most = tw::MaxTableLines(capacity);
      EXPECT_GE(perBlock, 1);
      EXPECT_LE(perBlock, most);
      EXPECT_LE(most, std::max<std::int64_t>(capacity / entryBytes, 65536));
      EXPECT_LE(most, capacity + 1);
    }
  }
  EXPECT_EQ(tw::LinesPerBlock(8000000, 80), 100000);
}

struct BudgetCase {
  std::int64_t size;
  std::int32_t firstLine;
  std::int64_t budget;
  std::int64_t probe;
  std::int64_t expected;
};

TEST(ChooseLineBudget, WholeFileHundredthsAndTheLimit) {
  const std::vector<BudgetCase> cases = {
      // Automatic: the file and its tables fit in half the probe: one chunk.
      {1000, 80, 0, 4000000000, 1000},
      // Automatic: half of 100,000,000 is too small for 80,000,000 bytes of 8-byte
      // lines (tables of 160,000,000); the largest part that fits is 20/100.
      {80000000, 8, 0, 100000000, 16000000},
      // A budget that holds the file becomes the file's size.
      {10000000, 80, 20000000, 0, 10000000},
      // A smaller budget stays.
      {10000000, 80, 1000000, 0, 1000000},
      // Never more than 2,000,000,000.
      {5000000000, 80, 0, 9000000000, 2000000000},
  };
  for (const BudgetCase& c : cases) {
    EXPECT_EQ(tw::ChooseLineBudget(c.size, c.firstLine, c.budget, c.probe), c.expected)
        << c.size << " " << c.budget;
  }
}

}  // namespace
