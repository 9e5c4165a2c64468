// Tests of the launcher and the search-path registration: the "Path" text logic on
// both platforms, and real child runs of the test helper program tw_exitwith (its
// first argument is its exit status; "argv=FILE" writes the arguments it received).
#include "common/launcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/platform/registry.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::Sep;

bool WindowsPaths() {
  return Sep() == '\\';
}

std::string Quoted(const std::string& word) {
  return "\"" + word + "\"";
}

struct PathCase {
  const char* current;
  bool changed;
  const char* updated;
};

TEST(ComposeRegisteredPath, AddsTheFolderUnlessItIsAnEntry) {
  const char* folder = "C:\\Prog";
  const PathCase cases[] = {
      {"C:\\Tools;;D:\\Bin", true, "C:\\Tools;D:\\Bin;C:\\Prog"},
      {"", true, "C:\\Prog"},
      {";;", true, "C:\\Prog"},
      {"C:\\Tools;c:\\PROG", false, ""},
      {"\"C:\\Prog\";D:\\x", false, ""},
      {"C:\\Prog\\", true, "C:\\Prog\\;C:\\Prog"},  // a trailing backslash differs
      {"\"C:\\a;b\";D:\\x", true, "\"C:\\a;b\";D:\\x;C:\\Prog"},
      {"C:\\a;\"\";D:\\b", true, "C:\\a;D:\\b;C:\\Prog"},  // an empty entry goes
      {"%SystemRoot%\\x; C:\\y ", true, "%SystemRoot%\\x; C:\\y ;C:\\Prog"},
  };
  for (const PathCase& c : cases) {
    std::string updated;
    EXPECT_EQ(tw::ComposeRegisteredPath(c.current, folder, &updated), c.changed) << c.current;
    if (c.changed) {
      EXPECT_EQ(updated, c.updated) << c.current;
    }
  }
}

TEST(RegisterProgramFolder, AddsTheFolderOnceWhereThereIsARegistry) {
  std::string before;
  if (!plat::ReadUserPathValue(&before)) {
    EXPECT_EQ(tw::RegisterProgramFolder(), 0);  // Linux, or no "Path" value
    return;
  }
  EXPECT_EQ(tw::RegisterProgramFolder(), 1);
  std::string after;
  ASSERT_TRUE(plat::ReadUserPathValue(&after));
  std::string folder = tw::FolderOfPath(plat::OwnProgramPath());
  folder.pop_back();
  EXPECT_NE(after.find(folder), std::string::npos);
  EXPECT_EQ(tw::RegisterProgramFolder(), 1);
  std::string again;
  ASSERT_TRUE(plat::ReadUserPathValue(&again));
  EXPECT_EQ(again, after);
  plat::WriteUserPathValue(before);
}

TEST(RunAndWait, RefusesShortAndEmptyCommandLines) {
  EXPECT_EQ(tw::RunAndWait(""), -1);
  EXPECT_EQ(tw::RunAndWait("a.e"), -1);
  EXPECT_EQ(tw::RunAndWait("\"\" x"), -1);
}

TEST(RunAndWait, MissingProgramGivesMinusOne) {
  twtest::TempFolder temp;
  twtest::ScopedEnv path("PATH", temp.path());
  std::string missing = temp.File(twtest::ProgramFileName("missing"));
  EXPECT_EQ(tw::RunAndWait(Quoted(missing) + " a b"), -1);
  if (WindowsPaths()) {
    EXPECT_EQ(tw::RunAndWait("tw-missing-program.exe a"), -1);
  }
}

TEST(RunAndWait, OtherWordsGoThroughTheCommandInterpreter) {
  EXPECT_EQ(tw::RunAndWait("exit 3"), 3);
  if (!WindowsPaths()) return;
  twtest::ScopedEnv noWindir("windir");
  EXPECT_EQ(tw::RunAndWait("exit 3"), -1);
}

TEST(RunAndWait, InterpreterStartsInTheFolderOfTheProgramWord) {
  twtest::TempFolder temp;
  std::string sub = temp.File("sub");
  ASSERT_TRUE(plat::CreateFolder(sub));
  std::string script = sub + Sep() + (WindowsPaths() ? "run.bat" : "run.sh");
  twtest::WriteFileBytes(script, WindowsPaths() ? "@exit /b 5\r\n" : "exit 5\n");
  std::filesystem::path saved = std::filesystem::current_path();
  int status = tw::RunAndWait(Quoted(script));
  std::filesystem::path now = std::filesystem::current_path();
  std::filesystem::current_path(saved);
  EXPECT_TRUE(std::filesystem::equivalent(now, sub));
  // The file is not executable on Linux: the shell refuses it, as it would a
  // script without its execute permission.
  if (WindowsPaths()) {
    EXPECT_EQ(status, 5);
  } else {
    EXPECT_NE(status, 0);
  }
}

// Child runs of the helper program, when it is built.
class ChildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!plat::IsExecutableFile(helper_)) GTEST_SKIP() << "no " << helper_;
  }
  // The arguments a run of the helper received, one per line.
  std::string ArgumentsOf(const std::string& program, const std::string& words) {
    std::string file = temp_.File("args.txt");
    int status = tw::RunAndWait(Quoted(program) + " 0 " + Quoted("argv=" + file) + " " + words);
    EXPECT_EQ(status, 0);
    return twtest::ReadFileBytes(file);
  }
  std::string CopyOfHelper(const std::string& path) {
    twtest::WriteFileBytes(path, twtest::ReadFileBytes(helper_));
    std::filesystem::permissions(path, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    return path;
  }
  std::string helper_ =
      tw::FolderOfPath(plat::OwnProgramPath()) + twtest::ProgramFileName("tw_exitwith");
  twtest::TempFolder temp_;
};

TEST_F(ChildTest, ReturnsTheExitStatus) {
  EXPECT_EQ(tw::RunAndWait(Quoted(helper_) + " 7"), 7);
  EXPECT_EQ(tw::RunAndWait(Quoted(helper_) + " 0"), 0);
  EXPECT_EQ(tw::RunAndWait(Quoted(helper_) + " -1"), -1);
}

TEST_F(ChildTest, PassesTheWordsQuotedWhereTheyHoldSpaces) {
  std::string file = temp_.File("args.txt");
  std::string received = ArgumentsOf(helper_, "\"a b\" c \"d\" \"e f\\\\\" \"\" never");
  EXPECT_EQ(received, "0\nargv=" + file + "\na b\nc\nd\ne f\\\\\n");
  std::string many;
  std::string expected = "0\nargv=" + file + "\n";
  for (int i = 0; i < 40; ++i) {
    many += " w" + std::to_string(i) + std::string(300, 'x');
    expected += "w" + std::to_string(i) + std::string(300, 'x') + "\n";
  }
  EXPECT_EQ(ArgumentsOf(helper_, many), expected);
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(c));
    hex += pair;
  }
  return hex;
}

// A merge child gets back exactly the words it was given, whatever they hold: quotes,
// spaces, backslashes before quotes and at the end, empty words, line ends, and
// Shift_JIS characters whose second byte is 0x5C (a backslash's value) at the end of a
// word or before a quote. The words go through a real child on each platform (on
// Windows through one command line and the child's C runtime).
TEST_F(ChildTest, MergeChildGetsEveryWordBack) {
  const std::string table = "\x95\x5C";  // one character in code page 932
  std::vector<std::string> hostile = {
      "a\" \"b.csv",
      "\"quoted.csv\"",
      "o\"x.csv",
      "sp ace",
      "it's",
      "$HOME",
      "100%",
      "^&!|<>",
      "-dash",
      "trail\\",
      "two\\\\",
      "sp trail\\",
      "a\\\"b",
      "\\\"",
      "",
      "tab\there",
      "line\nfeed",
      "cr\r",
      "w" + table,
      "sp " + table,
      table + "\"q",
      "sp " + table + "\\",
      "(1,6)[A;I]\" /H\"",
      std::string(5000, 'k'),
  };
  std::string file = temp_.File("args.txt");
  std::vector<std::string> words = {"0", "hexargv=" + file};
  words.insert(words.end(), hostile.begin(), hostile.end());
  plat::ChildEnd end = tw::RunMergeChild(helper_, words);
  ASSERT_EQ(end.how, plat::ChildEnd::How::kExited);
  EXPECT_EQ(end.status, 0);
  std::string expected;
  for (const std::string& w : words) expected += Hex(w) + "\n";
  // The hand-off word and a new token of 32 hexadecimal digits follow the words.
  expected += Hex(tw::kHandOffWord) + "\n";
  const std::string received = twtest::ReadFileBytes(file);
  ASSERT_EQ(received.substr(0, expected.size()), expected);
  const std::string tokenLine = received.substr(expected.size());
  ASSERT_EQ(tokenLine.size(), 65u);
  EXPECT_EQ(tokenLine.find_first_not_of("0123456789"), 64u) << tokenLine;
}

// Each child gets a token of its own, and this program keeps none in its environment.
TEST(HandOffToken, IsNewEachTimeAndStaysWithTheChild) {
  const std::string a = tw::NewHandOffToken();
  const std::string b = tw::NewHandOffToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  std::string value;
  EXPECT_FALSE(plat::GetEnvironmentValue(tw::kHandOffTokenVariable, &value));
}

// The Windows command line of a vector of words, by the rules the C runtime reads back.
TEST(WindowsCommandLine, QuotesWhatNeedsIt) {
  struct Case {
    std::vector<std::string> words;
    const char* line;
  } cases[] = {
      {{"C:\\p.exe", "a", "b c"}, "\"C:\\p.exe\" a \"b c\""},
      {{"p", ""}, "\"p\" \"\""},
      {{"p", "a\"b"}, "\"p\" \"a\\\"b\""},
      {{"p", "a\\\"b"}, "\"p\" \"a\\\\\\\"b\""},
      {{"p", "x y\\"}, "\"p\" \"x y\\\\\""},
      {{"p", "back\\slash"}, "\"p\" back\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(tw::WindowsCommandLine(c.words), c.line) << c.line;
  // A trail byte 0x5C is no backslash under the Shift_JIS rule (Windows): it is not
  // doubled before the closing quote.
  if (WindowsPaths()) {
    EXPECT_EQ(tw::WindowsCommandLine({"p", "a \x95\x5C"}), "\"p\" \"a \x95\x5C\"");
  }
}

TEST_F(ChildTest, ProgramInAFolderWithASpace) {
  std::string folder = temp_.File("my programs");
  ASSERT_TRUE(plat::CreateFolder(folder));
  std::string program = CopyOfHelper(folder + Sep() + twtest::ProgramFileName("helper"));
  EXPECT_EQ(tw::RunAndWait(Quoted(program) + " 9"), 9);
}

TEST_F(ChildTest, BareNameIsLookedForInPathThenBesideTheCaller) {
  std::string pathFolder = temp_.File("bin");
  ASSERT_TRUE(plat::CreateFolder(pathFolder));
  std::string onlyInPath = twtest::ProgramFileName("tw_path_only");
  CopyOfHelper(pathFolder + Sep() + onlyInPath);
  std::string list = temp_.path() + (WindowsPaths() ? ";" : ":") + pathFolder;
  {
    twtest::ScopedEnv path("PATH", list);
    EXPECT_EQ(tw::RunAndWait(onlyInPath + " 11"), 11);
  }
  // The helper itself lies beside this test program, in no PATH entry.
  twtest::ScopedEnv path("PATH", temp_.path());
  EXPECT_EQ(tw::RunAndWait(twtest::ProgramFileName("tw_exitwith") + " 12"), 12);
  EXPECT_EQ(tw::RunAndWait(onlyInPath + " 13"), WindowsPaths() ? -1 : 127);
}

}  // namespace
