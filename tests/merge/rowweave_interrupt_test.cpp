// Interrupts (Linux only: the test drives signals and named pipes directly). Rowweave
// is stopped with SIGTERM while it waits for an input that is a named pipe: once
// while writing its output, once in the child run of a staged merge. The run ends
// with status 1 and leaves neither a partial output nor any staged file behind.
#include "tests/merge/merge_fixture.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using mergetest::MergeFolder;

// Starts Rowweave in a process group of its own; returns its process id.
pid_t StartRowweave(const std::vector<std::string>& args) {
  return twtest::StartInBackground(twtest::ProgramPath("Rowweave"), args, true);
}

// Waits until `ready` holds, at most ten seconds.
template <typename Condition>
bool WaitFor(Condition ready) {
  for (int i = 0; i < 1000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Ends the process group with SIGTERM and returns the exit status of its leader.
int Interrupt(pid_t pid) {
  ::kill(-pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool HasTemporaryOutput(const MergeFolder& folder) {
  for (const std::string& name : folder.Entries()) {
    if (name.rfind(".tarnwick-", 0) == 0) return true;
  }
  return false;
}

bool HasStagingFolder(const MergeFolder& folder) {
  for (const std::string& name : folder.Entries()) {
    if (name.rfind("merge-", 0) == 0) return true;
  }
  return false;
}

TEST(RowweaveInterruptTest, SigtermWhileWritingRemovesThePartialOutput) {
  MergeFolder folder;
  std::string pipe = folder.File("pipe.csv");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string list = folder.List({folder.Input("a.csv", "1\n2\n"), pipe});
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.csv");
  pid_t pid = StartRowweave({list, out, "(1)"});
  int writer = ::open(pipe.c_str(), O_WRONLY);  // waits for Rowweave to open it
  ASSERT_GE(writer, 0);
  std::string records;
  for (int i = 0; i < 700000; ++i) records += "1\n";
  ASSERT_EQ(::write(writer, records.data(), records.size()), static_cast<ssize_t>(records.size()));
  // The first records are merged into the temporary file beside the output; then
  // Rowweave waits for more.
  EXPECT_TRUE(WaitFor([&] { return HasTemporaryOutput(folder); }));
  EXPECT_EQ(Interrupt(pid), 1);
  ::close(writer);
  EXPECT_EQ(folder.Entries(), before);
  EXPECT_FALSE(twtest::FileExists(out));
}

TEST(RowweaveInterruptTest, SigtermDuringAStagedMergeRemovesEveryStagedFile) {
  MergeFolder folder;
  std::vector<std::string> inputs;
  for (int i = 0; i < 300; ++i) {
    inputs.push_back(folder.Input("in" + std::to_string(i) + ".csv", std::to_string(i) + "\n"));
  }
  std::string pipe = folder.File("pipe.csv");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  inputs[290] = pipe;  // in the second group: the first child has finished by then
  std::string list = folder.List(inputs);
  std::vector<std::string> before = folder.Entries();
  pid_t pid = StartRowweave({list, folder.File("out.csv"), "(1)"});
  int writer = ::open(pipe.c_str(), O_WRONLY);  // waits for the second child
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "x\n", 2), 2);
  EXPECT_TRUE(HasStagingFolder(folder));
  EXPECT_EQ(Interrupt(pid), 1);
  ::close(writer);
  EXPECT_EQ(folder.Entries(), before);
}

}  // namespace

#endif
