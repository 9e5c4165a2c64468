// Paths as users have them, through the built programs: work folders, inputs,
// outputs, list files and list entries whose names end in 表 ソ 能 十 予 (in CP932
// their second byte is 0x5C, the byte of "\\"), with and without a final separator
// and with a space in the name; paths of 300 and 1,000 characters; and paths that no
// file system takes. Every case checks where each file was made and that nothing is
// left behind. The same cases run on Linux, with the characters in UTF-8.
//
// The work folder reaches the programs through TMP set in this test process (which
// its children inherit, under Wine as on Windows), and a merge stand-in records the
// run files a sort hands over, so the tests see the folder that was really used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

using twtest::Sep;

constexpr int kRecords = 60000;  // 1.2 MB: two runs under /M 1

std::vector<std::string> EntriesOf(const std::string& folder) {
  std::vector<std::string> names;
  plat::ListFolder(folder, &names);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + Sep() + name;
}

// Records "%09d,abcdefgh" CR LF with the keys first..last, counting down when
// first > last.
std::string Records(int first, int last) {
  std::string text;
  int step = first <= last ? 1 : -1;
  for (int i = first;; i += step) {
    char line[32];
    std::snprintf(line, sizeof line, "%09d,abcdefgh\r\n", i);
    text += line;
    if (i == last) break;
  }
  return text;
}

// Lines split at LF (the stand-in's own log) or CR LF (a list file).
std::string ErrorLine(const char* utf8Format, const std::string& path) {
  std::string format = twtest::Console(utf8Format);
  format.replace(format.find("%s"), 2, path);
  return twtest::Console("◆") + "T " + format;
}

bool HasLine(const twtest::RunResult& result, const std::string& line) {
  std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(result.err));
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A chain of folders under `top` whose path is at least `length` characters long,
// each name 100 characters with a Japanese one among them; empty when one could not
// be made.
std::string MakeDeepFolder(const std::string& top, std::size_t length) {
  const std::string japanese = twtest::TrailByteCharacters()[0];
  std::string path = top;
  for (int level = 0; path.size() < length; ++level) {
    path = Join(path, std::to_string(level) + japanese + std::string(97, 'd'));
    if (!plat::CreateFolder(path)) return std::string();
  }
  return path;
}

class PathsTest : public ::testing::Test {
 protected:
  // A fresh folder for one case, with TMP pointing at an empty decoy inside it, which
  // must stay empty whenever the case names its work folder in another way.
  void StartCase() {
    tmpEnv_.reset();
    case_ = std::make_unique<twtest::TempFolder>();
    decoy_ = case_->File("tmp");
    plat::CreateFolder(decoy_);
    tmpEnv_ = std::make_unique<twtest::ScopedEnv>("TMP", decoy_);
  }

  // The decoy's setting is undone first: a later one restores what it found.
  void PointTmpAt(const std::string& folder) {
    tmpEnv_.reset();
    tmpEnv_ = std::make_unique<twtest::ScopedEnv>("TMP", folder);
  }

  std::string File(const std::string& name) const { return case_->File(name); }

  std::unique_ptr<twtest::TempFolder> case_;
  std::string decoy_;
  std::unique_ptr<twtest::ScopedEnv> tmpEnv_;
};

// ---- Work folders ending in a trail byte, seen through a merge stand-in ----

// Rowsift copied beside the recording stand-in, installed as its merge program.
class RecordedHandOff {
 public:
  explicit RecordedHandOff(const std::string& folder) : bin_(Join(folder, "bin")) {
    plat::CreateFolder(bin_);
    rowsift_ = Join(bin_, twtest::ProgramFileName("Rowsift"));
    fs::copy_file(twtest::ProgramPath("Rowsift"), rowsift_);
    fs::path own(plat::OwnProgramPath());
    fs::copy_file(own.parent_path() / twtest::ProgramFileName("rowsift_merge_recorder"),
                  Join(bin_, twtest::ProgramFileName("Rowweave")));
    log_ = Join(folder, "recorder.log");
    logEnv_ = std::make_unique<twtest::ScopedEnv>("ROWSIFT_RECORDER_LOG", log_);
  }

  twtest::RunResult Run(const std::vector<std::string>& args) const {
    return twtest::RunProgram(rowsift_, args);
  }

  // The run files of the list the stand-in was given.
  std::vector<std::string> ListedRuns() const {
    std::string text = twtest::ReadFileBytes(log_);
    std::size_t mark = text.find("--list--\n");
    if (mark == std::string::npos) return {};
    return twtest::SplitLines(text.substr(mark + 9), "\r\n");
  }

 private:
  std::string bin_;
  std::string rowsift_;
  std::string log_;
  std::unique_ptr<twtest::ScopedEnv> logEnv_;
};

// Each character, the folder given by /T or by TMP, with and without a separator
// after it: the runs are made in a private folder inside it, never beside it.
TEST_F(PathsTest, RunFilesLandInsideAWorkFolderEndingInATrailByte) {
  for (const std::string& c : twtest::TrailByteCharacters()) {
    for (bool byTmp : {false, true}) {
      for (bool separatorAfter : {false, true}) {
        StartCase();
        const std::string work = File("wk " + c);
        ASSERT_TRUE(plat::CreateFolder(work));
        const std::string given = separatorAfter ? work + Sep() : work;
        const std::string in = File("in.csv");
        twtest::WriteFileBytes(in, Records(kRecords, 1));
        RecordedHandOff handOff(case_->path());
        std::vector<std::string> args = {in, File("out.csv"), "key(1)", "/M", "1"};
        if (byTmp) {
          PointTmpAt(given);
        } else {
          args.insert(args.end(), {"/T", given});
        }
        const std::string name = given + (byTmp ? " (TMP)" : " (/T)");

        twtest::RunResult result = handOff.Run(args);
        ASSERT_EQ(result.status, 0) << name << "\n" << twtest::MaskTimes(result.err);
        std::vector<std::string> runs = handOff.ListedRuns();
        ASSERT_GE(runs.size(), 2u) << name;
        for (const std::string& run : runs) {
          EXPECT_EQ(run.rfind(Join(work, "Tarnwick-"), 0), 0u) << name << ": " << run;
        }
        // The stand-in read every run: the output holds all the records.
        EXPECT_EQ(twtest::ReadFileBytes(File("out.csv")).size(), Records(kRecords, 1).size());
        EXPECT_TRUE(EntriesOf(work).empty()) << name;
        EXPECT_TRUE(EntriesOf(decoy_).empty()) << name;
        EXPECT_EQ(case_->Entries(),
                  Sorted({"bin", "in.csv", "out.csv", "recorder.log", "tmp", "wk " + c}))
            << name;
      }
    }
  }
}

// ---- Whole sorts and merges with every name ending in a trail byte ----

struct SortProgram {
  const char* name;
  const char* keyText;  // empty: no key
};

// Inputs, outputs and work folders in a folder ending in the character, their names
// ending in it too, one chunk and two runs merged by the real merge program. (The
// output of a sort with runs ends in ".csv" here: the one that ends in the character
// is the case below.)
TEST_F(PathsTest, SortsKeepEveryFileInTheFoldersNamed) {
  const SortProgram programs[] = {{"Rowsift", "key(1)"}, {"Linesift", ""}};
  const std::vector<std::string> characters = twtest::TrailByteCharacters();
  for (const SortProgram& program : programs) {
    for (std::size_t i = 0; i < characters.size(); ++i) {
      for (bool manyRuns : {false, true}) {
        StartCase();
        const std::string& c = characters[i];
        const std::string folder = File("f " + c);
        ASSERT_TRUE(plat::CreateFolder(folder));
        const std::string in = Join(folder, "in " + c);
        const std::string outName = manyRuns ? "out " + c + ".csv" : "out " + c;
        const std::string out = Join(folder, outName);
        twtest::WriteFileBytes(in, Records(kRecords, 1));
        std::vector<std::string> args = {in, out};
        if (program.keyText[0] != '\0') args.push_back(program.keyText);
        if (manyRuns) args.insert(args.end(), {"/M", "1"});
        args.insert(args.end(), {"/T", i % 2 == 0 ? folder + Sep() : folder});
        const std::string name = std::string(program.name) + " " + in + (manyRuns ? " /M 1" : "");

        twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(program.name), args);
        ASSERT_EQ(result.status, 0) << name << "\n" << twtest::MaskTimes(result.err);
        EXPECT_TRUE(twtest::ReadFileBytes(out) == Records(1, kRecords)) << name;
        EXPECT_EQ(EntriesOf(folder), Sorted({"in " + c, outName})) << name;
        EXPECT_TRUE(EntriesOf(decoy_).empty()) << name;
        EXPECT_EQ(case_->Entries(), Sorted({"f " + c, "tmp"})) << name;
      }
    }
  }
}

// A sort with runs hands its output's name to the merge program on a command line;
// a name with a space is quoted there, and its last byte 0x5C (of 表) is no backslash
// to double before the closing quote, or the merge gets another name.
TEST_F(PathsTest, AMergeChildGetsAnOutputEndingInATrailByteWhole) {
  for (const std::string& c : twtest::TrailByteCharacters()) {
    StartCase();
    const std::string in = File("in.csv");
    const std::string out = File("out " + c);
    twtest::WriteFileBytes(in, Records(kRecords, 1));
    twtest::RunResult result =
        twtest::RunProgram(twtest::ProgramPath("Rowsift"), {in, out, "key(1)", "/M", "1"});
    ASSERT_EQ(result.status, 0) << out << "\n" << twtest::MaskTimes(result.err);
    EXPECT_TRUE(twtest::ReadFileBytes(out) == Records(1, kRecords)) << out;
    EXPECT_EQ(case_->Entries(), Sorted({"in.csv", "out " + c, "tmp"})) << out;
    EXPECT_TRUE(EntriesOf(decoy_).empty()) << out;
  }
}

// Rowweave and Lineweave with the list file, its entries and the output all ending
// in the character.
TEST_F(PathsTest, MergesReadListsWhoseNamesEndInATrailByte) {
  const SortProgram programs[] = {{"Rowweave", "(1)"}, {"Lineweave", ""}};
  for (const SortProgram& program : programs) {
    for (const std::string& c : twtest::TrailByteCharacters()) {
      StartCase();
      const std::string folder = File("m " + c);
      ASSERT_TRUE(plat::CreateFolder(folder));
      const std::string a = Join(folder, "a " + c);
      const std::string b = Join(folder, "b " + c);
      twtest::WriteFileBytes(a, Records(1, 50));
      twtest::WriteFileBytes(b, Records(51, 100));
      const std::string list = Join(folder, "list " + c);
      twtest::WriteFileBytes(list, b + "\r\n" + a + "\r\n");
      const std::string out = Join(folder, "merged " + c);
      std::vector<std::string> args = {list, out};
      if (program.keyText[0] != '\0') args.push_back(program.keyText);
      const std::string name = std::string(program.name) + " " + list;

      twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(program.name), args);
      ASSERT_EQ(result.status, 0) << name << "\n" << twtest::MaskTimes(result.err);
      EXPECT_TRUE(twtest::ReadFileBytes(out) == Records(1, 100)) << name;
      EXPECT_EQ(EntriesOf(folder), Sorted({"a " + c, "b " + c, "list " + c, "merged " + c}))
          << name;
      EXPECT_TRUE(EntriesOf(decoy_).empty()) << name;
    }
  }
}

// More than 256 inputs are merged in stages; the staged files live in a private
// folder inside the list file's folder, here one ending in a trail byte.
TEST_F(PathsTest, StagedMergesWorkInsideAListFolderEndingInATrailByte) {
  StartCase();
  const std::string c = twtest::TrailByteCharacters()[0];
  const std::string folder = File("s " + c);
  ASSERT_TRUE(plat::CreateFolder(folder));
  std::string listText;
  std::vector<std::string> expected;
  for (int i = 0; i < 257; ++i) {
    const std::string input = Join(folder, std::to_string(i) + " " + c);
    twtest::WriteFileBytes(input, Records(i + 1, i + 1));
    listText += input + "\r\n";
    expected.push_back(std::to_string(i) + " " + c);
  }
  const std::string list = Join(folder, "list " + c);
  twtest::WriteFileBytes(list, listText);
  const std::string out = Join(folder, "merged " + c);

  twtest::RunResult result =
      twtest::RunProgram(twtest::ProgramPath("Rowweave"), {list, out, "(1)"});
  ASSERT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
  EXPECT_TRUE(twtest::ReadFileBytes(out) == Records(1, 257));
  expected.push_back("list " + c);
  expected.push_back("merged " + c);
  EXPECT_EQ(EntriesOf(folder), Sorted(expected));
  EXPECT_EQ(case_->Entries(), Sorted({"s " + c, "tmp"}));
}

// Windows takes "/" for a separator as well, and so do the programs: an input and an
// output named with "/" after a folder ending in a trail byte, in one chunk and in
// many runs.
TEST_F(PathsTest, SlashedPathsWork) {
  for (bool manyRuns : {false, true}) {
    StartCase();
    const std::string folder = File("sub " + twtest::TrailByteCharacters()[1]);
    ASSERT_TRUE(plat::CreateFolder(folder));
    twtest::WriteFileBytes(Join(folder, "in.csv"), Records(kRecords, 1));
    const std::string out = folder + "/out.csv";
    std::vector<std::string> args = {folder + "/in.csv", out, "key(1)"};
    if (manyRuns) args.insert(args.end(), {"/M", "1"});
    twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath("Rowsift"), args);
    ASSERT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
    EXPECT_TRUE(twtest::ReadFileBytes(Join(folder, "out.csv")) == Records(1, kRecords));
    EXPECT_EQ(EntriesOf(folder), Sorted({"in.csv", "out.csv"}));
    EXPECT_TRUE(EntriesOf(decoy_).empty());
  }
}

// ---- Long paths ----

// Inputs, outputs, work folders, list files and list entries of 300 and 1,000
// characters: Windows takes them past its 260 characters through the wide calls.
TEST_F(PathsTest, LongPathsWorkForEveryFileTheProgramsName) {
  for (std::size_t length : {300u, 1000u}) {
    StartCase();
    const std::string deep = MakeDeepFolder(case_->path(), length);
    ASSERT_FALSE(deep.empty()) << length;
    const std::string in = Join(deep, "in.csv");
    twtest::WriteFileBytes(in, Records(kRecords, 1));
    const std::string name = std::to_string(length) + " characters";

    // A sort with two runs: the list it hands over names runs longer still.
    const std::string out = Join(deep, "out.csv");
    twtest::RunResult sorted = twtest::RunProgram(twtest::ProgramPath("Rowsift"),
                                                  {in, out, "key(1)", "/M", "1", "/T", deep});
    ASSERT_EQ(sorted.status, 0) << name << "\n" << twtest::MaskTimes(sorted.err);
    EXPECT_TRUE(twtest::ReadFileBytes(out) == Records(1, kRecords)) << name;

    const std::string lines = Join(deep, "lines.txt");
    twtest::RunResult text = twtest::RunProgram(twtest::ProgramPath("Linesift"), {in, lines});
    ASSERT_EQ(text.status, 0) << name << "\n" << twtest::MaskTimes(text.err);
    EXPECT_TRUE(twtest::ReadFileBytes(lines) == Records(1, kRecords)) << name;

    const std::string list = Join(deep, "list.def");
    twtest::WriteFileBytes(list, out + "\r\n" + lines + "\r\n");
    const std::string merged = Join(deep, "merged.csv");
    twtest::RunResult merge =
        twtest::RunProgram(twtest::ProgramPath("Rowweave"), {list, merged, "(1)"});
    ASSERT_EQ(merge.status, 0) << name << "\n" << twtest::MaskTimes(merge.err);
    EXPECT_EQ(twtest::ReadFileBytes(merged).size(), 2 * Records(1, kRecords).size()) << name;

    EXPECT_EQ(EntriesOf(deep), Sorted({"in.csv", "out.csv", "lines.txt", "list.def", "merged.csv"}))
        << name;
    EXPECT_TRUE(EntriesOf(decoy_).empty()) << name;
  }
}

// A relative path longer than 260 characters is taken from the current folder.
TEST_F(PathsTest, LongRelativePathsAreTakenFromTheCurrentFolder) {
  StartCase();
  const std::string deep = MakeDeepFolder(case_->path(), case_->path().size() + 300);
  ASSERT_FALSE(deep.empty());
  const std::string relative = deep.substr(case_->path().size() + 1);
  twtest::WriteFileBytes(Join(deep, "in.csv"), Records(100, 1));
  const std::string saved = fs::current_path().string();
  ASSERT_TRUE(plat::ChangeCurrentFolder(case_->path()));
  twtest::RunResult result = twtest::RunProgram(
      twtest::ProgramPath("Rowsift"),
      {Join(relative, "in.csv"), Join(relative, "out.csv"), "key(1)", "/T", relative});
  plat::ChangeCurrentFolder(saved);
  ASSERT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
  EXPECT_TRUE(twtest::ReadFileBytes(Join(deep, "out.csv")) == Records(1, 100));
  EXPECT_EQ(EntriesOf(deep), Sorted({"in.csv", "out.csv"}));
}

// A name longer than any file system takes (255 characters) is refused with a message
// that says so, not as missing or invalid, and nothing is made.
TEST_F(PathsTest, APathTooLongForTheFileSystemIsSaidToBeTooLong) {
  const char* kTooLong = "\"%s\"はパスが長すぎます";
  StartCase();
  const std::string in = File("in.csv");
  twtest::WriteFileBytes(in, Records(10, 1));
  const std::string overlong = File(std::string(300, 'n') + ".csv");
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  const std::string list = File("list.def");
  twtest::WriteFileBytes(list, overlong + "\r\n");
  const Case cases[] = {
      {"Rowsift", {overlong, File("out.csv"), "key(1)"}},
      {"Rowsift", {in, overlong, "key(1)"}},
      {"Rowsift", {in, File("out.csv"), "key(1)", "/T", overlong}},
      {"Linesift", {overlong, File("out.csv")}},
      {"Linesift", {in, overlong}},
      {"Linesift", {in, File("out.csv"), "/T", overlong}},
      {"Rowweave", {overlong, File("out.csv"), "(1)"}},
      {"Rowweave", {list, File("out.csv"), "(1)"}},  // the list names it
      {"Lineweave", {list, overlong}},
  };
  for (const Case& c : cases) {
    twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(c.program), c.args);
    const std::string name = std::string(c.program) + " " + c.args[0] + " " + c.args[1];
    EXPECT_NE(result.status, 0) << name;
    EXPECT_TRUE(HasLine(result, ErrorLine(kTooLong, overlong))) << name << "\n"
                                                                << twtest::MaskTimes(result.err);
    EXPECT_EQ(case_->Entries(), Sorted({"in.csv", "list.def", "tmp"})) << name;
    EXPECT_TRUE(EntriesOf(decoy_).empty()) << name;
  }
}

// ---- A work folder word that holds a quote ----

// Runs a sort whose last words, as a Windows prompt would pass them, are `tail` (the
// raw text, quotes and backslashes as typed); elsewhere the words the C runtime makes
// of that text are given as they are, `posixWords`.
twtest::RunResult RunTyped(const std::string& program, const std::vector<std::string>& lead,
                           const std::string& tail, const std::vector<std::string>& posixWords,
                           const std::string& folder) {
  std::vector<std::string> words = {twtest::ProgramPath(program)};
  std::string line = "\"" + words[0] + "\"";
  for (const std::string& w : lead) {
    words.push_back(w);
    line += " \"" + w + "\"";
  }
  line += " " + tail;
  words.insert(words.end(), posixWords.begin(), posixWords.end());
  const std::string out = Join(folder, "typed.out");
  const std::string err = Join(folder, "typed.err");
  twtest::RunResult r;
  r.status = plat::StartAndWaitRedirected(words, line, "", out, err);
  r.out = twtest::ReadFileBytes(out);
  r.err = twtest::ReadFileBytes(err);
  plat::RemoveFile(out);
  plat::RemoveFile(err);
  return r;
}

// Typed at a Windows prompt, /T "<folder>\My Work\" reaches the program as the word
// <folder>\My Work" (the C runtime reads \" as a quote inside the word). The program
// splitting that word again at its space used <folder>\My and took "Work" into the key
// text, or refused "[<folder>\My]". The word is kept whole: the refusal names all of
// it and says that a folder name cannot hold a quote; nothing is written. Typed
// without the backslash, the folder works. Elsewhere the same word names no folder,
// and a folder whose name really holds a quote works.
TEST_F(PathsTest, AWorkFolderWordHoldingAQuoteStaysWhole) {
  const bool windows = Sep() == '\\';
  for (const char* program : {"Rowsift", "Linesift"}) {
    StartCase();
    const std::string work = File("My Work");
    plat::CreateFolder(work);
    const std::string in = File("in.csv");
    twtest::WriteFileBytes(in, Records(3, 1));
    const std::string out = File("out.csv");
    std::vector<std::string> lead = {in, out};
    if (std::string(program) == "Rowsift") lead.push_back("key(1)");
    const std::string word = work + "\"";  // what the C runtime gives

    twtest::RunResult r =
        RunTyped(program, lead, "/T \"" + work + "\\\"", {"/T", word}, case_->path());
    EXPECT_EQ(r.status, -1) << program << twtest::MaskTimes(r.err);
    const std::string refusal =
        windows ? "] はディレクトリではありません(Windowsのフォルダ名に\"は使えません。"
                  "引用符の直前の\\は\\\\と書くか、除いてください)"
                : "] はディレクトリではありません";
    EXPECT_NE(twtest::MaskTimes(r.err).find(twtest::Console("◆") + "T [" + word +
                                            twtest::Console(refusal.c_str())),
              std::string::npos)
        << program << twtest::MaskTimes(r.err);
    EXPECT_FALSE(plat::PathExists(out)) << program;
    EXPECT_TRUE(EntriesOf(work).empty()) << program;
    EXPECT_TRUE(EntriesOf(decoy_).empty()) << program;

    // The folder with its space, typed without the backslash before the quote.
    r = RunTyped(program, lead, "/T \"" + work + "\"", {"/T", work}, case_->path());
    EXPECT_EQ(r.status, 0) << program << twtest::MaskTimes(r.err);
    EXPECT_EQ(twtest::ReadFileBytes(out), Records(1, 3)) << program;
    EXPECT_NE(r.err.find(twtest::Console("◇ソート用の作業領域は ") + work + " "), std::string::npos)
        << program << r.err;
    if (windows) continue;
    // A folder whose name holds a quote is a folder like any other outside Windows.
    const std::string quoted = File("My \"Work");
    plat::CreateFolder(quoted);
    plat::RemoveFile(out);
    r = RunTyped(program, lead, "", {"/T", quoted}, case_->path());
    EXPECT_EQ(r.status, 0) << program << twtest::MaskTimes(r.err);
    EXPECT_EQ(twtest::ReadFileBytes(out), Records(1, 3)) << program;
    EXPECT_NE(r.err.find(twtest::Console("◇ソート用の作業領域は ") + quoted + " "),
              std::string::npos)
        << program << r.err;
  }
}

}  // namespace
