// Tests of the chunk loader with chunk buffers and record tables small enough that
// every refill path runs: records carried over a refill, chunks written early when
// the table is at its limit, line ends, quotes, byte-order marks, records that are
// too long, and an input that changes while it is read.
#include "rowsift/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/mapping.h"
#include "common/testcapture.h"
#include "common/workfile.h"
#include "tests/support/testsupport.h"

namespace {

using tw::SortSettings;

// The records of a text by the record rules, written independently of the loader:
// a line feed outside quotes ends a record and the CR directly before it goes with it.
std::vector<std::string> SplitRecords(const std::string& text) {
  std::vector<std::string> records;
  std::string current;
  bool quoted = false;
  bool pending = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      if (!current.empty() && current.back() == '\r') current.pop_back();
      records.push_back(current);
      current.clear();
      pending = false;
      continue;
    }
    current += c;
    pending = true;
  }
  if (pending) records.push_back(current);
  return records;
}

// Gives the work-file writer buffers of at most 1,000,000 bytes: the tests write
// many small runs, and a sanitizer build pays for every large buffer in full.
void* SmallBuffersOnly(std::size_t n) {
  return n > 1000000 ? nullptr : std::malloc(n);
}

// Sets up a sort of `content` by field 1 (a string key of `keyLength`) with a chunk
// of `capacity` bytes and a record table that holds `tableRows` rows of the longest
// record at least (more when records are shorter and keep smaller key entries).
class LoaderFixture {
 public:
  LoaderFixture(const std::string& content, bool wide, bool mark, std::int64_t capacity,
                std::int64_t tableRows, int keyLength = 40) {
    input_ = folder_.File("input.csv");
    twtest::WriteFileBytes(input_, content);
    settings_.inputName = input_;
    settings_.wide = wide;
    settings_.byteOrderMark = mark;
    tw::SortKey key{1, keyLength, 'A', 'S'};
    settings_.keys.keys[0] = key;
    settings_.keys.count = 1;
    settings_.keys.keyAreaSize = wide ? 2 * keyLength : keyLength;
    tw::SetWorkFolder(folder_.path());
    tw::SetWorkBufferAllocator(SmallBuffersOnly);
    layout_ = tw::KeyLayout{&settings_.keys, wide, false};
    memory_.chunk = static_cast<char*>(std::malloc(capacity + 2));
    memory_.capacity = capacity;
    memory_.keepsKeyEntries = tw::NeedsKeyEntries(settings_);
    std::int64_t rowBytes = sizeof(tw::SortRow);
    if (memory_.keepsKeyEntries) {
      std::size_t longest = 0;
      for (const std::string& r : SplitRecords(content)) longest = std::max(longest, r.size());
      rowBytes += tw::KeyEntryBytes(tw::EncodedKeyBound(layout_, longest));
    }
    memory_.tableBytes = tableRows * rowBytes;
    memory_.table = static_cast<unsigned char*>(std::malloc(memory_.tableBytes));
  }
  ~LoaderFixture() {
    tw::ReleaseSortMemory(&memory_);
    tw::SetWorkBufferAllocator(nullptr);
  }

  // Loads every record; the result of the last load (0 or -1). `change` is called
  // with the input's path after the first record.
  std::int64_t LoadAll(const std::function<void(const std::string&)>& change = nullptr) {
    tw::ChunkLoader loader(settings_, layout_, &memory_);
    std::int64_t r;
    for (int call = 0;; ++call) {
      r = settings_.wide ? loader.LoadNextRecordWide() : loader.LoadNextRecord();
      if (r <= 0) break;
      if (call == 0 && change) change(input_);
    }
    runs_ = loader.RunCount();
    return r;
  }
  const std::string& input() const { return input_; }

  // Takes a view of the input as the chunk, in place of the chunk buffer, as the
  // memory plan does for an input that is one chunk.
  bool ViewInput() {
    std::free(memory_.chunk);
    memory_.chunk = nullptr;
    if (!plat::ViewFile(input_, memory_.capacity, &memory_.view)) return false;
    memory_.chunk = const_cast<char*>(memory_.view.data);
    memory_.capacity = memory_.view.size;
    return true;
  }

  // Whether narrow records are in key order.
  bool InKeyOrder(const std::vector<std::string>& records) const {
    std::vector<unsigned char> a(settings_.keys.keyAreaSize);
    std::vector<unsigned char> b(settings_.keys.keyAreaSize);
    for (std::size_t i = 1; i < records.size(); ++i) {
      tw::BuildKey(layout_, records[i - 1].data(), records[i - 1].size(), a.data());
      tw::BuildKey(layout_, records[i].data(), records[i].size(), b.data());
      if (tw::CompareKeyAreas(layout_, a.data(), b.data()) > 0) return false;
    }
    return true;
  }

  int runs() const { return runs_; }
  std::string Run(int i) const { return twtest::ReadFileBytes(tw::MakeRunFileName(i)); }

 private:
  twtest::TempFolder folder_;
  std::string input_;
  SortSettings settings_;
  tw::SortMemory memory_;
  tw::KeyLayout layout_;
  int runs_ = 0;
};

std::string RandomRecord(std::mt19937* random) {
  static const char* const pieces[] = {"a",  "b",  "Z",    ",", "\"q,\"",      "\"x\r\ny\"",
                                       "\r", "12", "\"\"", " ", "\xe3\x81\x82"};
  std::string record;
  int n = static_cast<int>((*random)() % 12);
  for (int i = 0; i < n; ++i) record += pieces[(*random)() % 11];
  return record;
}

// Every record reaches exactly one run, and each run is in key order.
TEST(ChunkLoaderTest, RandomInputsAndSmallChunks) {
  std::mt19937 random(5);
  int carried = 0;  // rounds that needed more than one run
  for (int round = 0; round < 150; ++round) {
    std::string content;
    int records = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < records; ++i) {
      content += RandomRecord(&random);
      if (i + 1 < records || random() % 2) content += random() % 2 ? "\r\n" : "\n";
    }
    // Records are at most 66 bytes long, so every one fits the chunk.
    std::int64_t capacity = 70 + static_cast<std::int64_t>(random() % 200);
    std::int64_t tableRows = 1 + static_cast<std::int64_t>(random() % 8);
    int keyLength = random() % 2 ? 40 : 1 + static_cast<int>(random() % 8);
    LoaderFixture fixture(content, false, false, capacity, tableRows, keyLength);
    ASSERT_EQ(fixture.LoadAll(), 0) << "round " << round;
    std::vector<std::string> expected = SplitRecords(content);
    std::vector<std::string> loaded;
    for (int run = 0; run < fixture.runs(); ++run) {
      std::vector<std::string> inRun = SplitRecords(fixture.Run(run));
      ASSERT_TRUE(fixture.InKeyOrder(inRun)) << "round " << round << " run " << run;
      loaded.insert(loaded.end(), inRun.begin(), inRun.end());
    }
    std::sort(expected.begin(), expected.end());
    std::sort(loaded.begin(), loaded.end());
    ASSERT_EQ(loaded, expected) << "round " << round << " capacity " << capacity;
    if (fixture.runs() > 1) ++carried;
  }
  EXPECT_GT(carried, 100);
}

TEST(ChunkLoaderTest, LineEndsAndCarriageReturns) {
  LoaderFixture fixture("b\r\na\rz\nc\r\r\n\"d\r\n\"\ne\r", false, false, 1000, 100);
  ASSERT_EQ(fixture.LoadAll(), 0);
  ASSERT_EQ(fixture.runs(), 1);
  // A CR before the ending LF goes; every other CR is data, also at the very end.
  EXPECT_EQ(fixture.Run(0), "a\rz\r\nb\r\nc\r\r\n\"d\r\n\"\r\ne\r\r\n");
}

TEST(ChunkLoaderTest, EmptyLinesAreRecords) {
  LoaderFixture fixture("\n\nb\n", false, false, 1000, 100, 4);
  ASSERT_EQ(fixture.LoadAll(), 0);
  EXPECT_EQ(fixture.Run(0), "\r\n\r\nb\r\n");
}

TEST(ChunkLoaderTest, RecordCarriedOverARefill) {
  // A chunk of 10 bytes: "aaaa\n" and "bbbbbbb" do not fit together.
  LoaderFixture fixture("cccc\naaaa\nbbbbbbb\n", false, false, 10, 100);
  ASSERT_EQ(fixture.LoadAll(), 0);
  ASSERT_EQ(fixture.runs(), 2);
  EXPECT_EQ(fixture.Run(0), "aaaa\r\ncccc\r\n");
  EXPECT_EQ(fixture.Run(1), "bbbbbbb\r\n");
}

TEST(ChunkLoaderTest, ChunkAtTheTableLimitIsWrittenEarly) {
  // Keys longer than a row's sort key: each row has its key entry.
  const std::string e(10, 'e'), d(10, 'd'), c(10, 'c'), b(10, 'b'), a(10, 'a');
  LoaderFixture fixture(e + "\n" + d + "\n" + c + "\n" + b + "\n" + a + "\n", false, false, 1000,
                        2);
  ASSERT_EQ(fixture.LoadAll(), 0);
  ASSERT_EQ(fixture.runs(), 3);
  EXPECT_EQ(fixture.Run(0), d + "\r\n" + e + "\r\n");
  EXPECT_EQ(fixture.Run(1), b + "\r\n" + c + "\r\n");
  EXPECT_EQ(fixture.Run(2), a + "\r\n");
}

TEST(ChunkLoaderTest, KeysThatTheSortKeyHoldsTakeNoEntry) {
  // The table of two rows with entries (each 16 bytes and an entry of 12) holds three
  // rows of one-letter keys, which are 16 bytes each.
  LoaderFixture fixture("e\nd\nc\nb\na\n", false, false, 1000, 2);
  ASSERT_EQ(fixture.LoadAll(), 0);
  ASSERT_EQ(fixture.runs(), 2);
  EXPECT_EQ(fixture.Run(0), "c\r\nd\r\ne\r\n");
  EXPECT_EQ(fixture.Run(1), "a\r\nb\r\n");
}

TEST(ChunkLoaderTest, LongestRecord) {
  std::string longest(tw::kLongestRecord, 'x');
  LoaderFixture ok(longest + "\r\n" + longest, false, false, 200000, 100);
  EXPECT_EQ(ok.LoadAll(), 0);
  EXPECT_EQ(ok.Run(0), longest + "\r\n" + longest + "\r\n");
  LoaderFixture tooLong("a\n" + longest + "y\r\nb\n", false, false, 200000, 100);
  EXPECT_EQ(tooLong.LoadAll(), -1);
  LoaderFixture tooLongInSmallChunk(std::string(70000, 'x') + "\n", false, false, 1000, 100);
  EXPECT_EQ(tooLongInSmallChunk.LoadAll(), -1);
}

std::string Utf16(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size());
}

// A last record whose quotes are left open has no end that a run file can keep, so
// the input is refused whether it fits one chunk or needs many; balanced quotes at
// the very end are a record like any other.
TEST(ChunkLoaderTest, AnInputEndingInsideQuotesIsRefused) {
  struct QuoteCase {
    std::string content;
    bool wide;
    std::int64_t capacity;
    std::int64_t result;
  };
  const QuoteCase cases[] = {
      {"b\na,\"x\n", false, 1000, -1},
      {"b\r\n\"x", false, 1000, -1},
      {"\"", false, 1000, -1},
      {"b\nc\nd\na,\"x\ny\nz\n", false, 12, -1},  // carried over a refill
      {"b\n\"x\"\"y\"", false, 1000, 0},
      {"b\n\"x\n\"", false, 8, 0},
      {Utf16(u"b\na,\"x\n"), true, 1000, -1},
      {Utf16(u"b\n\"x\"\n"), true, 1000, 0},
  };
  for (const QuoteCase& c : cases) {
    LoaderFixture fixture(c.content, c.wide, false, c.capacity, 100);
    EXPECT_EQ(fixture.LoadAll(), c.result) << c.content;
  }
}

// The table holds key entries of the values' size, not of the key's width: a key of
// 16,384 bytes on short records takes a few bytes per row, and a full table ends the
// chunk as a run.
TEST(ChunkLoaderTest, LongKeysOnShortRecords) {
  std::string content;
  for (int i = 300; i > 0; --i) content += std::to_string(i % 97) + ",x\n";
  LoaderFixture fixture(content, false, false, 100000, 40, 16384);
  ASSERT_EQ(fixture.LoadAll(), 0);
  EXPECT_GT(fixture.runs(), 2);
  std::vector<std::string> all;
  for (int run = 0; run < fixture.runs(); ++run) {
    std::vector<std::string> inRun = SplitRecords(fixture.Run(run));
    EXPECT_TRUE(fixture.InKeyOrder(inRun)) << run;
    all.insert(all.end(), inRun.begin(), inRun.end());
  }
  std::vector<std::string> expected = SplitRecords(content);
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
}

TEST(ChunkLoaderTest, WideRecordsAndTheByteOrderMark) {
  // The mark goes; a U+FEFF at the start of a later record is data.
  std::string content = Utf16(u"\ufeffb,1\r\n\ufeffa\r\nc\rd\n\"x\ny\"");
  LoaderFixture fixture(content, true, true, 1000, 100);
  ASSERT_EQ(fixture.LoadAll(), 0);
  EXPECT_EQ(fixture.Run(0), "\xFF\xFE" + Utf16(u"b,1\r\nc\rd\r\n\"x\ny\"\r\n\ufeffa\r\n"));
}

TEST(ChunkLoaderTest, WideRecordsOverSmallChunks) {
  std::u16string text;
  for (int i = 30; i > 0; --i)
    text += u"r" + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"\u3042\r\n";
  LoaderFixture fixture(Utf16(text), true, false, 22, 5, 3);
  ASSERT_EQ(fixture.LoadAll(), 0);
  EXPECT_GT(fixture.runs(), 3);
  std::string all;
  for (int i = 0; i < fixture.runs(); ++i) all += fixture.Run(i);
  EXPECT_EQ(all.size(), 2 * text.size());
}

// The input is read up to the size it had when it was opened. Cut short meanwhile, it
// is an error that names it, in narrow and wide text, whether the cut comes between
// two reads (a small chunk) or as the end of the one read (the seam's "eof"); what it
// grows by meanwhile is not read.
TEST(ChunkLoaderTest, AnInputCutShortIsAnErrorAndGrowthIsNotRead) {
  std::string text;
  for (int i = 60; i > 0; --i) text += "r" + std::to_string(100 + i) + ",x\n";
  for (const bool wide : {false, true}) {
    const std::string content = wide ? Utf16(std::u16string(text.begin(), text.end())) : text;
    const std::string what = wide ? "wide" : "narrow";
    auto cutInHalf = [&content](const std::string& path) {
      std::filesystem::resize_file(path, content.size() / 2);
    };
    auto grow = [](const std::string& path) {
      std::ofstream(path, std::ios::binary | std::ios::app) << "a000,late\n";
    };
    {
      LoaderFixture fixture(content, wide, false, 60, 100);
      twtest::CapturedReport capture;
      EXPECT_EQ(fixture.LoadAll(cutInHalf), -1) << what;
      EXPECT_EQ(twtest::MaskTimes(capture.Text()),
                twtest::Console("◆T \"") + fixture.input() +
                    twtest::Console("\"がソート中に短くなりました\n"))
          << what;
    }
    {
      LoaderFixture fixture(content, wide, false, 100000, 100);
      twtest::CapturedReport capture;
      plat::FailNthCall(plat::FaultSite::kEndOfFile, 1);
      EXPECT_EQ(fixture.LoadAll(), -1) << what;
      plat::FailNthCall(plat::FaultSite::kEndOfFile, 0);
      EXPECT_EQ(fixture.runs(), 0) << what;
      EXPECT_NE(capture.Text().find(twtest::Console("がソート中に短くなりました")),
                std::string::npos)
          << what;
    }
    {
      LoaderFixture fixture(content, wide, false, 60, 100);
      ASSERT_EQ(fixture.LoadAll(grow), 0) << what;
      std::string all;
      for (int run = 0; run < fixture.runs(); ++run) all += fixture.Run(run);
      EXPECT_EQ(all.size(), content.size() + (wide ? 2 : 1) * 60) << what;  // CR LF ends
      EXPECT_EQ(all.find(wide ? Utf16(u"late") : "late"), std::string::npos) << what;
    }
  }
}

// An input viewed as the one chunk (no chunk buffer) gives the run a chunk buffer
// gives, narrow and wide. Cut short after its first record, loading ends with the
// error that names the input and nothing else, whether pages were lost (they read as
// zeros, never as a crash) or only the end of the last page: also when the zeros make
// a record too long, which is no error of its own then.
TEST(ChunkLoaderTest, AViewedInputGivesTheSameRunAndItsCutIsAnError) {
  if (!plat::CanViewFiles()) GTEST_SKIP() << "no views of files here";
  std::string text;
  for (int i = 9000; i > 0; --i) text += "r" + std::to_string(100000 + i * 7 % 9000) + ",x\n";
  ASSERT_GT(text.size(), 65536u + 4096u);
  struct Cut {
    std::uintmax_t to;  // the new size, as bytes of the narrow text
    const char* what;
  };
  for (const bool wide : {false, true}) {
    const std::string content = wide ? Utf16(std::u16string(text.begin(), text.end())) : text;
    const std::int64_t capacity = static_cast<std::int64_t>(content.size()) + 16;
    LoaderFixture buffered(content, wide, false, capacity, 20000);
    ASSERT_EQ(buffered.LoadAll(), 0);
    const std::string expected = buffered.Run(0);
    LoaderFixture viewed(content, wide, false, capacity, 20000);
    ASSERT_TRUE(viewed.ViewInput());
    ASSERT_EQ(viewed.LoadAll(), 0);
    EXPECT_EQ(viewed.runs(), 1);
    EXPECT_EQ(viewed.Run(0), expected) << wide;
    for (const Cut cut : {Cut{100, "pages lost"}, Cut{text.size() - 3, "inside the last page"}}) {
      const std::string what = std::string(wide ? "wide, " : "narrow, ") + cut.what;
      LoaderFixture fixture(content, wide, false, capacity, 20000);
      ASSERT_TRUE(fixture.ViewInput());
      twtest::CapturedReport capture;
      const std::uintmax_t to = wide ? 2 * cut.to : cut.to;
      EXPECT_EQ(fixture.LoadAll(
                    [to](const std::string& path) { std::filesystem::resize_file(path, to); }),
                -1)
          << what;
      EXPECT_EQ(twtest::MaskTimes(capture.Text()),
                twtest::Console("◆T \"") + fixture.input() +
                    twtest::Console("\"がソート中に短くなりました\n"))
          << what;
    }
  }
}

TEST(ChunkLoaderTest, WideInputOfOddLength) {
  LoaderFixture fixture(Utf16(u"b\na\n") + "c", true, false, 1000, 100);
  ASSERT_EQ(fixture.LoadAll(), 0);
  EXPECT_EQ(fixture.Run(0), Utf16(u"a\r\nb\r\nc\r\n"));
}

}  // namespace
