// Tests of the conversion of key texts into column keys: accepted keys with their
// settings lines, and every refusal with its message.
#include "sortcore/columnkeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/testcapture.h"
#include "tests/support/testsupport.h"

namespace {

using twtest::CapturedReport;
using twtest::Console;
using twtest::MaskTimes;

// Parses a bracket-form text and converts it; the report text is kept in `report`.
int Convert(const std::string& text, bool wide, bool print, tw::ColumnKeySet* keys,
            std::string* report) {
  // The capture exists before the conversion runs, so both the settings lines and the errors
  // written during it appear in capture.Text().
  CapturedReport capture;
  auto table = std::make_unique<tw::KeySpecTable>();
  // Every text must parse, so the refusal cases test only the conversion.
  EXPECT_EQ(tw::ParseKeySpec(text.c_str(), table.get()), 0) << text;
  tw::ColumnKeyConversion how;
  how.wide = wide;
  how.printSettings = print;
  int result = tw::ConvertColumnKeys(*table, how, keys);
  *report = MaskTimes(capture.Text());
  return result;
}

TEST(ConvertColumnKeys, KeysWithSettingsLinesInBothWordings) {
  tw::ColumnKeySet keys;
  std::string report;
  // Both ends of the allowed range (1 and 65536) are accepted, and the case-insensitive words "a"
  // and "string" map to 'A' and 'S'.
  ASSERT_EQ(Convert("(5,3)[D;I](1,65536)[a;string](65536,1)[A;Z]", false, true, &keys, &report), 0);
  ASSERT_EQ(keys.count, 3);
  EXPECT_EQ(keys.keys[0].position, 5);
  EXPECT_EQ(keys.keys[0].length, 3);
  EXPECT_EQ(keys.keys[0].order, 'D');
  EXPECT_EQ(keys.keys[0].type, 'I');
  EXPECT_EQ(keys.keys[1].length, 65536);
  EXPECT_EQ(keys.keys[1].order, 'A');
  EXPECT_EQ(keys.keys[1].type, 'S');
  EXPECT_EQ(keys.keys[2].type, 'Z');
  // %02d pads 5 to "05" but prints 65536 in full. Types 'I' and 'Z' share the real-number wording.
  EXPECT_EQ(
      report,
      Console("◇ソート条件[01]は 05 カラム目から 03 バイトを実数として降順で ソートします\n"
              "◇ソート条件[02]は 01 カラム目から 65536 バイトを文字として昇順で ソートします\n"
              "◇ソート条件[03]は 65536 カラム目から 01 バイトを実数として昇順で ソートします\n"));

  // The same key with wide set switches the wording from columns and bytes to characters.
  ASSERT_EQ(Convert("(5,3)[D;I]", true, true, &keys, &report), 0);
  EXPECT_EQ(report,
            Console("◇ソート条件[01]は 05 文字目から 03 文字を実数として降順で ソートします\n"));
}

TEST(ConvertColumnKeys, SilentForTheMergeAndEndsAtARecordWithoutStart) {
  tw::ColumnKeySet keys;
  std::string report;
  // "(2-3)" has no start column, so the conversion ends there and "(4,5)" is never converted. With
  // printing off, nothing is written.
  ASSERT_EQ(Convert("(1,10)(2-3)(4,5)", false, false, &keys, &report), 0);
  EXPECT_EQ(keys.count, 1);
  EXPECT_EQ(report, "");
}

struct RefusalCase {
  const char* text;
  const char* message;
};

TEST(ConvertColumnKeys, RefusalsWithTheirMessages) {
  // "{0x09}(1,2)" is refused although a keyed record follows, because only the first record is
  // checked for a start column. "(1,10)(2)" passes the first-record checks and fails on its second
  // key's length of 0. 65537 is one above kMaxColumn.
  const std::vector<RefusalCase> cases = {
      {"(1-3)", "◆T 開始カラムが指定されていません\n"},
      {"{0x09}(1,2)", "◆T 開始カラムが指定されていません\n"},
      {"(3)", "◆T 比較する長さが指定されていません\n"},
      {"(1,10)(2)", "◆T カラムと長さの指定は1～65536の範囲で指定してください\n"},
      {"(65537,1)", "◆T カラムと長さの指定は1～65536の範囲で指定してください\n"},
      {"(1,65537)", "◆T カラムと長さの指定は1～65536の範囲で指定してください\n"},
      {"(1,2)[X;S]", "◆T キーの昇順・降順の指定が誤っています\n"},
      {"(1,2)[A;Q]", "◆T キーの比較タイプ指定が誤っています\n"},
  };
  for (const RefusalCase& c : cases) {
    tw::ColumnKeySet keys;
    std::string report;
    // Each case starts from a fresh key set and report, so an earlier case's keys cannot affect a
    // later one.
    EXPECT_EQ(Convert(c.text, false, false, &keys, &report), -1) << c.text;
    EXPECT_EQ(report, Console(c.message)) << c.text;
  }
}

}  // namespace
