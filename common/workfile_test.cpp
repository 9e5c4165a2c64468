// Tests of the work folder and work files: path helpers, run and list names, the
// private work folder, and the buffered writer with its failures (made to happen
// through the files layer's fault seam and a replaceable buffer allocation).
#include "common/workfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/testcapture.h"
#include "common/words.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::Sep;

bool WindowsPaths() {
  return Sep() == '\\';
}

std::string S(const std::string& a, const std::string& b) {
  return a + Sep() + b;
}

// Keeps the process-wide state of the work files as it was before each test.
class WorkFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    tw::CloseWorkFile();
    tw::RemovePrivateWorkFolder();
    tw::SetWorkBufferAllocator(nullptr);
    tw::SetWorkFileWritesBehind(false);
    for (plat::FaultSite site : {plat::FaultSite::kOpen, plat::FaultSite::kWrite,
                                 plat::FaultSite::kClose, plat::FaultSite::kRename}) {
      plat::FailNthCall(site, 0);
    }
    tw::SetWorkFolder(savedFolder_);
    tw::SetShiftJisRule(savedRule_);
  }
  twtest::TempFolder temp_;
  std::string savedFolder_ = tw::WorkFolder();
  bool savedRule_ = tw::ShiftJisRule();
};

struct SeparatorCase {
  const char* path;
  plat::PathRule rule;
  int position;  // -1: none
};

TEST_F(WorkFileTest, FindLastSeparatorSkipsTrailBytes) {
  constexpr plat::PathRule kWin = plat::PathRule::kWindows;
  constexpr plat::PathRule kPosix = plat::PathRule::kPosix;
  const SeparatorCase cases[] = {
      {"C:\\a\\b", kWin, 4},     {"abc", kWin, -1},
      {"\\", kWin, 0},           {"", kWin, -1},
      {"\x95\x5C", kWin, -1},    {"a/\x95\x5C", kPosix, 1},
      {"C:\\\x95\x5C", kWin, 2}, {"C:\\\x95\x5C\\x", kWin, 5},
      {"C:\\a/b", kWin, 4},      {"\x83\x5C/x", kWin, 2},
      {"/a\\b", kPosix, 0},      {"\x95\x5C\x95\x5C", kWin, -1},
  };
  for (const SeparatorCase& c : cases) {
    const char* found = tw::FindLastSeparator(c.path, c.rule);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - c.path), c.position) << c.path;
  }
  std::string path = S("dir", "file");
  EXPECT_EQ(tw::FindLastBackslash(path.c_str()), path.c_str() + 3);
}

TEST_F(WorkFileTest, FolderOfPath) {
  EXPECT_EQ(tw::FolderOfPath("report.txt"), std::string(".") + Sep());
  EXPECT_EQ(tw::FolderOfPath(""), std::string(".") + Sep());
  EXPECT_EQ(tw::FolderOfPath(S("nowhere", "b.txt")), std::string("nowhere") + Sep());
  // An existing folder is itself, with no separator added.
  EXPECT_EQ(tw::FolderOfPath(temp_.path()), temp_.path());
  EXPECT_EQ(tw::FolderOfPath(temp_.File("x.csv")), temp_.path() + Sep());
  // Folders longer than any fixed buffer are kept whole.
  std::string deep = S(std::string(600, 'd'), "f");
  EXPECT_EQ(tw::FolderOfPath(deep), std::string(600, 'd') + Sep());
}

TEST_F(WorkFileTest, CreateFolderChainMakesEveryMissingFolder) {
  std::string a = temp_.File("a");
  std::string b = S(a, "b");
  tw::CreateFolderChain(b + Sep());
  EXPECT_TRUE(plat::IsFolder(a));
  EXPECT_TRUE(plat::IsFolder(b));
  // A file in the chain stops it.
  twtest::WriteFileBytes(temp_.File("file"), "x");
  tw::CreateFolderChain(S(temp_.File("file"), "c"));
  EXPECT_FALSE(plat::PathExists(S(temp_.File("file"), "c")));
}

TEST_F(WorkFileTest, CreateFolderChainLeavesRelativeAndMissingDrivesAlone) {
  std::string relative = S("tw-relative-chain", "x");
  tw::CreateFolderChain(relative);
  EXPECT_FALSE(plat::PathExists("tw-relative-chain"));
  if (!WindowsPaths()) return;
  for (char drive = 'Q'; drive <= 'Y'; ++drive) {
    std::string root = std::string(1, drive) + ":\\";
    if (plat::PathExists(root)) continue;
    tw::CreateFolderChain(root + "a\\b\\");
    EXPECT_FALSE(plat::PathExists(root + "a"));
    break;
  }
}

TEST_F(WorkFileTest, DefaultWorkFolder) {
  {
    twtest::ScopedEnv tmp("TMP", "tw-work");
    EXPECT_EQ(tw::DefaultWorkFolder(), "tw-work");
  }
  twtest::ScopedEnv noTmp("TMP");
  if (WindowsPaths()) {
    EXPECT_EQ(tw::DefaultWorkFolder(), "");
    return;
  }
  {
    twtest::ScopedEnv tmpdir("TMPDIR", "/var/tw");
    EXPECT_EQ(tw::DefaultWorkFolder(), "/var/tw");
  }
  twtest::ScopedEnv noTmpdir("TMPDIR");
  EXPECT_EQ(tw::DefaultWorkFolder(), "/tmp");
}

TEST_F(WorkFileTest, RunAndListNamesComeFromTheWorkFolderDigest) {
  std::string folder = S("C:", "Temp");
  tw::SetWorkFolder(folder);
  std::string normalized = folder + Sep();
  std::string digest = tw::PathDigest(normalized);
  EXPECT_EQ(tw::MakeRunFileName(0), normalized + digest.substr(0, 16) + ".000");
  EXPECT_EQ(tw::WorkFolder(), normalized);
  EXPECT_EQ(tw::MakeRunFileName(7), normalized + digest.substr(0, 16) + ".007");
  EXPECT_EQ(tw::MakeRunFileName(1234), normalized + digest.substr(0, 16) + ".1234");
  EXPECT_EQ(tw::MakeListFileName(), normalized + digest.substr(0, 20) + ".def");
  // A folder that already ends in a separator is not changed.
  tw::SetWorkFolder(normalized);
  EXPECT_EQ(tw::MakeListFileName(), normalized + digest.substr(0, 20) + ".def");
  // An empty work folder is the root.
  tw::SetWorkFolder("");
  EXPECT_EQ(tw::MakeListFileName(),
            std::string(1, Sep()) + tw::PathDigest(std::string(1, Sep())).substr(0, 20) + ".def");
}

TEST_F(WorkFileTest, ShiftJisTrailBytesAreNoSeparatorsInNames) {
  if (!WindowsPaths()) GTEST_SKIP() << "a trail byte never has the value of '/'";
  tw::SetShiftJisRule(true);
  // The folder ends in 0x95 0x5C, one character: a separator is still appended.
  tw::SetWorkFolder("C:\\\x95\x5C");
  std::string folder = "C:\\\x95\x5C\\";
  EXPECT_EQ(tw::MakeRunFileName(0), folder + tw::PathDigest(folder).substr(0, 16) + ".000");
}

// Run and list names hold nothing of the user's but the work folder, and a folder
// whose names could not stand on a list line is known at once.
TEST_F(WorkFileTest, WorkFoldersThatListLinesCannotCarry) {
  struct Case {
    std::string folder;
    bool fits;
  } cases[] = {
      {"plain", true},      {" leading space", true},    {"q\"uote", true},
      {"new\nline", false}, {"carriage\rreturn", false}, {std::string("bytes\xFF\xFE", 7), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tw::WorkFolderFitsListLines(c.folder), c.fits) << c.folder;
    tw::SetWorkFolder(c.folder);
    CapturedReport report;
    EXPECT_EQ(tw::CheckWorkFolderName(), c.fits) << c.folder;
    std::string said = report.Text();
    EXPECT_EQ(said.find(twtest::Console("作業フォルダ")) != std::string::npos, !c.fits);
  }
}

TEST_F(WorkFileTest, PrivateFolderIsTheWorkFolderUntilRemoved) {
  tw::SetWorkFolder(temp_.path());
  ASSERT_TRUE(tw::OpenPrivateWorkFolder());
  std::string made = tw::PrivateWorkFolder();
  EXPECT_TRUE(plat::IsFolder(made));
  EXPECT_EQ(tw::FolderOfPath(made), made);
  EXPECT_EQ(made.rfind(temp_.path(), 0), 0u);
  EXPECT_EQ(tw::WorkFolder(), made);
  std::string run = tw::MakeRunFileName(0);
  EXPECT_EQ(run.rfind(made + Sep(), 0), 0u);
  ASSERT_EQ(tw::WriteWorkFile(run, "abc", 3), 3);
  ASSERT_EQ(tw::CloseWorkFile(), 0);
  plat::CreateFolder(S(made, "sub"));
  twtest::WriteFileBytes(S(S(made, "sub"), "f"), "x");
  tw::RemovePrivateWorkFolder();
  EXPECT_FALSE(plat::PathExists(made));
  EXPECT_EQ(tw::PrivateWorkFolder(), "");
  EXPECT_EQ(tw::WorkFolder(), temp_.path());
  EXPECT_TRUE(temp_.Entries().empty());
  tw::RemovePrivateWorkFolder();  // a second call does nothing
}

TEST_F(WorkFileTest, PrivateFolderInAMissingFolderIsNotMade) {
  std::string missing = temp_.File("missing");
  tw::SetWorkFolder(missing);
  EXPECT_FALSE(tw::OpenPrivateWorkFolder());
  EXPECT_EQ(tw::PrivateWorkFolder(), "");
  EXPECT_EQ(tw::WorkFolder(), missing);
}

TEST_F(WorkFileTest, InterruptRemovesThePrivateFolder) {
  if (WindowsPaths()) GTEST_SKIP() << "console interrupts are not raised by signals there";
  // The default death-test style forks: the child sees this test's folder.
  tw::SetWorkFolder(temp_.path());
  EXPECT_EXIT(
      {
        tw::OpenPrivateWorkFolder();
        twtest::WriteFileBytes(S(tw::PrivateWorkFolder(), "run.000"), "data");
        std::raise(SIGINT);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(temp_.Entries().empty());
}

// The writer: what reaches the file, and what is reported.
TEST_F(WorkFileTest, ZeroByteWriteCreatesTheFile) {
  std::string path = temp_.File("empty.000");
  EXPECT_TRUE(tw::CurrentWorkFileWriter().needsOpen);
  EXPECT_EQ(tw::WriteWorkFile(path, "", 0), 0);
  EXPECT_FALSE(tw::CurrentWorkFileWriter().needsOpen);
  EXPECT_TRUE(plat::PathExists(path));
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_TRUE(tw::CurrentWorkFileWriter().needsOpen);
  EXPECT_EQ(plat::FileSize(path), 0);
}

TEST_F(WorkFileTest, ManySmallWritesGiveTheBytesInOrder) {
  std::string path = S(S(temp_.File("made"), "on"), "demand.000");
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    std::string record = std::to_string(i) + std::string(i % 7, 'x') + "\r\n";
    ASSERT_EQ(tw::WriteWorkFile(path, record.data(), static_cast<std::int64_t>(record.size())),
              static_cast<int>(record.size()));
    expected += record;
  }
  EXPECT_EQ(tw::CurrentWorkFileWriter().capacity, 256000000);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), expected);
}

// Allocations above the limit fail; the sizes asked for are recorded.
std::size_t g_allocationLimit = 0;
std::vector<std::size_t> g_requests;

void* LimitedAllocate(std::size_t size) {
  g_requests.push_back(size);
  return size <= g_allocationLimit ? std::malloc(size) : nullptr;
}

TEST_F(WorkFileTest, BufferShrinksInStepsAndLargeWritesGoStraightThrough) {
  g_allocationLimit = 2500000;
  g_requests.clear();
  tw::SetWorkBufferAllocator(LimitedAllocate);
  std::string path = temp_.File("steps.000");
  std::string piece(600000, 'p');
  std::string big(2400000, 'b');
  ASSERT_EQ(tw::WriteWorkFile(path, "head", 4), 4);
  EXPECT_EQ(tw::CurrentWorkFileWriter().capacity, 2000000);
  ASSERT_EQ(g_requests.size(), 255u);
  EXPECT_EQ(g_requests.front(), 256000000u);
  EXPECT_EQ(g_requests[1], 255000000u);
  ASSERT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), 600000);
  ASSERT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), 600000);
  ASSERT_EQ(tw::WriteWorkFile(path, big.data(), 2400000), 2400000);
  EXPECT_EQ(tw::CurrentWorkFileWriter().fill, 0);
  ASSERT_EQ(tw::WriteWorkFile(path, "tail", 4), 4);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), "head" + piece + piece + big + "tail");
}

TEST_F(WorkFileTest, NoBufferAtAllIsReported) {
  g_allocationLimit = 999999;
  g_requests.clear();
  tw::SetWorkBufferAllocator(LimitedAllocate);
  std::string path = temp_.File("nobuffer.000");
  CapturedReport report;
  EXPECT_EQ(tw::WriteWorkFile(path, "abc", 3), -1);
  EXPECT_EQ(g_requests.size(), 256u);
  EXPECT_EQ(g_requests.back(), 1000000u);
  EXPECT_TRUE(tw::CurrentWorkFileWriter().needsOpen);
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            Console("システムリソースが不足しています\n(") + path +
                Console(")が書き込み用にオープンできません\n◆T \"") + path +
                Console("\"を書き込み用に開けません\n"));
  EXPECT_EQ(tw::CloseWorkFile(), -1);
}

TEST_F(WorkFileTest, FileThatCannotBeOpenedIsReportedAndRetriedOnTheNextWrite) {
  twtest::WriteFileBytes(temp_.File("blocker"), "x");
  std::string bad = S(S(temp_.File("blocker"), "sub"), "run.000");
  CapturedReport report;
  EXPECT_EQ(tw::WriteWorkFile(bad, "abc", 3), -1);
  EXPECT_EQ(tw::WriteWorkFile(bad, "abc", 3), -1);
  // The plain line for each open; the error line that names the file once, so that
  // the run that fails for it says why.
  std::string line = Console("(") + bad + Console(")が書き込み用にオープンできません\n");
  std::string named = Console("◆T \"") + bad + Console("\"を書き込み用に開けません\n");
  EXPECT_EQ(twtest::MaskTimes(report.Text()), line + named + line);
  EXPECT_EQ(tw::CloseWorkFile(), -1);
  // The failure belongs to that file only.
  std::string good = temp_.File("good.000");
  EXPECT_EQ(tw::WriteWorkFile(good, "abc", 3), 3);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(good), "abc");
}

TEST_F(WorkFileTest, RefusedOpenIsRetriedOnce) {
  std::string path = temp_.File("retry.000");
  plat::FailNthCall(plat::FaultSite::kOpen, 1);
  EXPECT_EQ(tw::WriteWorkFile(path, "abc", 3), 3);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), "abc");
}

TEST_F(WorkFileTest, ReadOnlyLeftoverIsOverwritten) {
  std::string path = temp_.File("left.000");
  twtest::WriteFileBytes(path, "old contents");
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(tw::WriteWorkFile(path, "new", 3), 3);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), "new");
}

TEST_F(WorkFileTest, AppendModeAddsToTheFileAndWriteModeTruncates) {
  std::string path = temp_.File("list.def");
  tw::WriteWorkFile(path, "abc", 3);
  tw::CloseWorkFile();
  EXPECT_EQ(tw::WriteWorkFile(path, "def", 3, tw::WorkFileMode::kEX), 3);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), "abcdef");
  EXPECT_EQ(tw::WriteWorkFile(path, "g", 1, tw::WorkFileMode::kWR), 1);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), "g");
}

TEST_F(WorkFileTest, FailedFinalWriteMakesTheCloseFail) {
  std::string path = temp_.File("full.000");
  ASSERT_EQ(tw::WriteWorkFile(path, "abc", 3), 3);
  plat::FailNthCall(plat::FaultSite::kWrite, 1);
  CapturedReport report;
  EXPECT_EQ(tw::CloseWorkFile(), -1);
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            Console("ハードディスクの容量が不足しています\n◆T \"") + path +
                Console("\"に書き込めません\n"));
  EXPECT_TRUE(tw::CurrentWorkFileWriter().needsOpen);
  // The next file starts clean.
  EXPECT_EQ(tw::WriteWorkFile(path, "abc", 3), 3);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
}

TEST_F(WorkFileTest, FailedWriteOfAFullBufferIsReportedAndRemembered) {
  g_allocationLimit = 1000000;
  tw::SetWorkBufferAllocator(LimitedAllocate);
  std::string path = temp_.File("overflow.000");
  std::string piece(600000, 'p');
  ASSERT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), 600000);
  plat::FailNthCall(plat::FaultSite::kWrite, 1);
  CapturedReport report;
  EXPECT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), -1);
  // The writer's plain line, then the error line that names the file.
  const std::string failure = Console("ハードディスクの容量が不足しています\n◆T \"") + path +
                              Console("\"に書き込めません\n");
  EXPECT_EQ(twtest::MaskTimes(report.Text()), failure);
  EXPECT_EQ(tw::CurrentWorkFileWriter().fill, 600000);
  // A second failure of the same file repeats the plain line only.
  plat::FailNthCall(plat::FaultSite::kWrite, 1);
  EXPECT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), -1);
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            failure + Console("ハードディスクの容量が不足しています\n"));
  EXPECT_EQ(tw::CloseWorkFile(), -1);
  EXPECT_EQ(twtest::ReadFileBytes(path), piece);  // the buffer was written at the close
}

// Written behind: buffers of 1,000,000 bytes handed to the writer's thread many times
// over, records that fill a buffer exactly, that do not fit the rest of one, and that
// are larger than a buffer (written straight after the thread's), in several files
// one after the other (each with a thread of its own).
TEST_F(WorkFileTest, WritingBehindGivesTheBytesInOrder) {
  g_allocationLimit = 1000000;
  tw::SetWorkBufferAllocator(LimitedAllocate);
  tw::SetWorkFileWritesBehind(true);
  const std::vector<std::size_t> sizes = {1, 999999, 1000000, 999998, 3, 2500000, 77, 400000};
  for (int file = 0; file < 3; ++file) {
    std::string path = temp_.File("behind." + std::to_string(file));
    std::string expected;
    for (int round = 0; round < 4; ++round) {
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::string record(sizes[(i + file) % sizes.size()], static_cast<char>('a' + i + round));
        ASSERT_EQ(tw::WriteWorkFile(path, record.data(), static_cast<std::int64_t>(record.size())),
                  static_cast<int>(record.size()));
        expected += record;
      }
    }
    ASSERT_EQ(tw::CloseWorkFile(), 0);
    EXPECT_TRUE(twtest::ReadFileBytes(path) == expected) << "file " << file;
  }
}

// A write of the thread that fails is reported when the next buffer is handed over,
// and again (the plain line) at the close; the close fails.
TEST_F(WorkFileTest, FailedWriteBehindIsReportedOnTheNextBufferAndAtTheClose) {
  g_allocationLimit = 1000000;
  tw::SetWorkBufferAllocator(LimitedAllocate);
  tw::SetWorkFileWritesBehind(true);
  std::string path = temp_.File("behindfull.000");
  std::string piece(600000, 'p');
  CapturedReport report;
  ASSERT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), 600000);
  plat::FailNthCall(plat::FaultSite::kWrite, 1);
  // The first buffer goes to the thread, whose write fails; this record is taken.
  ASSERT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), 600000);
  EXPECT_EQ(report.Text(), "");
  EXPECT_EQ(tw::WriteWorkFile(path, piece.data(), 600000), -1);
  const std::string failure = Console("ハードディスクの容量が不足しています\n◆T \"") + path +
                              Console("\"に書き込めません\n");
  EXPECT_EQ(twtest::MaskTimes(report.Text()), failure);
  EXPECT_EQ(tw::CloseWorkFile(), -1);
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            failure + Console("ハードディスクの容量が不足しています\n"));
  // The next file starts clean.
  EXPECT_EQ(tw::WriteWorkFile(path, "abc", 3), 3);
  EXPECT_EQ(tw::CloseWorkFile(), 0);
  EXPECT_EQ(twtest::ReadFileBytes(path), "abc");
}

TEST_F(WorkFileTest, FailedCloseMakesTheCloseFail) {
  std::string path = temp_.File("close.000");
  ASSERT_EQ(tw::WriteWorkFile(path, "abc", 3), 3);
  plat::FailNthCall(plat::FaultSite::kClose, 1);
  CapturedReport report;
  EXPECT_EQ(tw::CloseWorkFile(), -1);
  EXPECT_EQ(twtest::MaskTimes(report.Text()),
            Console("ハードディスクの容量が不足しています\n◆T \"") + path +
                Console("\"に書き込めません\n"));
}

TEST_F(WorkFileTest, PathDigestIsUpperCaseHex) {
  EXPECT_EQ(tw::PathDigest("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(tw::PathDigest(""), "D41D8CD98F00B204E9800998ECF8427E");
}

}  // namespace
