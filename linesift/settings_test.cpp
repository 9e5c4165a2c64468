// Tests of Linesift's command line: the settings it gives, the settings lines in
// their order, and each refusal with its message.
#include "linesift/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testcapture.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::MaskTimes;
using twtest::TempFolder;

// Each test gets a fresh temporary folder and starts from reset settings, because the settings are
// one global shared by every parse.
class TextSortArguments : public ::testing::Test {
 protected:
  void SetUp() override {
    tw::ResetTextSortSettings();
    input_ = folder_.File("in.txt");
    output_ = folder_.File("out.txt");
    // Two CRLF lines, so the first line "a,b\r\n" gives an estimated line length of 5 (line feed
    // at byte 4, plus one).
    twtest::WriteFileBytes(input_, "a,b\r\nc\r\n");
  }

  // Runs the parser on Linesift's arguments (after the program name).
  int Parse(const std::vector<std::string>& args) {
    // Reset again here because a test may parse several command lines in turn, and each one must
    // start from default settings.
    tw::ResetTextSortSettings();
    // The parser skips argv[0], so a program name goes first and the test's arguments become
    // argv[1] onward.
    std::vector<std::string> words = {"Linesift"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into the strings of `words`, which outlive the call because both live
    // until Parse returns.
    for (std::string& w : words) argv.push_back(&w[0]);
    CapturedReport capture;
    int result = tw::ParseTextSortArguments(static_cast<int>(argv.size()), argv.data());
    report_ = MaskTimes(capture.Text());
    return result;
  }

  TempFolder folder_;
  std::string input_;
  std::string output_;
  std::string report_;
};

// The output already exists with old bytes. Accepting it must leave them alone.
TEST_F(TextSortArguments, WholeLinesByDefaultAndTheOutputIsKept) {
  twtest::WriteFileBytes(output_, "old");
  ASSERT_EQ(Parse({input_, output_}), 0);
  const tw::TextSortSettings& s = tw::TextSettings();
  EXPECT_FALSE(s.keysGiven);
  EXPECT_FALSE(s.wide);
  EXPECT_FALSE(s.stdoutMode);
  EXPECT_EQ(s.columnKeys.count, 0);
  EXPECT_EQ(s.firstLineLength, 5);
  // Accepting the output opens nothing for writing: the old file is there until a
  // complete result replaces it.
  EXPECT_EQ(twtest::ReadFileBytes(output_), "old");
  EXPECT_EQ(report_, Console(("◇入力ファイル名は " + input_ + " です\n" + "◇出力ファイル名は " +
                              output_ + " です\n" + "◇行全体を昇順にソート対象にします\n")
                                 .c_str()));
}

// The /T and /m values are taken from the words that follow them, and every other word goes to the
// key text. The memory budget is 2000 * 1000000, the largest value accepted.
TEST_F(TextSortArguments, KeysOptionsAndTheirLinesInWordOrder) {
  std::string work = folder_.path();
  ASSERT_EQ(
      Parse({input_, "stdout", "/T", work, "key(5,3)", "attr(D;I)", "-i", "/m", "2000", "(1,2)"}),
      0);
  const tw::TextSortSettings& s = tw::TextSettings();
  EXPECT_TRUE(s.stdoutMode);
  EXPECT_TRUE(s.keysGiven);
  EXPECT_TRUE(s.ignoreCase);
  EXPECT_EQ(s.memoryBudget, 2000000000);
  EXPECT_EQ(s.keyText, "(5,3)[D;I](1,2)");
  ASSERT_EQ(s.columnKeys.count, 2);
  EXPECT_EQ(tw::WorkFolder(), work);
  EXPECT_TRUE(tw::TextLineOrder().foldCase);
  // Settings lines appear in the order they are produced: the folder while the words are read, the
  // case line after all the words, then one line per key.
  EXPECT_EQ(
      report_,
      Console(("◇入力ファイル名は " + input_ + " です\n" + "◇標準出力に出力します\n" +
               "◇ソート用の作業領域は " + work + " です\n" + "◇大文字・小文字の区別はしません\n" +
               "◇ソート条件[01]は 05 カラム目から 03 バイトを実数として降順で ソートします\n" +
               "◇ソート条件[02]は 01 カラム目から 02 バイトを文字として昇順で ソートします\n")
                  .c_str()));
}

// The FF FE mark already adds a "/W" word, so the explicit /W finds wide mode on and prints
// nothing a second time. /I turns folding on only for narrow text.
TEST_F(TextSortArguments, ByteOrderMarkSwitchesWideModeOnOnce) {
  std::string wide(
      "\xFF\xFE"
      "a\0b\0\n\0",
      8);
  twtest::WriteFileBytes(input_, wide);
  ASSERT_EQ(Parse({input_, output_, "/W", "/I"}), 0);
  const tw::TextSortSettings& s = tw::TextSettings();
  EXPECT_TRUE(s.wide);
  EXPECT_TRUE(s.byteOrderMark);
  EXPECT_FALSE(tw::TextLineOrder().foldCase);
  // The line feed unit sits at byte 6, after the mark and two units: 6 - 2 + 2 = 6.
  EXPECT_EQ(s.firstLineLength, 6);  // two units and the line feed
  EXPECT_EQ(report_, Console(("◇入力ファイル名は " + input_ + " です\n" + "◇出力ファイル名は " +
                              output_ + " です\n" + "◇ワイド文字を扱います\n" +
                              "◇大文字・小文字の区別をします(/Iオプションは無効)\n" +
                              "◇行全体を昇順にソート対象にします\n")
                                 .c_str()));
}

// The output path ends in STDOUT but is not the exact word "stdout", so it is an ordinary file. A
// trailing /M with no value leaves the budget at 0.
TEST_F(TextSortArguments, UpperCaseStdoutIsAFileAndOptionsWithoutValueAreIgnored) {
  ASSERT_EQ(Parse({input_, folder_.File("STDOUT"), "/M"}), 0);
  EXPECT_FALSE(tw::TextSettings().stdoutMode);
  EXPECT_EQ(tw::TextSettings().memoryBudget, 0);
  // A wide word while wide mode is off clears a pending value.
  ASSERT_EQ(Parse({input_, output_, "/T", "/W", "(1,2)"}), 0);
  EXPECT_EQ(tw::TextSettings().columnKeys.count, 1);
}

struct RefusalCase {
  std::vector<std::string> args;  // "IN" and "OUT" stand for the test's files
  std::string message;            // after "◆T "
};

// Each refusal must return -1 and end the report with its message. It must not touch the input or
// change the output's bytes.
TEST_F(TextSortArguments, RefusalsWithTheirMessages) {
  std::string missing = folder_.File("missing.txt");
  std::string upper = folder_.File("IN.TXT");
  // This path reaches the input through ".", so only the file-identity check can tell it is the
  // same file. The spelling compare cannot.
  std::string dotted = folder_.path() + twtest::Sep() + "." + twtest::Sep() + "in.txt";
  const std::vector<RefusalCase> cases = {
      {{missing, "OUT"}, "\"" + missing + "\"は存在しません"},
      {{"IN", upper}, "入力ファイル\"" + input_ + "\"と出力ファイルが同じです"},
      {{"IN", dotted}, "入力ファイル\"" + input_ + "\"と出力ファイルが同じです"},
      {{"IN", folder_.path()}, "不当なファイル\"" + folder_.path() + "\"です"},
      {{"IN", "OUT", "/M", "0"}, "メモリの指定\"0\"に誤りがあります"},
      {{"IN", "OUT", "/M", "2001"}, "メモリの指定\"2001\"に誤りがあります"},
      {{"IN", "OUT", "/Mem", "x"}, "メモリの指定\"x\"に誤りがあります"},
      {{"IN", "OUT", "/T", missing}, "[" + missing + "] はディレクトリではありません"},
      {{"IN", "OUT", "key(1,10),key(2,5)"}, "\"(1,10),(2,5)\"の指定に誤りがあります"},
      {{"IN", "OUT", "key(3)"}, "比較する長さが指定されていません"},
      {{"IN", "OUT", "(1,65537)"}, "カラムと長さの指定は1～65536の範囲で指定してください"},
      {{folder_.path(), "OUT"}, "\"" + folder_.path() + "\"は通常のファイルではありません"},
  };
  // Written once before the loop, so every case can check that refusing left the output unchanged.
  twtest::WriteFileBytes(output_, "old output");
  for (const RefusalCase& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a == "IN") a = input_;
      if (a == "OUT") a = output_;
    }
    EXPECT_EQ(Parse(args), -1) << c.message;
    std::vector<std::string> lines = twtest::Lines(report_);
    ASSERT_FALSE(lines.empty()) << c.message;
    EXPECT_EQ(lines.back(), Console(("◆T " + c.message).c_str())) << c.message;
    EXPECT_TRUE(twtest::FileExists(input_));
    EXPECT_EQ(twtest::ReadFileBytes(output_), "old output") << c.message;
  }
}

struct EstimateCase {
  std::string bytes;
  bool wide;
  bool mark;
  int expected;
};

// A wide line feed must be the unit 0x000A at an even byte offset. With a mark, its two bytes are
// taken off, so "\xFF\xFE\n\0" gives 2 - 2 + 2 = 2.
TEST(EstimateFirstLineLength, LineFeedPositionOrEighty) {
  const std::vector<EstimateCase> cases = {
      {"a,b\r\nx", false, false, 5},
      {"\n", false, false, 1},
      {"no line feed", false, false, 80},
      {"", false, false, 80},
      {std::string("\xFF\xFE"
                   "a\0\n\0",
                   6),
       true, true, 4},
      {std::string("a\0b\0\n\0", 6), true, false, 6},
      {std::string("\xFF\xFE\n\0", 4), true, true, 2},
      {std::string("\n\x30", 2), true, false, 80},  // 0x300A is no line feed
  };
  for (const EstimateCase& c : cases) {
    EXPECT_EQ(tw::EstimateFirstLineLength(c.bytes, c.wide, c.mark), c.expected);
  }
}

}  // namespace
