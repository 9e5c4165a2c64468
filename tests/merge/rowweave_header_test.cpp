// End-to-end tests of Rowweave's header option and of the UTF-8 mark of byte-text
// inputs. With the header option the first record of the first input that has one
// goes on top, unsorted, and the first record of every input stays out of the merge;
// the UTF-8 mark belongs to its file, the output carries it once, at its start, and it
// makes ignore-case folding take every ASCII letter as a character of its own. Staged
// merges must give the header and exactly the staged merge of all other records.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/merge/merge_fixture.h"

namespace {

using mergetest::Lines;
using mergetest::MergeFolder;
using mergetest::ModelInput;
using mergetest::ModelRecord;
using mergetest::ModelStagedMerge;
using mergetest::ModelText;
using mergetest::RunRowweave;
using mergetest::Wide;

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kWideMark = "\xFF\xFE";

struct HeaderCase {
  const char* what;                 // what the case shows
  std::vector<std::string> inputs;  // each input's bytes
  std::vector<std::string> words;   // key text and options
  std::string expected;             // output bytes
};

class RowweaveHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(RowweaveHeaderTest, WritesTheHeaderOnTopAndMergesTheRest) {
  const HeaderCase& c = GetParam();
  SCOPED_TRACE(c.what);
  MergeFolder folder;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    paths.push_back(folder.Input("in" + std::to_string(i) + ".csv", c.inputs[i]));
  }
  std::string out = folder.File("out.csv");
  std::vector<std::string> args{folder.List(paths), out};
  args.insert(args.end(), c.words.begin(), c.words.end());
  twtest::RunResult run = RunRowweave(args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(twtest::ReadFileBytes(out), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Header, RowweaveHeaderTest,
    ::testing::Values(
        HeaderCase{"one input: its header on top, its records after it",
                   {"name,price\na,2\nb,1\n"},
                   {"(1)", "/H"},
                   Lines({"name,price", "a,2", "b,1"})},
        HeaderCase{"several inputs: the first input's header, the others' dropped",
                   {"h,x\nb,1\nd,1\n", "h,y\na,2\nc,2\n", "h,z\ne,3"},
                   {"(1)", "/H"},
                   Lines({"h,x", "a,2", "b,1", "c,2", "d,1", "e,3"})},
        HeaderCase{"without the option every first record is merged",
                   {"b,1\nd,1\n", "a,2\nc,2\n"},
                   {"(1)"},
                   Lines({"a,2", "b,1", "c,2", "d,1"})},
        HeaderCase{"an input that is only a header gives the header and nothing else",
                   {"h0\n", "h1\nb\n", "h2\na\n"},
                   {"(1)", "/H"},
                   Lines({"h0", "a", "b"})},
        HeaderCase{"an empty first input: the header comes from the next",
                   {"", "h1\nb\n", "", "h3\na\n"},
                   {"(1)", "/H"},
                   Lines({"h1", "a", "b"})},
        HeaderCase{"every input only a header: the header alone",
                   {"h1", "h2\n"},
                   {"(1)", "/H"},
                   Lines({"h1"})},
        HeaderCase{"every input empty: an empty output", {"", ""}, {"(1)", "/H"}, ""},
        HeaderCase{"a header longer than every record",
                   {"a_long_first_column_name,a_long_second_column_name\nb,1\n", "H\na,2\n"},
                   {"(1)", "/H"},
                   Lines({"a_long_first_column_name,a_long_second_column_name", "a,2", "b,1"})},
        HeaderCase{"a header that would sort last stays first",
                   {"zzz,h\na,1\nc,1\n", "zzz,h\nb,2\n"},
                   {"(1)", "/H"},
                   Lines({"zzz,h", "a,1", "b,2", "c,1"})},
        HeaderCase{"a header that would sort in the middle stays first",
                   {"m,h\na,1\nz,1\n", "m,h\nb,2\n"},
                   {"(1)", "/H"},
                   Lines({"m,h", "a,1", "b,2", "z,1"})},
        HeaderCase{"descending: a header that would sort last stays first",
                   {"000,h\nc,1\na,1\n", "000,h\nb,2\n"},
                   {"(1)[D]", "/H"},
                   Lines({"000,h", "c,1", "b,2", "a,1"})},
        HeaderCase{"a number key: the header's text is no number to sort",
                   {"id,name\n2,b\n10,d\n", "id,name\n1,a\n3,c\n"},
                   {"(1)[A;I]", "/H"},
                   Lines({"id,name", "1,a", "2,b", "3,c", "10,d"})},
        HeaderCase{"an empty first line is a header too",
                   {"\nb\n", "\na\n"},
                   {"(1)", "/H"},
                   Lines({"", "a", "b"})},
        HeaderCase{"a header record spanning lines inside quotes is one record",
                   {"\"first\nname\",v\nb,1\n", "\"x\ny\",v\na,2\n"},
                   {"(1)", "/H"},
                   "\"first\nname\",v\r\n" + Lines({"a,2", "b,1"})},
        HeaderCase{"any spelling and place of the option; key words around it join",
                   {"h\nb\n", "h\na\n"},
                   {"(1", "-Header", ")"},
                   Lines({"h", "a", "b"})},
        HeaderCase{"wide: the header in UTF-16, CR LF of UTF-16",
                   {Wide("h,x\r\nb,1\r\n"), Wide("h,y\r\na,2\r\n")},
                   {"(1)", "/W", "/H"},
                   Wide(Lines({"h,x", "a,2", "b,1"}))},
        HeaderCase{"wide with /Wide: the mark, then the header",
                   {Wide("h,x\r\nb,1\r\n"), Wide("h,y\r\na,2\r\n")},
                   {"/Wide", "(1)", "/H"},
                   kWideMark + Wide(Lines({"h,x", "a,2", "b,1"}))},
        HeaderCase{"wide: an input of only FF FE has no header; the mark still comes",
                   {kWideMark, Wide("h,y\r\nb,1\r\n"), kWideMark + Wide("h,z\r\na,2\r\n")},
                   {"(1)", "/W", "/H"},
                   kWideMark + Wide(Lines({"h,y", "a,2", "b,1"}))},
        HeaderCase{"wide, every input empty: the mark alone",
                   {"", kWideMark},
                   {"(1)", "/W", "/H"},
                   kWideMark}));

INSTANTIATE_TEST_SUITE_P(
    Utf8Mark, RowweaveHeaderTest,
    ::testing::Values(
        HeaderCase{"a first record after the mark is ordered by its own bytes",
                   {kUtf8Mark + "b,1\nd,1\n", "a,2\nc,2\n"},
                   {"(1)"},
                   kUtf8Mark + Lines({"a,2", "b,1", "c,2", "d,1"})},
        HeaderCase{"marks of several inputs: one mark, at the start only",
                   {"c\n", kUtf8Mark + "b\n", kUtf8Mark + "a\n"},
                   {"(1)"},
                   kUtf8Mark + Lines({"a", "b", "c"})},
        HeaderCase{
            "inputs of only the mark: the mark alone", {kUtf8Mark, ""}, {"(1)", "/H"}, kUtf8Mark},
        HeaderCase{"runs of a sort with a header: mark, one header, the records",
                   {kUtf8Mark + "key,v\r\nb,1\r\ne,1\r\n", kUtf8Mark + "key,v\r\na,2\r\nd,2\r\n",
                    kUtf8Mark + "key,v\r\nc,3\r\n"},
                   {"(1)", "/H"},
                   kUtf8Mark + Lines({"key,v", "a,2", "b,1", "c,3", "d,2", "e,1"})},
        HeaderCase{"the header comes from after the mark of a later input",
                   {"", kUtf8Mark + "h,1\nb,1\n", "h,2\na,2\n"},
                   {"(1)", "/H"},
                   kUtf8Mark + Lines({"h,1", "a,2", "b,1"})},
        HeaderCase{"EF BB BF in a record after the first is data",
                   {"a\n" + kUtf8Mark + "x\n", "b\n"},
                   {"(1)"},
                   Lines({"a", "b", kUtf8Mark + "x"})},
        // あ is E3 81 82 in UTF-8. Under the Shift_JIS rule 82 would be a lead byte
        // and the letter after it its second byte, left unfolded: あA before あa.
        HeaderCase{"ignore case folds a letter after a UTF-8 character of three bytes",
                   {"\xE3\x81\x82"
                    "a,1\n",
                    kUtf8Mark + "\xE3\x81\x82"
                                "A,2\n"},
                   {"(1)", "/I"},
                   kUtf8Mark + Lines({"\xE3\x81\x82"
                                      "a,1",
                                      "\xE3\x81\x82"
                                      "A,2"})},
        HeaderCase{"without a mark byte text keeps the Shift_JIS rule",
                   {"\xE3\x81\x82"
                    "a,1\n",
                    "\xE3\x81\x82"
                    "A,2\n"},
                   {"(1)", "/I"},
                   Lines({"\xE3\x81\x82"
                          "A,2",
                          "\xE3\x81\x82"
                          "a,1"})},
        HeaderCase{"wide text knows no UTF-8 mark: EF BB BF stays data",
                   {kUtf8Mark + '\0' + Wide("b\r\n"), Wide("a\r\n")},
                   {"(1)", "/W"},
                   Wide("a\r\n") + kUtf8Mark + '\0' + Wide("b\r\n")}));

// Keys of fixed width, so that text order is number order.
std::string Key(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", value);
  return text;
}

struct StagedCase {
  const char* what;
  int inputs;      // number of inputs (more than 256: staged)
  int emptyUntil;  // inputs before this one are empty files
  int marked;      // the input that begins with the mark, or -1
  bool wide;       // UTF-16 inputs ("/W"), the mark then FF FE
};

class RowweaveStagedHeaderTest : public ::testing::TestWithParam<StagedCase> {};

// Every input has a header of its own (every seventh input nothing else); the records
// of all inputs share keys, so equal keys meet within groups and across them. The
// output must be the first non-empty input's header, then exactly the staged merge of
// the records after each input's first.
TEST_P(RowweaveStagedHeaderTest, HeaderThenTheStagedMergeOfTheRest) {
  const StagedCase& c = GetParam();
  SCOPED_TRACE(c.what);
  MergeFolder folder;
  std::vector<ModelInput> rest(c.inputs);
  std::vector<std::string> paths;
  std::string header;
  for (int i = 0; i < c.inputs; ++i) {
    std::string text;
    if (i >= c.emptyUntil) {
      std::string own = "header of " + std::to_string(i) + ",v";
      if (header.empty()) header = own;
      text = own + "\n";
      for (int r = 0; i % 7 != 3 && r < 2; ++r) {
        std::string key = Key(r * 10 + i % 5);
        ModelRecord record{key + "," + std::to_string(i) + "." + std::to_string(r), key};
        rest[i].push_back(record);
        text += record.text + "\n";
      }
    }
    std::string bytes = c.wide ? Wide(text) : text;
    if (i == c.marked) bytes = (c.wide ? kWideMark : kUtf8Mark) + bytes;
    paths.push_back(folder.Input("in" + std::to_string(i) + ".csv", bytes));
  }
  std::string out = folder.File("out.csv");
  std::vector<std::string> args{folder.List(paths), out, "(1)", "/H"};
  if (c.wide) args.push_back("/W");
  twtest::RunResult run = RunRowweave(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string body = header + "\r\n" + ModelText(ModelStagedMerge(rest));
  if (c.wide) body = Wide(body);
  std::string mark = c.marked < 0 ? "" : c.wide ? kWideMark : kUtf8Mark;
  EXPECT_EQ(twtest::ReadFileBytes(out), mark + body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowweaveStagedHeaderTest,
    ::testing::Values(StagedCase{"an empty first input, the mark in the second group", 257, 1, 256,
                                 false},
                      StagedCase{"the whole first group empty", 300, 256, -1, false},
                      StagedCase{"wide, FF FE in the second group", 257, 0, 256, true}));

}  // namespace
