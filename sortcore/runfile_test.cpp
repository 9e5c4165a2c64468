// Tests of run files and of the copy of a result to a stream.
#include "sortcore/runfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

// Points the run names at a fresh folder for the life of the object.
class RunFolder {
 public:
  RunFolder() { tw::SetWorkFolder(folder_.path()); }
  std::string Run(int i) const { return twtest::ReadFileBytes(tw::MakeRunFileName(i)); }
  const twtest::TempFolder& folder() const { return folder_; }

 private:
  twtest::TempFolder folder_;
};

tw::RunHead WideMark() {
  tw::RunHead head;
  head.byteOrderMark = true;
  return head;
}

TEST(WriteRunTest, RecordsInTheGivenOrderWithCrLf) {
  RunFolder runs;
  const std::string records[] = {"b,2", "", std::string("x\0y\rz", 5), "a,1"};
  const int order[] = {3, 0, 1, 2};
  int result = tw::WriteRun(4, 0, {}, [&](std::int32_t i) {
    const std::string& r = records[order[i]];
    return tw::RunRecord{r.data(), static_cast<std::uint32_t>(r.size())};
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(runs.Run(0), std::string("a,1\r\nb,2\r\n\r\nx\0y\rz\r\n", 19));
}

TEST(WriteRunTest, TableOfStartsAndLengths) {
  RunFolder runs;
  const char* starts[] = {"one", "two!"};
  const std::int32_t lengths[] = {3, 3};
  EXPECT_EQ(tw::WriteRun(2, 7, {}, starts, lengths), 0);
  EXPECT_EQ(runs.Run(7), "one\r\ntwo\r\n");
  EXPECT_NE(tw::MakeRunFileName(7).find(".007"), std::string::npos);
}

TEST(WriteRunTest, WideRunsWithAndWithoutByteOrderMark) {
  RunFolder runs;
  const std::u16string a = u"\u3042,1";
  const std::u16string b = u"b";
  const std::uint16_t* starts[] = {reinterpret_cast<const std::uint16_t*>(a.data()),
                                   reinterpret_cast<const std::uint16_t*>(b.data())};
  const std::int32_t lengths[] = {3, 1};
  EXPECT_EQ(tw::WriteRunWide(2, 0, WideMark(), starts, lengths), 0);
  EXPECT_EQ(tw::WriteRunWide(2, 1, {}, starts, lengths), 0);
  const std::string body(
      "\x42\x30,\x00"
      "1\x00\r\x00\n\x00"
      "b\x00\r\x00\n\x00",
      16);
  EXPECT_EQ(runs.Run(0), "\xFF\xFE" + body);
  EXPECT_EQ(runs.Run(1), body);
  // A wide run of no records still exists: the mark (or nothing) creates the file.
  EXPECT_EQ(tw::WriteRunWide(0, 2, {}, starts, lengths), 0);
  EXPECT_TRUE(twtest::FileExists(tw::MakeRunFileName(2)));
}

// The head comes first: the mark of the run's own width (the other one is ignored),
// then the header record with its line end, also in a run without records.
TEST(WriteRunTest, HeadBeforeTheRecords) {
  RunFolder runs;
  const char* starts[] = {"a,1", "b,2"};
  const std::int32_t lengths[] = {3, 3};
  tw::RunHead head;
  head.utf8Mark = true;
  head.byteOrderMark = true;
  head.hasHeader = true;
  head.header = "name,n";
  EXPECT_EQ(tw::WriteRun(2, 0, head, starts, lengths), 0);
  EXPECT_EQ(runs.Run(0), "\xEF\xBB\xBFname,n\r\na,1\r\nb,2\r\n");
  EXPECT_EQ(tw::WriteEmptyRun(1, false, head), 0);
  EXPECT_EQ(runs.Run(1), "\xEF\xBB\xBFname,n\r\n");
  head.header.clear();  // an empty first line is a header all the same
  head.utf8Mark = false;
  EXPECT_EQ(tw::WriteEmptyRun(2, false, head), 0);
  EXPECT_EQ(runs.Run(2), "\r\n");

  const std::u16string h = u"\u540D";
  head.header.assign(reinterpret_cast<const char*>(h.data()), 2);
  EXPECT_EQ(tw::WriteEmptyRun(3, true, head), 0);
  EXPECT_EQ(runs.Run(3), std::string("\xFF\xFE\x0D\x54\r\0\n\0", 8));
}

// A write or close of a run that fails makes the run report -1.
TEST(WriteRunTest, FailuresAreReported) {
  const plat::FaultSite sites[] = {plat::FaultSite::kWrite, plat::FaultSite::kClose};
  for (plat::FaultSite site : sites) {
    RunFolder runs;
    const char* starts[] = {"r1", "r2"};
    const std::int32_t lengths[] = {2, 2};
    plat::FailNthCall(site, 1);
    int result = tw::WriteRun(2, 0, {}, starts, lengths);
    plat::FailNthCall(site, 0);
    EXPECT_EQ(result, -1) << "site " << static_cast<int>(site);
    // The writer is closed again and the next run works.
    EXPECT_EQ(tw::WriteRun(2, 1, {}, starts, lengths), 0);
    EXPECT_EQ(runs.Run(1), "r1\r\nr2\r\n");
  }
}

TEST(WriteRunTest, RunThatCannotBeOpened) {
  twtest::TempFolder folder;
  twtest::WriteFileBytes(folder.File("file"), "x");
  // The work folder lies under a file: neither it nor the run can be made.
  tw::SetWorkFolder(folder.File("file") + twtest::Sep() + "sub");
  const char* starts[] = {"r1"};
  const std::int32_t lengths[] = {2};
  EXPECT_EQ(tw::WriteRun(1, 0, {}, starts, lengths), -1);
  EXPECT_EQ(tw::WriteRunWide(0, 0, WideMark(), nullptr, nullptr), -1);
}

// The bytes the copy of a file with `content` writes; `leadingMark`: the file begins
// with the mark the program wrote.
std::string Copied(const std::string& content, bool wide, bool leadingMark = false,
                   int* result = nullptr) {
  twtest::TempFolder folder;
  std::string in = folder.File("in");
  std::string out = folder.File("out");
  twtest::WriteFileBytes(in, content);
  std::FILE* stream = std::fopen(out.c_str(), "wb");
  int r = tw::CopyToStream(in, wide, leadingMark, stream);
  std::fclose(stream);
  if (result != nullptr) *result = r;
  return twtest::ReadFileBytes(out);
}

std::string Utf16(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}

TEST(CopyToStreamTest, NarrowBytesAreCopiedUnchanged) {
  std::string content(40000, 'x');
  content[17000] = '\0';
  content[39999] = '\xFF';
  EXPECT_EQ(Copied(content, false), content);
  EXPECT_EQ(Copied("", false), "");
}

TEST(CopyToStreamTest, WideTextBecomesCp932) {
  // Hiragana a, a Latin e with acute (no CP932 form), a NUL, CR LF.
  EXPECT_EQ(Copied(Utf16(u"\ufeff\u3042\u00e9A\r\n"), true, true), "\x82\xa0 A\r\n");
  EXPECT_EQ(Copied(Utf16(std::u16string(u"a\u0000b", 3)), true), std::string("a\0b", 3));
  // A surrogate pair has no CP932 form: one space for each half.
  EXPECT_EQ(Copied(Utf16(u"x\U0001F600y"), true), "x  y");
}

// Only the mark the program wrote is dropped. U+FEFF and U+FFFE (no CP932 form: a
// space each) that begin the first record are data, with or without the program's
// mark before them, and a U+FFFE never turns the rest into big-endian units.
TEST(CopyToStreamTest, OnlyTheProgramsMarkIsDropped) {
  const struct {
    std::u16string file;
    bool leadingMark;
    std::string copied;
  } cases[] = {
      {u"\ufeffa\r\n", true, "a\r\n"},
      {u"\ufeffa\r\n", false, " a\r\n"},
      {u"\ufeff\ufeffa\r\n", true, " a\r\n"},
      {u"\ufffe\u3042\r\n", false, " \x82\xa0\r\n"},
      {u"\ufeff\ufffe\u3042\r\n", true, " \x82\xa0\r\n"},
      {u"b\r\n\ufeffa\r\n", false, "b\r\n a\r\n"},
      {u"b\r\n", true, "b\r\n"},  // no mark where one was expected: all data
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Copied(Utf16(c.file), true, c.leadingMark), c.copied)
        << "leading mark " << c.leadingMark << ", " << c.copied;
  }
  // U+FEFF at the start of the second piece of 16,384 bytes is data.
  std::u16string text = u"\ufeff" + std::u16string(8191, u'a') + u"\ufeffb";
  EXPECT_EQ(Copied(Utf16(text), true, true), std::string(8191, 'a') + " b");
}

TEST(CopyToStreamTest, OddLengthAndPieceBoundaries) {
  // An odd byte at a piece boundary is carried: 16,385 bytes of mark + 'a'... + "B".
  std::string content = "\xFF\xFE" + Utf16(std::u16string(8190, u'a'));
  content += "\x42";  // unit 0x3042 split across the boundary
  content += "\x30";
  content += "C";  // the odd last byte is a unit of its own
  EXPECT_EQ(Copied(content, true, true), std::string(8190, 'a') +
                                             "\x82\xa0"
                                             "C");
}

TEST(CopyToStreamTest, MissingFile) {
  twtest::TempFolder folder;
  std::string out = folder.File("out");
  std::FILE* stream = std::fopen(out.c_str(), "wb");
  EXPECT_EQ(tw::CopyToStream(folder.File("missing"), false, false, stream), tw::kCopyOpenFailed);
  std::fclose(stream);
  EXPECT_EQ(twtest::ReadFileBytes(out), "");
}

}  // namespace
