// End-to-end tests of the runs' head in the sort programs: the header option keeps the
// input's first record (Rowsift) or line (Linesift) on top of the output, unsorted,
// and a UTF-8 mark at the start of the input is written once at the start of the
// output and is no part of any record.
//
// Most cases are differential: the output of a sort with the option must be the head
// followed by exactly the output of the same sort of the rest of the input without
// it, in one chunk, in many runs with a merge (a memory budget of 1 MB), and to
// standard output.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace {

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// Fewer and smaller inputs for the slow process starts of Windows programs under Wine.
bool Slow() {
  return twtest::Sep() == '\\';
}

// CSV records (Rowsift) or text lines (Linesift): a two-letter code from a small set,
// a two-digit number, and the record's serial number in six digits, some lines ending
// in LF only. The keys of the tests end with the serial number: the order is total, so
// that it does not depend on where the chunks of a sort begin (the header shifts them).
std::string Records(unsigned seed, int count, bool csv) {
  std::mt19937 random(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += static_cast<char>('a' + random() % 5);
    text += static_cast<char>('A' + random() % 3);
    text += csv ? ',' : ' ';
    const std::string serial = std::to_string(1000000 + i).substr(1);
    text += std::to_string(random() % 90 + 10) + (csv ? "," : " ") + serial;
    text += random() % 3 == 0 ? "\n" : "\r\n";
  }
  return text;
}

class SortHeadTest : public ::testing::Test {
 protected:
  SortHeadTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  // Sorts the bytes with the program and the words into a file (or to standard output
  // when `toStdout`); expects success and returns the output and the stderr text.
  std::string Sort(const char* program, const std::string& input,
                   const std::vector<std::string>& words, bool toStdout = false,
                   std::string* err = nullptr) {
    const std::string in = dir_.File("in-" + std::to_string(++serial_));
    twtest::WriteFileBytes(in, input);
    const std::string out = dir_.File("out-" + std::to_string(serial_));
    std::vector<std::string> args = {in, toStdout ? "stdout" : out};
    args.insert(args.end(), words.begin(), words.end());
    twtest::RunResult result = twtest::RunProgram(twtest::ProgramPath(program), args);
    EXPECT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
    if (err != nullptr) *err = result.err;
    return toStdout ? result.out : twtest::ReadFileBytes(out);
  }

  twtest::TempFolder dir_;
  std::string work_;
  twtest::ScopedEnv tmp_;
  int serial_ = 0;
};

struct Program {
  const char* name;
  bool csv;
  std::vector<std::string> keys;
};

const Program kPrograms[] = {
    {"Rowsift", true, {"key(1,2)", "key(2)attr(D;I)", "key(3)", "/I"}},
    {"Linesift", false, {"(1,2)(4,2)[D;I](7,6)", "/I"}},
};

// Header + rest against the rest alone: in one chunk, in many runs and to standard
// output, for headers that would sort first, last and in between, a header longer
// than any record, and an empty first line.
TEST_F(SortHeadTest, HeaderStaysOnTopOfTheSortedRest) {
  const std::string longHeader = std::string(5000, 'z') + ",99";
  const std::vector<std::string> headers = {"id,amount", "~~,00", "cB,50,x", longHeader, ""};
  const int big = Slow() ? 40000 : 90000;  // records that need several runs under /M 1
  for (const Program& p : kPrograms) {
    for (std::size_t h = 0; h < headers.size(); ++h) {
      for (int shape = 0; shape < 3; ++shape) {
        if (Slow() && shape != 0 && h > 1) continue;
        const bool manyRuns = shape == 1;
        const bool toStdout = shape == 2;
        const std::string rest = Records(7 + static_cast<unsigned>(h), manyRuns ? big : 300, p.csv);
        std::vector<std::string> words = p.keys;
        if (manyRuns) words.insert(words.end(), {"/M", "1"});
        const std::string plain = Sort(p.name, rest, words, toStdout);
        words.push_back(h % 2 == 0 ? "/H" : "-header");
        const std::string headed =
            Sort(p.name, headers[h] + (h % 2 == 0 ? "\r\n" : "\n") + rest, words, toStdout);
        EXPECT_TRUE(headed == headers[h] + "\r\n" + plain)
            << p.name << " header " << h << " shape " << shape << " sizes " << headed.size()
            << " and " << headers[h].size() + 2 + plain.size();
      }
    }
  }
}

// Inputs with nothing to sort: only a header (with or without its line end) gives the
// header; an empty input gives an empty output; a header and one record.
TEST_F(SortHeadTest, InputsWithLittleOrNothingToSort) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"name,n", "name,n\r\n"},
      {"name,n\n", "name,n\r\n"},
      {"", ""},
      {"\r\n", "\r\n"},
      {"name,n\r\nb,1", "name,n\r\nb,1\r\n"},
      {kUtf8Mark, kUtf8Mark},
      {kUtf8Mark + "name,n", kUtf8Mark + "name,n\r\n"},
  };
  for (const Program& p : kPrograms) {
    for (const Case& c : cases) {
      std::vector<std::string> words = p.keys;
      words.push_back("/H");
      EXPECT_EQ(Sort(p.name, c.input, words), c.expected) << p.name << " " << c.input;
      EXPECT_EQ(Sort(p.name, c.input, words, true), c.expected) << p.name << " stdout";
    }
  }
}

// A UTF-8 input: the mark is written once at the start (one chunk, many runs, standard
// output), and the first record sorts by its own bytes, with or without a header.
TEST_F(SortHeadTest, Utf8MarkIsWrittenOnceAtTheStart) {
  const int big = Slow() ? 40000 : 90000;
  for (const Program& p : kPrograms) {
    for (int shape = 0; shape < 3; ++shape) {
      for (bool header : {false, true}) {
        if (Slow() && header && shape != 1) continue;
        const bool manyRuns = shape == 1;
        const bool toStdout = shape == 2;
        const std::string rest = Records(11, manyRuns ? big : 200, p.csv);
        std::vector<std::string> words = p.keys;
        if (manyRuns) words.insert(words.end(), {"/M", "1"});
        const std::string plain = Sort(p.name, rest, words, toStdout);
        if (header) words.push_back("/H");
        const std::string head = header ? "k,v\r\n" : "";
        std::string err;
        const std::string marked = Sort(p.name, kUtf8Mark + head + rest, words, toStdout, &err);
        EXPECT_TRUE(marked == kUtf8Mark + head + plain)
            << p.name << " shape " << shape << " header " << header;
        EXPECT_NE(twtest::MaskTimes(err).find(twtest::Console("◇入力ファイルはUTF-8です")),
                  std::string::npos);
      }
    }
  }
  // The record glued to the mark takes its place among the others.
  EXPECT_EQ(Sort("Rowsift", kUtf8Mark + "b,1\na,2\nc,3\n", {"key(1)"}),
            kUtf8Mark + "a,2\r\nb,1\r\nc,3\r\n");
  EXPECT_EQ(Sort("Linesift", kUtf8Mark + "b\na\nc\n", {}), kUtf8Mark + "a\r\nb\r\nc\r\n");
}

// Ignore case on UTF-8 text folds the letter behind a three-byte character, which the
// Shift_JIS rule would take as the second byte of a two-byte character; the bytes of
// multi-byte characters never fold.
TEST_F(SortHeadTest, IgnoreCaseFoldsUtf8TextByItsOwnRule) {
  const std::string a = "\xE3\x81\x82";  // "あ": E3 lead, then 81 82 look like a pair
  const std::string input = kUtf8Mark + a + "B,1\n" + a + "a,2\n" + a + "c,3\n";
  EXPECT_EQ(Sort("Rowsift", input, {"key(1)", "/I"}),
            kUtf8Mark + a + "a,2\r\n" + a + "B,1\r\n" + a + "c,3\r\n");
  EXPECT_EQ(Sort("Linesift", input, {"/I"}),
            kUtf8Mark + a + "a,2\r\n" + a + "B,1\r\n" + a + "c,3\r\n");
  // "Ã" (C3 83) stays before "ã" (C3 A3) under ignore case.
  const std::string accents = kUtf8Mark + "\xC3\xA3\n\xC3\x83\n";
  EXPECT_EQ(Sort("Linesift", accents, {"/I"}), kUtf8Mark + "\xC3\x83\r\n\xC3\xA3\r\n");
}

// Wide mode: the header is the first line after the byte-order mark; the mark stays
// first, in a file and through standard output's conversion to code page 932.
TEST_F(SortHeadTest, WideInputsKeepTheirHeader) {
  auto wide = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  };
  const std::string mark = "\xFF\xFE";
  const std::string input = mark + wide(u"\u540D\u524D,n\r\nc,3\r\na,1\r\nb,2\r\n");
  EXPECT_EQ(Sort("Rowsift", input, {"key(1)", "/H"}),
            mark + wide(u"\u540D\u524D,n\r\na,1\r\nb,2\r\nc,3\r\n"));
  EXPECT_EQ(Sort("Linesift", input, {"/H"}),
            mark + wide(u"\u540D\u524D,n\r\na,1\r\nb,2\r\nc,3\r\n"));
  EXPECT_EQ(Sort("Rowsift", input, {"key(1)", "/H"}, true),
            "\x96\xBC\x91\x4F,n\r\na,1\r\nb,2\r\nc,3\r\n");
}

// An input without a mark whose records begin with the bytes of one (EF BB BF, or
// U+FEFF in wide mode): when such a record comes first in a run, the merge must take
// its bytes as data. Many runs must give the bytes of one chunk.
TEST_F(SortHeadTest, RecordsThatBeginWithTheBytesOfAMarkStayWhole) {
  auto wide = [](const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) bytes += std::string(1, c) + '\0';
    return bytes;
  };
  const int count = Slow() ? 150000 : 300000;  // several runs under /M 1
  for (const Program& p : kPrograms) {
    for (bool wideMode : {false, true}) {
      std::string input;
      for (int i = 0; i < count; ++i) {
        const std::string serial = std::to_string(1000000 + i).substr(1);
        std::string record = (i % 2 == 0 ? "b" : "a") + std::string(p.csv ? "," : " ") + serial;
        // Every 1000th record starts with a mark's bytes; the mark sorts first.
        if (wideMode) {
          input +=
              (i % 1000 == 7 ? std::string("\xFF\xFE") : std::string()) + wide(record + "\r\n");
        } else {
          input += (i % 1000 == 7 ? kUtf8Mark : std::string()) + record + "\r\n";
        }
      }
      // Descending on the first bytes: the records with a mark's bytes come first.
      std::vector<std::string> words = p.csv ? std::vector<std::string>{"key(1,3)attr(D)", "key(2)"}
                                             : std::vector<std::string>{"(1,3)[D](3,6)"};
      if (wideMode) words.push_back("/W");
      const std::string oneChunk = Sort(p.name, input, words);
      words.insert(words.end(), {"/M", "1"});
      const std::string manyRuns = Sort(p.name, input, words);
      EXPECT_EQ(oneChunk.size(), input.size()) << p.name << " wide " << wideMode;
      EXPECT_TRUE(manyRuns == oneChunk) << p.name << " wide " << wideMode;
    }
  }
}

// A wide result whose first record begins with U+FEFF or U+FFFE keeps that unit: in a
// file, and on standard output, where only the mark the program wrote (the input's) is
// dropped and nothing is read byte-swapped. Such a unit has no code page 932 form and
// prints as a space, on the first record as on a later one. In one chunk, and in many
// runs through the merge (its result goes to standard output the same way).
TEST_F(SortHeadTest, WideResultsKeepAUnitThatLooksLikeAMark) {
  auto wide = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  };
  const std::string mark = "\xFF\xFE";
  for (const Program& p : kPrograms) {
    // Descending on the first unit: the record that begins with the special unit comes
    // first; a record further down begins with U+FEFF too.
    std::vector<std::string> words = p.csv ? std::vector<std::string>{"key(1,1)attr(D)", "key(2)"}
                                           : std::vector<std::string>{"(1,1)[D](3,1)"};
    for (char16_t special : {u'\ufeff', u'\ufffe'}) {
      for (bool withMark : {false, true}) {
        const std::u16string first = std::u16string(1, special) + u"x,1";
        const std::string records = wide(u"a,3\r\n" + first + u"\r\nb,2\r\n\u3042,\ufeff4\r\n");
        const std::string sorted = wide(first + u"\r\n\u3042,\ufeff4\r\nb,2\r\na,3\r\n");
        const std::string printed = " x,1\r\n\x82\xa0, 4\r\nb,2\r\na,3\r\n";
        const std::string input = (withMark ? mark : "") + records;
        std::vector<std::string> w = words;
        if (!withMark) w.push_back("/W");
        const std::string what = std::string(p.name) + (special == u'\ufeff' ? " FEFF" : " FFFE") +
                                 (withMark ? " with mark" : " without mark");
        EXPECT_EQ(Sort(p.name, input, w), (withMark ? mark : "") + sorted) << what;
        EXPECT_EQ(Sort(p.name, input, w, true), printed) << what;
      }
    }
  }
}

// The same in many runs: the merge's result goes to standard output the same way.
TEST_F(SortHeadTest, WideResultsOfManyRunsKeepAUnitThatLooksLikeAMark) {
  const int count = Slow() ? 150000 : 300000;  // several runs under /M 1
  for (const Program& p : kPrograms) {
    for (bool withMark : {false, true}) {
      std::string input = withMark ? "\xFF\xFE" : "";
      std::string printed;
      // The first record begins with U+FFFE, which sorts before everything descending.
      auto widened = [](const std::string& ascii) {
        std::string bytes;
        for (char c : ascii) bytes += std::string(1, c) + '\0';
        return bytes;
      };
      input += "\xFE\xFF" + widened(std::string("z") + (p.csv ? "," : " ") + "0\r\n");
      for (int i = 1; i < count; ++i) {
        const std::string serial = std::to_string(1000000 + i).substr(1);
        input +=
            widened((i % 2 == 0 ? "b" : "a") + std::string(p.csv ? "," : " ") + serial + "\r\n");
      }
      std::vector<std::string> words = p.csv ? std::vector<std::string>{"key(1,1)attr(D)", "key(2)"}
                                             : std::vector<std::string>{"(1,1)[D](3,6)"};
      if (!withMark) words.push_back("/W");
      const std::string oneChunk = Sort(p.name, input, words, true);
      words.insert(words.end(), {"/M", "1"});
      const std::string manyRuns = Sort(p.name, input, words, true);
      const std::string what = std::string(p.name) + (withMark ? " with mark" : " without mark");
      EXPECT_EQ(oneChunk.substr(0, 6), std::string(" z") + (p.csv ? "," : " ") + "0\r\n") << what;
      EXPECT_EQ(oneChunk.size(), (input.size() - (withMark ? 2 : 0)) / 2) << what;
      EXPECT_TRUE(manyRuns == oneChunk) << what;
    }
  }
}

// The option's settings line, and a command line without the option prints none.
TEST_F(SortHeadTest, SettingsLineSaysSo) {
  const std::string line =
      twtest::Console("◇先頭のレコードは見出し行として並べ替えずに出力の先頭に置きます");
  for (const Program& p : kPrograms) {
    std::string err;
    std::vector<std::string> words = p.keys;
    Sort(p.name, "h\r\nb\r\na\r\n", words, false, &err);
    EXPECT_EQ(twtest::MaskTimes(err).find(line), std::string::npos) << p.name;
    words.push_back("/h");
    Sort(p.name, "h\r\nb\r\na\r\n", words, false, &err);
    EXPECT_NE(twtest::MaskTimes(err).find(line), std::string::npos) << p.name;
  }
}

}  // namespace
