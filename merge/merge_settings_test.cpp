// Tests of the merge command line: option words, the key text in bracket form and its
// conversion into Rowweave's keys, every refusal with its message, and the checks that
// keep the output from destroying the list file or an input.
#include "merge/merge_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/launcher.h"
#include "common/platform/files.h"
#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::Console;
using twtest::MaskTimes;
using twtest::TempFolder;
using twtest::WriteFileBytes;

// The error line of ReportError with its time masked.
std::string ErrorLine(const std::string& format, const std::string& text = "") {
  std::size_t slot = format.find("%s");
  std::string message = slot == std::string::npos ? Console(format.c_str())
                                                  : Console(format.substr(0, slot).c_str()) + text +
                                                        Console(format.substr(slot + 2).c_str());
  return Console("◆") + "T " + message + "\n";
}

class MergeSettingsTest : public ::testing::Test {
 protected:
  MergeSettingsTest()
      : list_(folder_.File("list.def")),
        input_(folder_.File("in.csv")),
        output_(folder_.File("out.csv")) {
    WriteFileBytes(input_, "a\r\n");
    WriteFileBytes(list_, input_ + "\r\n");
  }

  // Parses "Rowweave list output words..." and returns the status; stderr in report_.
  int Parse(const std::vector<std::string>& words, const std::string& output = "") {
    std::vector<std::string> all{"Rowweave", list_, output.empty() ? output_ : output};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : all) argv.push_back(&w[0]);
    twtest::CapturedReport capture;
    int status = tw::ParseMergeCommandLine(static_cast<int>(argv.size()), argv.data(),
                                           tw::ConvertRowweaveKeys, &settings_);
    report_ = MaskTimes(capture.Text());
    return status;
  }

  TempFolder folder_;
  std::string list_;
  std::string input_;
  std::string output_;
  tw::MergeSettings settings_;
  std::string report_;
};

TEST_F(MergeSettingsTest, AcceptedCommandLines) {
  struct Case {
    std::vector<std::string> words;
    int keyCount;
    int position, length;
    char order, type;
    unsigned char delimiter;
    bool wide;
    std::uint16_t mark;
    bool ignoreCase;
  };
  const Case cases[] = {
      {{"(2)"}, 1, 2, 32, 'A', 'S', ',', false, 0, false},
      {{"(2,8)[D;I]{|}"}, 1, 2, 8, 'D', 'I', '|', false, 0, false},
      {{"(2)[D;I]{0x09}"}, 1, 2, 32, 'D', 'I', '\t', false, 0, false},
      {{"(1,", "10)"}, 1, 1, 10, 'A', 'S', ',', false, 0, false},
      {{"(1, 10)"}, 1, 1, 10, 'A', 'S', ',', false, 0, false},
      {{"key(3,10)"}, 1, 3, 10, 'A', 'S', ',', false, 0, false},
      {{"(1,10)[D;S]"}, 1, 1, 10, 'D', 'S', ',', false, 0, false},
      {{"(1,10)(2-3)(4)"}, 1, 1, 10, 'A', 'S', ',', false, 0, false},
      {{"(1,10)(2)[d;z]"}, 2, 1, 10, 'A', 'S', ',', false, 0, false},
      {{"/WIDE", "(1)"}, 1, 1, 32, 'A', 'S', ',', true, 0xFEFF, false},
      {{"(1)", "-wide"}, 1, 1, 32, 'A', 'S', ',', true, 0xFEFF, false},
      {{"/W", "/Wide", "(1)"}, 1, 1, 32, 'A', 'S', ',', true, 0, false},
      {{"/Wide", "/w", "(1)"}, 1, 1, 32, 'A', 'S', ',', true, 0xFEFF, false},
      {{"/I", "(1)", "/W"}, 1, 1, 32, 'A', 'S', ',', true, 0, true},
      {{"-I", "(1)"}, 1, 1, 32, 'A', 'S', ',', false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    ASSERT_EQ(Parse(c.words), 0) << report_;
    EXPECT_EQ(report_, "");
    ASSERT_EQ(settings_.keys.count, c.keyCount);
    const tw::SortKey& key = settings_.keys.keys[0];
    EXPECT_EQ(key.position, c.position);
    EXPECT_EQ(key.length, c.length);
    EXPECT_EQ(key.order, c.order);
    EXPECT_EQ(key.type, c.type);
    EXPECT_EQ(settings_.keys.delimiter, c.delimiter);
    EXPECT_EQ(settings_.wide, c.wide);
    EXPECT_EQ(settings_.byteOrderMark, c.mark);
    EXPECT_EQ(settings_.ignoreCase, c.ignoreCase);
    EXPECT_EQ(settings_.listPath, list_);
    EXPECT_EQ(settings_.outputPath, output_);
  }
  ASSERT_EQ(Parse({"(1,10)(2)[d;z]"}), 0);
  EXPECT_EQ(settings_.keys.keys[1].order, 'D');
  EXPECT_EQ(settings_.keys.keys[1].type, 'Z');
  EXPECT_EQ(settings_.keys.keyAreaSize, 18);
  ASSERT_EQ(Parse({"/W", "(1,10)(2)"}), 0);
  EXPECT_EQ(settings_.keys.keyAreaSize, 20 + 64);
}

// Started by our own program (the token in the environment and after the hand-off
// word), the words after "/Counts", "/Shown" and "/ParentOutput" are taken whole,
// spaces and all, and never join the key text; "/Shown" names the hand-off's output in
// messages.
TEST_F(MergeSettingsTest, CountsAndShownTakeTheirNextWordWhole) {
  twtest::ScopedEnv token(tw::kHandOffTokenVariable, "t0k3n");
  ASSERT_EQ(Parse({"(1)", "/Counts", "c d.txt", "-shown", "my out (1).csv", "(2)", "/Handoff",
                   "t0k3n", "/ParentOutput", "p q"}),
            0)
      << report_;
  EXPECT_EQ(settings_.countsPath, "c d.txt");
  EXPECT_EQ(settings_.shownOutputName, "my out (1).csv");
  EXPECT_EQ(settings_.parentOutputPath, "p q");
  EXPECT_EQ(settings_.keys.count, 2);
  EXPECT_TRUE(settings_.handOff);
  ASSERT_EQ(Parse({"(1)"}), 0);
  EXPECT_EQ(settings_.shownOutputName, "");
}

// Typed by a user (no token, or another one), the internal words are stray words: a
// warning each, and neither they nor the word after "/Counts", "/Shown" or
// "/ParentOutput" change anything or join the key text.
TEST_F(MergeSettingsTest, InternalWordsWithoutTheTokenAreStray) {
  struct Case {
    const char* environment;  // the token in the environment, or null
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {nullptr, {"(1)", "/Counts", "in1.csv", "/Handoff"}},
      {nullptr, {"(1)", "-shown", "x", "/ParentOutput", "in1.csv"}},
      {nullptr, {"/Handoff", "(1)"}},
      {"right", {"(1)", "/Counts", "in1.csv", "/Handoff", "wrong"}},
      {"right", {"(1)", "/Handoff", "(2)"}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<twtest::ScopedEnv> token;
    if (c.environment != nullptr) {
      token = std::make_unique<twtest::ScopedEnv>(tw::kHandOffTokenVariable, c.environment);
    }
    const int parsed = Parse(c.words);
    EXPECT_FALSE(settings_.handOff) << c.words[1];
    EXPECT_EQ(settings_.countsPath, "") << c.words[1];
    EXPECT_EQ(settings_.shownOutputName, "") << c.words[1];
    EXPECT_EQ(settings_.parentOutputPath, "") << c.words[1];
    EXPECT_NE(report_.find(twtest::Console("は知らないオプションなので無視します")),
              std::string::npos)
        << c.words[1];
    if (std::string(c.words.back()) == "(2)") {
      EXPECT_EQ(parsed, 0);
      EXPECT_EQ(settings_.keys.count, 2);
    } else if (parsed == 0) {
      EXPECT_EQ(settings_.keys.count, 1) << c.words[1];
    }
  }
}

// The header option is an option word in any spelling and place, never part of the key
// text: key words around it still join into one key text.
TEST_F(MergeSettingsTest, HeaderOptionIsAnOptionWordAnywhere) {
  struct Case {
    std::vector<std::string> words;
    bool header;
    std::string keyText;
  };
  const Case cases[] = {
      {{"(1)"}, false, "(1)"},
      {{"/H", "(1)"}, true, "(1)"},
      {{"(1)", "-h"}, true, "(1)"},
      {{"/header", "(2,8)[D;I]"}, true, "(2,8)[D;I]"},
      {{"(1,", "-HEADER", "10)"}, true, "(1,10)"},
      {{"(1) /H /W"}, true, "(1)"},
      {{"/I", "(1)", "/Header", "/W"}, true, "(1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    ASSERT_EQ(Parse(c.words), 0) << report_;
    EXPECT_EQ(report_, "");
    EXPECT_EQ(settings_.header, c.header);
    EXPECT_EQ(settings_.keyText, c.keyText);
    ASSERT_EQ(settings_.keys.count, 1);
  }
  // Other words that merely begin like it are no option: they are reported, left out,
  // and alone they are no key.
  EXPECT_EQ(Parse({"/Head"}), -1);
  EXPECT_EQ(report_, Console("◇\"/Head\"は知らないオプションなので無視します\n") +
                         ErrorLine("マージキーの指定がありません"));
  EXPECT_EQ(Parse({"/H"}), -1);
  EXPECT_EQ(report_, ErrorLine("マージキーの指定がありません"));
}

TEST_F(MergeSettingsTest, RefusedKeyTexts) {
  struct Case {
    std::vector<std::string> words;
    std::string expected;
  };
  const std::string range =
      ErrorLine("項目番号に対する長さの指定は1～16384の範囲で指定してください");
  const std::string noKey = ErrorLine("マージキーの指定がありません");
  const Case cases[] = {
      {{"/W", "/I"}, noKey},
      {{}, noKey},
      {{"(1-3)"}, noKey},
      {{"{0x09}(1,10)"}, noKey},
      {{"(16385)"}, range},
      {{"(3,20000)"}, range},
      {{"(3,0)"}, ErrorLine("\"%s\"の指定に誤りがあります", "(3,0)")},
      {{"key(1,10)attr(D,S)"}, ErrorLine("\"%s\"の指定に誤りがあります", "key(1,10)attr(D,S)")},
      {{"(1,10)[X]"}, ErrorLine("キーの昇順・降順の指定が誤っています")},
      {{"(1,10)[A;Q]"}, ErrorLine("キーの比較タイプ指定が誤っています")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.words), -1);
    EXPECT_EQ(report_, c.expected);
  }
}

TEST_F(MergeSettingsTest, MissingListAndUncreatableOutputAreRefused) {
  std::string missing = folder_.File("missing.def");
  list_ = missing;
  EXPECT_EQ(Parse({"(1)"}), -1);
  EXPECT_EQ(report_, ErrorLine("\"%s\"は存在しません", missing));

  list_ = folder_.File("list.def");
  std::string badOutput = folder_.File("no-such-folder") + twtest::Sep() + "out.csv";
  EXPECT_EQ(Parse({"(1)"}, badOutput), -1);
  EXPECT_EQ(report_, ErrorLine("不当なファイル\"%s\"です", badOutput));
  EXPECT_EQ(Parse({"(1)"}, folder_.path()), -1);  // a folder is no output file
}

TEST_F(MergeSettingsTest, OutputThatIsTheListOrAnInputIsRefusedAndKept) {
  std::string same = ErrorLine("入力ファイル\"%s\"と出力ファイルが同じです", list_);
  std::string upper = list_.substr(0, list_.size() - 8) + "LIST.DEF";
  std::string otherSpelling = folder_.path() + twtest::Sep() + "." + twtest::Sep() + "list.def";
  for (const std::string& output : {list_, upper, otherSpelling}) {
    EXPECT_EQ(Parse({"(1)"}, output), -1) << output;
    EXPECT_EQ(report_, same);
  }
  std::string inputSpelling = folder_.path() + twtest::Sep() + "." + twtest::Sep() + "in.csv";
  for (const std::string& output : {input_, inputSpelling}) {
    EXPECT_EQ(Parse({"(1)"}, output), -1) << output;
    EXPECT_EQ(report_, ErrorLine("入力ファイル\"%s\"と出力ファイルが同じです", input_));
  }
  EXPECT_EQ(twtest::ReadFileBytes(list_), input_ + "\r\n");
  EXPECT_EQ(twtest::ReadFileBytes(input_), "a\r\n");
}

TEST_F(MergeSettingsTest, ReadingTheCommandLineLeavesAnOldOutputAlone) {
  WriteFileBytes(output_, "old");
  ASSERT_EQ(Parse({"(1)"}), 0);
  EXPECT_EQ(twtest::ReadFileBytes(output_), "old");
  // A refused key text leaves it as well, and no temporary file beside it.
  ASSERT_EQ(Parse({"(0)"}), -1);
  EXPECT_EQ(twtest::ReadFileBytes(output_), "old");
  std::vector<std::string> names;
  ASSERT_TRUE(plat::ListFolder(folder_.path(), &names));
  for (const std::string& name : names) EXPECT_EQ(name.find(".tarnwick-"), std::string::npos);
}

}  // namespace
