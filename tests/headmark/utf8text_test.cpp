// End-to-end tests of UTF-8 text without a mark ("/UTF8") in all four programs: with
// the ignore-case option an ASCII letter that follows a multibyte character is folded
// (the Shift_JIS rule would take it as the second byte of a two-byte character), in
// one chunk, in many runs through the merge program, to standard output, in a merge
// of the user's own files and in a staged merge of more than 256 inputs.
//
// The expected order comes from an independent model: bytes compared unsigned, with
// only the ASCII bytes A-Z folded (in UTF-8 no byte of a multibyte character is
// ASCII).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace {

bool Slow() {
  return twtest::Sep() == '\\';
}

// Three-byte characters: "あ" and "い" (E3 81 xx: under the Shift_JIS rule the letter
// after them is taken as a trail byte), "ソ" and "表".
const char* const kPrefixes[] = {"\xE3\x81\x82", "\xE3\x81\x84", "\xE3\x82\xBD", "\xE8\xA1\xA8"};
const char kLetters[] = {'a', 'A', 'b', 'B', 'z', 'Z'};

std::string Fold(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Records "<character><letter><letter><sep><serial>" with unique serials of six
// digits (fewer than a million records): the first
// field has 5 bytes in every record, so the key order is the model's order of the
// folded first field, then the serial.
std::vector<std::string> MakeRecords(unsigned seed, int count, char sep, int firstSerial = 0) {
  std::mt19937 random(seed);
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    std::string r = kPrefixes[random() % 4];
    r += kLetters[random() % 6];
    r += kLetters[random() % 6];
    r += sep;
    r += std::to_string(1000000 + firstSerial + i).substr(1);
    records.push_back(r);
  }
  return records;
}

void SortByModel(std::vector<std::string>* records) {
  std::sort(records->begin(), records->end(), [](const std::string& a, const std::string& b) {
    return Fold(a) < Fold(b);  // std::string compares char_traits<char>: unsigned bytes
  });
}

std::string Join(const std::vector<std::string>& records) {
  std::string text;
  for (const std::string& r : records) text += r + "\r\n";
  return text;
}

struct Sorter {
  const char* program;
  char sep;
  std::vector<std::string> keys;
};

const Sorter kSorters[] = {
    {"Rowsift", ',', {"key(1,5)", "key(2,6)"}},
    {"Linesift", ' ', {}},
};

class Utf8TextTest : public ::testing::Test {
 protected:
  Utf8TextTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  twtest::RunResult Run(const char* program, const std::vector<std::string>& args) {
    return twtest::RunProgram(twtest::ProgramPath(program), args);
  }

  std::string NewFile(const std::string& bytes) {
    const std::string path = dir_.File("f-" + std::to_string(++serial_));
    twtest::WriteFileBytes(path, bytes);
    return path;
  }

  twtest::TempFolder dir_;
  std::string work_;
  twtest::ScopedEnv tmp_;
  int serial_ = 0;
};

// The sorts: one chunk, many runs (a 1 MB budget) and standard output all give the
// model's order; without the option the letters after "あ" stay unfolded, which is why
// the option exists.
TEST_F(Utf8TextTest, SortsFoldLettersAfterMultibyteCharacters) {
  const int big = Slow() ? 60000 : 120000;
  for (const Sorter& s : kSorters) {
    for (int shape = 0; shape < 3; ++shape) {
      const bool manyRuns = shape == 1;
      const bool toStdout = shape == 2;
      std::vector<std::string> records = MakeRecords(3 + shape, manyRuns ? big : 400, s.sep);
      const std::string in = NewFile(Join(records));
      const std::string out = dir_.File("out-" + std::to_string(++serial_));
      std::vector<std::string> args = {in, toStdout ? "stdout" : out, "/I", "/utf8"};
      args.insert(args.end(), s.keys.begin(), s.keys.end());
      if (manyRuns) args.insert(args.end(), {"/M", "1"});
      twtest::RunResult run = Run(s.program, args);
      ASSERT_EQ(run.status, 0) << twtest::MaskTimes(run.err);
      EXPECT_NE(run.err.find(twtest::Console("◇入力ファイルはBOMのないUTF-8として扱います")),
                std::string::npos);
      SortByModel(&records);
      const std::string got = toStdout ? run.out : twtest::ReadFileBytes(out);
      EXPECT_TRUE(got == Join(records)) << s.program << " shape " << shape;
      if (shape == 0) {
        args[3] = "-i";  // both spellings of ignore case, no UTF-8 option
        run = Run(s.program, args);
        EXPECT_FALSE(twtest::ReadFileBytes(out) == Join(records)) << s.program;
      }
    }
  }
}

// The option on wide text changes nothing and says so; with the mark it is harmless.
TEST_F(Utf8TextTest, OptionOnWideAndMarkedInputs) {
  const std::string wide = std::string("\xFF\xFE", 2) + std::string("b\0\r\0\n\0a\0\r\0\n\0", 12);
  twtest::RunResult run = Run("Linesift", {NewFile(wide), "stdout", "/UTF8"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find(twtest::Console("◇ワイド文字を扱うので/UTF8オプションは無効です")),
            std::string::npos);
  const std::string mark = "\xEF\xBB\xBF";
  const std::string a = kPrefixes[0];
  run = Run("Rowsift",
            {NewFile(mark + a + "B,1\n" + a + "a,2\n"), "stdout", "key(1)", "/I", "-UTF8"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, mark + a + "a,2\r\n" + a + "B,1\r\n");
}

// The merges: the user's own sorted files, and a list of more than 256 inputs that is
// merged in stages (each staged child must be told too). Without the option the same
// inputs merge into another order.
TEST_F(Utf8TextTest, MergesFoldByTheUtf8Rule) {
  struct Merger {
    const char* program;
    char sep;
    const char* keys;
  };
  const Merger mergers[] = {{"Rowweave", ',', "(1,5)(2,6)"}, {"Lineweave", ' ', nullptr}};
  for (const Merger& m : mergers) {
    for (int inputs : {3, Slow() ? 0 : 300}) {
      if (inputs == 0) continue;
      std::vector<std::string> all;
      std::string list;
      for (int i = 0; i < inputs; ++i) {
        std::vector<std::string> records =
            MakeRecords(100 + i, inputs > 10 ? 12 : 500, m.sep, i * 500);
        SortByModel(&records);
        all.insert(all.end(), records.begin(), records.end());
        list += NewFile(Join(records)) + "\r\n";
      }
      const std::string listFile = NewFile(list);
      const std::string out = dir_.File("merged-" + std::to_string(++serial_));
      std::vector<std::string> args = {listFile, out, "/I", "/Utf8"};
      if (m.keys != nullptr) args.push_back(m.keys);
      twtest::RunResult run = Run(m.program, args);
      ASSERT_EQ(run.status, 0) << m.program << " " << inputs << twtest::MaskTimes(run.err);
      SortByModel(&all);
      EXPECT_TRUE(twtest::ReadFileBytes(out) == Join(all)) << m.program << " " << inputs;
      // Without the option the letters after "あ" do not fold: the inputs are not in
      // that order, and the merge's check of its inputs refuses them.
      args.erase(args.begin() + 3);
      twtest::RunResult plain = Run(m.program, args);
      EXPECT_EQ(plain.status, 1) << m.program << " " << inputs;
      EXPECT_NE(plain.err.find(twtest::Console(" 番目のレコードが並び順になっていません")),
                std::string::npos)
          << m.program << " " << inputs << twtest::MaskTimes(plain.err);
    }
  }
}

}  // namespace
