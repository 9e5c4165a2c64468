// Tests of the test support itself: the helpers that the other tests trust to find
// programs, mask times, split lines, restore the environment and clean up.
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"

namespace {

TEST(TestSupport, MaskTimesReplacesEveryStampAndNothingElse) {
  struct Case {
    std::string text;
    std::string masked;
  };
  // Digits beside a stamp do not stop it matching: in "12024/01/31 23:59:071" the match from
  // position 0 fails where '/' is needed, so the stamp from position 1 becomes T and the outer 1s
  // stay; a stamp without seconds or with dashes is left as written.
  const Case cases[] = {
      {"◆2024/01/31 23:59:07 message\n", "◆T message\n"},
      {"□開始 2024/01/31 23:59:07\n□終了 2025/12/01 00:00:00\n", "□開始 T\n□終了 T\n"},
      {"2024/01/31 23:59:07", "T"},
      {"no stamp 2024/01/31 23:59 here", "no stamp 2024/01/31 23:59 here"},
      {"2024-01-31 23:59:07", "2024-01-31 23:59:07"},
      {"12024/01/31 23:59:071", "1T1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(twtest::MaskTimes(c.text), c.masked) << c.text;
}

TEST(TestSupport, LinesDropTheirEnds) {
  EXPECT_EQ(twtest::Lines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  // A final line end adds no empty last line, but an empty line between two ends is kept.
  EXPECT_EQ(twtest::Lines("a\n\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
  // Only a CR right before the LF is dropped; a lone CR inside a line stays.
  EXPECT_EQ(twtest::Lines("cr\rinside\n"), std::vector<std::string>{"cr\rinside"});
  EXPECT_TRUE(twtest::Lines("").empty());
}

TEST(TestSupport, ProgramsAreFoundInTheBinFolderBesideTheTests) {
  std::string suffix = plat::ExecutableSuffix();
  EXPECT_EQ(twtest::ProgramFileName("Rowweave"), "Rowweave" + suffix);
  std::string bin = twtest::BinDir();
  EXPECT_EQ(twtest::ProgramPath("Rowweave"), bin + twtest::Sep() + "Rowweave" + suffix);
  // The four characters are the separator and "bin", which the check at the end strips to get the
  // shared parent.
  EXPECT_EQ(bin.substr(bin.size() - 4), std::string(1, twtest::Sep()) + "bin");
  // The tests folder and the bin folder share their parent.
  const std::string& own = plat::OwnProgramPath();
  std::string tests = own.substr(0, own.find_last_of(twtest::Sep()));
  // BinDir climbs two folders from the test program's own path, so the tests folder's parent must
  // equal bin's parent.
  EXPECT_EQ(tests.substr(0, tests.find_last_of(twtest::Sep())), bin.substr(0, bin.size() - 4));
}

TEST(TestSupport, TempFolderIsNewEmptyAndRemovedWithItsContent) {
  std::string kept;
  {
    twtest::TempFolder first;
    twtest::TempFolder second;
    // The path is copied so it can still be checked after both folders are removed.
    kept = first.path();
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(plat::IsFolder(kept));
    EXPECT_TRUE(first.Entries().empty());
    twtest::WriteFileBytes(first.File("b.txt"), "bytes\r\n");
    ASSERT_TRUE(plat::CreateFolder(first.File("a")));
    twtest::WriteFileBytes(first.File("a") + twtest::Sep() + "inner", "x");
    // Entries lists only direct children, sorted, so "inner" inside "a" is not named.
    EXPECT_EQ(first.Entries(), (std::vector<std::string>{"a", "b.txt"}));
    EXPECT_EQ(twtest::ReadFileBytes(first.File("b.txt")), "bytes\r\n");
    EXPECT_TRUE(twtest::FileExists(first.File("b.txt")));
    EXPECT_EQ(twtest::ReadFileBytes(first.File("missing")), "");
    EXPECT_FALSE(twtest::FileExists(first.File("missing")));
  }
  // The destructor removes the whole tree, including the non-empty subfolder "a".
  EXPECT_FALSE(plat::PathExists(kept));
}

TEST(TestSupport, TempFoldersStayOutOfAWorkFolderNamedByTmp) {
  twtest::TempFolder work;
  twtest::ScopedEnv tmp("TMP", work.path());
  twtest::ScopedEnv temp("TEMP", work.path());
  // The system temp folder was read at program start, so TMP and TEMP pointing at work do not move
  // this folder into it.
  twtest::TempFolder other;
  EXPECT_NE(other.path().rfind(work.path(), 0), 0u) << other.path();
  EXPECT_TRUE(work.Entries().empty());
}

TEST(TestSupport, ScopedEnvRestoresWhatWasThere) {
  const char* name = "TW_TESTSUPPORT_PROBE";
  std::string value;
  {
    twtest::ScopedEnv set(name, "first");
    {
      twtest::ScopedEnv inner(name, "second");
      ASSERT_TRUE(plat::GetEnvironmentValue(name, &value));
      EXPECT_EQ(value, "second");
      // Destructors run in reverse order: unset restores "second", then inner restores "first".
      twtest::ScopedEnv unset(name);
      EXPECT_FALSE(plat::GetEnvironmentValue(name, &value));
    }
    ASSERT_TRUE(plat::GetEnvironmentValue(name, &value));
    EXPECT_EQ(value, "first");
  }
  // The test expects the probe name to be unset before it runs.
  EXPECT_FALSE(plat::GetEnvironmentValue(name, &value));
}

TEST(TestSupport, WriteFileBytesReportsAFolderThatIsMissing) {
  twtest::TempFolder dir;
  // The folder "none" is never made, so opening the file fails and WriteFileBytes throws.
  std::string path = dir.File("none") + twtest::Sep() + "f.txt";
  EXPECT_THROW(twtest::WriteFileBytes(path, "x"), std::runtime_error);
}

}  // namespace
