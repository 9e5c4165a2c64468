// Tests of the word splitter, the character-start rule, the case-blind search and
// the usage printer. Shift_JIS cases run with the rule switched on, on both platforms.
#include "common/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/testcapture.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;

// Restores the character-start rule that was in force before the test.
class WordsTest : public ::testing::Test {
 protected:
  void TearDown() override { tw::SetShiftJisRule(saved_); }
  bool saved_ = tw::ShiftJisRule();
};

std::vector<std::string> SplitAll(const char* text, const char* delimiters, std::size_t limit) {
  std::vector<std::string> words;
  std::vector<char> word(limit);
  const char* rest = text;
  while ((rest = tw::NextWord(rest, word.data(), delimiters, limit)) != nullptr) {
    words.push_back(word.data());
  }
  return words;
}

struct SplitCase {
  const char* text;
  const char* delimiters;
  bool shiftJis;
  std::size_t limit;
  std::vector<std::string> words;
};

TEST_F(WordsTest, NextWordSplitsAtDelimitersOutsideQuotes) {
  const SplitCase cases[] = {
      {"a b", " ", false, 100, {"a", "b"}},
      {"\"C:\\My Folder\" x", " ", false, 100, {"C:\\My Folder", "x"}},
      {"  a  b  ", " ", false, 100, {"a", "b"}},
      {"a\tb\r\nc", nullptr, false, 100, {"a", "b", "c"}},
      {"ab\"c d\"e f", " ", false, 100, {"abc de", "f"}},
      {"a \"\" b", " ", false, 100, {"a"}},  // an empty word ends the splitting
      {"", " ", false, 100, {}},
      {";;x;;y;", ";", false, 100, {"x", "y"}},
      {"abcdefg", " ", false, 4, {"abc", "def", "g"}},  // cut words continue
      // 0x95 0x5C is one character: its trail byte is no separator.
      {"C:\\\x95\x5C\\x", "\\", true, 100, {"C:", "\x95\x5C", "x"}},
      {"C:\\\x95\x5C\\x", "\\", false, 100, {"C:", "\x95", "x"}},
      {"\x81\x40 a", " ", true, 100, {"\x81\x40", "a"}},
  };
  for (const SplitCase& c : cases) {
    tw::SetShiftJisRule(c.shiftJis);
    EXPECT_EQ(SplitAll(c.text, c.delimiters, c.limit), c.words) << c.text;
  }
}

TEST_F(WordsTest, NextWordReturnsWhereTheScanStopped) {
  char word[16];
  const char* text = "ab cd";
  EXPECT_EQ(tw::NextWord(text, word, " ", sizeof word), text + 2);
  EXPECT_STREQ(word, "ab");
  EXPECT_EQ(tw::NextWord(text + 2, word, " ", sizeof word), text + 5);
  EXPECT_STREQ(word, "cd");
  EXPECT_EQ(tw::NextWord(text + 5, word, " ", sizeof word), nullptr);
  EXPECT_STREQ(word, "");
}

TEST_F(WordsTest, CharacterStartRule) {
  tw::SetShiftJisRule(true);
  const char* text = "a\x95\x5C\\\x81\x81\x5C";
  EXPECT_TRUE(tw::IsCharStart(text, 0));
  EXPECT_TRUE(tw::IsCharStart(text, 1));
  EXPECT_FALSE(tw::IsCharStart(text, 2));  // trail byte 0x5C
  EXPECT_TRUE(tw::IsCharStart(text, 3));
  EXPECT_FALSE(tw::IsCharStart(text, 5));  // a lead-byte value as trail byte
  EXPECT_TRUE(tw::IsCharStart(text, 6));
  tw::SetShiftJisRule(false);
  EXPECT_TRUE(tw::IsCharStart(text, 2));
  EXPECT_FALSE(tw::IsLeadByte(0x95));
}

TEST_F(WordsTest, DefaultRuleFollowsThePlatform) {
  tw::SetShiftJisRule(true);
  EXPECT_TRUE(tw::IsLeadByte(0x81));
  EXPECT_TRUE(tw::IsLeadByte(0x9F));
  EXPECT_TRUE(tw::IsLeadByte(0xE0));
  EXPECT_TRUE(tw::IsLeadByte(0xFC));
  EXPECT_FALSE(tw::IsLeadByte(0x80));
  EXPECT_FALSE(tw::IsLeadByte(0xA0));
  EXPECT_FALSE(tw::IsLeadByte(0xFD));
  EXPECT_EQ(saved_, plat::PathSeparator() == '\\');
}

struct FindCase {
  const char* text;
  const char* word;
  bool shiftJis;
  int position;  // -1: not found
};

TEST_F(WordsTest, FindTextNoCase) {
  const FindCase cases[] = {
      {"(1,10)KEY", "key", true, 6},
      {"KeY(1)", "key", true, 0},
      {"xAttR(", "attr", true, 1},
      {"abc", "abd", true, -1},
      {"ab", "abc", true, -1},
      {"", "a", true, -1},
      {"abc", "", true, -1},
      // Double-byte characters compare exactly: 0x82 0x61 is not 0x82 0x41.
      {"\x82\x61", "\x82\x41", true, -1},
      {"\x82\x61", "\x82\x41", false, 0},
      // No match starts at a trail byte.
      {"\x95\x5C"
       "abc",
       "\\abc", true, -1},
      {"\x95\x5C"
       "abc",
       "\\abc", false, 1},
      {"\x95\x5C"
       "abc\\ABC",
       "\\abc", true, 5},
  };
  for (const FindCase& c : cases) {
    tw::SetShiftJisRule(c.shiftJis);
    const char* found = tw::FindTextNoCase(c.text, c.word);
    int position = found == nullptr ? -1 : static_cast<int>(found - c.text);
    EXPECT_EQ(position, c.position) << c.text << " / " << c.word;
  }
  EXPECT_EQ(tw::FindTextNoCase(nullptr, "a"), nullptr);
  EXPECT_EQ(tw::FindTextNoCase("a", nullptr), nullptr);
}

TEST_F(WordsTest, EqualNoCase) {
  tw::SetShiftJisRule(true);
  EXPECT_TRUE(tw::EqualNoCase("Ascending", "ASCENDING"));
  EXPECT_TRUE(tw::EqualNoCase("", ""));
  EXPECT_FALSE(tw::EqualNoCase("Ab", "A"));
  EXPECT_FALSE(tw::EqualNoCase("A", "Ab"));
  EXPECT_FALSE(tw::EqualNoCase("\x82\x61", "\x82\x41"));
  EXPECT_TRUE(tw::EqualNoCase("\x82\x61x", "\x82\x61X"));
}

TEST_F(WordsTest, OptionSpellingsIgnoreCase) {
  for (const char* w : {"/H", "-h", "/header", "-HEADER"}) EXPECT_TRUE(tw::IsHeaderOption(w)) << w;
  for (const char* w : {"/He", "H", "/Head", "--H", ""}) EXPECT_FALSE(tw::IsHeaderOption(w)) << w;
  for (const char* w : {"/U", "-u", "/unique", "-UNIQUE"}) EXPECT_TRUE(tw::IsUniqueOption(w)) << w;
  for (const char* w : {"/Un", "U", "/Uniq", "--U", ""}) EXPECT_FALSE(tw::IsUniqueOption(w)) << w;
  for (const char* w : {"/S", "-s", "/stable", "-STABLE"}) EXPECT_TRUE(tw::IsStableOption(w)) << w;
  for (const char* w : {"/St", "S", "/Stab", "--S", ""}) EXPECT_FALSE(tw::IsStableOption(w)) << w;
  EXPECT_TRUE(tw::IsWideOption("-wide"));
  EXPECT_FALSE(tw::IsWideOption("/Wid"));
}

TEST_F(WordsTest, JoinArgumentWordsKeepsAWorkFolderWhole) {
  const char* const argv[] = {"prog", "in",    "out", "key(1)", "/T",        "C:\\My Work",
                              "-tmp", "D:\\x", "a b", "/T",     "say \"hi\""};
  // A folder word with a quote is held out of the text; a stand-in takes its place.
  EXPECT_EQ(tw::JoinArgumentWords(3, 11, argv),
            "key(1) /T \"C:\\My Work\" -tmp D:\\x a b /T \x01"
            "0\x01 ");
  EXPECT_EQ(tw::JoinArgumentWords(3, 3, argv), "");
  // Split again at spaces, the folder comes back as one word.
  const std::string text = tw::JoinArgumentWords(3, 6, argv);
  char word[64];
  const char* at = tw::NextWord(text.c_str(), word, " ", sizeof word);
  at = tw::NextWord(at, word, " ", sizeof word);
  EXPECT_STREQ(word, "/T");
  tw::NextWord(at, word, " ", sizeof word);
  EXPECT_STREQ(word, "C:\\My Work");
}

// A folder word that the system split holding a quote (at a Windows prompt
// /T "C:\My Work\" gives C:\My Work") comes back whole through the text and its
// splitting: its space does not cut it, its quote stays data, and no piece of it joins
// the key text. Other words are not touched; a stand-in of an older text is no word.
TEST_F(WordsTest, AFolderWordHoldingAQuoteComesBackWhole) {
  const char* const argv[] = {"prog",          "in", "out",  "key(1)", "/T",
                              "C:\\My Work\"", "/W", "-Tmp", "a\"b",   "key(2)"};
  const std::string text = tw::JoinArgumentWords(3, 10, argv);
  std::vector<std::string> words;
  char word[64];
  for (const char* at = text.c_str(); (at = tw::NextWord(at, word, " ", sizeof word)) != nullptr;) {
    words.push_back(tw::FolderWordValue(word));
  }
  EXPECT_EQ(words, (std::vector<std::string>{"key(1)", "/T", "C:\\My Work\"", "/W", "-Tmp", "a\"b",
                                             "key(2)"}));
  EXPECT_EQ(tw::FolderWordValue("key(1)"), "key(1)");
  EXPECT_EQ(tw::FolderWordValue("\x01"
                                "7\x01"),
            "\x01"
            "7\x01");
}

// On Windows a folder name cannot hold a quote: the error says so. Elsewhere a quote
// is a character of a folder name like any other.
TEST_F(WordsTest, AQuoteInAFolderWordIsRefusedOnWindowsOnly) {
  const char* problem = tw::FolderWordProblem("C:\\My Work\"");
  if (plat::NativePathRule() == plat::PathRule::kWindows) {
    ASSERT_NE(problem, nullptr);
    EXPECT_NE(std::string(problem).find("[%s]"), std::string::npos);
  } else {
    EXPECT_EQ(problem, nullptr);
  }
  EXPECT_EQ(tw::FolderWordProblem("C:\\My Work"), nullptr);
}

// A manual written to a temporary file, printed for one program.
class UsageTest : public WordsTest {
 protected:
  std::string Print(const std::string& manual, const char* program) {
    twtest::WriteFileBytes(path_, manual);
    CapturedReport report;
    tw::PrintUsageFromFile(path_, program);
    return report.Text();
  }
  twtest::TempFolder folder_;
  std::string path_ = folder_.File("Zuva.doc");
};

TEST_F(UsageTest, PrintsTheSectionBetweenTheProgramsMarkers) {
  std::string manual =
      "intro\r\n@Rowsift\r\nline one %d %s\r\nline two\r\n@Rowsift\r\n@Linesift\r\nmore\r\n";
  EXPECT_EQ(Print(manual, "Rowsift"), "line one %d %s\r\nline two\r\n");
  EXPECT_EQ(Print(manual, "Linesift"), "more\r\n");
  EXPECT_EQ(Print(manual, "Rowweave"), "");
}

TEST_F(UsageTest, WithoutClosingMarkPrintsToTheEndWithOtherSections) {
  std::string manual = "@ROWSIFT\nA\n@Linesift\nB\nx@Rowsift\n";
  EXPECT_EQ(Print(manual, "Rowsift"), "A\n@Linesift\nB\nx@Rowsift\n");
}

TEST_F(UsageTest, LongLinesArePrintedWhole) {
  std::string longLine(5000, 'x');
  EXPECT_EQ(Print("@Lineweave\n" + longLine + "\n@Lineweave\n", "Lineweave"), longLine + "\n");
}

TEST_F(UsageTest, MissingManualIsReportedWithItsPath) {
  CapturedReport report;
  tw::PrintUsageFromFile(folder_.File("none.doc"), "Rowsift");
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            Console("◆T \"") + folder_.File("none.doc") + Console("\"は存在しません\n"));
}

TEST_F(UsageTest, PrintUsageReadsTheManualBesideTheProgram) {
  std::string expectedPath = tw::FolderOfPath(plat::OwnProgramPath()) + "Zuva.doc";
  if (plat::PathExists(expectedPath)) GTEST_SKIP() << "a manual lies beside the test program";
  CapturedReport report;
  tw::PrintUsage("Rowsift");
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            Console("◆T \"") + expectedPath + Console("\"は存在しません\n"));
}

// Programs installed into a prefix: <prefix>/bin/Rowsift reads
// <prefix>/share/tarnwick/Zuva.doc unless a manual lies beside it.
TEST_F(UsageTest, ManualIsLookedForBesideTheProgramThenInTheSharedFolder) {
  const std::string sep(1, twtest::Sep());
  const std::string bin = folder_.File("bin");
  const std::string shared = folder_.File("share") + sep + "tarnwick";
  ASSERT_TRUE(plat::CreateFolder(bin));
  ASSERT_TRUE(plat::CreateFolder(folder_.File("share")));
  ASSERT_TRUE(plat::CreateFolder(shared));
  const std::string program = bin + sep + "Rowsift";
  const std::string beside = bin + sep + "Zuva.doc";
  const std::string installed =
      bin + sep + ".." + sep + "share" + sep + "tarnwick" + sep + "Zuva.doc";

  // Neither exists: the place beside the program, which the error then names.
  EXPECT_EQ(tw::ManualPathFor(program), beside);
  twtest::WriteFileBytes(shared + sep + "Zuva.doc", "@Rowsift\nshared\n");
  EXPECT_EQ(tw::ManualPathFor(program), installed);
  {
    CapturedReport report;
    tw::PrintUsageFromFile(tw::ManualPathFor(program), "Rowsift");
    EXPECT_EQ(report.Text(), "shared\n");
  }
  // One beside the program comes first.
  twtest::WriteFileBytes(beside, "@Rowsift\nbeside\n");
  EXPECT_EQ(tw::ManualPathFor(program), beside);
  // Only the folder's own parent is looked at, not a share folder further up.
  ASSERT_TRUE(plat::CreateFolder(bin + sep + "sub"));
  EXPECT_EQ(tw::ManualPathFor(bin + sep + "sub" + sep + "Rowsift"),
            bin + sep + "sub" + sep + "Zuva.doc");
}

TEST_F(UsageTest, InstalledManualHasASectionForEachProgram) {
  std::string manual = twtest::BinDir() + twtest::Sep() + "Zuva.doc";
  if (!plat::PathExists(manual)) GTEST_SKIP() << "the manual is not built";
  for (const char* program : {"Rowsift", "Linesift", "Rowweave", "Lineweave"}) {
    CapturedReport report;
    tw::PrintUsageFromFile(manual, program);
    std::string text = report.Text();
    EXPECT_GT(text.size(), 200u) << program;
    EXPECT_NE(text.find(program), std::string::npos) << program;
    // No marker line is printed (an '@' byte may be a CP932 trail byte elsewhere).
    EXPECT_NE(text[0], '@') << program;
    EXPECT_EQ(text.find("\n@"), std::string::npos) << program;
  }
}

}  // namespace
