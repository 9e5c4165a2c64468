// End-to-end tests of Rowweave on small fixtures: the key order (one order with the
// sort: missing fields like empty values, string keys padded, numbers with separators,
// ignored case), interleaved ties, records spanning lines and longer than any buffer,
// wide inputs and byte-order marks, list files of every form, refused outputs, and
// the exit status with no partial output after a failure.
#include <string>
#include <vector>

#include "tests/merge/merge_fixture.h"

#if !defined(_WIN32)
#include <unistd.h>  // link(): a hard link to an input (Linux only)
#endif

namespace {

using mergetest::ErrorLine;
using mergetest::Lines;
using mergetest::MergeFolder;
using mergetest::RunRowweave;
using mergetest::Wide;
using twtest::MaskTimes;
using twtest::ReadFileBytes;

// One merge case: `inputs` become in0.csv, in1.csv and so on, listed in that order, and `words`
// follow the list and output paths on the command line unchanged, so a case may put an option such
// as "/Wide" before the key text.
struct OrderCase {
  const char* what;                 // what the case shows
  std::vector<std::string> inputs;  // each input's bytes
  std::vector<std::string> words;   // key text and options
  std::string expected;             // output bytes
};

// The fixture has no members of its own; each OrderCase below runs once through MergesInKeyOrder.
class RowweaveOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Every case must end with status 0, empty standard error and standard output, and an output file
// equal byte for byte to `expected`; any message on standard error fails the case even when the
// bytes match.
TEST_P(RowweaveOrderTest, MergesInKeyOrder) {
  const OrderCase& c = GetParam();
  MergeFolder folder;
  std::vector<std::string> paths;
  // Input index i becomes the list's i-th entry, and list order is what decides ties: with equal
  // keys the merge takes one record from each input in list order and cycles.
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    paths.push_back(folder.Input("in" + std::to_string(i) + ".csv", c.inputs[i]));
  }
  std::string list = folder.List(paths);
  std::string out = folder.File("out.csv");
  // The list and the output path always come first; the key text and options follow in the order
  // the case gives them.
  std::vector<std::string> args{list, out};
  args.insert(args.end(), c.words.begin(), c.words.end());
  twtest::RunResult run = RunRowweave(args);
  // Standard error is printed with a failed status so the program's reason shows in the test log.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFileBytes(out), c.expected);
}

// The bytes FF FE: the UTF-16 little-endian byte-order mark, prepended to wide inputs and expected
// outputs where a case needs it.
const std::string kMark = "\xFF\xFE";

INSTANTIATE_TEST_SUITE_P(
    Cases, RowweaveOrderTest,
    ::testing::Values(
        OrderCase{"one input is copied, every record ended by CR LF",
                  {"b,1\nc,2\r\nd,3"},
                  {"(1)"},
                  "b,1\r\nc,2\r\nd,3\r\n"},
        OrderCase{"equal keys interleave one record per input and cycle",
                  {"k1,a1\nk1,a2\n", "k1,b1\nk2,b2\n"},
                  {"(1)"},
                  Lines({"k1,a1", "k1,b1", "k1,a2", "k2,b2"})},
        OrderCase{"all keys equal: the inputs alternate until the shorter ends",
                  {"x,a1\nx,a2\nx,a3\n", "x,b1\n"},
                  {"(1)"},
                  Lines({"x,a1", "x,b1", "x,a2", "x,a3"})},
        OrderCase{"a missing field sorts like an empty value, ascending",
                  {"a,2\nb,5\n", "c\nd,4\n"},
                  {"(2)"},
                  Lines({"c", "a,2", "d,4", "b,5"})},
        OrderCase{"a missing field sorts like an empty value, descending",
                  {"b,5\na,2\n", "d,4\nc\n"},
                  {"(2)[D]"},
                  Lines({"b,5", "d,4", "a,2", "c"})},
        OrderCase{
            "a missing field equals an empty one", {"a,\n", "b\n"}, {"(2)"}, Lines({"a,", "b"})},
        OrderCase{"a missing number field is 0",
                  {"a,-1\nb,1\n", "c\n"},
                  {"(2)[A;I]"},
                  Lines({"a,-1", "c", "b,1"})},
        OrderCase{"a value that begins another sorts first",
                  {"abc,1\n", "ab,2\n"},
                  {"(1)"},
                  Lines({"ab,2", "abc,1"})},
        OrderCase{"... and last when descending",
                  {"ab,2\n", "abc,1\n"},
                  {"(1)[D]"},
                  Lines({"abc,1", "ab,2"})},
        OrderCase{"only the key's length counts",
                  {"abcX,1\n", "abcA,2\n"},
                  {"(1,3)"},
                  Lines({"abcX,1", "abcA,2"})},
        OrderCase{"Z keeps digits of thousands",
                  {"x,y,\"1,200\"\n", "p,q,35\n"},
                  {"(3)[A;Z]"},
                  Lines({"p,q,35", "x,y,\"1,200\""})},
        OrderCase{"I stops at the comma",
                  {"p,q,35\n", "x,y,\"1,200\"\n"},
                  {"(3)[A;I]"},
                  Lines({"x,y,\"1,200\"", "p,q,35"})},
        OrderCase{"numbers compare as numbers, descending too",
                  {"10\n9\n-5\n", "3\n"},
                  {"(1)[D;I]"},
                  Lines({"10", "9", "3", "-5"})},
        OrderCase{"/I: case ignored in byte text, equal records in list order",
                  {"abc,1\n", "Abc,2\n"},
                  {"(1)", "/I"},
                  Lines({"abc,1", "Abc,2"})},
        OrderCase{"without /I capitals sort first",
                  {"abc,1\n", "Abc,2\n"},
                  {"(1)"},
                  Lines({"Abc,2", "abc,1"})},
        OrderCase{"second key decides, delimiter from the key text",
                  {"a|2\nb|1\n", "a|1\n"},
                  {"(1,1)(2)[D;I]{|}"},
                  Lines({"a|2", "a|1", "b|1"})},
        OrderCase{"quoted line ends and lone CRs stay as they are",
                  {"\"x\r\ny\",2\r\na\rb,3\n", "\"m\nn\",1\n"},
                  {"(2)"},
                  Lines({"\"m\nn\",1", "\"x\r\ny\",2", "a\rb,3"})},
        OrderCase{"wide: /I does not fold case",
                  {Wide("abc,1\r\n"), Wide("Abc,2\r\n")},
                  {"(1)", "/W", "/I"},
                  Wide("Abc,2\r\nabc,1\r\n")},
        OrderCase{"wide: no mark in, none out",
                  {Wide("b\r\n"), Wide("a\r\n")},
                  {"(1)", "/W"},
                  Wide("a\r\nb\r\n")},
        OrderCase{"wide: one input's mark gives the output one",
                  {Wide("b\r\n"), kMark + Wide("a\nc")},
                  {"(1)", "/W"},
                  kMark + Wide("a\r\nb\r\nc\r\n")},
        OrderCase{"wide inputs of odd length: the last byte is completed with 00, as Rowsift does",
                  {Wide("b\r\n") + "d", kMark + "\n", Wide("a\r\n") + "\xE9"},
                  {"(1)", "/W"},
                  kMark + Wide("\r\na\r\nb\r\nd\r\n") + "\xE9" + std::string("\0\r\0\n\0", 5)},
        OrderCase{"wide: /Wide gives a mark, a later FF FE is data",
                  {Wide("b\r\n") + kMark + Wide("c\r\n")},
                  {"/Wide", "(1)"},
                  kMark + Wide("b\r\n") + kMark + Wide("c\r\n")},
        OrderCase{"narrow: FF FE and EF BB BF are data",
                  {"\xEF\xBB\xBF"
                   "z\n",
                   kMark + "y\n"},
                  {"(1)"},
                  Lines({"\xEF\xBB\xBF"
                         "z",
                         kMark + "y"})},
        OrderCase{
            "empty inputs, wide with /Wide: the mark alone", {"", ""}, {"(1)", "/Wide"}, kMark}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      // Cases are named by index alone (case0, case1, ...), so a failing name is matched to its
      // OrderCase by position in the list above.
      return "case" + std::to_string(info.index);
    });

// One record of 100,002 bytes and two quoted records of 80,004 bytes each must pass through whole;
// key (1,1) compares only the first byte of field 1, so the order is a, b, c.
TEST(RowweaveTest, RecordsLongerThanTheRecordBufferStayWhole) {
  MergeFolder folder;
  std::string big(100000, 'b');
  // The quoted value holds CR LF, so the record spans two lines and ends only at the line end
  // after the closing quote.
  std::string quoted = "\"" + std::string(40000, 'q') + "\r\n" + std::string(40000, 'r') + "\"";
  std::string a = folder.Input("a.csv", "a," + big + "\r\nc," + quoted + "\r\n");
  std::string b = folder.Input("b.csv", "b," + quoted + "\r\n");
  std::string out = folder.File("out.csv");
  twtest::RunResult run = RunRowweave({folder.List({a, b}), out, "(1,1)"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(out), Lines({"a," + big, "b," + quoted, "c," + quoted}));
}

// Three list forms must give the same merge: CR LF after each path; LF with no final line end; and
// paths quoted or padded with spaces that are trimmed away.
TEST(RowweaveTest, ListFilesOfEveryForm) {
  MergeFolder folder;
  std::string a = folder.Input("a with space.csv", "1\n4\n");
  std::string b = folder.Input("b.csv", "2\n");
  std::string c = folder.Input("c.csv", "3\n");
  const std::string expected = Lines({"1", "2", "3", "4"});
  // a's name holds a space; in the third form a and b are quoted with spaces outside the quotes,
  // and c is unquoted between spaces.
  const std::string lists[] = {
      a + "\r\n" + b + "\r\n" + c + "\r\n",
      a + "\n" + b + "\n" + c,
      "  \"" + a + "\"  \r\n\"" + b + "\"\r\n " + c + " \r\n",
  };
  for (const std::string& text : lists) {
    std::string list = folder.Raw("list.def", text);
    std::string out = folder.File("out.csv");
    twtest::RunResult run = RunRowweave({list, out, "(1)"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(out), expected) << text;
  }
}

// A list that is no text is refused with a reason, never read as an empty list;
// empty inputs and an empty list merge into an empty output file.
TEST(RowweaveTest, ListsThatAreNoTextAreRefusedAndEmptyInputsGiveAnEmptyOutput) {
  MergeFolder folder;
  std::string a = folder.Input("a.csv", "1\n");
  std::string out = folder.File("out.csv");
  // Each list that is not text, paired with the reason its refusal must quote: a UTF-16 list, a
  // NUL byte, and a 0xFF byte after a valid entry.
  const std::pair<std::string, const char*> notText[] = {
      {"\xFF\xFE" + Wide(a + "\r\n"), "UTF-16のファイルです"},
      {a + "\r\n" + std::string(1, '\0') + "\r\n", "NULのバイトがあります"},
      {a + "\xFF\r\n", "0xFFのバイトがあります"},
  };
  for (const auto& c : notText) {
    // The output is reset to "old" before each run so that a refusal is shown to leave the earlier
    // output untouched.
    twtest::WriteFileBytes(out, "old");
    std::string list = folder.Raw("list.def", c.first);
    twtest::RunResult run = RunRowweave({list, out, "(1)"});
    // These refusals end with status 1, whereas command-line errors below end with -1.
    EXPECT_EQ(run.status, 1) << c.second;
    std::string message =
        std::string("リストファイル\"%s\"はテキストファイルではありません(") + c.second + ")";
    EXPECT_EQ(MaskTimes(run.err), ErrorLine(message.c_str(), list));
    EXPECT_EQ(ReadFileBytes(out), "old");
    // Only the three files the test made remain: no work file or new output is left behind.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.csv", "list.def", "out.csv"}));
  }

  std::string empty = folder.Input("empty.csv", "");
  // Each case pairs the arguments with the output bytes: empty inputs or an empty list replace
  // "old" with an empty file, or with the mark alone under "/Wide".
  const std::pair<std::vector<std::string>, std::string> emptyCases[] = {
      {{folder.List({empty, empty}), out, "(1)"}, ""},
      {{folder.Raw("empty.lst", ""), out, "(1)"}, ""},
      // Wide without a mark: still an empty file; "/Wide" begins it with the mark.
      {{folder.List({empty}), out, "(1)", "/W"}, ""},
      {{folder.List({empty}), out, "(1)", "/Wide"}, "\xFF\xFE"},
  };
  for (const auto& c : emptyCases) {
    // "old" is written again so that an empty expected output proves the file was rewritten.
    twtest::WriteFileBytes(out, "old");
    twtest::RunResult run = RunRowweave(c.first);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(out), c.second);
  }
}

TEST(RowweaveTest, AMissingInputOrABlankLineFailsAndKeepsTheOldOutput) {
  MergeFolder folder;
  std::string a = folder.Input("a.csv", "1\n");
  std::string missing = folder.File("missing.csv");
  std::string out = folder.File("out.csv");
  struct Case {
    std::string list;
    std::string message;
  };
  const Case cases[] = {
      {a + "\r\n" + missing + "\r\n", ErrorLine("\"%s\"は存在しません", missing)},
      {a + "\r\n\r\n" + a + "\r\n", ErrorLine("\"%s\"は存在しません", "")},
      {a + "\r\n   \r\n", ErrorLine("\"%s\"は存在しません", "")},
  };
  for (const Case& c : cases) {
    twtest::WriteFileBytes(out, "old output");
    twtest::RunResult run = RunRowweave({folder.Raw("list.def", c.list), out, "(1)"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(MaskTimes(run.err), c.message);
    EXPECT_EQ(ReadFileBytes(out), "old output");
  }
}

// Each output below names the list or an input another way: the same path, the list name in other
// letter case, a path through ".", or a hard link. Each must be refused with status -1, naming the
// list or input as first given, with every file left unchanged.
TEST(RowweaveTest, OutputThatIsTheListOrAnInputIsRefused) {
  MergeFolder folder;
  std::string a = folder.Input("a.csv", "1\n");
  std::string b = folder.Input("b.csv", "2\n");
  std::string list = folder.List({a, b});
  // The platform's separator, used to build paths that pass through a "." step.
  const std::string sep(1, twtest::Sep());
  struct Case {
    std::string output;
    std::string named;  // the file the message names
  };
  std::vector<Case> cases = {
      {list, list},
      {folder.File("LIST.DEF"), list},
      {folder.path() + sep + "." + sep + "list.def", list},
      {b, b},
      {folder.path() + sep + "." + sep + "b.csv", b},
  };
#if !defined(_WIN32)
  // A hard link gives a's file a second name, so a refusal here must name a, not the link.
  std::string link = folder.File("link-to-a.csv");
  ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);
  cases.push_back({link, a});
#endif
  for (const Case& c : cases) {
    twtest::RunResult run = RunRowweave({list, c.output, "(1)"});
    EXPECT_EQ(run.status, -1) << c.output;
    EXPECT_EQ(MaskTimes(run.err), ErrorLine("入力ファイル\"%s\"と出力ファイルが同じです", c.named));
    EXPECT_EQ(ReadFileBytes(a), "1\n");
    EXPECT_EQ(ReadFileBytes(b), "2\n");
    // The list still holds exactly what folder.List wrote: each path followed by CR LF.
    EXPECT_EQ(ReadFileBytes(list), a + "\r\n" + b + "\r\n");
  }
}

TEST(RowweaveTest, CommandLineErrorsEndWithMinusOne) {
  MergeFolder folder;
  std::string list = folder.List({folder.Input("a.csv", "1\n")});
  std::string out = folder.File("out.csv");
  // No arguments and a list without an output both end with -1.
  EXPECT_EQ(RunRowweave({}).status, -1);
  EXPECT_EQ(RunRowweave({list}).status, -1);
  twtest::RunResult run = RunRowweave({list, out});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(MaskTimes(run.err), ErrorLine("マージキーの指定がありません"));
  run = RunRowweave({folder.File("nothing.def"), out, "(1)"});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(MaskTimes(run.err), ErrorLine("\"%s\"は存在しません", folder.File("nothing.def")));
  // Key text in the "key(...)attr(...)" form is refused, and the message quotes the whole word.
  run = RunRowweave({list, out, "key(1)attr(A;S)"});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(MaskTimes(run.err), ErrorLine("\"%s\"の指定に誤りがあります", "key(1)attr(A;S)"));
  // None of the failed runs above created the output file.
  EXPECT_FALSE(twtest::FileExists(out));
}

}  // namespace
