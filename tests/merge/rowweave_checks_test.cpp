// End-to-end tests of what Rowweave decides beyond the key order: the stable order
// ("/S": equal keys in list order, each input's equal records together), the unique
// option ("/U": only the first record of equal keys, with its settings line and count
// line), both in one pass and in a staged merge of 300 inputs, and the check of every
// input's order, whose error line names the input and the record that breaks it.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/merge/merge_fixture.h"

namespace {

using mergetest::MergeFolder;
using mergetest::ModelInput;
using mergetest::ModelRecord;
using mergetest::RunRowweave;
using mergetest::Wide;
using twtest::Console;

// `count` inputs, each sorted by its key of `keys` values ("k0" ...), of up to
// `longest` records; every record names its input and place.
std::vector<ModelInput> InputsWithTies(unsigned seed, int count, int longest, int keys) {
  std::mt19937 random(seed);
  std::vector<ModelInput> inputs(count);
  for (int i = 0; i < count; ++i) {
    std::vector<int> values(std::uniform_int_distribution<int>(0, longest)(random));
    for (int& v : values) v = std::uniform_int_distribution<int>(0, keys - 1)(random);
    std::sort(values.begin(), values.end());
    for (std::size_t r = 0; r < values.size(); ++r) {
      std::string key = "k" + std::to_string(values[r]);
      inputs[i].push_back({key + "," + std::to_string(i) + "." + std::to_string(r), key});
    }
  }
  return inputs;
}

std::string WriteInputs(MergeFolder* folder, const std::vector<ModelInput>& inputs, bool wide) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::string text = mergetest::ModelText(inputs[i]);
    paths.push_back(folder->Input("in" + std::to_string(i) + ".csv", wide ? Wide(text) : text));
  }
  return folder->List(paths);
}

std::size_t RecordCount(const std::vector<ModelInput>& inputs) {
  std::size_t n = 0;
  for (const ModelInput& input : inputs) n += input.size();
  return n;
}

// The unique option's settings line and count line.
std::string UniqueLines(std::size_t written, std::size_t dropped) {
  return Console("◇キーの等しいレコードは最初の1件だけを出力します\n") + Console("◇") +
         std::to_string(written) + Console(" 件を出力し、キーの等しい ") + std::to_string(dropped) +
         Console(" 件を除きました\n");
}

struct ChoiceCase {
  const char* what;
  std::vector<std::string> words;  // options after the key text
  bool stable;
  bool unique;
  bool wide;   // UTF-16 inputs ("/W" is added)
  int inputs;  // 300: a staged merge
};

class RowweaveChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RowweaveChoiceTest, OutputIsTheModelOfTheOptions) {
  const ChoiceCase& c = GetParam();
  MergeFolder folder;
  std::vector<ModelInput> inputs = InputsWithTies(c.inputs, c.inputs, c.inputs > 256 ? 3 : 8, 4);
  std::string list = WriteInputs(&folder, inputs, c.wide);
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.csv");
  std::vector<std::string> args{list, out, "(1)"};
  args.insert(args.end(), c.words.begin(), c.words.end());
  if (c.wide) args.push_back("/W");
  twtest::RunResult run = RunRowweave(args);
  ASSERT_EQ(run.status, 0) << run.err;
  ModelInput model = mergetest::ModelStagedMerge(inputs, c.stable);
  if (c.unique) model = mergetest::ModelUnique(model);
  std::string expected = mergetest::ModelText(model);
  EXPECT_EQ(twtest::ReadFileBytes(out), c.wide ? Wide(expected) : expected);
  EXPECT_EQ(run.err, c.unique ? UniqueLines(model.size(), RecordCount(inputs) - model.size()) : "");
  before.push_back("out.csv");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(folder.Entries(), before) << "staged files left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Options, RowweaveChoiceTest,
    ::testing::Values(ChoiceCase{"cycles", {}, false, false, false, 6},
                      ChoiceCase{"stable", {"/S"}, true, false, false, 6},
                      ChoiceCase{"stable_spelled_out", {"-stable"}, true, false, true, 6},
                      ChoiceCase{"unique", {"/U"}, false, true, false, 6},
                      ChoiceCase{"unique_spelled_out", {"/Unique"}, false, true, true, 6},
                      ChoiceCase{"stable_unique", {"-S", "-u"}, true, true, false, 6},
                      ChoiceCase{"staged_stable", {"/S"}, true, false, false, 300},
                      ChoiceCase{"staged_unique", {"/U"}, false, true, false, 300},
                      ChoiceCase{"staged_stable_unique", {"/S", "/U"}, true, true, true, 300}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.what; });

// The error line of a record out of order: the input and the record's number.
std::string OutOfOrderLine(const std::string& path, int number) {
  return Console("◆") + "T \"" + path + "\"" + Console("の ") + std::to_string(number) +
         Console(" 番目のレコードが並び順になっていません\n");
}

struct OrderCheckCase {
  const char* what;
  int inputs;      // inputs of 6 records each (and a header with `header`)
  int badInput;    // the input (from 0) whose record `badRecord` sorts before the one before it
  int badRecord;   // that record's number in its input (from 1, a header included)
  bool header;     // "/H": the first record of every input is a header
  bool equalOnly;  // the record equals the one before it instead: no error
};

class RowweaveOrderCheckTest : public ::testing::TestWithParam<OrderCheckCase> {};

TEST_P(RowweaveOrderCheckTest, NamesTheInputAndTheRecord) {
  const OrderCheckCase& c = GetParam();
  MergeFolder folder;
  std::vector<std::string> paths;
  for (int i = 0; i < c.inputs; ++i) {
    std::vector<std::string> records;
    if (c.header) records.push_back("name,no");
    for (int r = 0; r < 6; ++r)
      records.push_back("k" + std::to_string(r + 2) + "," + std::to_string(i));
    if (i == c.badInput) {
      std::string& bad = records[c.badRecord - 1];
      const std::string& before = records[c.badRecord - 2];
      bad = (c.equalOnly ? before.substr(0, 2) : "k1") + ",bad";
    }
    paths.push_back(folder.Input("in" + std::to_string(i) + ".csv", mergetest::Lines(records)));
  }
  std::string list = folder.List(paths);
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.csv");
  twtest::WriteFileBytes(out, "old");
  std::vector<std::string> args{list, out, "(1)", "/S"};
  if (c.header) args.push_back("/H");
  twtest::RunResult run = RunRowweave(args);
  if (c.equalOnly) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return;
  }
  EXPECT_EQ(run.status, 1);
  std::string expected = OutOfOrderLine(paths[c.badInput], c.badRecord);
  if (c.inputs > 256) {
    // A group's child found it; the parent names the child that failed.
    expected += mergetest::ErrorLine("マージプログラム\"%s\"が終了コード1で異常終了しました",
                                     twtest::ProgramPath("Rowweave"));
  }
  EXPECT_EQ(twtest::MaskTimes(run.err), expected);
  EXPECT_EQ(twtest::ReadFileBytes(out), "old");
  before.push_back("out.csv");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(folder.Entries(), before) << "staged or temporary files left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Positions, RowweaveOrderCheckTest,
    ::testing::Values(OrderCheckCase{"first_input_second_record", 3, 0, 2, false, false},
                      OrderCheckCase{"middle_input_middle_record", 3, 1, 4, false, false},
                      OrderCheckCase{"last_input_last_record", 3, 2, 6, false, false},
                      OrderCheckCase{"header_counts_as_record_one", 3, 1, 3, true, false},
                      OrderCheckCase{"equal_neighbours_are_in_order", 3, 1, 4, false, true},
                      OrderCheckCase{"staged_group", 300, 280, 5, false, false}),
    [](const ::testing::TestParamInfo<OrderCheckCase>& info) { return info.param.what; });

}  // namespace
