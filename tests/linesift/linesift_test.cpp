// End-to-end tests of Linesift: whole lines and column keys, line ends, wide input,
// standard output, sorts of many runs, and the ways a run fails. Every run must leave
// its work folder empty.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/platform/process.h"
#include "tests/linesift/linesift_fixture.h"

namespace {

using namespace std::string_literals;
using linetest::CrLf;
using linetest::ErrorLine;
using linetest::HasLine;
using linetest::RunLinesift;
using linetest::SortFolder;
using linetest::Wide;
using linetest::WideCrLf;

// One Linesift run of the table: the input bytes go to in.txt, the words follow the input and
// output paths on the command line, and expected is compared byte for byte with the output file,
// with what labelling any failure.
struct SortCase {
  const char* what;
  std::string input;
  std::vector<std::string> words;  // after the input and output arguments
  std::string expected;            // the output file
};

// Every expected output ends each line with CR LF, whatever ends the input used and even when its
// last line had none. Wide outputs carry the two-byte mark only when the input did, so the case
// that chooses wide text by /W alone expects no mark.
std::vector<SortCase> SortCases() {
  const std::string bom = "\xFF\xFE";
  // Worked examples from the table. With key(3,2) the keys of xxb1, yya and zzb0 are b1, a and b0,
  // and q, too short to reach column 3, has a key of padding zeros, so q comes first, then yya,
  // zzb0 and xxb1. With (1,1)(2,1)[D], lines are ordered by their first byte ascending and then by
  // their second byte descending, giving a2x, a1z, b2w, b1y. Under attr(A;I), abc falls between
  // -7.5 and +3, where a value of zero would.
  return {
      {"LF, CR LF and no final line end",
       "pear\r\napple\nfoo\tbar\nfoo\nBanana\r\n\nzeta",
       {},
       CrLf({"", "Banana", "apple", "foo", "foo\tbar", "pear", "zeta"})},
      {"a CR inside a line is data", "b\rx\na\r\r\n", {}, CrLf({"a\r", "b\rx"})},
      {"Shift_JIS bytes compare unsigned", "\x82\xA0\nz\n", {}, CrLf({"z", "\x82\xA0"})},
      {"ignore case", "Banana\napple\nCherry\n", {"/I"}, CrLf({"apple", "Banana", "Cherry"})},
      {"case counts without it",
       "Banana\napple\nCherry\n",
       {},
       CrLf({"Banana", "Cherry", "apple"})},
      {"column key", "xxb1\nyya\nzzb0\nq\n", {"key(3,2)"}, CrLf({"q", "yya", "zzb0", "xxb1"})},
      {"key past the end of short lines",
       "abcdzz\nabc\nabcd\nab\nabcdaa\n",
       {"(5,3)"},
       CrLf({"ab", "abc", "abcd", "abcdaa", "abcdzz"})},
      {"key past the end, descending",
       "abcdzz\nabc\nabcd\nab\nabcdaa\n",
       {"(5,3)[D]"},
       CrLf({"abcdzz", "abcdaa", "abcd", "abc", "ab"})},
      {"I key",
       "1,000\n+3\n 12\n-7.5\nabc\n",
       {"key(1,6)attr(A;I)"},
       CrLf({"-7.5", "abc", "+3", " 12", "1,000"})},
      {"Z key, descending, key words in pieces",
       "1,000\n+3\n 12\n-7.5\nabc\n",
       {"key(1,", "6)", "attr(D;Z)"},
       CrLf({"1,000", " 12", "+3", "abc", "-7.5"})},
      {"two keys", "a2x\nb1y\na1z\nb2w\n", {"(1,1)(2,1)[D]"}, CrLf({"a2x", "a1z", "b2w", "b1y"})},
      {"ignore case on a column key", "xB\nya\nzC\n", {"(2,1)", "-i"}, CrLf({"ya", "xB", "zC"})},
      {"wide with a byte-order mark",
       bom + Wide(u"c\r\nA\r\nb"),
       {},
       bom + WideCrLf({u"A", u"b", u"c"})},
      {"wide ignore case has no effect",
       bom + Wide(u"b\na\nB\nA\n"),
       {"/I"},
       bom + WideCrLf({u"A", u"B", u"a", u"b"})},
      {"wide by the option, no mark",
       Wide(u"\u3044\n\u3042\r\nz\n"),
       {"/W"},
       WideCrLf({u"z", u"\u3042", u"\u3044"})},
      {"wide column key counts units",
       bom + Wide(u"\u3042b\nxa\n\u3044c\n"),
       {"(2,1)"},
       bom + WideCrLf({u"xa", u"\u3042b", u"\u3044c"})},
      {"a number key reads each line's own number, however long",
       "apple     120\nbanana    1,050\ncherry    98\ndate      1,200.5\neggplant  7.25\n"
       "fig       7\n",
       {"key(11,12)attr(A;I)"},
       CrLf({"fig       7", "eggplant  7.25", "cherry    98", "apple     120", "banana    1,050",
             "date      1,200.5"})},
      {"the same in wide text",
       bom + Wide(u"apple     120\nbanana    1,050\ncherry    98\ndate      1,200.5\n"
                  u"eggplant  7.25\nfig       7\n"),
       {"key(11,12)attr(A;I)"},
       bom + WideCrLf({u"fig       7", u"eggplant  7.25", u"cherry    98", u"apple     120",
                       u"banana    1,050", u"date      1,200.5"})},
      {"NUL bytes in a key meet the zeros that pad a shorter line (behind a tied first key)",
       "00000004\0b\n00000001\0\0a\n00000003\n00000002\0\n"s,
       {"key(1,1)key(9,3)key(1,8)"},
       CrLf({"00000002\0"s, "00000003", "00000001\0\0a"s, "00000004\0b"s})},
      {"the same in wide text",
       bom + Wide(u"00000004\0b\n00000001\0\0a\n00000003\n00000002\0\n"s),
       {"key(1,1)key(9,3)key(1,8)"},
       bom + WideCrLf({u"00000002\0"s, u"00000003", u"00000001\0\0a"s, u"00000004\0b"s})},
      {"ignore case keeps the second byte of katakana: sony, apple, sakura",
       "\x83\x5C\x83\x6A\x81\x5B\n\x83\x41\x83\x62\x83\x76\x83\x8B\n\x83\x54\x83\x4E\x83\x89\n",
       {"/I"},
       CrLf({"\x83\x41\x83\x62\x83\x76\x83\x8B", "\x83\x54\x83\x4E\x83\x89",
             "\x83\x5C\x83\x6A\x81\x5B"})},
      {"ignore case: katakana A before DI",
       "\x83\x61\n\x83\x41\n",
       {"/I"},
       CrLf({"\x83\x41", "\x83\x61"})},
      {"ignore case on a key that starts on a second byte",
       "xB\nx_\n\x83\x41\nxa\n",
       {"(2,1)", "/I"},
       CrLf({"\x83\x41", "x_", "xa", "xB"})},
      {"wide katakana under ignore case compare exactly",
       bom + Wide(u"\u30BD\u30CB\u30FC\n\u30A2\u30C3\u30D7\u30EB\n\u30B5\u30AF\u30E9\n"),
       {"/I"},
       bom + WideCrLf({u"\u30A2\u30C3\u30D7\u30EB", u"\u30B5\u30AF\u30E9", u"\u30BD\u30CB\u30FC"})},
  };
}

// Each case gets a fresh SortFolder, so the work-folder check at the end sees only what this one
// run left behind.
TEST(Linesift, SortsByWholeLinesAndColumnKeys) {
  for (const SortCase& c : SortCases()) {
    SortFolder folder;
    std::string in = folder.Write("in.txt", c.input);
    std::string out = folder.File("out.txt");
    std::vector<std::string> args = {in, out};
    // The case's words go after the two file names, which is where the sorter expects its options
    // and keys.
    args.insert(args.end(), c.words.begin(), c.words.end());
    twtest::RunResult r = RunLinesift(args);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_EQ(twtest::ReadFileBytes(out), c.expected) << c.what;
    // Standard output stays empty when the output is a named file; the messages go to the error
    // stream.
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_TRUE(folder.WorkEntries().empty()) << c.what;
  }
}

// The whole error stream is compared. MaskTimes turns the times into T, and Console converts the
// expected text to the console encoding, so both sides are in one form.
TEST(Linesift, SettingsLinesAndStamps) {
  SortFolder folder;
  std::string in = folder.Write("in.txt", "b\na\n");
  std::string out = folder.File("out.txt");
  twtest::RunResult r = RunLinesift({in, out, "(1,2)[D]"});
  EXPECT_EQ(r.status, 0);
  // The key line reports the (1,2)[D] key as column 01, length 02 and descending.
  std::string expected = "□開始 T\n◇入力ファイル名は " + in + " です\n◇出力ファイル名は " + out +
                         " です\n◇ソート条件[01]は 01 カラム目から 02 バイトを文字として降順で "
                         "ソートします\n◇ソート用のメモリを 1KB使用します(A)\n□終了 T\n";
  EXPECT_EQ(twtest::MaskTimes(r.err), twtest::Console(expected.c_str()));
}

TEST(Linesift, StandardOutputNarrowAndWide) {
  SortFolder folder;
  std::string in = folder.Write("in.txt", "b\r\na\n");
  // The output name stdout sends the sorted lines to standard output instead of creating a file of
  // that name, as the check two lines below confirms.
  twtest::RunResult r = RunLinesift({in, "stdout"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, CrLf({"a", "b"}));
  EXPECT_FALSE(twtest::FileExists(folder.File("stdout")));

  // Wide lines reach standard output as code page 932; a character without a CP932
  // form becomes one space.
  std::string wide = folder.Write("wide.txt", "\xFF\xFE" + Wide(u"\u3046\n\u3042\u00E9\n\u3044"));
  // The wide lines are ordered by their UTF-16 units, 0x3042 before 0x3044 before 0x3046, and only
  // then converted, so the converted lines keep that order.
  r = RunLinesift({wide, "stdout"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, CrLf({"\x82\xA0 ", "\x82\xA2", "\x82\xA4"}));
  EXPECT_TRUE(folder.WorkEntries().empty());
}

// About 2,600,000 bytes of lines: a budget of 1 MB makes three runs or more.
std::vector<std::string> ManyLines(std::mt19937* random) {
  // The alphabet includes a tab, a CR and two high bytes, so the random lines carry CRs inside
  // them and bytes that must compare as unsigned.
  return linetest::RandomLines(random, 120000, 40, "abcdefgh \t\r0123456789\x81\xFF");
}

// Splits text at LF and drops one CR only when it stands right before an LF. A CR at the very end
// of text without an LF stays data, and a last piece without an LF is still a line. For example,
// "a\r\nb\r" gives a and b\r, and text ending in LF gives no empty last line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t end = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(start, end - start);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = lf == std::string::npos ? text.size() : lf + 1;
  }
  return lines;
}

// The /M 1 budget forces several runs and a merge. The result must equal a reference sort of the
// same lines done in one piece, both to a file and to standard output, where the lower-case /m is
// accepted too.
TEST(Linesift, ManyRunsMergeToTheSameResultAsOneChunk) {
  SortFolder folder;
  std::mt19937 random(11);
  std::vector<std::string> lines = ManyLines(&random);
  std::string text = linetest::WithMixedLineEnds(lines, &random, true);
  std::string in = folder.Write("in.txt", text);
  // The expected lines are taken back out of the written text, so they are the lines as the line
  // ends in the text make them.
  std::string expected = CrLf(linetest::SortedLines(LinesOf(text)));

  std::string out = folder.File("out.txt");
  twtest::RunResult r = RunLinesift({in, out, "/M", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out), expected));
  EXPECT_TRUE(folder.WorkEntries().empty());

  r = RunLinesift({in, "stdout", "/m", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(linetest::SameBytes(r.out, expected));
  EXPECT_FALSE(twtest::FileExists(folder.File("stdout")));
  EXPECT_TRUE(folder.WorkEntries().empty());
}

// The work folder that TMP names (set in this test process, as every test of this
// program sets it) is the one the runs are written to: a recording stand-in in
// Lineweave's place reads the list of runs while they exist. Under Wine, a TMP set
// in the Linux environment would not reach the program; this one must.
TEST(Linesift, TheRunsAreWrittenInTheWorkFolderThatTmpNames) {
  // Linesift is copied into a bin folder of its own, and the recorder is placed beside it under
  // Lineweave's file name, so the merge program Linesift finds there is the recorder.
  SortFolder folder;
  std::mt19937 random(17);
  std::string in = folder.Write("in.txt", CrLf(ManyLines(&random)));
  const std::string bin = folder.File("bin");
  ASSERT_TRUE(plat::CreateFolder(bin));
  const std::string linesift = bin + twtest::Sep() + twtest::ProgramFileName("Linesift");
  std::filesystem::copy_file(twtest::ProgramPath("Linesift"), linesift);
  std::filesystem::path own(plat::OwnProgramPath());
  std::filesystem::copy_file(own.parent_path() / twtest::ProgramFileName("rowsift_merge_recorder"),
                             bin + twtest::Sep() + twtest::ProgramFileName("Lineweave"));
  const std::string log = folder.File("recorder.log");
  // ScopedEnv sets the log path for the recorder for the length of this test.
  twtest::ScopedEnv logEnv("ROWSIFT_RECORDER_LOG", log);

  twtest::RunResult r = twtest::RunProgram(linesift, {in, folder.File("out.txt"), "/M", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = twtest::ReadFileBytes(log);
  const std::size_t mark = text.find("--list--\n");
  ASSERT_NE(mark, std::string::npos) << "the merge stand-in did not run";
  // The 9 skips the length of the marker text, leaving one run path per line.
  const std::vector<std::string> runs = LinesOf(text.substr(mark + 9));
  // Two runs or more show that the 1 MB budget really did split the input.
  ASSERT_GE(runs.size(), 2u);
  for (const std::string& run : runs) {
    // rfind with a start position of 0 tests for a prefix: each run must lie directly in the work
    // folder and carry the Tarnwick- name.
    EXPECT_EQ(run.rfind(folder.work() + twtest::Sep() + "Tarnwick-", 0), 0u) << run;
  }
  EXPECT_TRUE(folder.WorkEntries().empty());
}

// A work folder whose name holds a space is taken as one word, also by the merge.
TEST(Linesift, AWorkFolderWithASpace) {
  SortFolder folder;
  std::mt19937 random(13);
  std::vector<std::string> lines = ManyLines(&random);
  std::string text = linetest::WithMixedLineEnds(lines, &random, true);
  std::string in = folder.Write("in.txt", text);
  const std::string work = folder.File("my work");
  ASSERT_TRUE(plat::CreateFolder(work));
  std::string out = folder.File("out.txt");
  // The work folder is named with /T. Because its name holds a space, it must stay one word when
  // it is passed on to the merge, or the runs would not be found.
  twtest::RunResult r = RunLinesift({in, out, "/T", work, "/M", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      linetest::SameBytes(twtest::ReadFileBytes(out), CrLf(linetest::SortedLines(LinesOf(text)))));
  std::vector<std::string> left;
  plat::ListFolder(work, &left);
  EXPECT_TRUE(left.empty());
}

// The lines are 70,000 of 8 units each, between 0x3041 and 0x3060. With CR LF that makes 20 bytes
// a line and 1,400,000 bytes in all, over the 1 MB budget, so several runs are merged. /I has no
// effect on wide text, so a plain code-unit std::sort is the reference, and the output must start
// with exactly one mark.
TEST(Linesift, ManyWideRunsKeepOneByteOrderMark) {
  SortFolder folder;
  std::vector<std::u16string> lines;
  std::mt19937 random(5);
  std::uniform_int_distribution<int> unit(0x3041, 0x3060);
  std::string text = "\xFF\xFE";
  std::vector<std::u16string> sorted;
  for (int i = 0; i < 70000; ++i) {
    std::u16string line;
    for (int k = 0; k < 8; ++k) line += static_cast<char16_t>(unit(random));
    text += Wide(line + u"\r\n");
    sorted.push_back(line);
  }
  std::sort(sorted.begin(), sorted.end());
  std::string in = folder.Write("in.txt", text);
  std::string out = folder.File("out.txt");
  twtest::RunResult r = RunLinesift({in, out, "/M", "1", "/I"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out), "\xFF\xFE" + WideCrLf(sorted)));
  EXPECT_TRUE(folder.WorkEntries().empty());
}

// More runs than one merge pass takes: a budget of 1 MB and lines of 3 bytes fill the
// line tables after 65,536 lines, so 17,000,000 lines make 260 runs, which Lineweave
// merges in two stages. The output is checked by line counts and order (a reference
// sort of so many lines would take more memory than the test should), and the same
// with /U.
TEST(Linesift, MoreRunsThanOneMergePassTakes) {
  // Skipped unless heavy tests are enabled.
  if (!twtest::HeavyTestsEnabled()) GTEST_SKIP() << "a heavy case";
  SortFolder folder;
  std::mt19937 random(23);
  std::uniform_int_distribution<int> letter(0, 25);
  const std::size_t lineCount = 17000000;
  // Each three-letter line is counted under its base-26 value. For example, abc counts under
  // (0*26+1)*26+2 = 28, so the 17,576 slots cover every line that can occur.
  std::vector<std::size_t> counts(26 * 26 * 26, 0);
  std::string text;
  text.reserve(lineCount * 4);
  for (std::size_t i = 0; i < lineCount; ++i) {
    int a = letter(random), b = letter(random), c = letter(random);
    ++counts[(a * 26 + b) * 26 + c];
    text += static_cast<char>('a' + a);
    text += static_cast<char>('a' + b);
    text += static_cast<char>('a' + c);
    text += '\n';
  }
  std::string in = folder.Write("in.txt", text);
  text.clear();
  std::string out = folder.File("out.txt");
  twtest::RunResult r = RunLinesift({in, out, "/M", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string got = twtest::ReadFileBytes(out);
  // Each input line is 4 bytes with its LF and each output line is 5 bytes with CR LF, so the size
  // alone shows that no line was lost or added.
  ASSERT_EQ(got.size(), lineCount * 5);
  std::vector<std::size_t> seen(counts.size(), 0);
  int previous = -1;
  // The output is walked in 5-byte steps. A value that never decreases shows the order, and seen
  // equal to counts shows that each line came out exactly as often as it went in.
  for (std::size_t at = 0; at < got.size(); at += 5) {
    ASSERT_EQ(got.compare(at + 3, 2, "\r\n"), 0) << "at byte " << at;
    int value = ((got[at] - 'a') * 26 + (got[at + 1] - 'a')) * 26 + (got[at + 2] - 'a');
    ASSERT_GE(value, previous) << "out of order at byte " << at;
    previous = value;
    ++seen[static_cast<std::size_t>(value)];
  }
  EXPECT_EQ(seen, counts);
  EXPECT_TRUE(folder.WorkEntries().empty());

  // With /U every line once: each run drops its own repeats, the staged merge (its
  // groups' children too) the rest, and the count line tells the totals of them all.
  r = RunLinesift({in, out, "/M", "1", "/U"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  std::size_t distinct = 0;
  // The /U reference holds each value with a nonzero count once, in value order. Dividing by 676,
  // then by 26 modulo 26, then modulo 26 turns the value back into its letters, so 28 gives a, b
  // and c.
  for (std::size_t value = 0; value < counts.size(); ++value) {
    if (counts[value] == 0) continue;
    ++distinct;
    expected += static_cast<char>('a' + value / 676);
    expected += static_cast<char>('a' + value / 26 % 26);
    expected += static_cast<char>('a' + value % 26);
    expected += "\r\n";
  }
  EXPECT_TRUE(twtest::ReadFileBytes(out) == expected);
  // The count line must report the distinct lines as written and all the rest, lineCount minus
  // distinct, as dropped.
  EXPECT_TRUE(HasLine(r.err, twtest::Console("◇") + std::to_string(distinct) +
                                 twtest::Console(" 件を出力し、キーの等しい ") +
                                 std::to_string(lineCount - distinct) +
                                 twtest::Console(" 件を除きました")))
      << r.err;
  EXPECT_TRUE(folder.WorkEntries().empty());
}

TEST(Linesift, TooFewArgumentsPrintTheUsageWithoutStamps) {
  // With one argument Linesift fails with -1 and prints its usage. It writes no start or end
  // stamp, since no run began.
  twtest::RunResult r = RunLinesift({"only-one.txt"});
  EXPECT_EQ(r.status, -1);
  EXPECT_FALSE(HasLine(r.err, twtest::Console("□開始 T")));
  EXPECT_FALSE(HasLine(r.err, twtest::Console("□終了 T")));
  // The usage text is Linesift's section of the manual.
  EXPECT_NE(r.err.find(twtest::Console("【キー指定】")), std::string::npos);
}

TEST(Linesift, ALineTooLongFailsAndKeepsTheOldOutput) {
  SortFolder folder;
  // A line of 65,536 bytes is one over the limit. The run ends with status 1 and the end stamp,
  // and the existing output file keeps its bytes.
  std::string in = folder.Write("in.txt", "a\n" + std::string(65536, 'x') + "\nb\n");
  std::string out = folder.Write("out.txt", "old output");
  twtest::RunResult r = RunLinesift({in, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("最大レコード長[65535]を越えています")));
  EXPECT_TRUE(HasLine(r.err, twtest::Console("□終了 T")));
  EXPECT_EQ(twtest::ReadFileBytes(out), "old output");
  EXPECT_TRUE(folder.WorkEntries().empty());

  // 65,535 bytes and a CR LF are accepted.
  std::string longest(65535, 'y');
  // The file is rewritten at the same path, so in still names it.
  folder.Write("in.txt", longest + "\r\na\r\n");
  r = RunLinesift({in, out});
  EXPECT_EQ(r.status, 0) << r.err;
  // The 65,535-byte line sorts after a because y is greater than a.
  EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out), CrLf({"a", longest})));
}

TEST(Linesift, CommandLineErrorsEndWithMinusOne) {
  SortFolder folder;
  std::string in = folder.Write("in.txt", "a\n");
  // The path goes through a "." folder, so it names the input file by another spelling. The run is
  // refused with -1 before anything is written, and the input keeps its bytes.
  std::string dotted = folder.path() + twtest::Sep() + "." + twtest::Sep() + "in.txt";
  twtest::RunResult r = RunLinesift({in, dotted});
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("入力ファイル\"%s\"と出力ファイルが同じです", in)));
  EXPECT_EQ(twtest::ReadFileBytes(in), "a\n");

  // (3) gives a start column but no length, which is a command-line error ending with -1.
  r = RunLinesift({in, folder.File("out.txt"), "(3)"});
  EXPECT_EQ(r.status, -1);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("比較する長さが指定されていません")));
  EXPECT_TRUE(folder.WorkEntries().empty());
}

TEST(Linesift, AMissingMergeProgramFailsWithoutOutput) {
  SortFolder folder;
  // A copy of Linesift alone in a folder of its own (made by the build): its merge
  // program is not beside it.
  std::string tests = twtest::BinDir() + twtest::Sep() + ".." + twtest::Sep() + "tests";
  // This copy has no merge program beside it. ManyLines with /M 1 needs more than one run, so a
  // merge is required, and the run fails with status 1, writes no output file and leaves the work
  // folder empty.
  std::string program = tests + twtest::Sep() + "linesift-alone" + twtest::Sep() +
                        twtest::ProgramFileName("Linesift");
  ASSERT_TRUE(twtest::FileExists(program)) << program;
  std::mt19937 random(3);
  std::string in = folder.Write("in.txt", CrLf(ManyLines(&random)));
  std::string out = folder.File("out.txt");
  twtest::RunResult r = twtest::RunProgram(program, {in, out, "/M", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(HasLine(
      r.err, ErrorLine("マージプログラム\"%s\"が存在しません", linetest::LineweaveFileName())))
      << r.err;
  EXPECT_FALSE(twtest::FileExists(out));
  EXPECT_TRUE(folder.WorkEntries().empty());
}

}  // namespace
