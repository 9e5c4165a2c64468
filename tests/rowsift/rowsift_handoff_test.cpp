// Rowsift's hand-off of several runs to the merge program, with a recording stand-in
// put in the merge program's place: Rowsift and the recorder (as Rowweave) are
// copied into a folder of their own, as they are installed side by side.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "tests/rowsift/rowsift_fixture.h"

namespace rowsifttest {
namespace {

namespace fs = std::filesystem;

std::string RecorderPath() {
  fs::path own(plat::OwnProgramPath());
  return (own.parent_path() / twtest::ProgramFileName("rowsift_merge_recorder")).string();
}

// Lines of a text split at LF (the recorder's own lines) or CR LF (the list file).
// Records of 20 bytes (40 in wide text) with keys that count down, so that /M 1
// gives several runs.
std::string ManyRecords(int count, bool wide) {
  std::string text;
  std::u16string wideText = u"\ufeff";
  for (int i = count; i > 0; --i) {
    char line[32];
    std::snprintf(line, sizeof line, "%09d,abcdefgh\r\n", i);
    text += line;
    wideText += std::u16string(line, line + 20);
  }
  return wide ? Utf16(wideText) : text;
}

// The option words of the recorder's arguments: after list, output and keys, before the
// hand-off word and its token; the counts file (in the private folder) shows as "@".
std::vector<std::string> OptionWords(const std::vector<std::string>& args) {
  if (args.size() < 5) return {};
  std::vector<std::string> words(args.begin() + 3, args.end() - 2);
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i - 1] == "/Counts" && words[i].size() > 7 &&
        words[i].substr(words[i].size() - 7) == twtest::Sep() + std::string("counts")) {
      words[i] = "@";
    }
  }
  return words;
}

class HandOffTest : public RowsiftTest {
 protected:
  void SetUp() override {
    RowsiftTest::SetUp();
    bin_ = Path("bin");
    plat::CreateFolder(bin_);
    rowsift_ = bin_ + twtest::Sep() + twtest::ProgramFileName("Rowsift");
    fs::copy_file(twtest::ProgramPath("Rowsift"), rowsift_);
    log_ = Path("recorder.log");
    logEnv_ = std::make_unique<twtest::ScopedEnv>("ROWSIFT_RECORDER_LOG", log_);
  }

  void InstallRecorder() {
    fs::copy_file(RecorderPath(), bin_ + twtest::Sep() + twtest::ProgramFileName("Rowweave"));
  }

  twtest::RunResult RunCopy(const std::vector<std::string>& args) {
    return RunProgramAt(rowsift_, args);
  }

  // The recorder's arguments and the list file it read.
  void ReadLog(std::vector<std::string>* args, std::vector<std::string>* list) {
    std::string text = twtest::ReadFileBytes(log_);
    std::size_t mark = text.find("--list--\n");
    ASSERT_NE(mark, std::string::npos) << "the recorder did not run";
    *args = twtest::SplitLines(text.substr(0, mark), "\n");
    *list = twtest::SplitLines(text.substr(mark + 9), "\r\n");
  }

  std::string bin_;
  std::string rowsift_;
  std::string log_;
  std::unique_ptr<twtest::ScopedEnv> logEnv_;
};

TEST_F(HandOffTest, ListFileAndCommandLine) {
  InstallRecorder();
  std::string in = Write("in.csv", ManyRecords(120000, false));  // 2.4 MB: several runs
  twtest::RunResult result = RunCopy({in, Path("out.csv"), "key(1,10)attr(D;I)", "/M", "1"});
  ASSERT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
  std::vector<std::string> args;
  std::vector<std::string> list;
  ReadLog(&args, &list);
  // An input without a mark: the runs' first bytes are data ("/NoMark"); equal keys
  // keep the run order ("/S"). The merge writes into a temporary file that Rowsift made
  // beside the output and owns; its messages name the output as the user gave it.
  ASSERT_EQ(args.size(), 11u);
  EXPECT_EQ(args[1].rfind(Path(".tarnwick-"), 0), 0u) << args[1];
  EXPECT_FALSE(twtest::FileExists(args[1]));
  EXPECT_EQ(args[2], "(1,10)[D;I]");
  EXPECT_EQ(args[3], "/NoMark");
  EXPECT_EQ(args[4], "/S");
  EXPECT_EQ(args[5], "/Counts");
  EXPECT_EQ(args[7], "/Shown");
  EXPECT_EQ(args[8], Path("out.csv"));
  // The hand-off word and the token that proves the merge was started by Rowsift.
  EXPECT_EQ(args[9], "/Handoff");
  EXPECT_EQ(args[10].size(), 32u);
  ASSERT_GE(list.size(), 3u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The runs live in the run's private folder inside the work folder, under names
    // that hold nothing of the input's name.
    EXPECT_EQ(list[i].compare(0, work_.size() + 1, work_ + twtest::Sep()), 0) << list[i];
    EXPECT_EQ(list[i].substr(list[i].size() - 4), ".00" + std::to_string(i)) << list[i];
    EXPECT_EQ(list[i].find("in.csv"), std::string::npos) << list[i];
    EXPECT_EQ(args[0].substr(0, args[0].size() - 24), list[i].substr(0, args[0].size() - 24));
  }
  EXPECT_EQ(args[0].substr(args[0].size() - 4), ".def");
  // The list file and the runs are gone, the private folder too.
  EXPECT_TRUE(WorkFolderEntries().empty());
  EXPECT_FALSE(twtest::FileExists(args[0]));
  // The recorder wrote the runs one after the other: descending runs.
  std::string out = Read("out.csv");
  EXPECT_EQ(out.size(), 120000u * 20u);
  EXPECT_EQ(out.substr(0, 20), "000120000,abcdefgh\r\n");
}

TEST_F(HandOffTest, OptionWordsFollowTheSettings) {
  InstallRecorder();
  struct OptionCase {
    bool wide;
    std::vector<std::string> words;
    std::vector<std::string> options;
  };
  const std::string out = Path("out.csv");
  const OptionCase cases[] = {
      {false, {"/I"}, {"/NoMark", "/S", "/Counts", "@", "/I", "/Shown", out}},
      {false, {"/h"}, {"/H", "/NoMark", "/S", "/Counts", "@", "/Shown", out}},
      {true, {}, {"/Wide", "/S", "/Counts", "@", "/Shown", out}},
      {true, {"-i"}, {"/Wide", "/S", "/Counts", "@", "/I", "/Shown", out}},
  };
  for (const OptionCase& c : cases) {
    std::string in = Write("in.csv", ManyRecords(60000, c.wide));
    std::vector<std::string> args = {in, Path("out.csv"), "key(1)", "/M", "1"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    fs::remove(log_);
    ASSERT_EQ(RunCopy(args).status, 0);
    std::vector<std::string> got;
    std::vector<std::string> list;
    ReadLog(&got, &list);
    EXPECT_GT(list.size(), 1u);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(OptionWords(got), c.options);
  }
  // /W on a wide input without a mark gives /W, and its runs hold no mark.
  std::string noMark = ManyRecords(60000, true).substr(2);
  std::string in = Write("in.csv", noMark);
  fs::remove(log_);
  ASSERT_EQ(RunCopy({in, Path("out.csv"), "/W", "/I", "key(1)", "/M", "1"}).status, 0);
  std::vector<std::string> got;
  std::vector<std::string> list;
  ReadLog(&got, &list);
  EXPECT_EQ(OptionWords(got),
            (std::vector<std::string>{"/W", "/NoMark", "/S", "/Counts", "@", "/I", "/Shown", out}));
}

TEST_F(HandOffTest, StdoutModeMergesIntoThePrivateFolder) {
  InstallRecorder();
  std::string in = Write("in.csv", ManyRecords(60000, false));
  ScopedCurrentFolder here(dir_.path());
  twtest::RunResult result = RunCopy({in, "stdout", "key(1)", "/M", "1"});
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> args;
  std::vector<std::string> list;
  ReadLog(&args, &list);
  ASSERT_EQ(args.size(), 9u);  // list, output, key, 2 options, counts, hand-off
  EXPECT_NE(args[1], "stdout");
  EXPECT_EQ(args[1].compare(0, work_.size() + 1, work_ + twtest::Sep()), 0) << args[1];
  EXPECT_EQ(result.out.size(), 60000u * 20u);
  EXPECT_FALSE(Exists("stdout"));
  EXPECT_TRUE(WorkFolderEntries().empty());
}

// Any way the merge program fails is a failure: status 1, an error line that names
// the program and what happened, and the old output kept as it was.
TEST_F(HandOffTest, MergeFailures) {
  InstallRecorder();
  std::string in = Write("in.csv", ManyRecords(60000, false));
  const std::string program = twtest::ProgramFileName("Rowweave");
  struct FailureCase {
    const char* status;   // what the stand-in does (ROWSIFT_RECORDER_STATUS)
    const char* message;  // the error line, filled with the program's file name
    bool posixOnly;
  };
  const FailureCase cases[] = {
      {"3", "マージプログラム\"%s\"が終了コード3で異常終了しました", false},
      {"1", "マージプログラム\"%s\"が終了コード1で異常終了しました", false},
      {"-1", "マージプログラム\"%s\"が存在しません", false},
      {"kill", "マージプログラム\"%s\"がシグナル9で終了しました", true},
  };
  for (const FailureCase& c : cases) {
    if (c.posixOnly && twtest::Sep() == '\\') continue;
    Write("out.csv", "old output");
    twtest::ScopedEnv status("ROWSIFT_RECORDER_STATUS", c.status);
    twtest::RunResult result = RunCopy({in, Path("out.csv"), "key(1)", "/M", "1"});
    EXPECT_EQ(result.status, 1) << c.status;
    EXPECT_EQ(SettingsLines(result).back(), ErrorLine(c.message, program)) << c.status;
    EXPECT_EQ(Read("out.csv"), "old output") << c.status;
    EXPECT_TRUE(WorkFolderEntries().empty()) << c.status;
    // The merge's output, written before it failed, went with Rowsift's temporary file.
    for (const std::string& entry : dir_.Entries()) {
      EXPECT_EQ(entry.find(".tarnwick-"), std::string::npos) << c.status << " " << entry;
    }
  }
}

// The merge program always gets a counts file of the private folder after "/Counts"
// ("/U" too with the unique option). A merge that ends with 0 but leaves no counts
// there (a merge killed under Wine reports 0) has not finished: the sort fails with an
// error line that says so, before the result is put in place, and the old output stays.
TEST_F(HandOffTest, AMergeThatLeavesNoCountsHasFailed) {
  InstallRecorder();
  std::string in = Write("in.csv", ManyRecords(60000, false));
  Write("out.csv", "old output");
  twtest::ScopedEnv status("ROWSIFT_RECORDER_STATUS", "nocounts");
  for (const char* unique : {"/U", "/I"}) {
    fs::remove(log_);
    twtest::RunResult result = RunCopy({in, Path("out.csv"), "key(1)", unique, "/M", "1"});
    EXPECT_EQ(result.status, 1) << unique;
    std::vector<std::string> args;
    std::vector<std::string> list;
    ReadLog(&args, &list);
    const std::size_t counts = std::find(args.begin(), args.end(), "/Counts") - args.begin() + 1;
    ASSERT_LT(counts, args.size()) << unique;
    EXPECT_EQ(args[counts].compare(0, work_.size() + 1, work_ + twtest::Sep()), 0) << unique;
    EXPECT_EQ(SettingsLines(result).back(),
              ErrorLine("マージプログラム\"%s\"が結果を報告せずに終了しました",
                        twtest::ProgramFileName("Rowweave")))
        << unique;
    EXPECT_EQ(Read("out.csv"), "old output");
    EXPECT_TRUE(WorkFolderEntries().empty());
  }
}

// A start refused for a full process table is tried again; a start that keeps
// failing, or a merge program that may not be executed, is reported with the reason.
TEST_F(HandOffTest, MergeProgramThatCannotStart) {
  InstallRecorder();
  std::string in = Write("in.csv", ManyRecords(60000, false));
  const std::string prefix =
      Message("マージプログラム\"%s\"を起動できません(", twtest::ProgramFileName("Rowweave"));
  {
    twtest::ScopedEnv fault("TARNWICK_FAULT", "spawn:1");
    twtest::RunResult result = RunCopy({in, Path("out.csv"), "key(1)", "/M", "1"});
    EXPECT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
    EXPECT_EQ(Read("out.csv").size(), 60000u * 20u);
  }
  Write("out.csv", "old output");
  {
    twtest::ScopedEnv fault("TARNWICK_FAULT", "spawn:1+");
    twtest::RunResult result = RunCopy({in, Path("out.csv"), "key(1)", "/M", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(SettingsLines(result).back().find(prefix), std::string::npos)
        << twtest::MaskTimes(result.err);
    EXPECT_EQ(Read("out.csv"), "old output");
    EXPECT_TRUE(WorkFolderEntries().empty());
  }
  if (twtest::Sep() == '/') {
    std::string merge = bin_ + twtest::Sep() + twtest::ProgramFileName("Rowweave");
    fs::permissions(merge, fs::perms::owner_read | fs::perms::owner_write);
    twtest::RunResult result = RunCopy({in, Path("out.csv"), "key(1)", "/M", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(SettingsLines(result).back(),
              ErrorLine(("マージプログラム\"%s\"を起動できません(" +
                         plat::SystemErrorText(plat::kAccessDeniedError) + ")")
                            .c_str(),
                        twtest::ProgramFileName("Rowweave")));
    EXPECT_EQ(Read("out.csv"), "old output");
    EXPECT_TRUE(WorkFolderEntries().empty());
  }
}

TEST_F(HandOffTest, MissingMergeProgram) {
  std::string in = Write("in.csv", ManyRecords(60000, false));
  for (const char* output : {"out.csv", "stdout"}) {
    std::string out = std::string(output) == "stdout" ? output : Path(output);
    twtest::RunResult result = RunCopy({in, out, "key(1)", "/M", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(SettingsLines(result).back(), ErrorLine("マージプログラム\"%s\"が存在しません",
                                                      twtest::ProgramFileName("Rowweave")));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(Exists("out.csv"));
    EXPECT_TRUE(WorkFolderEntries().empty());
    EXPECT_FALSE(twtest::FileExists(log_));
  }
}

}  // namespace
}  // namespace rowsifttest
