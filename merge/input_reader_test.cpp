// Tests of the record reader of the merge inputs: CSV records that span lines while a
// quote is open, line ends, carriage returns and zero bytes as data, records far
// longer than the buffer, and inputs with and without their mark (FF FE of wide text,
// EF BB BF of UTF-8 byte text), which belongs to no record. Every
// case runs with tiny buffers too, so that each record crosses refills and growth.
#include "merge/input_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/csv_records.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::TempFolder;
using twtest::WriteFileBytes;

// UTF-16LE bytes of an ASCII text.
std::string Wide(const std::string& ascii) {
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

struct ReadResult {
  std::vector<std::string> records;  // each record's bytes
  bool hadMark = false;              // a wide input began with FF FE
  bool hadUtf8Mark = false;          // a byte-text input began with EF BB BF
};

ReadResult ReadAll(const std::string& path, bool wide, std::size_t bufferSize) {
  ReadResult result;
  tw::InputReader reader;
  EXPECT_TRUE(tw::OpenInputFile(path, &reader));
  EXPECT_TRUE(tw::AllocateInputBuffer(bufferSize, &reader));
  tw::RecordView record;
  int got;
  while ((got = wide ? tw::ReadCsvRecordWide(&reader, &record)
                     : tw::ReadCsvRecord(&reader, &record)) == 1) {
    std::size_t bytes = record.length * (wide ? 2 : 1);
    result.records.emplace_back(reinterpret_cast<const char*>(record.bytes), bytes);
  }
  EXPECT_EQ(got, 0);
  EXPECT_EQ(reader.file, plat::kNoFile);  // closed at its end
  result.hadMark = reader.hadByteOrderMark;
  result.hadUtf8Mark = reader.hadUtf8Mark;
  tw::CloseInputReader(&reader);
  return result;
}

struct RecordCase {
  std::string input;
  std::vector<std::string> records;
};

const std::size_t kBufferSizes[] = {16, 17, 64 * 1024};

TEST(CsvRecordTest, NarrowRecords) {
  const RecordCase cases[] = {
      {"a,b\r\nc,d\n", {"a,b", "c,d"}},
      {"a,\"x\r\ny\",b\r\nz\r\n", {"a,\"x\r\ny\",b", "z"}},
      {"a,\"x\"\"\r\ny\"\r\nz", {"a,\"x\"\"\r\ny\"", "z"}},
      {"abc", {"abc"}},
      {"\n\r\nx\n", {"", "", "x"}},
      {"a\rb\r\n", {"a\rb"}},
      {"abc\r", {"abc\r"}},
      {"a\r\r\n", {"a\r"}},
      {std::string("a\0b\n\0\"x\ny\"\n", 11),
       {std::string("a\0b", 3), std::string("\0\"x\ny\"", 6)}},
      {"\"\n\"", {"\"\n\""}},
      {"", {}},
  };
  const std::string mark = "\xEF\xBB\xBF";
  TempFolder folder;
  std::string path = folder.File("in.csv");
  for (const RecordCase& c : cases) {
    for (bool withMark : {false, true}) {
      WriteFileBytes(path, (withMark ? mark : "") + c.input);
      for (std::size_t size : kBufferSizes) {
        ReadResult got = ReadAll(path, false, size);
        EXPECT_EQ(got.records, c.records)
            << "input [" << c.input << "] mark " << withMark << " buffer " << size;
        EXPECT_EQ(got.hadUtf8Mark, withMark);
        EXPECT_FALSE(got.hadMark);
      }
    }
  }
}

// The UTF-8 mark belongs to the file: only three bytes EF BB BF at its very start are
// the mark; anywhere else, cut short or in a wide input, they are data.
TEST(CsvRecordTest, OnlyTheUtf8MarkAtTheStartOfAByteTextInputIsRemoved) {
  const std::string mark = "\xEF\xBB\xBF";
  struct MarkCase {
    std::string input;
    bool wide;
    std::vector<std::string> records;
    bool hadUtf8Mark;
  };
  const MarkCase cases[] = {
      {mark + "a\n" + mark + "b\n", false, {"a", mark + "b"}, true},
      {mark, false, {}, true},
      {mark + "\n", false, {""}, true},
      {"\xEF\xBB", false, {"\xEF\xBB"}, false},
      {"\xEF\xBB\n\xBF", false, {"\xEF\xBB", "\xBF"}, false},
      {"x" + mark + "\n", false, {"x" + mark}, false},
      {mark + '\0' + Wide("a\n"), true, {mark + '\0' + Wide("a")}, false},
  };
  TempFolder folder;
  std::string path = folder.File("in.csv");
  for (const MarkCase& c : cases) {
    WriteFileBytes(path, c.input);
    for (std::size_t size : kBufferSizes) {
      ReadResult got = ReadAll(path, c.wide, size);
      EXPECT_EQ(got.records, c.records) << "input [" << c.input << "] buffer " << size;
      EXPECT_EQ(got.hadUtf8Mark, c.hadUtf8Mark) << c.input;
    }
  }
}

TEST(CsvRecordTest, WideRecords) {
  const std::string mark = "\xFF\xFE";
  const RecordCase cases[] = {
      {Wide("a,b\r\nc\n"), {Wide("a,b"), Wide("c")}},
      {Wide("a,\"x\r\ny\"\r\nz"), {Wide("a,\"x\r\ny\""), Wide("z")}},
      {Wide("a\rb\r\n"), {Wide("a\rb")}},
      // 0A 0D and 00 0A are no line ends in UTF-16LE: units 0x0D0A and 0x0A00.
      {std::string("a\0\x0A\x0D\0\x0A\x0A\0", 8), {std::string("a\0\x0A\x0D\0\x0A", 6)}},
      // A lone last byte is completed with 00, as the sorts complete it: its record
      // stays, also when the completed unit is a line feed.
      {Wide("ab") + "c", {Wide("abc")}},
      {Wide("a\r\n") + "\xE9", {Wide("a"), std::string("\xE9\0", 2)}},
      {Wide("a\r\n") + "\n", {Wide("a"), ""}},
      {Wide("\n"), {""}},
  };
  TempFolder folder;
  std::string path = folder.File("in.csv");
  for (const RecordCase& c : cases) {
    for (bool withMark : {false, true}) {
      WriteFileBytes(path, (withMark ? mark : "") + c.input);
      for (std::size_t size : kBufferSizes) {
        ReadResult got = ReadAll(path, true, size);
        EXPECT_EQ(got.records, c.records) << "mark " << withMark << " buffer " << size;
        EXPECT_EQ(got.hadMark, withMark);
      }
    }
  }
}

// An input that ends while its last record's quotes are open is refused after the
// records before it: that record has no end a file of records could keep. Text lines
// know no quotes.
TEST(CsvRecordTest, AnInputEndingInsideQuotesIsRefused) {
  struct QuoteCase {
    std::string input;
    bool wide;
    std::size_t recordsBefore;
  };
  const QuoteCase cases[] = {
      {"\"open\nrest", false, 0},
      {"a\r\nb,\"x\r\n", false, 1},
      {"a\n\"", false, 1},
      {"a\n\"x\"\"\ny\n", false, 1},
      {Wide("a\r\nb,\"x\r\n"), true, 1},
      {"\xFF\xFE" + Wide("\"x"), true, 0},
  };
  TempFolder folder;
  std::string path = folder.File("in.csv");
  for (const QuoteCase& c : cases) {
    WriteFileBytes(path, c.input);
    for (std::size_t size : kBufferSizes) {
      tw::InputReader reader;
      ASSERT_TRUE(tw::OpenInputFile(path, &reader));
      ASSERT_TRUE(tw::AllocateInputBuffer(size, &reader));
      tw::RecordView record;
      std::size_t before = 0;
      int got;
      while ((got = c.wide ? tw::ReadCsvRecordWide(&reader, &record)
                           : tw::ReadCsvRecord(&reader, &record)) == 1) {
        ++before;
      }
      EXPECT_EQ(got, -1) << c.input << " buffer " << size;
      EXPECT_EQ(before, c.recordsBefore) << c.input;
      EXPECT_TRUE(reader.unclosedQuote);
      EXPECT_STREQ(tw::ReadFailureMessage(reader),
                   "\"%s\"の最後のレコードの引用符が閉じていません");
      tw::CloseInputReader(&reader);
    }
    tw::InputReader lines;
    ASSERT_TRUE(tw::OpenInputFile(path, &lines));
    ASSERT_TRUE(tw::AllocateInputBuffer(64, &lines));
    tw::RecordView record;
    int got;
    while ((got = tw::ReadInputRecord(&lines, c.wide, false, &record)) == 1) {
    }
    EXPECT_EQ(got, 0) << c.input;
    EXPECT_FALSE(lines.unclosedQuote);
    tw::CloseInputReader(&lines);
  }
}

TEST(CsvRecordTest, OnlyTheFirstMarkOfAWideInputIsRemoved) {
  TempFolder folder;
  std::string path = folder.File("in.csv");
  const std::string mark = "\xFF\xFE";
  WriteFileBytes(path, mark + Wide("a\r\n") + mark + Wide("b\r\n"));
  ReadResult got = ReadAll(path, true, 64);
  EXPECT_EQ(got.records, (std::vector<std::string>{Wide("a"), mark + Wide("b")}));
  // A file that holds nothing but the mark has no record.
  WriteFileBytes(path, mark);
  EXPECT_TRUE(ReadAll(path, true, 64).records.empty());
  // A narrow input keeps FF FE as data.
  WriteFileBytes(path, mark + "a\n");
  EXPECT_EQ(ReadAll(path, false, 64).records, (std::vector<std::string>{mark + "a"}));
}

TEST(CsvRecordTest, RecordsLongerThanAnyBufferComeBackWhole) {
  TempFolder folder;
  std::string path = folder.File("in.csv");
  std::string line(200000, 'x');
  std::string quoted = "\"" + std::string(70000, 'q') + "\r\n" + std::string(70000, 'r') + "\"";
  WriteFileBytes(path, line + "\r\n" + quoted + ",end\r\nlast\r\n");
  for (std::size_t size : {std::size_t{16}, std::size_t{65536}}) {
    ReadResult got = ReadAll(path, false, size);
    ASSERT_EQ(got.records.size(), 3u);
    EXPECT_EQ(got.records[0], line);
    EXPECT_EQ(got.records[1], quoted + ",end");
    EXPECT_EQ(got.records[2], "last");
  }
  WriteFileBytes(path, Wide(line + "\r\nz"));
  ReadResult wide = ReadAll(path, true, 16);
  EXPECT_EQ(wide.records, (std::vector<std::string>{Wide(line), Wide("z")}));
}

TEST(CsvRecordTest, BufferSizeShrinksWithManyInputs) {
  EXPECT_EQ(tw::InputBufferSize(1), 1024u * 1024u);
  EXPECT_EQ(tw::InputBufferSize(16), 1024u * 1024u);
  EXPECT_EQ(tw::InputBufferSize(64), 256u * 1024u);
  EXPECT_EQ(tw::InputBufferSize(256), 64u * 1024u);
  EXPECT_EQ(tw::InputBufferSize(100000), 64u * 1024u);
}

}  // namespace
