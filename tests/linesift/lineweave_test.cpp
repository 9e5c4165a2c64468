// End-to-end tests of Lineweave: whole lines and column keys across inputs, line ends,
// long lines, wide text, the header option and the UTF-8 mark, staged merges of more
// than 256 inputs, and refusals.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/linesift/linesift_fixture.h"

namespace {

using namespace std::string_literals;
using linetest::CrLf;
using linetest::ErrorLine;
using linetest::HasLine;
using linetest::RunLineweave;
using linetest::SortFolder;
using linetest::Wide;
using linetest::WideCrLf;

// The inputs are written as in0.txt, in1.txt and so on, and list.def names them one per CR LF line
// in the same order.
struct MergeCase {
  const char* what;
  std::vector<std::string> inputs;  // the bytes of each input, in list order
  std::vector<std::string> words;   // key words and options
  std::string expected;
};

std::vector<MergeCase> MergeCases() {
  // The mark is prepended to the wide inputs. An output starts with it when any input has it or
  // when /Wide is given.
  const std::string bom = "\xFF\xFE";
  // Worked examples from the table. Under (3,5), abcdxyz has the key cdxyz and abcd has only cd,
  // so abcd comes first. Under (1,4)[A;I], 3xyz reads 3 and 12ab reads 12, so 3xyz comes first
  // even though 1 is below 3 as a byte. In the list-order case, input 0's two x1 lines and input
  // 1's one give three x1 lines out.
  return {
      {"a line that begins another sorts first, whatever follows",
       {"foo\tbar\r\n", "foo\r\n"},
       {},
       CrLf({"foo", "foo\tbar"})},
      {"a last line without line end equals the same line with CR LF",
       {"abc", "abc\r\n"},
       {},
       CrLf({"abc", "abc"})},
      {"equal lines go out in list order, one per input and cycle",
       {"x1\r\nx1\r\n", "x1\r\n"},
       {"/I"},
       CrLf({"x1", "x1", "x1"})},
      {"ignore case makes ABC and abc equal: the earlier input first",
       {"abc\r\n", "ABC\r\nabd\r\n"},
       {"/I"},
       CrLf({"abc", "ABC", "abd"})},
      {"without it ABC sorts first",
       {"abc\r\n", "ABC\r\nabd\r\n"},
       {},
       CrLf({"ABC", "abc", "abd"})},
      {"a CR inside a line is kept", {"a\rz\n", "a\n"}, {}, CrLf({"a", "a\rz"})},
      {"key (3,5) stops behind the shorter line",
       {"abcdxyz\r\n", "abcd\r\n"},
       {"(3,5)"},
       CrLf({"abcd", "abcdxyz"})},
      {"key past the end of the short line",
       {"abcdefg\n", "ab\n"},
       {"(5,3)"},
       CrLf({"ab", "abcdefg"})},
      {"key past the end, descending",
       {"ab\n", "abcdefg\n"},
       {"(5,3)[D;S]"},
       CrLf({"abcdefg", "ab"})},
      {"numbers I and Z alike", {"3xyz\n", "12ab\n"}, {"(1,4)[A;I]"}, CrLf({"3xyz", "12ab"})},
      {"an empty line before every longer line", {"\tx\n", "\n"}, {"(1,1)"}, CrLf({"", "\tx"})},
      {"quotes mean nothing", {"\"b\nc\"\n", "\"a\n"}, {}, CrLf({"\"a", "\"b", "c\""})},
      {"wide, with a mark from an input",
       {bom + Wide(u"b\r\n"), Wide(u"a\r\nc")},
       {"/W"},
       bom + WideCrLf({u"a", u"b", u"c"})},
      {"wide inputs of odd length: the last byte is completed with 00, as Linesift does",
       {bom + Wide(u"b\r\n") + "d", "\n", Wide(u"a\r\n") + "\xE9"},
       {"/W"},
       bom + WideCrLf({u"", u"a", u"b", u"d", u"\u00e9"})},
      {"wide with /Wide and case",
       {Wide(u"a\r\n"), Wide(u"A\r\n")},
       {"/Wide", "/I"},
       bom + WideCrLf({u"A", u"a"})},
      {"a number key reads each line's own number, however long",
       {"fig       7\r\ncherry    98\r\nbanana    1,050\r\n",
        "eggplant  7.25\r\napple     120\r\ndate      1,200.5\r\n"},
       {"(11,12)[A;I]"},
       CrLf({"fig       7", "eggplant  7.25", "cherry    98", "apple     120", "banana    1,050",
             "date      1,200.5"})},
      {"NUL bytes in a key compare as Linesift compares them",
       {"00000003\r\n00000004\0b\r\n"s, "00000002\0\r\n00000001\0\0a\r\n"s},
       {"(9,3)(1,8)"},
       CrLf({"00000002\0"s, "00000003", "00000001\0\0a"s, "00000004\0b"s})},
      {"the same in wide text",
       {bom + Wide(u"00000003\r\n00000004\0b\r\n"s), Wide(u"00000002\0\r\n00000001\0\0a\r\n"s)},
       {"(9,3)(1,8)", "/W"},
       bom + WideCrLf({u"00000002\0"s, u"00000003", u"00000001\0\0a"s, u"00000004\0b"s})},
      {"ignore case keeps the second byte of katakana",
       {"\x83\x41\x83\x62\x83\x76\x83\x8B\r\n\x83\x5C\x83\x6A\x81\x5B\r\n",
        "\x83\x54\x83\x4E\x83\x89\r\n"},
       {"/I"},
       CrLf({"\x83\x41\x83\x62\x83\x76\x83\x8B", "\x83\x54\x83\x4E\x83\x89",
             "\x83\x5C\x83\x6A\x81\x5B"})},
      {"ignore case on a key that starts on a second byte",
       {"\x83\x41\r\nxa\r\nxB\r\n", "x_\r\n"},
       {"(2,1)", "/I"},
       CrLf({"\x83\x41", "x_", "xa", "xB"})},
  };
}

// Header option: the first line of the first input that has one on top, unsorted;
// the first line of every input out of the merge. The UTF-8 mark: once at the start
// of the output, and ignore-case folding of UTF-8 text.
std::vector<MergeCase> HeaderAndMarkCases() {
  // The same mark as in the wide cases is used here.
  const std::string bom = "\xFF\xFE";
  const std::string utf8 = "\xEF\xBB\xBF";
  const std::string a = "\xE3\x81\x82";  // あ in UTF-8; 82 is a Shift_JIS lead byte
  // Worked examples from the table. Without the UTF-8 mark, the 0x82 at the end of a is read as a
  // lead byte, so the letter after it counts as a second byte and keeps its case, and the A line
  // sorts first. When every input is empty, the output is empty, with no header and no mark.
  return {
      {"one input, whole lines", {"title\na\nb\n"}, {"/H"}, CrLf({"title", "a", "b"})},
      {"several inputs: one header, the others dropped",
       {"T1\nb\nd\n", "T2\na\nc\n", "T3\ne"},
       {"-h"},
       CrLf({"T1", "a", "b", "c", "d", "e"})},
      {"an input of only a header", {"T1\n", "T2\nb\n", "T3\na\n"}, {"/H"}, CrLf({"T1", "a", "b"})},
      {"an empty first input: the header from the next",
       {"", "T2\nb\n", "T3\na\n"},
       {"/Header"},
       CrLf({"T2", "a", "b"})},
      {"every input empty", {"", ""}, {"/H"}, ""},
      {"a header that would sort last, longer than every line",
       {"zzzz zzzz zzzz zzzz\nb\n", "yyyy\na\n"},
       {"/H"},
       CrLf({"zzzz zzzz zzzz zzzz", "a", "b"})},
      {"column keys, descending: a header that would sort last",
       {"#0 header\nxc\nxa\n", "#1\nxb\n"},
       {"(2,1)[D]", "/H"},
       CrLf({"#0 header", "xc", "xb", "xa"})},
      {"the option between key words",
       {"T\n2b\n", "U\n1a\n"},
       {"(1,", "/H", "1)"},
       CrLf({"T", "1a", "2b"})},
      {"wide: the header in UTF-16",
       {Wide(u"T1\r\nb\r\n"), bom + Wide(u"T2\r\na\r\n")},
       {"/W", "/H"},
       bom + WideCrLf({u"T1", u"a", u"b"})},
      {"wide, no mark",
       {Wide(u"T1\nb"), Wide(u"T2\na")},
       {"/W", "/H"},
       WideCrLf({u"T1", u"a", u"b"})},
      {"wide, only marks: the mark alone", {bom, bom}, {"/W", "/H"}, bom},
      {"the mark of one input: once, at the start; the first line after it by its bytes",
       {utf8 + "b\nd\n", "a\nc\n", utf8 + "e\n"},
       {},
       utf8 + CrLf({"a", "b", "c", "d", "e"})},
      {"the mark, then the header",
       {"", utf8 + "T\nb\n", "T2\na\n"},
       {"/H"},
       utf8 + CrLf({"T", "a", "b"})},
      {"ignore case folds a letter after a UTF-8 character",
       {a + "a\n", utf8 + a + "A\n"},
       {"/I"},
       utf8 + CrLf({a + "a", a + "A"})},
      {"the same on a column key",
       {a + "a\n", utf8 + a + "A\n"},
       {"(1,4)", "/I"},
       utf8 + CrLf({a + "a", a + "A"})},
      {"without a mark the Shift_JIS rule",
       {a + "a\n", a + "A\n"},
       {"/I"},
       CrLf({a + "A", a + "a"})},
  };
}

// Lineweave prints nothing on success, so an empty error stream is part of each check, unlike
// Linesift with its stamps.
void CheckMerge(const MergeCase& c) {
  SortFolder folder;
  std::string list;
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    // Write returns the full path, so the list holds absolute paths, each ending in CR LF.
    list += folder.Write("in" + std::to_string(i) + ".txt", c.inputs[i]) + "\r\n";
  }
  std::string listPath = folder.Write("list.def", list);
  std::string out = folder.File("out.txt");
  std::vector<std::string> args = {listPath, out};
  args.insert(args.end(), c.words.begin(), c.words.end());
  twtest::RunResult r = RunLineweave(args);
  EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
  EXPECT_EQ(twtest::ReadFileBytes(out), c.expected) << c.what;
  EXPECT_EQ(r.err, "") << c.what;
}

TEST(Lineweave, MergesAsLinesiftOrders) {
  for (const MergeCase& c : MergeCases()) CheckMerge(c);
}

TEST(Lineweave, HeaderOptionAndUtf8Mark) {
  for (const MergeCase& c : HeaderAndMarkCases()) CheckMerge(c);
}

// A staged merge with the header option: every group output begins with its header
// (and the mark of its inputs), the final pass keeps the first and drops the others.
TEST(Lineweave, StagedMergeKeepsOneHeaderAndTheMark) {
  // Of the 257 inputs, input 0 is empty, each i with i%5 == 2 holds only its header, and input 256
  // starts with the UTF-8 mark. For example, i = 1 gives H1, k1-1 and m1-1, while i = 2 gives H2
  // alone. The expected output is the mark, then H1 from the first input that has a header, then
  // every other line sorted.
  const std::string utf8 = "\xEF\xBB\xBF";
  SortFolder folder;
  std::vector<std::string> rest;
  std::string list;
  for (int i = 0; i < 257; ++i) {
    std::string text;
    if (i > 0) {
      std::vector<std::string> lines = {"H" + std::to_string(i)};
      if (i % 5 != 2) {
        lines.push_back("k" + std::to_string(i % 7) + "-" + std::to_string(i));
        lines.push_back("m" + std::to_string(i % 3) + "-" + std::to_string(i));
        rest.insert(rest.end(), lines.begin() + 1, lines.end());
      }
      text = (i == 256 ? utf8 : "") + CrLf(lines);
    }
    list += folder.Write("in" + std::to_string(i) + ".txt", text) + "\r\n";
  }
  std::string listPath = folder.Write("list.def", list);
  // The listing taken before the run, compared with the one taken after with out.txt removed,
  // shows that the group outputs of the staged merge were all deleted.
  std::vector<std::string> before = folder.Entries();
  std::string out = folder.File("out.txt");
  twtest::RunResult r = RunLineweave({listPath, out, "/H"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out),
                                  utf8 + CrLf({"H1"}) + CrLf(linetest::SortedLines(rest))));
  std::vector<std::string> after = folder.Entries();
  after.erase(std::remove(after.begin(), after.end(), "out.txt"), after.end());
  EXPECT_EQ(after, before);
}

// The stable order, the unique option and the order check of Lineweave: equal lines
// (under the keys, or whole) of several inputs, and an input with a line out of order.
TEST(Lineweave, StableUniqueAndTheOrderCheck) {
  SortFolder folder;
  // Both inputs hold lines whose first two bytes are equal, and b holds one whole line twice.
  std::string a = folder.Write("a.txt", CrLf({"k1 a1", "k1 a2", "k2 a3"}));
  std::string b = folder.Write("b.txt", CrLf({"k1 b1", "k3 b2", "k3 b2"}));
  std::string list = folder.Write("list.def", a + "\r\n" + b + "\r\n");
  std::string out = folder.File("out.txt");
  const std::string settingsLine =
      twtest::Console("◇キーの等しいレコードは最初の1件だけを出力します\n");
  auto countLine = [](int written, int dropped) {
    return twtest::Console("◇") + std::to_string(written) +
           twtest::Console(" 件を出力し、キーの等しい ") + std::to_string(dropped) +
           twtest::Console(" 件を除きました\n");
  };
  const struct {
    std::vector<std::string> words;
    std::string expected;
    std::string err;
  } cases[] = {
      {{"(1,2)"}, CrLf({"k1 a1", "k1 b1", "k1 a2", "k2 a3", "k3 b2", "k3 b2"}), ""},
      {{"(1,2)", "/S"}, CrLf({"k1 a1", "k1 a2", "k1 b1", "k2 a3", "k3 b2", "k3 b2"}), ""},
      {{"(1,2)", "/U"}, CrLf({"k1 a1", "k2 a3", "k3 b2"}), settingsLine + countLine(3, 3)},
      {{"-unique", "-S"},
       CrLf({"k1 a1", "k1 a2", "k1 b1", "k2 a3", "k3 b2"}),
       settingsLine + countLine(5, 1)},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {list, out};
    args.insert(args.end(), c.words.begin(), c.words.end());
    twtest::RunResult r = RunLineweave(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Writing to the same out for every case tests that each run replaces the file completely.
    EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out), c.expected)) << c.words[0];
    EXPECT_EQ(r.err, c.err) << c.words[0];
  }
  // A line before the line it follows: the input and the line's number, status 1, and
  // the output as it was.
  std::string bad = folder.Write("bad.txt", CrLf({"k1", "k3", "k2"}));
  std::string badList = folder.Write("bad.def", a + "\r\n" + bad + "\r\n");
  twtest::WriteFileBytes(out, "old");
  twtest::RunResult r = RunLineweave({badList, out, "(1,2)"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(twtest::MaskTimes(r.err),
            twtest::Console("◆") + "T \"" + bad + "\"" +
                twtest::Console("の 3 番目のレコードが並び順になっていません\n"));
  EXPECT_EQ(twtest::ReadFileBytes(out), "old");
}

TEST(Lineweave, ALongLineIsNeverSplit) {
  SortFolder folder;
  // The 200,000-byte line is far over Linesift's 65,535-byte limit, yet Lineweave must keep it
  // whole and in its place between a and n.
  std::string longLine(200000, 'm');
  std::string a = folder.Write("a.txt", "a\r\n" + longLine + "\r\nz\r\n");
  std::string b = folder.Write("b.txt", "n\r\n");
  std::string list = folder.Write("list.def", a + "\r\n" + b + "\r\n");
  std::string out = folder.File("out.txt");
  twtest::RunResult r = RunLineweave({list, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out), CrLf({"a", longLine, "n", "z"})));
}

// 257 inputs (two groups) and, in the heavy runs, 600 (three groups): the staged merge
// gives the order of one merge, and leaves nothing of its own behind.
TEST(Lineweave, StagedMergesOfManyInputs) {
  // Counts above 256 need a staged merge: 257 gives two groups, and 600, run only in heavy runs,
  // gives three.
  std::vector<int> counts = {257};
  if (twtest::HeavyTestsEnabled()) counts.push_back(600);
  for (int count : counts) {
    for (bool keys : {false, true}) {
      SortFolder folder;
      std::vector<std::string> all;
      std::string list;
      for (int i = 0; i < count; ++i) {
        // Each input sorted by itself; lines of different inputs interleave.
        std::vector<std::string> lines = {"k" + std::to_string(i % 7) + "-" + std::to_string(i),
                                          "m" + std::to_string(i % 5) + "-" + std::to_string(i)};
        all.insert(all.end(), lines.begin(), lines.end());
        list += folder.Write("in" + std::to_string(i) + ".txt", CrLf(lines)) + "\r\n";
      }
      std::string listPath = folder.Write("list.def", list);
      std::vector<std::string> before = folder.Entries();
      std::string out = folder.File("out.txt");
      std::vector<std::string> args = {listPath, out};
      if (keys) args.push_back("(1,2)");
      twtest::RunResult r = RunLineweave(args);
      EXPECT_EQ(r.status, 0) << r.err;
      std::string got = twtest::ReadFileBytes(out);
      if (!keys) {
        EXPECT_TRUE(linetest::SameBytes(got, CrLf(linetest::SortedLines(all)))) << count;
      } else {
        // Key (1,2): lines ordered by their first two bytes; every line kept.
        std::vector<std::string> lines;
        std::size_t start = 0;
        // The output ends every line with CR LF, so the split ends exactly at the end of got.
        while (start < got.size()) {
          std::size_t end = got.find("\r\n", start);
          lines.push_back(got.substr(start, end - start));
          start = end + 2;
        }
        // Only the two-byte key has to be in order, since lines with an equal key may come from
        // any input. Sorting the lines afterwards and comparing them with all shows that each line
        // was kept once.
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                                   [](const std::string& x, const std::string& y) {
                                     return x.substr(0, 2) < y.substr(0, 2);
                                   }))
            << count;
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, linetest::SortedLines(all)) << count;
      }
      std::vector<std::string> after = folder.Entries();
      after.erase(std::remove(after.begin(), after.end(), "out.txt"), after.end());
      EXPECT_EQ(after, before) << count;
    }
  }
}

TEST(Lineweave, Refusals) {
  SortFolder folder;
  std::string a = folder.Write("a.txt", "a\r\n");
  std::string list = folder.Write("list.def", a + "\r\n");
  std::string out = folder.File("out.txt");

  // A list without an output name is a command-line error.
  twtest::RunResult r = RunLineweave({list});
  EXPECT_EQ(r.status, -1);

  r = RunLineweave({list, out, "(4)"});
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("比較する長さが指定されていません")));

  r = RunLineweave({list, out, "(1-2)"});
  EXPECT_TRUE(HasLine(r.err, ErrorLine("開始カラムが指定されていません")));

  // 65537 is one past the allowed range of 1 to 65536.
  r = RunLineweave({list, out, "(65537,1)"});
  EXPECT_TRUE(HasLine(r.err, ErrorLine("カラムと長さの指定は1～65536の範囲で指定してください")));

  // The output must not be the list or one of its inputs, by any spelling.
  std::string dotted = folder.path() + twtest::Sep() + "." + twtest::Sep() + "a.txt";
  // An output that is one of the inputs under another spelling is refused with -1, and the input
  // keeps its bytes.
  r = RunLineweave({list, dotted});
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("入力ファイル\"%s\"と出力ファイルが同じです", a)));
  EXPECT_EQ(twtest::ReadFileBytes(a), "a\r\n");

  // An output name that differs from the list's name only in letter case is refused too, and the
  // list keeps its bytes.
  r = RunLineweave({list, folder.File("LIST.DEF")});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(twtest::ReadFileBytes(list), a + "\r\n");

  // A missing input fails the merge after the command line: status 1, no output.
  std::string missing = folder.File("missing.txt");
  std::string badList = folder.Write("bad.def", a + "\r\n" + missing + "\r\n");
  // The command line is valid, so the failure comes from the merge itself: status 1, and no output
  // file is created.
  r = RunLineweave({badList, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"は存在しません", missing)));
  EXPECT_FALSE(twtest::FileExists(out));
}

}  // namespace
