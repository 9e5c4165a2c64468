// Tests of the progress line: its texts, the bytes it sends for a draw, a rewrite
// over a longer text and an erase, the rate limit of its draws, its rates, and that
// the process's own line writes nothing when standard error is not a terminal. The
// lines under test get a recording sink and a clock the test moves by hand.
#include "common/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/console.h"
#include "common/report.h"
#include "common/testcapture.h"
#include "tests/support/testsupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace {

using tw::ProgressLine;
using tw::ProgressPhase;
using tw::ProgressText;

// A line whose draws are recorded, one string per call of the sink.
struct RecordedLine {
  std::vector<std::string> writes;
  std::int64_t now = 1000;
  ProgressLine line{[this](const std::string& bytes) { writes.push_back(bytes); },
                    [this] { return now; }};

  std::string Last() const { return writes.empty() ? std::string() : writes.back(); }
};

// What a draw of `utf8` sends: "\r", the console text, `padding` spaces.
std::string Draw(const std::string& utf8, int padding = 0) {
  return "\r" + twtest::Console(utf8.c_str()) + std::string(padding, ' ');
}

std::string Erase(int columns) {
  return "\r" + std::string(columns, ' ') + "\r";
}

struct TextCase {
  ProgressPhase phase;
  int run;
  int percent;
  double rate;
  const char* expected;
};

TEST(ProgressText, WordsShareAndRateOfEachPhase) {
  const TextCase cases[] = {
      {ProgressPhase::kReading, 0, 45, 123.44, "入力を読み込み中   45%  123.4MB/s"},
      {ProgressPhase::kReading, 0, 0, -1, "入力を読み込み中    0%"},
      {ProgressPhase::kSorting, 3, -1, -1, "ラン3をソート中"},
      {ProgressPhase::kWriting, 12, 100, 80, "ラン12を書き込み中  100%  80.0MB/s"},
      {ProgressPhase::kMerging, 0, 7, 1500.06, "マージ中    7%  1500.1MB/s"},
      {ProgressPhase::kMerging, 0, -1, 2.5, "マージ中  2.5MB/s"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ProgressText(c.phase, c.run, c.percent, c.rate), c.expected);
  }
}

TEST(ProgressText, EveryLineStaysShorterThanATerminal) {
  const std::string longest = ProgressText(ProgressPhase::kWriting, 2147483647, 100, 999999999.9);
  EXPECT_LT(tw::TerminalColumns(longest), 80);
}

TEST(TerminalColumns, AsciiOneJapaneseTwoHalfWidthKatakanaOne) {
  EXPECT_EQ(tw::TerminalColumns(""), 0);
  EXPECT_EQ(tw::TerminalColumns("45%"), 3);
  EXPECT_EQ(tw::TerminalColumns("マージ中"), 8);
  EXPECT_EQ(tw::TerminalColumns("ｱｲ"), 2);
  EXPECT_EQ(tw::TerminalColumns("ラン1を"), 7);
  EXPECT_EQ(tw::TerminalColumns("◇"), 2);  // ambiguous width counts wide
}

TEST(ProgressLine, FirstPhaseIsDrawnAtOnceWithoutLineFeed) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kReading, 0, 0, 1000);
  ASSERT_EQ(r.writes.size(), 1u);
  EXPECT_EQ(r.Last(), Draw("入力を読み込み中    0%"));
  EXPECT_EQ(r.Last().find('\n'), std::string::npos);
  EXPECT_EQ(r.line.ShownColumns(), tw::TerminalColumns("入力を読み込み中    0%"));
}

TEST(ProgressLine, ShorterTextIsPaddedOverTheLongerOneBefore) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kReading, 0, 10, 1000);
  const int before = tw::TerminalColumns("入力を読み込み中    1%");
  r.now += 1000;
  r.line.Show(ProgressPhase::kSorting, 1, 0, 0);
  const int after = tw::TerminalColumns("ラン1をソート中");
  ASSERT_LT(after, before);
  EXPECT_EQ(r.Last(), Draw("ラン1をソート中", before - after));
  // A longer text after a shorter one needs no padding.
  r.now += 1000;
  r.line.Show(ProgressPhase::kWriting, 1, 0, 4);
  EXPECT_EQ(r.Last(), Draw("ラン1を書き込み中    0%"));
}

TEST(ProgressLine, EraseBlanksTheColumnsShownOnceAndStopsDrawing) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kMerging, 0, 50, 100);
  const int columns = tw::TerminalColumns("マージ中   50%");
  r.line.Erase();
  ASSERT_EQ(r.writes.size(), 2u);
  EXPECT_EQ(r.Last(), Erase(columns));
  EXPECT_EQ(r.line.ShownColumns(), 0);
  // Nothing is shown now: no second erase, and no draw until a phase begins again.
  r.line.Erase();
  r.now += 5000;
  r.line.Poll();
  EXPECT_EQ(r.writes.size(), 2u);
  r.line.Show(ProgressPhase::kMerging, 0, 60, 100);
  EXPECT_EQ(r.Last(), Draw("マージ中   60%"));
}

TEST(ProgressLine, EraseOfALineNeverDrawnWritesNothing) {
  RecordedLine r;
  r.line.Erase();
  r.line.Poll();
  EXPECT_TRUE(r.writes.empty());
}

TEST(ProgressLine, DrawsAreRateLimited) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kReading, 0, 0, 1000);
  ASSERT_EQ(r.writes.size(), 1u);
  // Counting alone never draws.
  for (int i = 1; i <= 100; ++i) r.line.Show(ProgressPhase::kReading, 0, i, 1000);
  EXPECT_EQ(r.writes.size(), 1u);
  // Too early: no draw, neither from a look nor from a new phase.
  r.now += ProgressLine::kRedrawMilliseconds - 1;
  r.line.Poll();
  r.line.Show(ProgressPhase::kSorting, 1, 0, 0);
  EXPECT_EQ(r.writes.size(), 1u);
  // The next look that is due draws the phase under way.
  r.now += 1;
  r.line.Poll();
  ASSERT_EQ(r.writes.size(), 2u);
  EXPECT_EQ(r.Last(), Draw("ラン1をソート中", 7));
  // An unchanged text is not drawn again, however late.
  r.now += 10000;
  r.line.Poll();
  EXPECT_EQ(r.writes.size(), 2u);
}

TEST(ProgressLine, ShareFollowsTheCountAndStaysWithinAHundred) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kWriting, 2, 0, 8);
  r.now += 100;  // below the rate's delay: no rate yet
  r.line.Show(ProgressPhase::kWriting, 2, 3, 8);
  r.now += ProgressLine::kRedrawMilliseconds;
  r.line.Poll();
  EXPECT_EQ(r.Last(), Draw("ラン2を書き込み中   37%"));
  r.line.Show(ProgressPhase::kWriting, 2, 12, 8);  // a count past the total
  r.now += ProgressLine::kRedrawMilliseconds;
  r.line.Poll();
  EXPECT_EQ(r.Last(), Draw("ラン2を書き込み中  100%"));
}

TEST(ProgressLine, ReadingAndMergingRatesAreBytesPerSecond) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kMerging, 0, 0, 100000000);
  r.now += 2000;
  r.line.Show(ProgressPhase::kMerging, 0, 50000000, 100000000);
  r.line.Poll();
  EXPECT_EQ(r.Last(), Draw("マージ中   50%  25.0MB/s"));
}

TEST(ProgressLine, ReadingGoesOnWithItsOwnTimeAndRunsWriteTheirChunksBytes) {
  RecordedLine r;
  // One second of reading: 4 MB.
  r.line.Show(ProgressPhase::kReading, 0, 0, 10000000);
  r.now += 1000;
  r.line.Show(ProgressPhase::kReading, 0, 4000000, 10000000);
  // Run 1: its chunk is the 4 MB read; sorting takes long, writing half the records
  // takes half a second.
  r.line.Show(ProgressPhase::kSorting, 1, 0, 0);
  EXPECT_EQ(r.Last(), Draw("ラン1をソート中", 7));
  r.now += 3000;
  r.line.Show(ProgressPhase::kWriting, 1, 0, 1000);
  r.now += 500;
  r.line.Show(ProgressPhase::kWriting, 1, 500, 1000);
  r.line.Poll();
  EXPECT_EQ(r.Last(), Draw("ラン1を書き込み中   50%  4.0MB/s"));
  // Reading comes back: 2 MB more in another second make 6 MB in two seconds of
  // reading, whatever the run took.
  r.now += 500;
  r.line.Show(ProgressPhase::kReading, 0, 4000000, 10000000);
  r.now += 1000;
  r.line.Show(ProgressPhase::kReading, 0, 6000000, 10000000);
  r.line.Poll();
  EXPECT_EQ(r.Last().substr(0, Draw("入力を読み込み中   60%  3.0MB/s").size()),
            Draw("入力を読み込み中   60%  3.0MB/s"));
  // Run 2's chunk is what was read since run 1's: 2 MB.
  r.line.Show(ProgressPhase::kWriting, 2, 0, 10);
  r.now += 1000;
  r.line.Show(ProgressPhase::kWriting, 2, 10, 10);
  r.line.Poll();
  EXPECT_EQ(r.Last().substr(0, Draw("ラン2を書き込み中  100%  2.0MB/s").size()),
            Draw("ラン2を書き込み中  100%  2.0MB/s"));
}

TEST(ProgressLine, NoRateBeforeThePhaseRanLongEnough) {
  RecordedLine r;
  r.line.Show(ProgressPhase::kReading, 0, 0, 100);
  r.now += ProgressLine::kRateMilliseconds - 1;
  r.line.Show(ProgressPhase::kReading, 0, 20, 100);
  r.line.Poll();
  EXPECT_EQ(r.Last(), Draw("入力を読み込み中   20%"));
}

// Points standard error's file at a new file for the life of the object, so that a
// test can read what was written to it past the C library's stream.
class CapturedStandardError {
 public:
  CapturedStandardError() : path_(folder_.File("stderr.bin")) {
    std::fflush(stderr);
#ifdef _WIN32
    saved_ = ::GetStdHandle(STD_ERROR_HANDLE);
    file_ = ::CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ::SetStdHandle(STD_ERROR_HANDLE, file_);
#else
    saved_ = ::dup(2);
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
#endif
  }
  ~CapturedStandardError() {
    Restore();
  }

  std::string Text() {
    Restore();
    return twtest::ReadFileBytes(path_);
  }

 private:
  void Restore() {
    std::fflush(stderr);
#ifdef _WIN32
    if (file_ == INVALID_HANDLE_VALUE) return;
    ::SetStdHandle(STD_ERROR_HANDLE, saved_);
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
#else
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
#endif
  }

  twtest::TempFolder folder_;
  std::string path_;
#ifdef _WIN32
  HANDLE saved_ = INVALID_HANDLE_VALUE;
  HANDLE file_ = INVALID_HANDLE_VALUE;
#else
  int saved_ = -1;
#endif
};

TEST(StandardErrorTerminal, AFileIsNoTerminalAndTakesTheDirectWrites) {
  CapturedStandardError captured;
  EXPECT_FALSE(plat::IsStandardErrorTerminal());
  plat::WriteStandardError("\rab\0c", 5);
  EXPECT_EQ(captured.Text(), std::string("\rab\0c", 5));
}

#ifndef _WIN32
// A console cannot be had under Wine without a window; a pseudo-terminal stands for
// the user's terminal on POSIX.
TEST(StandardErrorTerminal, APseudoTerminalIsATerminal) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  std::fflush(stderr);
  int saved = ::dup(2);
  ::dup2(slave, 2);
  const bool terminal = plat::IsStandardErrorTerminal();
  plat::WriteStandardError("\rabc", 4);
  ::dup2(saved, 2);
  ::close(saved);
  char got[16] = {};
  ssize_t n = ::read(master, got, sizeof got);
  ::close(slave);
  ::close(master);
  EXPECT_TRUE(terminal);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<std::size_t>(n) : 0), "\rabc");
}
#endif

TEST(ProcessProgressLine, WritesNothingWhenStandardErrorIsNoTerminal) {
  CapturedStandardError captured;
  twtest::CapturedReport report;
  // Standard error is a file now; the process's line looks at it the first time.
  ASSERT_FALSE(plat::IsStandardErrorTerminal());
  EXPECT_FALSE(tw::ProgressLineShown());
  {
    tw::ProgressCounter reading(ProgressPhase::kReading, 100);
    for (int i = 0; i < 100; ++i) reading.Add(1);
    tw::ShowProgress(ProgressPhase::kSorting, 1, 0, 0);
    tw::ShowProgress(ProgressPhase::kWriting, 1, 5, 10);
    tw::ReportError("\"%s\"は存在しません", "x.csv");
  }
  tw::EraseProgressLine();
  EXPECT_EQ(captured.Text(), "");
  // The report went where it always goes, and holds no carriage return.
  EXPECT_EQ(report.Text().find('\r'), std::string::npos);
  EXPECT_NE(report.Text().find(twtest::Console("\"x.csv\"は存在しません")), std::string::npos);
}

}  // namespace
