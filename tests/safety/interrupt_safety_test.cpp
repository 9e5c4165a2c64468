// Interrupts at awkward moments (POSIX: the test sends the signals itself). Each case
// runs many times with the signal timed around one step, so that a race shows:
//   - SIGTERM while the sort makes its private work folder: the folder never stays;
//   - SIGTERM to the sort alone during its final merge: the merge child is stopped and
//     waited for, so the output is untouched and nothing is left anywhere.
#include "common/platform/files.h"
#include "tests/safety/safety_fixture.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace safetytest {
namespace {

pid_t Start(const std::string& program, const std::vector<std::string>& args) {
  return twtest::StartInBackground(program, args, false);
}

bool HasTemporaryOutput(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.rfind(".tarnwick-", 0) == 0) return true;
  }
  return false;
}

int Rounds(int heavy, int light) {
  return twtest::HeavyTestsEnabled() ? heavy : light;
}

// Damage: an interrupt right after the private work folder was made left it behind.
// The signal comes at times spread over the start of the run.
TEST_F(SafetyTest, AnInterruptAroundTheWorkFolderLeavesNothing) {
  std::string records;
  for (int i = 3000; i > 0; --i) records += "k" + std::to_string(100000 + i) + ",x\r\n";
  std::string in = Write("in.csv", records);
  std::string program = twtest::ProgramPath("Rowsift");
  std::mt19937 random(17);
  const int rounds = Rounds(50, 10);
  for (int round = 0; round < rounds; ++round) {
    Write("out.csv", "old output");
    pid_t pid = Start(program, {in, Path("out.csv"), "key(1)"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    ::kill(pid, SIGTERM);
    int status = WaitForStatus(pid);
    std::string out = Read("out.csv");
    // Either the signal ended the run (status 1, or SIGTERM before the handler was
    // armed, when nothing had been made yet) or the run had finished.
    EXPECT_TRUE(status == 1 || status == 128 + SIGTERM || status == 0) << status;
    if (status == 0) {
      EXPECT_EQ(out.size(), records.size()) << round;
    } else {
      EXPECT_EQ(out, "old output") << round;
    }
    EXPECT_TRUE(WorkEntries().empty()) << round;
    EXPECT_FALSE(HasTemporaryOutput(Entries())) << round;
  }
}

// Damage: SIGTERM to the sort alone during its final merge ended the sort at once
// while the merge child went on writing the output, or left a work folder behind.
TEST_F(SafetyTest, AnInterruptDuringTheFinalMergeStopsTheMergeToo) {
  std::string records;
  for (int i = 120000; i > 0; --i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  std::string in = Write("in.csv", records);
  std::string program = twtest::ProgramPath("Rowsift");
  std::mt19937 random(23);
  const int rounds = Rounds(50, 8);
  int interruptedInMerge = 0;
  for (int round = 0; round < rounds; ++round) {
    Write("out.csv", "old output");
    pid_t pid = Start(program, {in, Path("out.csv"), "key(1)", "/M", "1"});
    // The merge child runs while the list file exists.
    bool merging = false;
    for (int i = 0; i < 2000 && !merging; ++i) {
      merging = MergeIsRunning(work_);
      if (!merging) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
    ::kill(pid, SIGTERM);
    int status = WaitForStatus(pid);
    if (merging && status == 1) ++interruptedInMerge;
    // The sort ends only after its merge child: nothing appears afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string out = Read("out.csv");
    EXPECT_TRUE(status == 1 || status == 0) << round << " status " << status;
    if (status == 0) {
      EXPECT_EQ(out.size(), records.size()) << round;
    } else {
      EXPECT_EQ(out, "old output") << round;
    }
    EXPECT_FALSE(HasTemporaryOutput(Entries())) << round;
    EXPECT_TRUE(WorkEntries().empty()) << round;
  }
  // Most rounds really hit the merge.
  EXPECT_GT(interruptedInMerge, rounds / 2);
}

// True when `check` holds within `seconds`, looked at every few milliseconds.
template <typename Check>
bool Eventually(double seconds, Check check) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!check()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// True when the process has a child (its merge program) running.
bool HasChild(pid_t pid) {
  std::string id = std::to_string(pid);
  return !twtest::ReadFileBytes("/proc/" + id + "/task/" + id + "/children").empty();
}

// Damage: SIGKILL to the sort during its final merge left the merge child running; it
// finished and replaced the output after its parent was gone, and the private work
// folder with the list and all runs stayed. The child now ends with its parent and
// removes what the two made: the old output stays, nothing is left anywhere. Both
// sorts.
TEST_F(SafetyTest, AKilledSortTakesItsMergeAlong) {
  std::string records;
  for (int i = 120000; i > 0; --i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  std::string in = Write("in.csv", records);
  std::mt19937 random(29);
  const int rounds = Rounds(20, 4);
  for (const char* name : {"Rowsift", "Linesift"}) {
    std::string key = std::string(name) == "Rowsift" ? "key(1)" : "(1,8)";
    int killedInMerge = 0;
    for (int round = 0; round < rounds; ++round) {
      Write("out.csv", "old output");
      pid_t pid = Start(twtest::ProgramPath(name), {in, Path("out.csv"), key, "/M", "1"});
      // The kill comes while the merge child runs (a sort killed before it starts
      // one has nobody to clean up after it).
      bool merging = Eventually(10, [&] { return HasChild(pid); });
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
      ::kill(pid, SIGKILL);
      int status = WaitForStatus(pid);
      if (merging && status == 128 + SIGKILL) ++killedInMerge;
      // The orphaned merge needs a moment to see that its parent is gone.
      EXPECT_TRUE(Eventually(10, [&] { return WorkEntries().empty(); })) << name << round;
      EXPECT_TRUE(Eventually(10, [&] { return !HasTemporaryOutput(Entries()); })) << name << round;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      std::string out = Read("out.csv");
      if (status == 0) {
        EXPECT_EQ(out.size(), records.size()) << name << round;
      } else {
        EXPECT_EQ(out, "old output") << name << round;
      }
    }
    EXPECT_GT(killedInMerge, 0) << name;
  }
}

}  // namespace
}  // namespace safetytest

#endif
