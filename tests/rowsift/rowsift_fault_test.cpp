// Rowsift under the fault seam of the files layer: the Nth open, write, close or
// rename of the program fails, for N = 1, 2, ... until a run goes through with no
// fault injected. A run that fails must end with status 1 (or -1 while the command
// line was still being read) after an error line, leave no output file and leave the
// work folder empty;
// a run that survives its fault (a failed open is retried once, the close of a file
// only read loses nothing) must give the whole, correct output.
#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/rowsift/rowsift_fixture.h"

namespace rowsifttest {
namespace {

// Records whose first fields are distinct numbers in a scrambled order.
std::string Records(int count) {
  const long long kPrime = 200003;
  std::string text;
  for (long long i = count; i > 0; --i) {
    text += std::to_string(i * 7919 % kPrime) + ",r" + std::to_string(i) + "\n";
  }
  return text;
}

class FaultTest : public RowsiftTest {
 protected:
  // Runs the sort with every fault of one kind in turn; returns how many were injected.
  int InjectEach(const char* kind, const std::vector<std::string>& args, const std::string& output,
                 const std::string& expected) {
    const std::string log = Path("faults.log");
    twtest::ScopedEnv logEnv("TARNWICK_FAULT_LOG", log);
    int injected = 0;
    for (int n = 1; n < 500; ++n) {
      twtest::WriteFileBytes(log, "");
      if (output != "stdout") plat::RemoveFile(output);
      twtest::RunResult result;
      {
        twtest::ScopedEnv fault("TARNWICK_FAULT", std::string(kind) + ":" + std::to_string(n));
        result = Run(args);
      }
      const bool faulted = !twtest::ReadFileBytes(log).empty();
      const std::string what = std::string(kind) + ":" + std::to_string(n);
      EXPECT_TRUE(WorkFolderEntries().empty()) << what;
      if (!faulted) {
        EXPECT_EQ(result.status, 0) << what << "\n" << twtest::MaskTimes(result.err);
        EXPECT_EQ(output == "stdout" ? result.out : twtest::ReadFileBytes(output), expected)
            << what;
        return injected;
      }
      ++injected;
      if (result.status == 0) {
        EXPECT_EQ(output == "stdout" ? result.out : twtest::ReadFileBytes(output), expected)
            << what;
        continue;
      }
      if (result.status == -1) {
        // Only while the command line is read, before the memory plan.
        EXPECT_EQ(result.err.find(twtest::Console("◇ソート用のメモリ")), std::string::npos) << what;
      } else {
        EXPECT_EQ(result.status, 1) << what << "\n" << twtest::MaskTimes(result.err);
      }
      if (output != "stdout") {
        EXPECT_FALSE(twtest::FileExists(output)) << what;
      }
      // Every failure says so in an error line, whatever plain lines came before.
      EXPECT_NE(result.err.find(twtest::Console("◆")), std::string::npos)
          << what << "\n"
          << twtest::MaskTimes(result.err);
      EXPECT_NE(result.err.find(twtest::Console("□終了")), std::string::npos) << what;
    }
    ADD_FAILURE() << kind << ": the run never went through";
    return injected;
  }

  // Injects faults of every kind; the kinds in `used` must have been called.
  void InjectAllKinds(const std::vector<std::string>& words, const std::string& output,
                      const std::string& input, const std::string& expected,
                      const std::vector<std::string>& used) {
    std::string in = Write("in.csv", input);
    std::vector<std::string> args = {in, output == "stdout" ? output : Path(output)};
    args.insert(args.end(), words.begin(), words.end());
    for (const char* kind : {"write", "open", "close", "rename"}) {
      int injected = InjectEach(kind, args, output == "stdout" ? output : Path(output), expected);
      if (std::find(used.begin(), used.end(), kind) != used.end()) {
        EXPECT_GT(injected, 0) << kind << " was never called";
      }
    }
  }

  // The expected output: sorted by the first field as a number.
  static std::string SortedRecords(const std::string& input) {
    std::vector<std::pair<int, std::string>> lines;
    std::size_t start = 0;
    while (start < input.size()) {
      std::size_t end = input.find('\n', start);
      std::string line = input.substr(start, end - start);
      lines.emplace_back(std::stoi(line), line);
      start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l.second + "\r\n";
    return out;
  }
};

TEST_F(FaultTest, OneRunToAFile) {
  std::string input = Records(500);
  InjectAllKinds({"key(1)attr(A;I)"}, "out.csv", input, SortedRecords(input),
                 {"write", "open", "close", "rename"});
}

TEST_F(FaultTest, OneRunToStandardOutput) {
  std::string input = Records(500);
  InjectAllKinds({"key(1)attr(A;I)"}, "stdout", input, SortedRecords(input),
                 {"write", "open", "close"});
}

TEST_F(FaultTest, ManyRunsThroughTheMerge) {
  if (!twtest::FileExists(twtest::ProgramPath("Rowweave"))) GTEST_SKIP() << "Rowweave is not built";
  // About 1.2 MB: two runs with /M 1; the merge program inherits the fault plan.
  std::string input = Records(90000);
  std::string expected = SortedRecords(input);
  InjectAllKinds({"key(1)attr(A;I)", "/M", "1"}, "out.csv", input, expected,
                 {"write", "open", "close"});
  // Wine starts processes slowly: the output to standard output is left to the
  // native run there.
  if (SlowProcesses()) return;
  InjectAllKinds({"key(1)attr(A;I)", "/M", "1"}, "stdout", input, expected,
                 {"write", "open", "close"});
}

}  // namespace
}  // namespace rowsifttest
