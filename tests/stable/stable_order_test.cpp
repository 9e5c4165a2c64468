// Differential test of the stable order: Rowsift and Linesift sort inputs with many
// equal keys (records that differ only in fields no key reads, among them the record's
// serial number) to the same bytes in one chunk and in the many runs of a 1 MB budget,
// on one thread and on two, narrow, wide and with a header record; and those bytes are
// the bytes of a model in the test: the records stably sorted by their keys (equal
// keys in input order), with the unique option only the first record of equal keys.
// The unique option's count line tells the records written and left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace {

// Fewer records under Wine and in the sanitizer builds: still more than one run of
// the 1 MB budget and more rows than the sort hands to a second thread.
int Records() {
  const char* heavy = std::getenv("TW_HEAVY_TESTS");
  bool light = twtest::Sep() == '\\' || (heavy != nullptr && std::string(heavy) == "0");
  return light ? 45000 : 70000;
}

// One record of the model: its text and its keys.
struct Record {
  std::string text;
  std::string code;  // the string key: two letters of a small set
  int number;        // the number key (descending): a small range
};

// Records "code,number,serial,payload" (CSV) or lines "code number serial payload"
// (text, the number in column 3 as one digit); the serial and the payload are read by
// no key, so records with equal keys differ there.
std::vector<Record> MakeRecords(unsigned seed, int count, bool csv) {
  std::mt19937 random(seed);
  std::vector<Record> records;
  for (int i = 0; i < count; ++i) {
    Record r;
    r.code = std::string(1, static_cast<char>('a' + random() % 3)) +
             static_cast<char>('a' + random() % 4);
    r.number = static_cast<int>(random() % 6);
    std::string payload(random() % 12, static_cast<char>('p' + random() % 5));
    const std::string serial = std::to_string(i);
    r.text = csv ? r.code + "," + std::to_string(r.number) + "," + serial + "," + payload
                 : r.code + std::to_string(r.number) + " " + serial + " " + payload;
    records.push_back(r);
  }
  return records;
}

// The model: stably sorted by code ascending, then number descending; with `unique`
// only the first of each group of equal keys.
std::vector<Record> Model(std::vector<Record> records, bool unique) {
  auto before = [](const Record& a, const Record& b) {
    return a.code != b.code ? a.code < b.code : a.number > b.number;
  };
  std::stable_sort(records.begin(), records.end(), before);
  if (!unique) return records;
  std::vector<Record> kept;
  for (const Record& r : records) {
    if (kept.empty() || kept.back().code != r.code || kept.back().number != r.number) {
      kept.push_back(r);
    }
  }
  return kept;
}

std::string Joined(const std::vector<Record>& records, const std::string& header) {
  std::string text = header.empty() ? "" : header + "\r\n";
  for (const Record& r : records) text += r.text + "\r\n";
  return text;
}

// UTF-16LE with a byte-order mark, from ASCII text.
std::string Wide(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

struct Variant {
  const char* name;
  bool wide;
  bool header;
  bool unique;
};

struct Program {
  const char* name;
  bool csv;
  std::vector<std::string> keys;  // code ascending, then number descending
};

const Program kPrograms[] = {
    {"Rowsift", true, {"key(1,2)", "key(2)attr(D;I)"}},
    {"Linesift", false, {"(1,2)", "(3,1)[D;I]"}},
};

class StableOrderTest : public ::testing::TestWithParam<Variant> {
 protected:
  StableOrderTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  twtest::TempFolder dir_;
  std::string work_;
  twtest::ScopedEnv tmp_;
};

TEST_P(StableOrderTest, OneChunkManyRunsAndThreadsGiveTheModelsBytes) {
  const Variant& v = GetParam();
  for (const Program& program : kPrograms) {
    const std::vector<Record> records = MakeRecords(program.csv ? 11 : 12, Records(), program.csv);
    const std::string header = v.header ? "header,line" : "";
    const std::string text = Joined(records, header);
    const std::string input = dir_.File("input");
    twtest::WriteFileBytes(input, v.wide ? Wide(text) : text);
    const std::vector<Record> model = Model(records, v.unique);
    const std::string expected = Joined(model, header);
    const std::string countLine = twtest::Console("◇") + std::to_string(model.size()) +
                                  twtest::Console(" 件を出力し、キーの等しい ") +
                                  std::to_string(records.size() - model.size()) +
                                  twtest::Console(" 件を除きました");
    const std::vector<std::vector<std::string>> configs = {
        {"/J", "1"}, {"/J", "2"}, {"/M", "1", "/J", "1"}, {"/M", "1", "/J", "2"}};
    for (const std::vector<std::string>& config : configs) {
      const std::string out = dir_.File("out");
      std::vector<std::string> args = {input, out};
      args.insert(args.end(), program.keys.begin(), program.keys.end());
      args.insert(args.end(), config.begin(), config.end());
      if (v.header) args.push_back("/H");
      if (v.unique) args.push_back("/U");
      const twtest::RunResult run = twtest::RunProgram(twtest::ProgramPath(program.name), args);
      const std::string what = std::string(program.name) + " " + config[0] + " " + config[1];
      ASSERT_EQ(run.status, 0) << what << "\n" << run.err;
      EXPECT_TRUE(twtest::ReadFileBytes(out) == (v.wide ? Wide(expected) : expected))
          << what << ": not the stable order of the input";
      // The count line comes right before the end stamp, with the unique option only.
      const std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(run.err));
      ASSERT_GE(lines.size(), 2u) << what;
      EXPECT_EQ(lines[lines.size() - 2] == countLine, v.unique) << what << "\n" << run.err;
      std::vector<std::string> left;
      plat::ListFolder(work_, &left);
      EXPECT_TRUE(left.empty()) << what << ": work files left behind";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, StableOrderTest,
                         ::testing::Values(Variant{"narrow", false, false, false},
                                           Variant{"narrow_unique", false, false, true},
                                           Variant{"wide", true, false, false},
                                           Variant{"wide_unique", true, false, true},
                                           Variant{"header", false, true, false},
                                           Variant{"header_unique_wide", true, true, true}),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           return info.param.name;
                         });

}  // namespace
