// End-to-end tests of staged merges: lists of 256 inputs merged directly, of 257 and
// 512 inputs merged in groups by child runs, and (a heavy case) of more than 65,536
// inputs merged through two levels of groups. The expected output comes from a plain
// model of the cycles applied group by group, so equal keys across groups are checked.
// Nothing staged may remain, and a failing child fails the whole merge.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/merge/merge_fixture.h"

namespace {

using mergetest::MergeFolder;
using mergetest::ModelInput;
using mergetest::ModelRecord;
using mergetest::ModelStagedMerge;
using mergetest::ModelText;
using mergetest::RunRowweave;
using mergetest::Wide;

// A key of fixed width, so that text order is number order.
std::string Key(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%07d", value);
  return text;
}

// Inputs for a staging test: `count` inputs of `perInput` records; with `ties` every
// record of an input has the key of its round, so that equal keys meet in every group.
std::vector<ModelInput> MakeInputs(int count, int perInput, bool ties) {
  std::vector<ModelInput> inputs(count);
  for (int i = 0; i < count; ++i) {
    for (int r = 0; r < perInput; ++r) {
      std::string key = ties ? Key(r) : Key(r * count + (i * 7919) % count);
      inputs[i].push_back({key + "," + std::to_string(i) + "." + std::to_string(r), key});
    }
  }
  return inputs;
}

// Writes the inputs into `folder`/in/ and the list into `folder`; returns the list.
std::string WriteInputs(MergeFolder* folder, const std::vector<ModelInput>& inputs, bool wide) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string text;
    for (const ModelRecord& r : inputs[i]) text += r.text + "\n";
    paths.push_back(folder->Input("in" + std::to_string(i) + ".csv", wide ? Wide(text) : text));
  }
  return folder->List(paths);
}

struct StagingCase {
  int inputs;    // number of inputs
  int perInput;  // records in each
  bool ties;     // equal keys across all inputs
};

class RowweaveStagingTest : public ::testing::TestWithParam<StagingCase> {};

TEST_P(RowweaveStagingTest, MergesLikeTheModelAndLeavesNothingBehind) {
  const StagingCase& c = GetParam();
  MergeFolder folder;
  std::vector<ModelInput> inputs = MakeInputs(c.inputs, c.perInput, c.ties);
  std::string list = WriteInputs(&folder, inputs, false);
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.csv");
  twtest::RunResult run = RunRowweave({list, out, "(1)"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(twtest::ReadFileBytes(out), ModelText(ModelStagedMerge(inputs)));
  before.push_back("out.csv");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(folder.Entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Counts, RowweaveStagingTest,
                         ::testing::Values(StagingCase{256, 2, true}, StagingCase{257, 2, true},
                                           StagingCase{257, 3, false}, StagingCase{512, 2, false},
                                           StagingCase{600, 2, true}));

TEST(RowweaveStagingWideTest, ChildrenMergeWideAndTheMarkReachesTheOutput) {
  MergeFolder folder;
  std::vector<ModelInput> inputs = MakeInputs(257, 2, false);
  std::string list = WriteInputs(&folder, inputs, true);
  std::string expected = Wide(ModelText(ModelStagedMerge(inputs)));
  std::string out = folder.File("out.csv");
  // /Wide: the output begins with FF FE although no input has a mark.
  twtest::RunResult run = RunRowweave({list, out, "(1)", "/Wide"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(twtest::ReadFileBytes(out), "\xFF\xFE" + expected);
  // /W and one input of the second group with a mark: the mark still comes through.
  std::string text;
  for (const ModelRecord& r : inputs[256]) text += r.text + "\n";
  folder.Input("in256.csv", "\xFF\xFE" + Wide(text));
  run = RunRowweave({list, out, "(1)", "/W"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(twtest::ReadFileBytes(out), "\xFF\xFE" + expected);
}

TEST(RowweaveStagingFailureTest, AFailingChildFailsTheMergeAndCleansUp) {
  MergeFolder folder;
  std::vector<ModelInput> inputs = MakeInputs(300, 1, false);
  std::string list = WriteInputs(&folder, inputs, false);
  std::string gone = folder.File("in280.csv");
  plat::RemoveFile(gone);
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.csv");
  twtest::WriteFileBytes(out, "old");
  twtest::RunResult run = RunRowweave({list, out, "(1)"});
  EXPECT_EQ(run.status, 1);
  // The child names the missing input; the parent names the child that failed.
  EXPECT_EQ(twtest::MaskTimes(run.err),
            mergetest::ErrorLine("\"%s\"は存在しません", gone) +
                mergetest::ErrorLine("マージプログラム\"%s\"が終了コード1で異常終了しました",
                                     twtest::ProgramPath("Rowweave")));
  EXPECT_EQ(twtest::ReadFileBytes(out), "old");
  before.push_back("out.csv");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(folder.Entries(), before);
}

// A NUL or 0xFF byte far into a list (behind its first 4096 bytes), in a line that joins
// two names ("A<NUL>B" would name A alone and leave B out): the whole list is refused,
// naming the user's list, never a group list of the staging, whether the list is merged
// directly (60 names) or in groups (300 names, the byte in the first or the last
// group). Nothing is written and nothing staged stays behind.
TEST(RowweaveStagingListTest, ALateNulOr0xFFRefusesTheWholeList) {
  struct Program {
    const char* name;
    std::vector<std::string> words;
  };
  const Program programs[] = {{"Rowweave", {"(1)"}}, {"Lineweave", {}}};
  const struct {
    int names;
    int badLine;  // the line that joins the names badLine and badLine + 1
  } sizes[] = {{60, 55}, {300, 55}, {300, 280}};
  const struct {
    std::string joint;
    const char* reason;
  } bytes[] = {{std::string(1, '\0'), "NULのバイトがあります"}, {"\xFF", "0xFFのバイトがあります"}};
  for (const Program& program : programs) {
    for (const auto& size : sizes) {
      MergeFolder folder;
      std::vector<std::string> paths;
      for (int i = 0; i < size.names; ++i) {
        // Long names: line 55 starts behind the first 4096 bytes of the list.
        paths.push_back(
            folder.Input("input-with-a-name-long-enough-to-fill-the-first-bytes-of-the-list-" +
                             std::to_string(1000 + i) + ".csv",
                         Key(i) + "\n"));
      }
      for (const auto& bad : bytes) {
        std::string text;
        for (int i = 0; i < size.names; ++i) {
          text += paths[i];
          text += i == size.badLine ? bad.joint : std::string("\r\n");
        }
        std::string list = folder.Raw("list.def", text);
        ASSERT_GT(text.find(bad.joint), 4096u);
        std::string out = folder.File("out.csv");
        twtest::WriteFileBytes(out, "old");
        std::vector<std::string> before = folder.Entries();
        std::vector<std::string> args = {list, out};
        args.insert(args.end(), program.words.begin(), program.words.end());
        twtest::RunResult run = twtest::RunProgram(twtest::ProgramPath(program.name), args);
        const std::string what = std::string(program.name) + " " + std::to_string(size.names) +
                                 " names, line " + std::to_string(size.badLine) + ": " + bad.reason;
        EXPECT_EQ(run.status, 1) << what;
        std::string message =
            std::string("リストファイル\"%s\"はテキストファイルではありません(") + bad.reason + ")";
        EXPECT_EQ(twtest::MaskTimes(run.err), mergetest::ErrorLine(message, list)) << what;
        EXPECT_EQ(twtest::ReadFileBytes(out), "old") << what;
        EXPECT_EQ(folder.Entries(), before) << what;
      }
    }
  }
}

// A list in a folder whose name holds what a joined command line or a list line
// could not carry (quotes, spaces at its start, a line feed; on Windows a Shift_JIS
// character ending in 0x5C next to a space): the children get their words whole, and
// the staged names stand on their lines. Nothing is left in either folder.
TEST(RowweaveStagingNamesTest, AListInAFolderWithAHostileName) {
  const bool windows = twtest::Sep() == '\\';
  std::vector<std::string> names = {"sp ace", " lead"};
  if (windows) {
    names.push_back("sp \x95\x5C");
  } else {
    names.insert(names.end(), {"q\"uote", "a\" \"b", "new\nline", "trail\\"});
  }
  std::vector<ModelInput> inputs = MakeInputs(257, 2, false);
  std::string expected = ModelText(ModelStagedMerge(inputs));
  for (const std::string& name : names) {
    MergeFolder folder;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::string text;
      for (const ModelRecord& r : inputs[i]) text += r.text + "\n";
      paths.push_back(folder.Input("in" + std::to_string(i) + ".csv", text));
    }
    ASSERT_TRUE(plat::CreateFolder(folder.File(name))) << name;
    std::string list = folder.List(paths, "\r\n", name + twtest::Sep() + "list.def");
    std::string out = folder.File(name + twtest::Sep() + "out.csv");
    twtest::RunResult run = RunRowweave({list, out, "(1)"});
    ASSERT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(twtest::ReadFileBytes(out), expected) << name;
    std::vector<std::string> left;
    plat::ListFolder(folder.File(name), &left);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"list.def", "out.csv"})) << name;
  }
}

// More than 65,536 one-record inputs: two levels of groups. In the heavy runs only
// (the native build without sanitizers): under Wine and under the sanitizers its 260
// child runs would take many minutes; the staging itself is covered by the tests above.
TEST(RowweaveStagingLevelsTest, MoreThan65536InputsAreStagedTwice) {
  if (!twtest::HeavyTestsEnabled()) GTEST_SKIP() << "a heavy case";
  const int count = 65536 + 300;
  MergeFolder folder;
  std::vector<std::string> paths;
  std::vector<std::string> keys(count);
  for (int i = 0; i < count; ++i) {
    int value = static_cast<int>((static_cast<long long>(i) * 7919) % count);
    keys[value] = Key(value) + "," + std::to_string(i);
    paths.push_back(folder.Input(std::to_string(i), keys[value] + "\n"));
  }
  std::string list = folder.List(paths);
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.csv");
  twtest::RunResult run = RunRowweave({list, out, "(1)"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(twtest::ReadFileBytes(out), mergetest::Lines(keys));
  before.push_back("out.csv");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(folder.Entries(), before);
}

}  // namespace
