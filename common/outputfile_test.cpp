// The output file: checks that change nothing, a temporary file beside the target
// that replaces it only when committed, and links, devices and refusals.
#include "common/outputfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

namespace fs = std::filesystem;

bool OnWindows() {
  return plat::PathSeparator() == '\\';
}

TEST(OutputFile, CheckingChangesNothingAndRefusesWhatCannotBeWritten) {
  twtest::TempFolder folder;
  twtest::WriteFileBytes(folder.File("old.txt"), "old");
  struct Case {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      {folder.File("new.txt"), true},
      {folder.File("old.txt"), true},
      {folder.path(), false},
      {folder.File("missing") + twtest::Sep() + "out.txt", false},
  };
  for (const Case& c : cases) {
    tw::OutputFile output;
    EXPECT_EQ(tw::CheckOutputFile(c.name, &output), c.accepted) << c.name;
    EXPECT_FALSE(output.direct) << c.name;
    EXPECT_TRUE(output.writePath.empty()) << c.name;
  }
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"old.txt"}));
  EXPECT_EQ(twtest::ReadFileBytes(folder.File("old.txt")), "old");
}

// A commit holds interrupts back for the rest of the process; the tests that commit let
// them in again, so that the tests after them see interrupts as a program does.
struct InterruptsLetInAtEnd {
  ~InterruptsLetInAtEnd() { tw::LetInterruptsInAgain(); }
};

TEST(OutputFile, TheResultReplacesTheTargetOnlyWhenCommitted) {
  InterruptsLetInAtEnd letIn;
  twtest::TempFolder folder;
  std::string target = folder.File("out.txt");
  twtest::WriteFileBytes(target, "old");
  if (!OnWindows())
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // Abandoned: the old file stays, the temporary file goes.
  tw::OutputFile output;
  ASSERT_TRUE(tw::CheckOutputFile(target, &output));
  ASSERT_TRUE(tw::BeginOutputFile(&output));
  EXPECT_NE(output.writePath, target);
  EXPECT_EQ(tw::FolderOfPath(output.writePath), tw::FolderOfPath(target));
  twtest::WriteFileBytes(output.writePath, "half");
  tw::AbandonOutputFile(&output);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.txt"}));
  EXPECT_EQ(twtest::ReadFileBytes(target), "old");

  // Committed: the new content under the old name, with the old permissions.
  ASSERT_TRUE(tw::CheckOutputFile(target, &output));
  ASSERT_TRUE(tw::BeginOutputFile(&output));
  twtest::WriteFileBytes(output.writePath, "new");
  ASSERT_TRUE(tw::CommitOutputFile(&output));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.txt"}));
  EXPECT_EQ(twtest::ReadFileBytes(target), "new");
  if (!OnWindows()) {
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }

  // A failed rename leaves the old file and removes the temporary one.
  ASSERT_TRUE(tw::CheckOutputFile(target, &output));
  ASSERT_TRUE(tw::BeginOutputFile(&output));
  twtest::WriteFileBytes(output.writePath, "newer");
  plat::FailNthCall(plat::FaultSite::kRename, 1);
  EXPECT_FALSE(tw::CommitOutputFile(&output));
  plat::FailNthCall(plat::FaultSite::kRename, 0);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.txt"}));
  EXPECT_EQ(twtest::ReadFileBytes(target), "new");
}

TEST(OutputFile, AFinishedFileIsDeliveredWhole) {
  InterruptsLetInAtEnd letIn;
  twtest::TempFolder folder;
  std::string run = folder.File("run.000");
  std::string target = folder.File("out.txt");
  twtest::WriteFileBytes(run, "sorted");
  twtest::WriteFileBytes(target, "old");
  tw::OutputFile output;
  ASSERT_TRUE(tw::CheckOutputFile(target, &output));
  ASSERT_EQ(tw::DeliverFileAsOutput(run, &output), tw::Delivery::kDone);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.txt"}));
  EXPECT_EQ(twtest::ReadFileBytes(target), "sorted");
}

// A copy whose writing failed (a full disk, a size limit) is told apart from a result
// that could not be put in place, so that each gets its own message; the target of a
// renamed result stays as it was.
TEST(OutputFile, AWriteFailureIsToldFromARefusal) {
  twtest::TempFolder folder;
  const std::string device = OnWindows() ? "NUL" : "/dev/null";
  const std::string file = folder.File("out.txt");
  const struct {
    const char* what;
    std::string output;
    plat::FaultSite site;
    int n;
    tw::Delivery expected;
  } cases[] = {
      {"a write of the copy", device, plat::FaultSite::kWrite, 1, tw::Delivery::kNotWritten},
      {"the close of the copy", device, plat::FaultSite::kClose, 2, tw::Delivery::kNotWritten},
      {"the open of the device", device, plat::FaultSite::kOpen, 1, tw::Delivery::kRefused},
      {"the rename into place", file, plat::FaultSite::kRename, 1, tw::Delivery::kRefused},
  };
  for (const auto& c : cases) {
    const std::string run = folder.File("run.000");
    twtest::WriteFileBytes(run, "sorted");
    twtest::WriteFileBytes(file, "old");
    tw::OutputFile output;
    ASSERT_TRUE(tw::CheckOutputFile(c.output, &output)) << c.what;
    plat::FailNthCall(c.site, c.n);
    EXPECT_EQ(tw::DeliverFileAsOutput(run, &output), c.expected) << c.what;
    plat::FailNthCall(c.site, 0);
    EXPECT_EQ(twtest::ReadFileBytes(file), "old") << c.what;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.txt"})) << c.what;
  }
}

TEST(OutputFile, LinksAreFollowedAndEndlessChainsRefused) {
  if (OnWindows()) GTEST_SKIP() << "symbolic links need a privilege on Windows";
  twtest::TempFolder folder;
  fs::create_directory(folder.File("sub"));
  fs::create_symlink("sub/real.txt", folder.File("link.txt"));
  tw::OutputFile output;
  ASSERT_TRUE(tw::CheckOutputFile(folder.File("link.txt"), &output));
  EXPECT_EQ(output.target, folder.File("sub/real.txt"));
  fs::create_symlink("loop-b", folder.File("loop-a"));
  fs::create_symlink("loop-a", folder.File("loop-b"));
  EXPECT_FALSE(tw::CheckOutputFile(folder.File("loop-a"), &output));
}

TEST(OutputFile, ADeviceIsWrittenDirectly) {
  const std::string device = OnWindows() ? "NUL" : "/dev/null";
  tw::OutputFile output;
  ASSERT_TRUE(tw::CheckOutputFile(device, &output));
  EXPECT_TRUE(output.direct);
  ASSERT_TRUE(tw::BeginOutputFile(&output));
  EXPECT_EQ(output.writePath, device);
  EXPECT_TRUE(tw::CommitOutputFile(&output));
  EXPECT_EQ(plat::KindOfPath(device), plat::PathKind::kOther);
}

}  // namespace
