// End-to-end tests of words that look like options but are none, in all four programs:
// each such word gives one warning line and is left out; the status and the output
// stay those of the same command without it. Valid options (with their values, even
// a value that begins with "-") and key text split into words give no warning, and
// key text split into words gives exactly what the joined key text gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace {

struct Program {
  const char* name;
  bool merge;                     // the first argument is a list of inputs
  const char* input;              // the input (of a merge: its one listed input)
  std::vector<std::string> keys;  // the key words of the base command
};

const Program kPrograms[] = {
    {"Rowsift", false, "b,2\nA,1\nc,3\n", {"key(1)"}},
    {"Linesift", false, "b 2\nA 1\nc 3\n", {}},
    {"Rowweave", true, "A,1\r\nb,2\r\nc,3\r\n", {"(1)"}},
    {"Lineweave", true, "A 1\r\nb 2\r\nc 3\r\n", {}},
};

std::string Warning(const std::string& word) {
  return twtest::Console(("◇\"" + word + "\"は知らないオプションなので無視します").c_str());
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class StrayWordsTest : public ::testing::Test {
 protected:
  StrayWordsTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  // Runs the program on its input with the key words and `extra`; `output` receives
  // what it wrote.
  twtest::RunResult Run(const Program& p, const std::vector<std::string>& keys,
                        const std::vector<std::string>& extra, std::string* output) {
    const std::string n = std::to_string(++serial_);
    const std::string in = dir_.File("in-" + n);
    twtest::WriteFileBytes(in, p.input);
    std::string first = in;
    if (p.merge) {
      first = dir_.File("list-" + n);
      twtest::WriteFileBytes(first, in + "\r\n");
    }
    const std::string out = dir_.File("out-" + n);
    std::vector<std::string> args = {first, out};
    args.insert(args.end(), keys.begin(), keys.end());
    args.insert(args.end(), extra.begin(), extra.end());
    twtest::RunResult run = twtest::RunProgram(twtest::ProgramPath(p.name), args);
    *output = twtest::ReadFileBytes(out);
    return run;
  }

  twtest::TempFolder dir_;
  std::string work_;
  twtest::ScopedEnv tmp_;
  int serial_ = 0;
};

TEST_F(StrayWordsTest, MisspelledOptionsAreReportedAndIgnored) {
  const std::vector<std::vector<std::string>> strays = {
      {"/Heder"}, {"--header"}, {"/M500"}, {"/J4"}, {"-x", "/Wid"}};
  for (const Program& p : kPrograms) {
    std::string expected;
    const twtest::RunResult base = Run(p, p.keys, {}, &expected);
    ASSERT_EQ(base.status, 0) << p.name << twtest::MaskTimes(base.err);
    for (const auto& words : strays) {
      std::string got;
      const twtest::RunResult run = Run(p, p.keys, words, &got);
      EXPECT_EQ(run.status, base.status) << p.name << " " << words[0];
      EXPECT_EQ(got, expected) << p.name << " " << words[0];
      for (const std::string& w : words) {
        EXPECT_EQ(CountOf(run.err, Warning(w)), 1) << p.name << " " << w;
      }
      // The warning comes with the settings, so a sort reports it before it works; the
      // same word before the keys is ignored just as well.
      const twtest::RunResult first = Run(p, words, p.keys, &got);
      EXPECT_EQ(first.status, base.status) << p.name << " first " << words[0];
      EXPECT_EQ(got, expected) << p.name << " first " << words[0];
    }
  }
}

// Valid options of each program, with their values, give no warning.
TEST_F(StrayWordsTest, ValidOptionsGiveNoWarning) {
  const std::string dashFolder = dir_.File("-work");
  plat::CreateFolder(dashFolder);
  const std::vector<std::vector<std::string>> sortWords = {
      {"/M", "5"},    {"-mem", "5"}, {"/T", dashFolder}, {"-Tmp", dashFolder}, {"/J", "2"},
      {"-jobs", "1"}, {"-i", "/I"},  {"/H", "-Header"},  {"/UTF8", "-utf8"}};
  const std::vector<std::vector<std::string>> mergeWords = {
      {"/I", "-i"}, {"/H"}, {"-header"}, {"/UTF8"}, {"/NoMark"}};
  for (const Program& p : kPrograms) {
    for (const auto& words : p.merge ? mergeWords : sortWords) {
      std::string got;
      const twtest::RunResult run = Run(p, p.keys, words, &got);
      EXPECT_EQ(run.status, 0) << p.name << " " << words[0] << twtest::MaskTimes(run.err);
      EXPECT_EQ(run.err.find(twtest::Console("は知らないオプションなので無視します")),
                std::string::npos)
          << p.name << " " << words[0] << twtest::MaskTimes(run.err);
    }
  }
}

// Key text split into words, where a piece begins with "-" or "/" inside a group, is
// key text: no warning, and the same result as the joined text.
TEST_F(StrayWordsTest, KeyTextPiecesThatBeginWithADashAreKeyText) {
  struct Split {
    const char* program;
    const char* input;
    std::vector<std::string> pieces;
  };
  const Split splits[] = {
      // The delimiter "-": the records sort by their first "-"-delimited field.
      {"Rowsift", "b-1,9\na-2,8\n", {"key(1)", "{", "-", "}"}},
      {"Rowsift", "b-1,9\na-2,8\n", {"key(1)attr(", "-D", ")"}},
      {"Linesift", "b\na\n", {"(1,1)[", "/D]"}},
      {"Linesift", "b\na\n", {"(1,", "-1)"}},
  };
  for (const Split& s : splits) {
    const Program* p = nullptr;
    for (const Program& candidate : kPrograms) {
      if (std::string(candidate.name) == s.program) p = &candidate;
    }
    Program program = *p;
    program.input = s.input;
    std::string joined;
    for (const std::string& piece : s.pieces) joined += piece;
    std::string whole, split;
    const twtest::RunResult a = Run(program, {joined}, {}, &whole);
    const twtest::RunResult b = Run(program, s.pieces, {}, &split);
    EXPECT_EQ(b.status, a.status) << joined;
    EXPECT_EQ(split, whole) << joined;
    EXPECT_EQ(b.err.find(twtest::Console("は知らないオプションなので無視します")),
              std::string::npos)
        << joined << twtest::MaskTimes(b.err);
  }
  // A case with a visible result: with "-" as the delimiter field 2 is "1,9" and
  // "2,8" (with "," it would be "9" and "8", the other order).
  std::string out;
  Program rowsift = kPrograms[0];
  rowsift.input = "x-1,9\ny-2,8\n";
  ASSERT_EQ(Run(rowsift, {"key(2)", "{", "-", "}"}, {}, &out).status, 0);
  EXPECT_EQ(out, "x-1,9\r\ny-2,8\r\n");
}

}  // namespace
