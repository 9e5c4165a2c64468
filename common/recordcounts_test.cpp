// Tests of the unique option's counts: the count line, and the counts file that a merge
// hands to the program that started it, read back whole or refused when it is not one.
#include "common/recordcounts.h"

#include <gtest/gtest.h>

#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

TEST(RecordCounts, CountLineNamesBothNumbers) {
  twtest::CapturedReport report;
  tw::RecordCounts counts;
  counts.written = 12345678901;
  counts.dropped = 7;
  tw::PrintRecordCountLine(counts);
  EXPECT_EQ(report.Text(),
            twtest::Console("◇12345678901 件を出力し、キーの等しい 7 件を除きました\n"));
}

TEST(RecordCounts, CountsFileRoundTrips) {
  twtest::TempFolder folder;
  const std::string path = folder.File("counts");
  tw::RecordCounts counts;
  counts.written = 4000000000;
  counts.dropped = 0;
  counts.read = 4000000000;
  ASSERT_TRUE(tw::WriteRecordCounts(path, counts));
  EXPECT_EQ(twtest::ReadFileBytes(path), "4000000000 0 4000000000\r\n");
  tw::RecordCounts read;
  read.dropped = 99;
  ASSERT_TRUE(tw::ReadRecordCounts(path, &read));
  EXPECT_EQ(read.written, 4000000000);
  EXPECT_EQ(read.dropped, 0);
  EXPECT_EQ(read.read, 4000000000);
}

// The counts file is made only in a folder that is there: a name in a missing folder
// is refused with an error line, and no folder appears.
TEST(RecordCounts, CountsFileMakesNoFolder) {
  twtest::TempFolder folder;
  const std::string path = folder.File("missing") + "/deeper/counts";
  twtest::CapturedReport report;
  EXPECT_FALSE(tw::WriteRecordCounts(path, tw::RecordCounts()));
  EXPECT_FALSE(twtest::FileExists(folder.File("missing")));
  EXPECT_NE(report.Text().find(twtest::Console("に書き込めません")), std::string::npos);
}

TEST(RecordCounts, OnlyAWholeCountsFileIsRead) {
  twtest::TempFolder folder;
  const std::string path = folder.File("counts");
  tw::RecordCounts counts;
  EXPECT_FALSE(tw::ReadRecordCounts(path, &counts));  // missing
  for (const char* text :
       {"", "12\r\n", "12 \r\n", " 1 2 3\r\n", "1 2 3", "1 2 3\r\nx", "1,2,3\r\n", "-1 2 3\r\n",
        "1 2 3x\r\n", "1 2\r\n", "1234567890123456789 1 1\r\n"}) {
    twtest::WriteFileBytes(path, text);
    EXPECT_FALSE(tw::ReadRecordCounts(path, &counts)) << text;
  }
  twtest::WriteFileBytes(path, "0 15 15\r\n");
  ASSERT_TRUE(tw::ReadRecordCounts(path, &counts));
  EXPECT_EQ(counts.written, 0);
  EXPECT_EQ(counts.dropped, 15);
  EXPECT_EQ(counts.read, 15);
}

}  // namespace
