// Fault injection through the files layer's seam: every open, write, close and rename
// of a Rowweave run is made to fail in turn (TARNWICK_FAULT=kind:N, N = 1, 2, ... until
// no fault fires any more). A run whose fault fired either fails with status 1 and no
// output file (or, for the output's creation check, with the command-line status -1),
// or, when the failed call did not matter, succeeds with the whole, right output.
// Never a wrong or partial output, and never a staged file left behind.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/merge/merge_fixture.h"

namespace {

using mergetest::MergeFolder;
using mergetest::RunRowweave;
using mergetest::Wide;

struct FaultRun {
  bool fired = false;  // the seam failed a call
  twtest::RunResult result;
};

FaultRun RunWithFault(const std::string& kind, int n, const std::vector<std::string>& args,
                      const std::string& logPath) {
  plat::RemoveFile(logPath);
  twtest::ScopedEnv fault("TARNWICK_FAULT", kind + ":" + std::to_string(n));
  twtest::ScopedEnv log("TARNWICK_FAULT_LOG", logPath);
  FaultRun run;
  run.result = RunRowweave(args);
  run.fired = !twtest::ReadFileBytes(logPath).empty();
  return run;
}

// What stands under the output name before each run.
const char kOldOutput[] = "old output\r\n";

// Checks one run whose fault fired: failure with the old output kept, or the right
// output.
void CheckFiredRun(const FaultRun& run, const std::string& out, const std::string& expected,
                   const std::string& what) {
  const std::string refused = twtest::Console("不当なファイル");
  int status = run.result.status;
  if (status == 0) {
    EXPECT_EQ(twtest::ReadFileBytes(out), expected) << what;
  } else {
    EXPECT_TRUE(status == 1 || (status == -1 && run.result.err.find(refused) != std::string::npos))
        << what << " status " << status << "\n"
        << run.result.err;
    // A failed merge leaves the old output exactly as it was.
    EXPECT_EQ(twtest::ReadFileBytes(out), kOldOutput) << what;
    EXPECT_NE(run.result.err, "") << what << ": a failure without its message";
  }
}

struct FaultCase {
  const char* what;
  bool wide;
  int inputs;  // more than 256 stages the merge
  int maxN;    // the largest N tried (0: until no fault fires)
};

class RowweaveFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RowweaveFaultTest, EveryFailedCallFailsTheRunOrDoesNoHarm) {
  const FaultCase& c = GetParam();
  MergeFolder folder;
  std::vector<std::string> paths;
  std::string expected = c.wide ? "\xFF\xFE" : "";
  for (int i = 0; i < c.inputs; ++i) {
    std::string record = std::to_string(100000 + i) + ",x\r\n";
    paths.push_back(
        folder.Input("in" + std::to_string(i) + ".csv", c.wide ? Wide(record) : record));
    expected += c.wide ? Wide(record) : record;
  }
  std::string list = folder.List(paths);
  std::string out = folder.File("out.csv");
  std::string logPath = folder.File("fault.log");
  std::vector<std::string> args{list, out, "(1)"};
  if (c.wide) args.push_back("/Wide");
  std::vector<std::string> clean = folder.Entries();
  clean.push_back("fault.log");
  clean.push_back("out.csv");
  std::sort(clean.begin(), clean.end());

  for (const std::string kind : {"open", "write", "close", "rename"}) {
    int fired = 0;
    for (int n = 1; c.maxN == 0 || n <= c.maxN; ++n) {
      twtest::WriteFileBytes(out, kOldOutput);
      FaultRun run = RunWithFault(kind, n, args, logPath);
      std::string what = std::string(c.what) + " " + kind + ":" + std::to_string(n);
      if (!run.fired) {
        // Nothing failed: the run must be a plain success.
        EXPECT_EQ(run.result.status, 0) << what << "\n" << run.result.err;
        EXPECT_EQ(twtest::ReadFileBytes(out), expected) << what;
        if (c.maxN == 0) break;
        continue;
      }
      ++fired;
      CheckFiredRun(run, out, expected, what);
      EXPECT_EQ(folder.Entries(), clean) << what;
    }
    if (kind != "rename") {
      EXPECT_GT(fired, 0) << c.what << ": no " << kind << " fault fired";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RowweaveFaultTest,
                         ::testing::Values(FaultCase{"narrow", false, 3, 0},
                                           FaultCase{"wide", true, 2, 0},
                                           FaultCase{"staged", false, 258, 4}));

}  // namespace
