// Rowweave end to end on the inputs that test the one key order with Rowsift: number
// keys over not-a-number texts, katakana under ignore case, string keys of the longest
// length, and an input that ends inside quotes (refused, as Rowsift refuses it).
#include <string>
#include <vector>

#include "tests/merge/merge_fixture.h"

namespace {

using mergetest::ErrorLine;
using mergetest::Lines;
using mergetest::MergeFolder;
using mergetest::RunRowweave;
using mergetest::Wide;
using twtest::MaskTimes;
using twtest::ReadFileBytes;

struct MergeCase {
  const char* what;
  std::vector<std::string> inputs;  // each input's bytes, in list order
  std::vector<std::string> words;   // key text and options
  std::string expected;             // output bytes
};

std::string Merge(MergeFolder* folder, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& words, twtest::RunResult* run) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    paths.push_back(folder->Input("in" + std::to_string(i) + ".csv", inputs[i]));
  }
  std::string out = folder->File("out.csv");
  std::vector<std::string> args{folder->List(paths), out};
  args.insert(args.end(), words.begin(), words.end());
  *run = RunRowweave(args);
  return twtest::FileExists(out) ? ReadFileBytes(out) : "<none>";
}

TEST(RowweaveOneOrderTest, NotANumberAndKatakanaOrderAsTheSortDoes) {
  const std::string a = "\x83\x41";   // katakana A
  const std::string di = "\x83\x61";  // katakana DI
  // Two values of the longest key length that differ only in their last unit.
  const std::string p = std::string(16383, 'p');
  const MergeCase cases[] = {
      {"not-a-number and infinity spellings count as 0",
       {"A,-1\nB,nan\nC,2\n", "D,NaN\nF,inf\nE,1\n"},
       {"(2)[A;I]"},
       Lines({"A,-1", "B,nan", "D,NaN", "F,inf", "E,1", "C,2"})},
      {"descending, the second key decides among zeros (inf and 0xAB are no numbers)",
       {"A,0\nD,NaN\nF,inf\n", "G,1e999\nE,1\nB,Nancy\nC,0xAB\n"},
       {"(2)[D;I]", "(1)"},
       Lines({"G,1e999", "E,1", "A,0", "B,Nancy", "C,0xAB", "D,NaN", "F,inf"})},
      {"wide not-a-number",
       {Wide("x,nan\r\ny,3\r\n"), Wide("z,-3\r\n")},
       {"(2)[A;I]", "/Wide"},
       "\xFF\xFE" + Wide("z,-3\r\nx,nan\r\ny,3\r\n")},
      {"katakana A before DI under ignore case",
       {di + ",1\n", a + ",2\n"},
       {"(1,2)", "/I"},
       Lines({a + ",2", di + ",1"})},
      {"letters beside katakana fold",
       {"aB" + a + ",1\n", "Ab" + a + ",2\nab" + di + ",3\n"},
       {"(1,4)", "(2)[D;I]", "/I"},
       Lines({"Ab" + a + ",2", "aB" + a + ",1", "ab" + di + ",3"})},
      {"a key of 16,384 bytes compares its last byte",
       {p + "b,1\n", p + "a,2\n"},
       {"(1,16384)"},
       Lines({p + "a,2", p + "b,1"})},
      {"a key of 16,384 units compares its last unit",
       {Wide(p + "b,1\r\n"), Wide(p + "a,2\r\n")},
       {"(1,16384)", "/W"},
       Wide(p + "a,2\r\n" + p + "b,1\r\n")},
  };
  for (const MergeCase& c : cases) {
    MergeFolder folder;
    twtest::RunResult run;
    EXPECT_EQ(Merge(&folder, c.inputs, c.words, &run), c.expected) << c.what;
    EXPECT_EQ(run.status, 0) << c.what << run.err;
    EXPECT_EQ(run.err, "") << c.what;
  }
}

// An input whose last record leaves its quotes open is refused: written into a merged
// or staged output, the record would take the records after it into its quotes.
TEST(RowweaveOneOrderTest, AnInputEndingInsideQuotesIsRefused) {
  const struct {
    const char* what;
    std::vector<std::string> inputs;
    std::vector<std::string> words;
    std::size_t refused;  // the input named in the error line
  } cases[] = {
      {"narrow", {"a,1\nc,3\n", "b,2\nd,\"open\n"}, {"(1)"}, 1},
      {"only record", {"\"x"}, {"(1)"}, 0},
      {"wide", {Wide("b,\"x\r\n"), Wide("a\r\n")}, {"(1)", "/Wide"}, 0},
  };
  for (const auto& c : cases) {
    MergeFolder folder;
    twtest::WriteFileBytes(folder.File("out.csv"), "old output");
    twtest::RunResult run;
    EXPECT_EQ(Merge(&folder, c.inputs, c.words, &run), "old output") << c.what;
    EXPECT_EQ(run.status, 1) << c.what;
    const std::string input = folder.File("in" + std::to_string(c.refused) + ".csv");
    EXPECT_EQ(MaskTimes(run.err),
              ErrorLine("\"%s\"の最後のレコードの引用符が閉じていません", input))
        << c.what;
  }
}

}  // namespace
