// Tests of chunk loading: lines that straddle the end of the buffer, line ends, the
// line-length limit, wide inputs and their byte-order mark, an input that changes
// while it is read, the sizing of the line tables, the choice of the chunk budget and
// its fall-back when memory is short. Runs are caught by a test writer that keeps the
// lines of each sorted chunk.
#include "linesift/linechunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/mapping.h"
#include "common/platform/memory.h"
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
  }
  g_runs.push_back(lines);
  return 0;
}

int FailRun(std::int64_t, int) {
  return -1;
}

// UTF-16LE bytes of an ASCII text, and of each of some lines.
std::string WideAscii(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::vector<std::string> WideLines(const std::vector<std::string>& lines) {
  std::vector<std::string> wide;
  for (const std::string& line : lines) wide.push_back(WideAscii(line));
  return wide;
}

// Gives blocks of at most g_allocationLimit bytes (as the platform's large buffers, so
// that they are released the usual way) and refuses larger ones.
std::size_t g_allocationLimit = 0;
void* LimitedAllocation(std::size_t n) {
  return n <= g_allocationLimit ? plat::AllocateLargeBuffer(n) : nullptr;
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
    tw::SetLineMemoryAllocator(nullptr);
    plat::SetSortsViewInputs(-1);
    plat::FailNthCall(plat::FaultSite::kEndOfFile, 0);
  }

  // Writes `content` as the input and points the settings at it.
  std::string WriteInput(const std::string& content, bool wide) {
    std::string path = folder_.File("in.txt");
    twtest::WriteFileBytes(path, content);
    tw::TextSettings().inputName = path;
    tw::TextSettings().wide = wide;
    return path;
  }

  // Starts over with `content` as the input and a chunk of `capacity` bytes.
  void Reload(const std::string& content, bool wide, std::int64_t capacity) {
    tw::ResetLineLoader();
    g_runs.clear();
    report_.clear();
    WriteInput(content, wide);
    ASSERT_EQ(tw::SetUpLineChunk(capacity, 6), 0);
  }

  // Loads the input until the loader returns 0, calling `change` with its path after
  // the first line; keeps the report.
  void LoadAll(const std::string& path, bool wide,
               const std::function<void(const std::string&)>& change = nullptr) {
    CapturedReport capture;
    for (int call = 0;; ++call) {
      std::int64_t r = wide ? tw::LoadNextLineWide(path) : tw::LoadNextLine(path);
      if (r <= 0) break;
      if (call == 0 && change) change(path);
    }
    report_ += MaskTimes(capture.Text());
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

// Lines of `count` numbers in a scrambled order, each five digits and a line feed.
std::vector<std::string> ScrambledNumbers(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(std::to_string(10000 + (i * 7919) % count));
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// When the chunk and its tables cannot be had together, the plan takes nine tenths of
// the budget and so on, each time the chunk whose estimated tables fit beside it (a
// line of 6 bytes estimates 16 bytes of tables): the memory line says (B) and every
// line is sorted, in more runs. When not even a tenth can be had, the plan fails.
TEST_F(ChunkLoading, ThePlanFallsBackToASmallerChunkWithItsTables) {
  const std::vector<std::string> lines = ScrambledNumbers(2000);
  WriteInput(Joined(lines), false);
  tw::TextSettings().firstLineLength = 6;
  tw::TextSettings().memoryBudget = 1000000;  // holds the whole input of 12,000 bytes
  tw::SetLineMemoryAllocator(LimitedAllocation);
  g_allocationLimit = 8000;  // the whole input in one chunk is refused
  {
    CapturedReport capture;
    ASSERT_EQ(tw::PlanLineMemory(), 0);
    EXPECT_EQ(MaskTimes(capture.Text()), Console("◇ソート用のメモリを 3KB使用します(B)\n"));
  }
  LoadAll(tw::TextSettings().inputName, false);
  EXPECT_FALSE(tw::LineLoadingFailed()) << report_;
  EXPECT_GT(g_runs.size(), 3u);
  EXPECT_EQ(AllLines(), Sorted(lines));

  tw::ResetLineLoader();
  g_allocationLimit = 100;
  CapturedReport capture;
  EXPECT_EQ(tw::PlanLineMemory(), -1);
  EXPECT_EQ(MaskTimes(capture.Text()),
            Console("◆T ソート用のメモリが不足しています。/mオプションに使用可能なメモリサイズを"
                    "指定して再度実行してください。\n"));
}

// Tables that cannot grow end the chunk: the first line promises lines of 60 bytes, so
// the first block holds 400 lines of a chunk of 24,000 bytes; the lines are of 6 bytes
// and no larger block is given. Every 400 lines become a run, and none is lost.
TEST_F(ChunkLoading, TablesThatCannotGrowEndTheChunk) {
  const std::vector<std::string> lines = ScrambledNumbers(2000);
  const std::string path = WriteInput(Joined(lines), false);
  ASSERT_EQ(tw::SetUpLineChunk(24000, 60), 0);
  tw::SetLineMemoryAllocator(LimitedAllocation);
  g_allocationLimit = 4000;  // a block of 400 entries (3,200 bytes), not one of 800
  LoadAll(path, false);
  EXPECT_FALSE(tw::LineLoadingFailed()) << report_;
  EXPECT_EQ(report_, "");
  ASSERT_EQ(g_runs.size(), 5u);
  for (const auto& run : g_runs) EXPECT_EQ(run.size(), 400u);
  EXPECT_EQ(AllLines(), Sorted(lines));
}

// The input is read up to the size it had when it was opened. Cut short meanwhile, it
// stops loading with the error line that names it, in narrow and wide text, whether
// the cut comes between reads (a small chunk) or as the end of the one read (the
// seam's "eof"); what it grows by meanwhile is not read.
TEST_F(ChunkLoading, AnInputCutShortIsAnErrorAndGrowthIsNotRead) {
  const std::vector<std::string> lines = ScrambledNumbers(40);
  for (const bool wide : {false, true}) {
    const std::string content = wide ? WideAscii(Joined(lines)) : Joined(lines);
    const std::string what = wide ? "wide" : "narrow";
    auto cutInHalf = [&content](const std::string& path) {
      std::filesystem::resize_file(path, content.size() / 2);
    };
    auto grow = [](const std::string& path) {
      std::ofstream(path, std::ios::binary | std::ios::app) << std::string(30, '9') << "\n";
    };
    const std::vector<std::string> expected = Sorted(wide ? WideLines(lines) : lines);
    const std::string cutShort =
        Console("◆T \"") + folder_.File("in.txt") + Console("\"がソート中に短くなりました\n");

    // Cut between two reads of a small chunk.
    Reload(content, wide, 64);
    LoadAll(folder_.File("in.txt"), wide, cutInHalf);
    EXPECT_TRUE(tw::LineLoadingFailed()) << what;
    EXPECT_EQ(report_, cutShort) << what;

    // The one read of a large chunk ends early.
    Reload(content, wide, 100000);
    plat::FailNthCall(plat::FaultSite::kEndOfFile, 1);
    LoadAll(folder_.File("in.txt"), wide);
    plat::FailNthCall(plat::FaultSite::kEndOfFile, 0);
    EXPECT_TRUE(tw::LineLoadingFailed()) << what;
    EXPECT_EQ(report_, cutShort) << what;
    EXPECT_TRUE(g_runs.empty()) << what;

    // Growth after the start: the lines of the start, no more.
    Reload(content, wide, 64);
    LoadAll(folder_.File("in.txt"), wide, grow);
    EXPECT_FALSE(tw::LineLoadingFailed()) << what << report_;
    EXPECT_EQ(AllLines(), expected) << what;
  }
}

// A one-chunk plan takes a view of the input as its chunk where the sorts view inputs
// (here wherever the platform makes views): the lines are those of a chunk buffer, narrow and wide,
// with a mark, a last line without its line end and sizes of whole pages. Cut short after the first
// line, the view ends loading with the error that names the input and nothing else, whether pages
// were lost (they read as zeros, never as a crash) or only the end of the last page: also when the
// zeros make a line too long, which is no error of its own then.
TEST_F(ChunkLoading, AViewedInputGivesTheLinesOfABufferAndItsCutIsAnError) {
  if (!plat::CanViewFiles()) GTEST_SKIP() << "no views of files here";
  plat::SetSortsViewInputs(1);
  const std::vector<std::string> lines = ScrambledNumbers(20000);
  const std::string joined = Joined(lines);
  ASSERT_GT(joined.size(), 65536u + 4096u);
  auto planned = [this](const std::string& content, bool wide) {
    g_runs.clear();
    WriteInput(content, wide);
    tw::TextSettings().firstLineLength = 6;
    tw::TextSettings().memoryBudget = 4000000;  // one chunk
    CapturedReport capture;
    EXPECT_EQ(tw::PlanLineMemory(), 0);
    report_ = MaskTimes(capture.Text());
  };
  const std::string mark = "\xEF\xBB\xBF";
  const std::vector<std::string> contents = {joined, mark + "b\r\na\n\nlast",
                                             std::string(4095, 'x') + "\n", std::string(4096, 'x'),
                                             std::string(8191, 'y') + "\n"};
  for (const std::string& narrow : contents) {
    const bool marked = narrow.compare(0, 3, mark) == 0;
    for (const bool wide : {false, true}) {
      // Wide: the same text in 16-bit units, with the byte-order mark for the UTF-8 one.
      const std::string content = !wide    ? narrow
                                  : marked ? "\xFF\xFE" + WideAscii(narrow.substr(3))
                                           : WideAscii(narrow);
      tw::TextSettings().utf8Mark = !wide && marked;
      g_runs.clear();
      Load(content, static_cast<std::int64_t>(content.size()) + 2, wide);
      const std::vector<std::string> buffered = AllLines();
      tw::ResetLineLoader();
      planned(content, wide);
      LoadAll(tw::TextSettings().inputName, wide);
      EXPECT_FALSE(tw::LineLoadingFailed()) << report_;
      EXPECT_EQ(g_runs.size(), 1u);
      EXPECT_EQ(AllLines(), buffered) << content.size() << " " << wide;
      tw::ResetLineLoader();
      tw::TextSettings().utf8Mark = false;
    }
  }
  for (const std::uintmax_t cut : {std::uintmax_t{100}, std::uintmax_t{joined.size() - 3}}) {
    planned(joined, false);
    report_.clear();
    const std::string what = std::to_string(cut);
    LoadAll(tw::TextSettings().inputName, false,
            [cut](const std::string& path) { std::filesystem::resize_file(path, cut); });
    EXPECT_TRUE(tw::LineLoadingFailed()) << what;
    EXPECT_EQ(report_,
              Console("◆T \"") + folder_.File("in.txt") + Console("\"がソート中に短くなりました\n"))
        << what;
    tw::ResetLineLoader();
  }
}

// Lines far shorter than the first one: the tables grow into what the memory limit
// leaves beside the chunk, so an input that fits the limit with its tables is one run,
// with the automatic budget and with a given one. (The tables used to stop at the
// chunk's own size, so a file of 2 MB of short lines was written in many runs.)
TEST_F(ChunkLoading, ShortLinesOfAnInputThatFitsTheLimitAreOneRun) {
  std::vector<std::string> lines = {std::string(40, '0')};
  for (int i = 0; i < 700000; ++i) lines.push_back(std::to_string(i * 7 % 10));
  const std::string content = Joined(lines);
  for (const std::int64_t budget : {std::int64_t{0}, std::int64_t{40000000}}) {
    g_runs.clear();
    WriteInput(content, false);
    tw::TextSettings().firstLineLength = 41;
    tw::TextSettings().memoryBudget = budget;
    {
      CapturedReport capture;
      ASSERT_EQ(tw::PlanLineMemory(), 0) << budget;
    }
    LoadAll(tw::TextSettings().inputName, false);
    EXPECT_FALSE(tw::LineLoadingFailed()) << report_;
    EXPECT_EQ(g_runs.size(), 1u) << budget;
    EXPECT_EQ(AllLines(), Sorted(lines)) << budget;
    tw::ResetLineLoader();
  }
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
  // Room beside the chunk holds more lines, but never more than the chunk can have.
  EXPECT_EQ(tw::MaxTableLines(1000000, 40000000), 1000001);
  EXPECT_EQ(tw::MaxTableLines(10000000, 40000000), 40000000 / 20);
  EXPECT_EQ(tw::MaxTableLines(1000000, 0), tw::MaxTableLines(1000000));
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
