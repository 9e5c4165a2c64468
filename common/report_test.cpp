// Tests of console reporting: the error line, settings lines, stamps and the plain
// lines of the writer, read back from a file that stands in for standard error.
#include "common/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::MaskTimes;

TEST(ReportError, FillsTheTextLiterallyAfterMarkAndTime) {
  CapturedReport report;
  tw::ReportError("\"%s\"は存在しません", "data%d%s.csv");
  std::string text = report.Text();
  EXPECT_EQ(MaskTimes(text), Console("◆T \"data%d%s.csv\"は存在しません\n"));
  // Exactly one time text, right after the mark.
  EXPECT_EQ(text.find(Console("◆")), 0u);
  EXPECT_NE(MaskTimes(text), text);
}

TEST(ReportError, MessageWithoutTextPrintsTheMessageAlone) {
  CapturedReport report;
  tw::ReportError("ソートキーの指定がありません");
  tw::ReportError("マージキーの指定がありません", "ignored");
  EXPECT_EQ(MaskTimes(report.Text()),
            Console("◆T ソートキーの指定がありません\n◆T マージキーの指定がありません\n"));
}

struct TimeCase {
  int year, month, day, hour, minute, second;
  const char* expected;
};

TEST(FormatTimeText, PadsEveryField) {
  const TimeCase cases[] = {
      {2024, 3, 5, 9, 7, 2, "2024/03/05 09:07:02"},
      {2025, 1, 1, 0, 0, 0, "2025/01/01 00:00:00"},
      {999, 12, 31, 23, 59, 59, "0999/12/31 23:59:59"},
  };
  for (const TimeCase& c : cases) {
    EXPECT_STREQ(tw::FormatTimeText(c.year, c.month, c.day, c.hour, c.minute, c.second),
                 c.expected);
  }
}

TEST(Stamps, StartAndEndWordsWithTheTime) {
  CapturedReport report;
  tw::PrintStartStamp();
  tw::PrintEndStamp();
  EXPECT_EQ(MaskTimes(report.Text()), Console("□開始 T\n□終了 T\n"));
}

TEST(PrintSetting, FormatsNumbersAndPrintsTextArgumentsLiterally) {
  CapturedReport report;
  tw::PrintSetting("◇入力ファイル名は %s です\n", "in%d.csv");
  tw::PrintSetting("◇ソート条件[%02d]は ", 3);
  EXPECT_EQ(report.Text(), Console("◇入力ファイル名は in%d.csv です\n◇ソート条件[03]は "));
}

// Below one megabyte the amount is given in kilobytes, rounded up, so a small input
// never reads as "0MB".
TEST(PrintSortMemoryLine, SaysKilobytesBelowOneMegabyte) {
  const std::pair<std::int64_t, const char*> amounts[] = {
      {0, "0KB"},       {1, "1KB"},       {1000, "1KB"},
      {1001, "2KB"},    {65537, "66KB"},  {999999, "1000KB"},
      {1000000, "1MB"}, {1999999, "1MB"}, {2000000000, "2000MB"},
  };
  for (const auto& amount : amounts) {
    EXPECT_EQ(tw::MemoryAmountText(amount.first), amount.second) << amount.first;
  }
  CapturedReport report;
  tw::PrintSortMemoryLine(1024, false);
  tw::PrintSortMemoryLine(5000000, true);
  EXPECT_EQ(report.Text(), Console("◇ソート用のメモリを 2KB使用します(A)\n"
                                   "◇ソート用のメモリを 5MB使用します(B)\n"));
}

TEST(PrintPlainMessage, HasNoMarkAndNoTime) {
  CapturedReport report;
  tw::PrintPlainMessage("(%s)が書き込み用にオープンできません\n", "run%s.000");
  tw::PrintPlainMessage("ハードディスクの容量が不足しています\n");
  EXPECT_EQ(report.Text(), Console("(run%s.000)が書き込み用にオープンできません\n"
                                   "ハードディスクの容量が不足しています\n"));
}

}  // namespace
