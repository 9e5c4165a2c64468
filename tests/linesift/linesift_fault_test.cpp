// Fault injection through the files layer's seam: every open, write, close and rename
// of a Linesift run (and of the Lineweave it starts, which inherits the plan) is made
// to fail in turn, TARNWICK_FAULT=kind:N for N = 1, 2, ... until no fault fires. A run
// whose fault fired either fails, with status 1 (or -1 when the failed call belonged to
// the command line), the old output kept and an error line, or, when the failed call did not
// matter, succeeds with the whole, right output. The work folder is left empty.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/linesift/linesift_fixture.h"

namespace {

using linetest::CrLf;
using linetest::RunLinesift;
using linetest::SortFolder;

// What stands under the output name before each run.
const char kOldOutput[] = "old output\r\n";

struct FaultRun {
  bool fired = false;  // the seam failed a call (in Linesift or in Lineweave)
  twtest::RunResult result;
};

FaultRun RunWithFault(const std::string& kind, int n, const std::vector<std::string>& args,
                      const std::string& logPath) {
  plat::RemoveFile(logPath);
  twtest::ScopedEnv fault("TARNWICK_FAULT", kind + ":" + std::to_string(n));
  twtest::ScopedEnv log("TARNWICK_FAULT_LOG", logPath);
  FaultRun run;
  run.result = RunLinesift(args);
  run.fired = !twtest::ReadFileBytes(logPath).empty();
  return run;
}

// The messages of the command line that a failed open or close may cause.
bool IsCommandLineFailure(const std::string& err) {
  for (const char* message :
       {"は存在しません", "不当なファイル", "Shift_JISファイルではありません"}) {
    if (err.find(twtest::Console(message)) != std::string::npos) return true;
  }
  return false;
}

struct FaultCase {
  const char* what;
  bool manyRuns;  // a budget that makes several runs and a merge
  bool toStdout;  // the output is standard output
  bool heavy;     // only in the heavy runs (the native build without sanitizers)
};

class LinesiftFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LinesiftFaultTest, EveryFailedCallFailsTheRunOrDoesNoHarm) {
  const FaultCase& c = GetParam();
  if (c.heavy && !twtest::HeavyTestsEnabled()) GTEST_SKIP() << "a heavy case";
  SortFolder folder;
  std::mt19937 random(9);
  // About 1,400,000 bytes: two runs with a budget of 1 MB.
  std::vector<std::string> lines =
      linetest::RandomLines(&random, c.manyRuns ? 60000 : 200, 40, "abcdef \t0123");
  std::string in = folder.Write("in.txt", CrLf(lines));
  std::string expected = CrLf(linetest::SortedLines(lines));
  std::string out = c.toStdout ? "stdout" : folder.File("out.txt");
  std::string logPath = folder.File("fault.log");
  std::vector<std::string> args = {in, out};
  if (c.manyRuns) {
    args.push_back("/M");
    args.push_back("1");
  }
  std::vector<std::string> clean = folder.Entries();

  for (const std::string kind : {"open", "write", "close", "rename"}) {
    int fired = 0;
    for (int n = 1;; ++n) {
      if (!c.toStdout) folder.Write("out.txt", kOldOutput);
      FaultRun run = RunWithFault(kind, n, args, logPath);
      const twtest::RunResult& r = run.result;
      std::string what = std::string(c.what) + " " + kind + ":" + std::to_string(n);
      std::string output = c.toStdout ? r.out : twtest::ReadFileBytes(out);
      if (!run.fired) {
        EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
        EXPECT_TRUE(linetest::SameBytes(output, expected)) << what;
        break;
      }
      ++fired;
      if (r.status == 0) {
        EXPECT_TRUE(linetest::SameBytes(output, expected)) << what;
      } else {
        EXPECT_TRUE(r.status == 1 || (r.status == -1 && IsCommandLineFailure(r.err)))
            << what << " status " << r.status << "\n"
            << r.err;
        // A failed run leaves the old output exactly as it was, and says so in an
        // error line, whatever plain lines came before.
        EXPECT_EQ(output, c.toStdout ? "" : kOldOutput) << what;
        EXPECT_NE(r.err.find(twtest::Console("◆")), std::string::npos) << what << "\n" << r.err;
        EXPECT_TRUE(linetest::HasLine(r.err, twtest::Console("□終了 T"))) << what;
      }
      if (kind == "write" || kind == "rename") {
        EXPECT_NE(r.status, 0) << what << ": a lost write or rename reported as success";
      }
      plat::RemoveFile(folder.File("out.txt"));
      plat::RemoveFile(logPath);
      EXPECT_TRUE(folder.WorkEntries().empty()) << what;
      EXPECT_EQ(folder.Entries(), clean) << what;
    }
    // Only a single run becomes the output by a rename.
    bool renames = !c.manyRuns && !c.toStdout;
    if (kind != "rename" || renames) {
      EXPECT_GT(fired, 0) << c.what << ": no " << kind << " fault";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, LinesiftFaultTest,
                         ::testing::Values(FaultCase{"one run", false, false, false},
                                           FaultCase{"many runs", true, false, false},
                                           FaultCase{"many runs to stdout", true, true, true}));

}  // namespace
