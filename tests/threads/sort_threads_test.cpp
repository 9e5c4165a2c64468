// Differential test of the sort threads: Rowsift and Linesift sort the same input to
// exactly the same bytes with 1, 2, 3 and 8 threads (given by the thread option and
// by TARNWICK_THREADS), for several keys, with many records whose keys are equal
// (their order in the output then shows any difference in how ties were left), in
// one chunk and with a memory budget of 1 MB that gives many runs and a merge. The
// inputs are large enough that the chunks are sorted on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace {

// Fewer rounds for the slow process starts of Windows programs under Wine and for the
// sanitizer builds (which set TW_HEAVY_TESTS to 0): each thread count once, the
// option and the environment variable in turn, and fewer keys.
bool Light() {
  const char* heavy = std::getenv("TW_HEAVY_TESTS");
  return twtest::Sep() == '\\' || (heavy != nullptr && std::string(heavy) == "0");
}

// A CSV input of short records: field 1 a code of two letters from a small set (many
// equal string keys), field 2 a number from a small range (many equal numbers), field
// 3 the record's serial number, which no key looks at: tied records differ there.
// Some records quote a comma or a line end inside field 3.
std::string CsvInput(unsigned seed, int records) {
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < records; ++i) {
    text += static_cast<char>('a' + random() % 4);
    text += static_cast<char>('a' + random() % 3);
    text += ',' + std::to_string(static_cast<int>(random() % 40) - 20) + ',';
    const unsigned shape = random() % 50;
    if (shape == 0) {
      text += "\"" + std::to_string(i) + ",x\"";
    } else if (shape == 1) {
      text += "\"" + std::to_string(i) + "\r\ny\"";
    } else {
      text += std::to_string(i);
    }
    text += random() % 2 == 0 ? "\r\n" : "\n";
  }
  return text;
}

// A text input of short lines: columns 1-2 from a small set, then the serial number.
std::string TextInput(unsigned seed, int lines) {
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += static_cast<char>('A' + random() % 3);
    text += static_cast<char>('a' + random() % 5);
    text += std::to_string(random() % 7) + " " + std::to_string(i) + "\r\n";
  }
  return text;
}

class SortThreadsTest : public ::testing::Test {
 protected:
  SortThreadsTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  // Sorts `input` with the program and the words, threads given by the thread option
  // (or, when `byEnvironment`, by TARNWICK_THREADS); the output's bytes.
  std::string Sort(const char* program, const std::string& input,
                   const std::vector<std::string>& words, int threads, bool byEnvironment) {
    const std::string out = dir_.File("out-" + std::to_string(threads));
    std::vector<std::string> args = {input, out};
    args.insert(args.end(), words.begin(), words.end());
    twtest::ScopedEnv variable("TARNWICK_THREADS", byEnvironment ? std::to_string(threads) : "1");
    if (!byEnvironment) {
      args.push_back("/J");
      args.push_back(std::to_string(threads));
    }
    const twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(program), args);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string bytes = twtest::ReadFileBytes(out);
    std::remove(out.c_str());
    return bytes;
  }

  // Expects every thread count to give the one-thread output.
  void ExpectSameOnAnyThreads(const char* program, const std::string& input,
                              const std::vector<std::string>& words) {
    const std::string one = Sort(program, input, words, 1, false);
    ASSERT_FALSE(one.empty());
    for (int threads : {2, 3, 8}) {
      // The option on the command line, and the environment variable.
      for (bool byEnvironment : {false, true}) {
        if (Light() && byEnvironment != (threads == 3)) continue;
        const std::string bytes = Sort(program, input, words, threads, byEnvironment);
        EXPECT_TRUE(bytes == one) << program << " " << Joined(words) << ": " << threads
                                  << " threads (" << (byEnvironment ? "TARNWICK_THREADS" : "option")
                                  << ") differ from one thread";
      }
    }
  }

  std::string Input(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    twtest::WriteFileBytes(path, bytes);
    return path;
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  twtest::TempFolder dir_;
  std::string work_;

 private:
  static std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
  }

  twtest::ScopedEnv tmp_;
};

// Records per input: enough that a chunk has more rows than the sort hands to
// another thread, also the chunks of the 1 MB budget.
int Records() {
  return Light() ? 120000 : 250000;
}

TEST_F(SortThreadsTest, RowsiftGivesTheSameBytesOnAnyThreads) {
  const std::string input = Input("in.csv", CsvInput(5, Records()));
  const std::vector<std::vector<std::string>> keys = {
      {"key(1,2)"},                              // one short string key: the sort key decides
      {"key(2)attr(A;I)"},                       // one number key
      {"key(1,2)attr(D;S)", "key(2)attr(A;I)"},  // key entries
      {"key(3,20)"},                             // a long string key, mostly distinct
  };
  for (const auto& words : keys) {
    if (Light() && words == keys.back()) break;
    ExpectSameOnAnyThreads("Rowsift", input, words);
    std::vector<std::string> runs = words;
    runs.insert(runs.end(), {"/M", "1"});
    ExpectSameOnAnyThreads("Rowsift", input, runs);
  }
}

TEST_F(SortThreadsTest, LinesiftGivesTheSameBytesOnAnyThreads) {
  const std::string input = Input("in.txt", TextInput(6, Records()));
  const std::vector<std::vector<std::string>> keys = {
      {},                            // whole lines, all distinct
      {"(1,2)"},                     // a string key of many ties
      {"(1,1)[D;S]", "(3,1)[A;I]"},  // two keys, a number among them
  };
  for (const auto& words : keys) {
    ExpectSameOnAnyThreads("Linesift", input, words);
    std::vector<std::string> runs = words;
    runs.insert(runs.end(), {"/M", "1"});
    ExpectSameOnAnyThreads("Linesift", input, runs);
  }
}

// An input of many megabytes is read on a thread of its own while its records (lines)
// are found and keyed: in one chunk, and in chunks of a budget that each need more
// than one fill of the buffer.
TEST_F(SortThreadsTest, RowsiftReadsLargeInputsAheadWithTheSameBytes) {
  std::string text = CsvInput(8, 400000);
  while (text.size() < 24000000) text += text;
  const std::string input = Input("large.csv", text);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"key(1,2)"},
        std::vector<std::string>{"key(2)attr(D;I)", "/M", "30"}}) {
    if (Light() && words.size() == 1) continue;  // the budget's chunks only
    const std::string one = Sort("Rowsift", input, words, 1, false);
    ASSERT_EQ(one.size(), text.size() + std::count(text.begin(), text.end(), '\n') -
                              std::count(text.begin(), text.end(), '\r'));
    EXPECT_TRUE(Sort("Rowsift", input, words, 2, false) == one) << words[0];
  }
}

TEST_F(SortThreadsTest, LinesiftReadsLargeInputsAheadWithTheSameBytes) {
  std::string text = TextInput(10, 400000);
  while (text.size() < 24000000) text += text;
  const std::string input = Input("large.txt", text);
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"(1,2)", "/M", "30"}}) {
    if (Light() && words.empty()) continue;  // the budget's chunks only
    const std::string one = Sort("Linesift", input, words, 1, false);
    ASSERT_EQ(one.size(), text.size());
    EXPECT_TRUE(Sort("Linesift", input, words, 2, false) == one) << words.size();
  }
}

// A write that fails while a large run is written in blocks on the writing thread
// fails the sort as on one thread: status 1, the disk message, the output name as it
// was, no work file left.
TEST_F(SortThreadsTest, AFailedWriteOfABlockedRunFailsTheSort) {
  // More than two buffers of the writer: three writes, each of which fails in turn.
  const std::string text = CsvInput(9, 1200000);
  ASSERT_GT(text.size(), 16000000u);
  const std::string input = Input("blocks.csv", text);
  const std::string out = File("kept.csv");
  twtest::WriteFileBytes(out, "before");
  for (const char* fault : {"write:1", "write:2", "write:3"}) {
    if (Light() && std::string(fault) != "write:2") continue;
    for (const char* program : {"Rowsift", "Linesift"}) {
      if (Light() && std::string(program) == "Linesift") continue;  // the same run writer
      twtest::ScopedEnv failing("TARNWICK_FAULT", fault);
      std::vector<std::string> args = {input, out, "/J", "2"};
      if (std::string(program) == "Rowsift") args.push_back("key(1,2)");
      const twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(program), args);
      EXPECT_EQ(result.status, 1) << program << " " << fault << " " << result.err;
      EXPECT_NE(result.err.find(twtest::Console("ハードディスクの容量が不足しています")),
                std::string::npos)
          << program << " " << fault << " " << result.err;
      EXPECT_EQ(twtest::ReadFileBytes(out), "before") << program << " " << fault;
      std::vector<std::string> left;
      plat::ListFolder(work_, &left);
      EXPECT_TRUE(left.empty()) << program << " " << fault;
    }
  }
}

// A wide input goes through the same threads.
TEST_F(SortThreadsTest, WideInputsGiveTheSameBytesOnAnyThreads) {
  const std::string narrow = TextInput(7, Records() / 2);
  std::string wide = "\xFF\xFE";
  for (char c : narrow) {
    wide += c;
    wide += '\0';
  }
  const std::string input = Input("wide.txt", wide);
  ExpectSameOnAnyThreads("Linesift", input, {"(1,2)"});
  ExpectSameOnAnyThreads("Rowsift", input, {"key(1,2)"});
}

// The thread option's value: 1 to 64. Another value is refused as a command-line
// error, with the program's usage status; an option without a value is no error.
TEST_F(SortThreadsTest, ThreadOptionValues) {
  const std::string csv = Input("small.csv", "b,2\r\na,1\r\n");
  const struct {
    const char* program;
    std::vector<std::string> words;
    const char* refused;  // the word named by the error line, or null when accepted
  } cases[] = {
      {"Rowsift", {"key(1)", "/J", "0"}, "0"},
      {"Rowsift", {"-Jobs", "65", "key(1)"}, "65"},
      {"Rowsift", {"key(1)", "/j", "two"}, "two"},
      {"Rowsift", {"key(1)", "/J", "64"}, nullptr},
      {"Rowsift", {"key(1)", "/J"}, nullptr},
      {"Rowsift", {"/jobs", "/I", "key(1)"}, nullptr},
      {"Linesift", {"/J", "0"}, "0"},
      {"Linesift", {"-j", "3"}, nullptr},
      {"Linesift", {"(1,1)", "/Jobs", "1"}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {csv, File("small.out")};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(c.program), args);
    if (c.refused == nullptr) {
      EXPECT_EQ(result.status, 0) << c.program << " " << result.err;
      EXPECT_EQ(twtest::ReadFileBytes(File("small.out")), "a,1\r\nb,2\r\n") << c.program;
    } else {
      EXPECT_EQ(result.status & 0xFF, 0xFF) << c.program << " " << c.refused;
      const std::string line = twtest::Console("◆") + "T " + twtest::Console("スレッド数の指定\"") +
                               c.refused + twtest::Console("\"に誤りがあります");
      const std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(result.err));
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << c.program << " " << c.refused << ": " << result.err;
    }
    std::remove(File("small.out").c_str());
  }
}

}  // namespace
