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
  ASSERT_TRUE(tw::WriteRecordCounts(path, counts));
  EXPECT_EQ(twtest::ReadFileBytes(path), "4000000000 0\r\n");
  tw::RecordCounts read;
  read.dropped = 99;
  ASSERT_TRUE(tw::ReadRecordCounts(path, &read));
  EXPECT_EQ(read.written, 4000000000);
  EXPECT_EQ(read.dropped, 0);
}

TEST(RecordCounts, OnlyAWholeCountsFileIsRead) {
  twtest::TempFolder folder;
  const std::string path = folder.File("counts");
  tw::RecordCounts counts;
  EXPECT_FALSE(tw::ReadRecordCounts(path, &counts));  // missing
  for (const char* text : {"", "12\r\n", "12 \r\n", " 1 2\r\n", "1 2", "1 2\r\nx", "1,2\r\n",
                           "-1 2\r\n", "1 2x\r\n", "1234567890123456789 1\r\n"}) {
    twtest::WriteFileBytes(path, text);
    EXPECT_FALSE(tw::ReadRecordCounts(path, &counts)) << text;
  }
  twtest::WriteFileBytes(path, "0 15\r\n");
  ASSERT_TRUE(tw::ReadRecordCounts(path, &counts));
  EXPECT_EQ(counts.written, 0);
  EXPECT_EQ(counts.dropped, 15);
}

}  // namespace
