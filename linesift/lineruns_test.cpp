// Tests of Linesift's runs and hand-off: the bytes of narrow and wide run files, the
// merge program's words, the list file's life, and the writer's
// buffer size for runs.
#include "linesift/lineruns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/memory.h"
#include "common/workfile.h"
#include "linesift/linechunk.h"
#include "linesift/settings.h"
#include "tests/support/testsupport.h"

namespace {

class LineRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    tw::ResetTextSortSettings();
    tw::SetWorkFolder(folder_.path());
  }
  void TearDown() override {
    tw::CurrentLineTables() = tw::LineTables();
    tw::ResetTextSortSettings();
  }

  // Writes the lines (bytes of narrow text or of UTF-16 units) as run 0 and reads it.
  std::string WriteRunOf(const std::vector<std::string>& lines, std::size_t unit) {
    starts_.clear();
    lengths_.clear();
    for (const std::string& line : lines) {
      starts_.push_back(line.data());
      lengths_.push_back(static_cast<std::int32_t>(line.size() / unit));
    }
    tw::LineTables& t = tw::CurrentLineTables();
    t.starts = starts_.data();
    t.lengths = lengths_.data();
    t.count = static_cast<std::int64_t>(lines.size());
    EXPECT_EQ(tw::WriteLineRun(t.count, 0), 0);
    return twtest::ReadFileBytes(tw::MakeRunFileName(0));
  }

  twtest::TempFolder folder_;
  std::vector<const char*> starts_;
  std::vector<std::int32_t> lengths_;
};

TEST_F(LineRuns, NarrowRunsEndEveryLineWithCrLf) {
  std::string run = WriteRunOf({"a\rb", "", "c"}, 1);
  EXPECT_EQ(run, "a\rb\r\n\r\nc\r\n");
}

TEST_F(LineRuns, WideRunsStartWithTheInputsMark) {
  tw::TextSettings().wide = true;
  std::string unitA("A\0", 2);
  std::string crlf("\r\0\n\0", 4);
  EXPECT_EQ(WriteRunOf({unitA}, 2), unitA + crlf);
  tw::TextSettings().byteOrderMark = true;
  EXPECT_EQ(WriteRunOf({unitA}, 2), "\xFF\xFE" + unitA + crlf);
}

struct ArgumentsCase {
  bool keys;
  bool wide;
  bool mark;
  bool ignoreCase;
  bool unique;
  std::vector<std::string> expected;  // "@" stands for the counts file
};

// The merge is told the keys Linesift read, in normalised form, never the words as
// typed: a quoted option word in the key text stays out of the merge's words. Equal
// lines always keep the run order (/S), and the merge always leaves its counts.
TEST_F(LineRuns, MergeArgumentsCarryTheKeysReadAndTheOptions) {
  const std::vector<ArgumentsCase> cases = {
      {true,
       false,
       false,
       false,
       false,
       {"L", "o\"ut", "(1,5)[D;S]", "/NoMark", "/S", "/Counts", "@"}},
      {false, true, true, true, false, {"L", "o\"ut", "/Wide", "/S", "/Counts", "@", "/I"}},
      {false, true, false, false, false, {"L", "o\"ut", "/W", "/NoMark", "/S", "/Counts", "@"}},
      {true,
       false,
       false,
       true,
       false,
       {"L", "o\"ut", "(1,5)[D;S]", "/NoMark", "/S", "/Counts", "@", "/I"}},
      {false,
       false,
       false,
       true,
       true,
       {"L", "o\"ut", "/NoMark", "/S", "/U", "/Counts", "@", "/I"}},
  };
  for (const ArgumentsCase& c : cases) {
    tw::ResetTextSortSettings();
    tw::TextSortSettings& s = tw::TextSettings();
    s.keysGiven = c.keys;
    s.keyText = c.keys ? "(1,5)[D;S]\" /H\"" : "";
    s.columnKeys.keys[0] = tw::SortKey{1, 5, 'D', 'S'};
    s.columnKeys.count = c.keys ? 1 : 0;
    s.wide = c.wide;
    s.byteOrderMark = c.mark;
    s.ignoreCase = c.ignoreCase;
    s.unique = c.unique;
    std::vector<std::string> expected = c.expected;
    for (std::string& word : expected) {
      if (word == "@") word = tw::MergeCountsFile();
    }
    EXPECT_EQ(tw::MergeArguments(tw::LinesiftHandOff(), "L", "o\"ut"), expected);
  }
  // The output's name as the user gave it goes whole after "/Shown", last (RunMergeChild
  // adds the hand-off word and its token).
  tw::MergeHandOff named = tw::LinesiftHandOff();
  named.outputName = "my \"out\" (1).txt";
  const std::vector<std::string> words = tw::MergeArguments(named, "L", "t");
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(words.end() - 3, words.end()),
            (std::vector<std::string>{"/I", "/Shown", "my \"out\" (1).txt"}));
}

TEST_F(LineRuns, TheListFileIsGoneAfterAFailedHandOff) {
  // A merge program that is not there cannot be started; nothing is left behind.
  tw::MergeHandOff handOff = tw::LinesiftHandOff();
  handOff.program = folder_.File("no-such-merge");
  std::string list = tw::MakeListFileName();
  EXPECT_FALSE(tw::MergeRunsIntoFile(handOff, 3, folder_.File("out.txt")));
  EXPECT_FALSE(twtest::FileExists(list));
  EXPECT_FALSE(twtest::FileExists(folder_.File("out.txt")));
}

TEST(LineWriteBuffer, RunsUseTheSmallerBuffer) {
  twtest::TempFolder folder;
  tw::SetWorkBufferLimit(tw::kLineWriteBuffer);
  std::string path = folder.File("run.txt");
  ASSERT_EQ(tw::WriteWorkFile(path, "x", 1), 1);
  EXPECT_EQ(tw::CurrentWorkFileWriter().capacity, tw::kLineWriteBuffer);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  tw::SetWorkBufferLimit(256000000);
  EXPECT_EQ(twtest::ReadFileBytes(path), "x");
}

TEST(LargeBuffer, HoldsWhatItWasAskedFor) {
  for (std::size_t n : {std::size_t{1}, std::size_t{4096}, std::size_t{5000000}}) {
    auto* bytes = static_cast<unsigned char*>(plat::AllocateLargeBuffer(n));
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(bytes[n - 1], static_cast<unsigned char>(n - 1));
    plat::FreeLargeBuffer(bytes);
  }
}

}  // namespace
