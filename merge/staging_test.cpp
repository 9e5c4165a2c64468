// Tests of the names and child command lines of staged merging; the staging itself
// runs the built program and is tested end to end.
#include "merge/staging.h"

#include <gtest/gtest.h>

#include "common/platform/process.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::Sep;

TEST(StagedNameTest, FolderDigestBaseNameAndNumber) {
  twtest::TempFolder folder;
  std::string inside = folder.path() + Sep();
  std::string list = std::string("work") + Sep() + "x.def";
  std::string digest = tw::PathDigest(list).substr(0, 16);
  EXPECT_EQ(tw::MakeStagedName(inside, list), inside + digest + "x.def");
  EXPECT_EQ(tw::MakeStagedName(inside, list, 0), inside + digest + "x.def.000");
  EXPECT_EQ(tw::MakeStagedName(inside, list, 1234), inside + digest + "x.def.1234");
  // A name without a folder is its own base name; the base name is cut to 32 bytes.
  std::string longName(40, 'n');
  EXPECT_EQ(tw::MakeStagedName(inside, longName, 7),
            inside + tw::PathDigest(longName).substr(0, 16) + std::string(32, 'n') + ".007");
}

TEST(StagedNameTest, AnOldFileOfTheNameIsDeleted) {
  twtest::TempFolder folder;
  std::string inside = folder.path() + Sep();
  std::string name = tw::MakeStagedName(inside, "x.def", 3);
  twtest::WriteFileBytes(name, "old");
  EXPECT_EQ(tw::MakeStagedName(inside, "x.def", 3), name);
  EXPECT_FALSE(twtest::FileExists(name));
}

TEST(StagedNameTest, ChildCommandLineCarriesKeysAndOptions) {
  tw::MergeSettings settings;
  settings.keyText = "(2,10)[D;I]";
  std::string program = "\"" + plat::OwnProgramPath() + "\" ";
  EXPECT_EQ(tw::MakeChildCommandLine(settings, "g list", "g out"),
            program + "\"g list\" \"g out\" \"(2,10)[D;I]\" ");
  settings.wide = true;
  settings.byteOrderMark = tw::kByteOrderMark;  // children get /W, never /Wide
  settings.ignoreCase = true;
  EXPECT_EQ(tw::MakeChildCommandLine(settings, "l", "o"),
            program + "\"l\" \"o\" \"(2,10)[D;I]\" /W /I");
  settings.keyText.clear();  // a merge without keys passes none
  EXPECT_EQ(tw::MakeChildCommandLine(settings, "l", "o"), program + "\"l\" \"o\" /W /I");
  // The header option goes to the children: each group output begins with the header.
  settings.header = true;
  EXPECT_EQ(tw::MakeChildCommandLine(settings, "l", "o"), program + "\"l\" \"o\" /W /H /I");
  settings.wide = false;
  settings.ignoreCase = false;
  EXPECT_EQ(tw::MakeChildCommandLine(settings, "l", "o"), program + "\"l\" \"o\" /H ");
}

}  // namespace
