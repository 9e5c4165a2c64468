// Tests of the names and child argument words of staged merging; the staging itself
// runs the built program and is tested end to end.
#include "merge/staging.h"

#include <gtest/gtest.h>

#include "common/platform/process.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::Sep;

TEST(StagedNameTest, FolderDigestAndNumberOnly) {
  twtest::TempFolder folder;
  std::string inside = folder.path() + Sep();
  std::string list = std::string("work") + Sep() + "x.def";
  std::string digest = tw::PathDigest(list).substr(0, 16);
  EXPECT_EQ(tw::MakeStagedName(inside, list), inside + digest);
  EXPECT_EQ(tw::MakeStagedName(inside, list, 0), inside + digest + ".000");
  EXPECT_EQ(tw::MakeStagedName(inside, list, 1234), inside + digest + ".1234");
  // Nothing of the list's own name: a name with a line feed or bytes that are no text
  // still gives a name that a list line can carry.
  std::string odd = std::string("new\nline\xFF.def");
  EXPECT_EQ(tw::MakeStagedName(inside, odd, 7),
            inside + tw::PathDigest(odd).substr(0, 16) + ".007");
}

TEST(StagedNameTest, AnOldFileOfTheNameIsDeleted) {
  twtest::TempFolder folder;
  std::string inside = folder.path() + Sep();
  std::string name = tw::MakeStagedName(inside, "x.def", 3);
  twtest::WriteFileBytes(name, "old");
  EXPECT_EQ(tw::MakeStagedName(inside, "x.def", 3), name);
  EXPECT_FALSE(twtest::FileExists(name));
}

using Words = std::vector<std::string>;

TEST(StagedNameTest, ChildWordsCarryTheKeysReadAndTheOptions) {
  tw::MergeSettings settings;
  // Every child leaves its counts in the staging folder (RunMergeChild adds the
  // hand-off word and its token).
  settings.stagingFolder = "s" + std::string(1, Sep());
  const std::string counts = settings.stagingFolder + "counts";
  // The key text as the user gave it does not travel: the keys this run read do.
  settings.keyText = "(2,10)[D;I] \" /H\"";
  settings.keys.keys[0] = tw::SortKey{2, 10, 'D', 'I'};
  settings.keys.count = 1;
  EXPECT_EQ(tw::MakeChildArguments(settings, "g list", "g \"out"),
            (Words{"g list", "g \"out", "(2,10)[D;I]", "/Counts", counts}));
  settings.wide = true;
  settings.byteOrderMark = tw::kByteOrderMark;  // children get /W, never /Wide
  settings.ignoreCase = true;
  settings.keys.delimiter = '\t';
  EXPECT_EQ(tw::MakeChildArguments(settings, "l", "o"),
            (Words{"l", "o", "(2,10)[D;I]{0x09}", "/W", "/Counts", counts, "/I"}));
  settings.keys.count = 0;  // a merge without keys passes none
  EXPECT_EQ(tw::MakeChildArguments(settings, "l", "o"),
            (Words{"l", "o", "/W", "/Counts", counts, "/I"}));
  // The header option goes to the children: each group output begins with the header.
  settings.header = true;
  settings.marksAreData = true;
  EXPECT_EQ(tw::MakeChildArguments(settings, "l", "o"),
            (Words{"l", "o", "/W", "/H", "/NoMark", "/Counts", counts, "/I"}));
  // UTF-8 text without a mark: the children fold by the same rule.
  settings.wide = false;
  settings.utf8Text = true;
  EXPECT_EQ(tw::MakeChildArguments(settings, "l", "o"),
            (Words{"l", "o", "/H", "/NoMark", "/UTF8", "/Counts", counts, "/I"}));
  // A run that writes a temporary output names it, for a child that finds it gone;
  // a direct output (a device) is nobody's to remove.
  settings.output.writePath = "out.tmp";
  EXPECT_EQ(tw::MakeChildArguments(settings, "l", "o"),
            (Words{"l", "o", "/H", "/NoMark", "/UTF8", "/Counts", counts, "/ParentOutput",
                   "out.tmp", "/I"}));
  settings.output.direct = true;
  EXPECT_EQ(tw::MakeChildArguments(settings, "l", "o"),
            (Words{"l", "o", "/H", "/NoMark", "/UTF8", "/Counts", counts, "/I"}));
}

}  // namespace
