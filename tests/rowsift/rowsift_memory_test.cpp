// Rowsift's peak memory against the memory line: a key of 16,384 bytes on a few
// megabytes of short records must keep the chunk and its record table within the
// amount the memory line reports, plus what the program needs besides sorting (the
// run writer's buffer of 8,000,000 bytes and the program itself, measured on a tiny
// input).
//
// The peak is the child's largest resident set as wait4 reports it, so this runs on
// Linux only, and not under the sanitizers, whose shadow memory the peak would count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#define TW_MEASURES_PEAK 1
#endif

namespace {

#if defined(TW_MEASURES_PEAK)

struct PeakRun {
  int status = -1;
  long peakBytes = 0;  // largest resident set
  std::string err;     // standard error
};

// Runs the program with standard error into a file and returns its peak resident set.
PeakRun RunMeasured(const std::string& program, const std::vector<std::string>& args,
                    const std::string& errPath) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  PeakRun run;
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    if (err < 0 || null < 0) _exit(127);
    dup2(err, 2);
    dup2(null, 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (child < 0) return run;
  int status = 0;
  struct rusage usage = {};
  if (wait4(child, &status, 0, &usage) != child) return run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakBytes = usage.ru_maxrss * 1024L;  // kilobytes on Linux
  run.err = twtest::ReadFileBytes(errPath);
  return run;
}

// The number of megabytes the memory line reports, or -1.
long ReportedMegabytes(const std::string& err) {
  const std::string mark = twtest::Console("◇ソート用のメモリを ");
  const std::size_t at = err.find(mark);
  if (at == std::string::npos) return -1;
  return std::strtol(err.c_str() + at + mark.size(), nullptr, 10);
}

TEST(RowsiftMemoryTest, LongKeyOnShortRecordsStaysWithinTheMemoryLine) {
  twtest::TempFolder folder;
  const std::string work = folder.File("work");
  ASSERT_TRUE(plat::CreateFolder(work));
  twtest::ScopedEnv tmp("TMP", work);
  const std::string program = twtest::ProgramPath("Rowsift");
  // 600,000 records of 10 bytes: 6,000,000 bytes.
  std::string input;
  input.reserve(6000000);
  unsigned value = 12345;
  for (int i = 0; i < 600000; ++i) {
    value = value * 1103515245u + 12345u;
    char line[16];
    std::snprintf(line, sizeof line, "%06u,ab\n", (value >> 8) % 1000000u);
    input += line;
  }
  const std::string in = folder.File("in.csv");
  twtest::WriteFileBytes(in, input);
  const std::string tiny = folder.File("tiny.csv");
  twtest::WriteFileBytes(tiny, "b\na\n");
  const std::string err = folder.File("err.txt");

  const PeakRun base = RunMeasured(program, {tiny, folder.File("tiny.out"), "key(1)"}, err);
  ASSERT_EQ(base.status, 0) << base.err;
  const PeakRun run = RunMeasured(program, {in, folder.File("out.csv"), "key(1,16384)"}, err);
  ASSERT_EQ(run.status, 0) << run.err;
  const long reported = ReportedMegabytes(run.err);
  ASSERT_GE(reported, 0) << run.err;
  const long writerBuffer = 8000000;
  const long slack = 2000000;
  const long allowed = (reported + 1) * 1000000 + base.peakBytes + writerBuffer + slack;
  EXPECT_LE(run.peakBytes, allowed)
      << "memory line " << reported << " MB, program alone " << base.peakBytes << " bytes";
  EXPECT_EQ(twtest::ReadFileBytes(folder.File("out.csv")).size(), input.size() + 600000);
}

#endif

}  // namespace
