// Rowsift's command line end to end: usage, settings lines and their order, option
// spellings, and every command-line error with its message and exit status.
#include <filesystem>

#include "common/platform/files.h"
#include "tests/rowsift/rowsift_fixture.h"

namespace rowsifttest {
namespace {

const char* const kInput = "b,2\r\na,1\r\n";

TEST_F(RowsiftTest, TooFewArgumentsPrintTheUsageWithoutStamps) {
  std::string in = Write("in.csv", kInput);
  const std::vector<std::vector<std::string>> cases = {{}, {in}, {in, Path("out.csv")}};
  for (const auto& args : cases) {
    twtest::RunResult result = Run(args);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(twtest::MaskTimes(result.err).find(twtest::Console("□開始 T")), std::string::npos);
    EXPECT_NE(result.err.find("Rowsift"), std::string::npos) << "the manual's section";
    EXPECT_FALSE(Exists("out.csv"));
  }
}

TEST_F(RowsiftTest, SettingsLinesOfAPlainRun) {
  std::string in = Write("in.csv", kInput);
  twtest::RunResult result = Run({in, Path("out.csv"), "key(1)"});
  ASSERT_EQ(result.status, 0);
  std::vector<std::string> expected = {
      Message("◇入力ファイル名は %s です", in),
      Message("◇出力ファイル名は %s です", Path("out.csv")),
      Message("◇ソート条件[01]は 項目 01 の先頭 32 バイトを文字として昇順で ソートします"),
      Message("◇ソート用のメモリを 66KB使用します(A)"),
  };
  EXPECT_EQ(SettingsLines(result), expected);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Read("out.csv"), "a,1\r\nb,2\r\n");
}

TEST_F(RowsiftTest, SettingsLinesFollowTheWordOrder) {
  std::string in = Write("in.csv", Utf16(u"\ufeffb\tx\r\n"));
  std::string other = Path("other");
  plat::CreateFolder(other);
  // The byte-order mark switches on wide mode before the words; /W again prints
  // nothing; the folder and case lines, then keys with their delimiter line.
  twtest::RunResult result = Run(
      {in, "stdout", "/T", other, "/W", "-i", "key(2,4)attr(D;S)", "{0x09}", "key(1)attr(A;Z)"});
  ASSERT_EQ(result.status, 0) << twtest::MaskTimes(result.err);
  std::vector<std::string> expected = {
      Message("◇入力ファイル名は %s です", in),
      Message("◇標準出力に出力します"),
      Message("◇ワイド文字を扱います"),
      Message("◇ソート用の作業領域は %s です", other),
      Message("◇大文字・小文字の区別をします(/Iオプションは無効)"),
      Message("◇ソート条件[01]は 項目 02 の先頭 04 文字を文字として降順で ソートします"),
      Message("◇デリミタは\tです"),
      Message("◇ソート条件[02]は 項目 01 を実数として昇順で ソートします"),
      Message("◇ソート用のメモリを 66KB使用します(A)"),
  };
  EXPECT_EQ(SettingsLines(result), expected);
  EXPECT_EQ(result.out, "b\tx\r\n");
}

TEST_F(RowsiftTest, NarrowIgnoreCaseLineAndSplitKeyWords) {
  std::string in = Write("in.csv", kInput);
  twtest::RunResult split = Run({in, Path("out.csv"), "/I", "key(1,5)", "attr(D;I)"});
  twtest::RunResult whole = Run({in, Path("out.csv"), "/I", "key(1,5)attr(D;I)"});
  ASSERT_EQ(split.status, 0);
  std::vector<std::string> lines = SettingsLines(split);
  EXPECT_EQ(lines, SettingsLines(whole));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2], Message("◇大文字・小文字の区別はしません"));
  EXPECT_EQ(lines[3], Message("◇ソート条件[01]は 項目 01 を実数として降順で ソートします"));
}

// Every spelling of every option is accepted, in any case.
TEST_F(RowsiftTest, OptionSpellings) {
  std::string in = Write("in.csv", kInput);
  std::string folder = Path("w2");
  plat::CreateFolder(folder);
  const std::vector<std::vector<std::string>> words = {
      {"/W"},           {"-W"},           {"/Wide"},
      {"-wide"},        {"/M", "5"},      {"-m", "5"},
      {"/Mem", "2000"}, {"-MEM", "1"},    {"/T", folder},
      {"-t", folder},   {"/tmp", folder}, {"-Tmp", folder},
      {"/I"},           {"/i"},           {"-i"},
      {"-I"},           {"/M"},           {"/M", "/I", "/T", folder},
  };
  for (const auto& w : words) {
    std::vector<std::string> args = {in, Path("out.csv"), "key(1)"};
    args.insert(args.end(), w.begin(), w.end());
    twtest::RunResult result = Run(args);
    EXPECT_EQ(result.status, 0) << w[0] << "\n" << twtest::MaskTimes(result.err);
  }
  // A later memory or folder value overrides an earlier one.
  twtest::RunResult result = Run({in, Path("out.csv"), "key(1)", "/M", "3", "/M", "abc"});
  EXPECT_EQ(result.status, -1);
}

struct ErrorCase {
  const char* name;
  std::vector<std::string> words;  // after the input and out.csv
  const char* message;             // the error message
  const char* text;                // what fills its "%s"
};

TEST_F(RowsiftTest, CommandLineErrors) {
  const ErrorCase cases[] = {
      {"memory too large", {"key(1)", "/M", "2001"}, "メモリの指定\"%s\"に誤りがあります", "2001"},
      {"memory zero", {"key(1)", "/M", "0"}, "メモリの指定\"%s\"に誤りがあります", "0"},
      {"memory negative", {"key(1)", "-M", "-1"}, "メモリの指定\"%s\"に誤りがあります", "-1"},
      {"memory text", {"/Mem", "abc", "key(1)"}, "メモリの指定\"%s\"に誤りがあります", "abc"},
      {"no folder",
       {"key(1)", "/T", "nowhere-at-all"},
       "[%s] はディレクトリではありません",
       "nowhere-at-all"},
      {"no key", {"/I"}, "ソートキーの指定がありません", ""},
      {"delimiter only", {"{0x09}"}, "ソートキーの指定がありません", ""},
      {"range only", {"key(1-3)"}, "ソートキーの指定がありません", ""},
      {"zero field", {"key(0)"}, "\"%s\"の指定に誤りがあります", "(0)"},
      {"two attributes",
       {"key(1,10)attr(A;S)attr(D;S)"},
       "\"%s\"の指定に誤りがあります",
       "(1,10)[A;S][D;S]"},
      {"order word", {"key(1)attr(X)"}, "キーの昇順・降順の指定が誤っています", ""},
      {"type word", {"key(1)attr(A;Q)"}, "キーの比較タイプ指定が誤っています", ""},
      {"length",
       {"key(1,16385)"},
       "項目番号に対する長さの指定は1～16384の範囲で指定してください",
       ""},
  };
  std::string in = Write("in.csv", kInput);
  for (const ErrorCase& c : cases) {
    Write("out.csv", "old output");
    std::vector<std::string> args = {in, Path("out.csv")};
    args.insert(args.end(), c.words.begin(), c.words.end());
    twtest::RunResult result = Run(args);
    EXPECT_EQ(result.status, -1) << c.name;
    std::vector<std::string> lines = SettingsLines(result);
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.back(), ErrorLine(c.message, c.text)) << c.name;
    // A refused command line leaves an existing output exactly as it was.
    EXPECT_EQ(Read("out.csv"), "old output") << c.name;
    EXPECT_TRUE(WorkFolderEntries().empty()) << c.name;
  }
  EXPECT_EQ(Read("in.csv"), kInput);
}

TEST_F(RowsiftTest, InputErrors) {
  std::string missing = Path("missing.csv");
  twtest::RunResult result = Run({missing, Path("out.csv"), "key(1)"});
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(SettingsLines(result),
            (std::vector<std::string>{ErrorLine("\"%s\"は存在しません", missing)}));

  // A folder is no input; it is refused at once, naming it.
  result = Run({dir_.path(), Path("out.csv"), "key(1)"});
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(
      SettingsLines(result),
      (std::vector<std::string>{ErrorLine("\"%s\"は通常のファイルではありません", dir_.path())}));
  EXPECT_FALSE(Exists("out.csv"));
}

TEST_F(RowsiftTest, OutputThatCannotBeCreated) {
  std::string in = Write("in.csv", kInput);
  std::string out = Path("no-such-folder") + twtest::Sep() + "out.csv";
  twtest::RunResult result = Run({in, out, "key(1)"});
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(SettingsLines(result).back(), ErrorLine("不当なファイル\"%s\"です", out));
}

// The output is refused when it is the input under any name: the same spelling in
// other case, another spelling of the path, or a hard link. The input is untouched.
TEST_F(RowsiftTest, OutputThatIsTheInputIsRefused) {
  std::string in = Write("in.csv", kInput);
  std::string link = Path("link.csv");
  std::filesystem::create_hard_link(in, link);
  ScopedCurrentFolder here(dir_.path());
  const std::string dot = std::string(".") + twtest::Sep();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {in, Path("IN.CSV")},
      {in, in},
      {"in.csv", dot + "in.csv"},
      {dot + "in.csv", in},
      {in, link},
      {"in.csv", std::string("..") + twtest::Sep() +
                     std::filesystem::path(dir_.path()).filename().string() + twtest::Sep() +
                     "in.csv"},
  };
  for (const auto& c : cases) {
    twtest::RunResult result = Run({c.first, c.second, "key(1)"});
    EXPECT_EQ(result.status, -1) << c.second;
    std::vector<std::string> lines = SettingsLines(result);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), ErrorLine("入力ファイル\"%s\"と出力ファイルが同じです", c.first));
    EXPECT_EQ(Read("in.csv"), kInput);
    EXPECT_EQ(Read("link.csv"), kInput);
  }
  // Upper-case "STDOUT" is an ordinary file name.
  twtest::RunResult result = Run({"in.csv", "STDOUT", "key(1)"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Read("STDOUT"), "a,1\r\nb,2\r\n");
}

TEST_F(RowsiftTest, FirstLineEstimatesAndTheMemoryLine) {
  // An empty first line estimates records of one byte; the record table must still
  // fit the chunk, and the one chunk is the whole input.
  std::string content = "\n";
  for (int i = 0; i < 2000; ++i) content += std::to_string(i % 97 + 1) + ",x\r\n";
  std::string out = Sort(content, {"key(1)attr(A;I)", "/M", "1"});
  EXPECT_EQ(out.substr(0, 2), "\r\n");
  EXPECT_EQ(out.size(), content.size() + 1);  // the first line gets its CR
}

}  // namespace
}  // namespace rowsifttest
