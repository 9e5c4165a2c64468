// Tests of the texts a page computes: values at a key, key definitions, and the
// shown and full commands in both styles (Windows and POSIX shell).
#include "siftguide/commandline.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform/process.h"
#include "tests/support/testsupport.h"

namespace guide {
namespace {

// Builds a sample from one line with no character-code mark, its fields counted at ",", so the CSV
// cases below can ask for field n of the same line.
InputSample SampleOf(const std::string& line) {
  InputSample sample;
  sample.characterCode = kNoMark;
  sample.line = line;
  sample.fieldCount = CountSampleFields(line, ',');
  return sample;
}

// The field and length are box texts exactly as typed, so empty, zero-padded and over-long texts
// can be tried; value is the expected shown text.
struct CsvValueCase {
  std::string field;
  std::string length;
  std::string value;
};

// Field 4 holds 35 digits; field 5 is "テスト" in code page 932.
const std::string kCsvLine =
    "abc,\"x,y\",,12345678901234567890123456789012345,\x83\x65\x83\x58\x83\x67";

// Traced: field "1" with an empty length reads the length as 0, which becomes 32, giving "abc";
// field "3" is empty and shows "NULL"; field "6" does not exist, so the lookup fails and gives
// empty; field "0" returns empty before any lookup; "2" with length 1 gives "x", so the enclosing
// quotes of "x,y" are not counted.
const CsvValueCase kCsvValueCases[] = {
    {"1", "", "abc"},
    {"2", "1", "x"},
    {"2", "32", "x,y"},
    {"3", "32", "NULL"},
    {"4", "", "12345678901234567890123456789012"},  // a numeric key shows 32 bytes
    {"4", "0", "12345678901234567890123456789012"},
    {"4", "40", "12345678901234567890123456789012345"},
    {"5", "3", "\x83\x65\x83"},  // the cut counts bytes
    {"6", "32", ""},
    {"0", "32", ""},
    {"", "32", ""},
    {"00000001", "32", ""},  // eight characters read as seven: "0000000"
    {"0000001", "32", "abc"},
};

class CsvSampleKeyValueTest : public ::testing::TestWithParam<CsvValueCase> {};

TEST_P(CsvSampleKeyValueTest, ShowsTheFieldCutToTheKeyLength) {
  const CsvValueCase& c = GetParam();
  // The delimiter is passed again here; SampleOf only used it to count fields.
  EXPECT_EQ(CsvSampleKeyValue(c.field, c.length, SampleOf(kCsvLine), ','), c.value);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvSampleKeyValueTest, ::testing::ValuesIn(kCsvValueCases));

TEST(CsvSampleKeyValue, NothingWithoutASample) {
  // A default sample has an empty line, so the function returns before it reads the length.
  EXPECT_EQ(CsvSampleKeyValue("1", "32", InputSample(), ','), "");
}

TEST(TextSampleKeyValue, ShowsTheColumnsWithinTheRecordLength) {
  const InputSample sample = SampleOf("0123456789abcd  efgh");  // 20 bytes
  // Start 15 with length 6 ends exactly at byte 20; length 7 would reach byte 21, past the line,
  // so the column lookup fails and the result is empty.
  EXPECT_EQ(TextSampleKeyValue("15", "6", sample), "  efgh");
  EXPECT_EQ(TextSampleKeyValue("15", "7", sample), "");
  EXPECT_EQ(TextSampleKeyValue("1", "20", sample), sample.line);
  EXPECT_EQ(TextSampleKeyValue("0", "5", sample), "");
  // Unlike the CSV page, an empty length here stays 0 and gives nothing; no default of 32 applies.
  EXPECT_EQ(TextSampleKeyValue("3", "", sample), "");
  EXPECT_EQ(TextSampleKeyValue("", "3", sample), "");
  EXPECT_EQ(TextSampleKeyValue("1", "1", InputSample()), "");
  // At most 255 bytes are shown.
  const InputSample wide = SampleOf(std::string(400, 'w'));
  // The 300 requested bytes exist in the 400-byte line, but the value is cut to
  // kMaxDefinitionBytes.
  EXPECT_EQ(TextSampleKeyValue("1", "300", wide), std::string(255, 'w'));
}

struct DefinitionCase {
  PageKind page;
  std::string start;
  std::string length;
  std::string value;
  KeyOrder order;
  KeyType type;
  std::string definition;
};

constexpr KeyOrder kUp = KeyOrder::kAscending;
constexpr KeyOrder kDown = KeyOrder::kDescending;
constexpr PageKind kCsv = PageKind::kCsv;
constexpr PageKind kText = PageKind::kText;

// On the CSV page a character key whose length reads as 0 ("" or "00") gets 32, and a number key
// drops the length; other texts are kept as typed ("03", "010"), since the length is read as a
// number only to check for zero. The text page always writes start and length. An empty value
// gives an empty definition, and an ascending character key has no attr part.
const DefinitionCase kDefinitionCases[] = {
    {kCsv, "3", "10", "v", kUp, KeyType::kCharacter, "key(3,10)"},
    {kCsv, "3", "10", "v", kDown, KeyType::kCharacter, "key(3,10)attr(d)"},
    {kCsv, "5", "", "v", kDown, KeyType::kNumber, "key(5)attr(d;i)"},
    {kCsv, "2", "", "v", kUp, KeyType::kCommaNumber, "key(2)attr(a;z)"},
    {kCsv, "3", "", "v", kUp, KeyType::kCharacter, "key(3,32)"},
    {kCsv, "3", "00", "v", kUp, KeyType::kCharacter, "key(3,32)"},
    {kCsv, "03", "010", "v", kUp, KeyType::kCharacter, "key(03,010)"},
    {kCsv, "3", "10", "", kUp, KeyType::kCharacter, ""},
    {kText, "11", "8", "v", kUp, KeyType::kCharacter, "key(11,8)"},
    {kText, "11", "8", "v", kDown, KeyType::kCharacter, "key(11,8)attr(d)"},
    {kText, "11", "8", "v", kDown, KeyType::kNumber, "key(11,8)attr(d;i)"},
    {kText, "11", "8", "v", kUp, KeyType::kCommaNumber, "key(11,8)attr(a;z)"},
    {kText, "11", "8", "", kUp, KeyType::kCharacter, ""},
};

class BuildKeyDefinitionTest : public ::testing::TestWithParam<DefinitionCase> {};

TEST_P(BuildKeyDefinitionTest, WritesTheKeyText) {
  const DefinitionCase& c = GetParam();
  EXPECT_EQ(BuildKeyDefinition(c.page, c.start, c.length, c.value, c.order, c.type), c.definition);
}

INSTANTIATE_TEST_SUITE_P(Keys, BuildKeyDefinitionTest, ::testing::ValuesIn(kDefinitionCases));

// Sets TEMP (and TMP, the sort programs' default) for one test and restores them.
class WorkFolderEnvironment {
 public:
  // Each variable's earlier state (set or not, and its value) is saved before it is overwritten,
  // so the destructor can put back exactly what was there.
  explicit WorkFolderEnvironment(const std::string& folder) {
    for (const char* name : {"TEMP", "TMP"}) {
      std::string value;
      saved_.push_back({name, plat::GetEnvironmentValue(name, &value), value});
      plat::SetEnvironmentValue(name, folder);
    }
  }
  ~WorkFolderEnvironment() {
    for (const Saved& s : saved_) {
      if (s.set) {
        // A variable that was unset before is removed, not set to an empty value, so later tests
        // see no TEMP or TMP.
        plat::SetEnvironmentValue(s.name, s.value);
      } else {
        plat::UnsetEnvironmentValue(s.name);
      }
    }
  }

 private:
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// Wide is set, so "/W" appears; the delimiter "09" is not the default "2C", so "{0x09}" appears;
// the work folder equals the TEMP that the tests set, so no "/T" piece is written.
WizardForm ExampleForm() {
  WizardForm form;
  form.input = "C:\\data\\sales.csv";
  form.output = "C:\\data\\sales_153012.csv";
  form.keys = {"key(3,10)", "key(5)attr(d;i)"};
  form.wide = true;
  form.memory = "512";
  form.workFolder = "C:\\Temp";
  form.ignoreCase = true;
  form.hexDelimiter = "09";
  return form;
}

TEST(BuildCommand, TheDescribedExampleInBothForms) {
  // With TEMP set to "C:\Temp", DefaultWizardWorkFolder matches form.workFolder, and the shown
  // command has no "/T".
  WorkFolderEnvironment temp("C:\\Temp");
  const WizardForm form = ExampleForm();
  EXPECT_EQ(BuildShownCommand(kCsv, form, CommandStyle::kWindows),
            "Rowsift.exe sales.csv sales_153012.csv key(3,10) key(5)attr(d;i) /W /M 512 /I "
            "{0x09}");
  // The program folder ends in its separator and is joined to the program name, and the result is
  // quoted as one word because it holds a space.
  CommandContext context{CommandStyle::kWindows, "C:\\Program Files\\Tarnwick\\"};
  EXPECT_EQ(BuildFullCommand(kCsv, form, context),
            "\"C:\\Program Files\\Tarnwick\\Rowsift.exe\" \"C:\\data\\sales.csv\" "
            "\"C:\\data\\sales_153012.csv\" key(3,10) key(5)attr(d;i) /W /M 512 /I {0x09}");
  // The text page has no delimiter piece.
  EXPECT_EQ(BuildShownCommand(kText, form, CommandStyle::kWindows),
            "Linesift.exe sales.csv sales_153012.csv key(3,10) key(5)attr(d;i) /W /M 512 /I");
}

struct PieceCase {
  const char* what;
  void (*change)(WizardForm*);
  std::string shownTail;  // the shown command after "Rowsift.exe a.csv b.csv"
};

// Each case changes one field of the base form below. Traced: "0512" reads as 512; a trailing
// backslash is dropped, so "C:\Temp\" equals TEMP and gives no "/T"; the comparison is exact, so
// "c:\temp" differs; an emptied folder still gives "/T" with an empty quoted word; "2c" matches
// "2C" ignoring case and so is left out.
const PieceCase kPieceCases[] = {
    {"nothing set", [](WizardForm*) {}, ""},
    {"memory 0", [](WizardForm* f) { f->memory = "0"; }, ""},
    {"memory with a leading zero", [](WizardForm* f) { f->memory = "0512"; }, " /M 512"},
    {"work folder with a trailing backslash", [](WizardForm* f) { f->workFolder = "C:\\Temp\\"; },
     ""},
    {"work folder differing in case", [](WizardForm* f) { f->workFolder = "c:\\temp"; },
     " /T \"c:\\temp\""},
    {"emptied work folder", [](WizardForm* f) { f->workFolder = ""; }, " /T \"\""},
    {"other work folder, its trailing backslash dropped",
     [](WizardForm* f) { f->workFolder = "D:\\Work\\"; }, " /T \"D:\\Work\""},
    // 表 ソ 能 十 予 end in 0x5C in code page 932: the last character stays whole.
    {"work folder ending in a trail byte 0x5C",
     [](WizardForm* f) { f->workFolder = "C:\\\x8D\xEC\x8B\xC6\x83\x5C"; },
     " /T \"C:\\\x8D\xEC\x8B\xC6\x83\x5C\""},
    {"work folder ending in 0x5C and a backslash",
     [](WizardForm* f) { f->workFolder = "D:\\wk \x95\x5C\\"; }, " /T \"D:\\wk \x95\x5C\""},
    {"work folder ending in 0x5C twice",
     [](WizardForm* f) { f->workFolder = "D:\\\x94\x5C\x8F\x5C"; }, " /T \"D:\\\x94\x5C\x8F\x5C\""},
    {"delimiter 2c", [](WizardForm* f) { f->hexDelimiter = "2c"; }, ""},
    {"delimiter 7c", [](WizardForm* f) { f->hexDelimiter = "7c"; }, " {0x7c}"},
    {"empty key texts are left out",
     [](WizardForm* f) {
       // Empty key texts are skipped, with no extra blank for them.
       f->keys = {"", "key(1,4)", ""};
     },
     " key(1,4)"},
    {"all pieces in their order",
     [](WizardForm* f) {
       // Sets every option at once to pin down the order: keys, /W, /M, /T, /I, delimiter, /H, /U.
       f->keys = {"key(2,3)"};
       f->wide = true;
       f->memory = "9";
       f->workFolder = "W";
       f->ignoreCase = true;
       f->hexDelimiter = "3B";
       f->header = true;
       f->unique = true;
     },
     " key(2,3) /W /M 9 /T \"W\" /I {0x3B} /H /U"},
    {"UTF-8 text", [](WizardForm* f) { f->utf8 = true; }, " /UTF8"},
    {"UTF-8 is no word for wide text",
     [](WizardForm* f) {
       // With wide text set, the UTF-8 box adds nothing.
       f->utf8 = true;
       f->wide = true;
     },
     " /W"},
    {"header row", [](WizardForm* f) { f->header = true; }, " /H"},
    {"duplicates dropped", [](WizardForm* f) { f->unique = true; }, " /U"},
};

class CommandPiecesTest : public ::testing::TestWithParam<PieceCase> {};

TEST_P(CommandPiecesTest, AddsEachPieceOnlyWhenItsConditionHolds) {
  const PieceCase& c = GetParam();
  // The base form has the default work folder and the default delimiter, so "nothing set" gives
  // just the program and the two file names.
  WorkFolderEnvironment temp("C:\\Temp");
  WizardForm form;
  form.input = "C:\\in\\a.csv";
  form.output = "b.csv";
  form.workFolder = "C:\\Temp";
  form.hexDelimiter = "2C";
  c.change(&form);
  EXPECT_EQ(BuildShownCommand(kCsv, form, CommandStyle::kWindows),
            "Rowsift.exe a.csv b.csv" + c.shownTail)
      << c.what;
  // The tail is the same in both forms because both commands share OptionPieces, and on Windows
  // the plain words are left unchanged.
  EXPECT_EQ(BuildFullCommand(kCsv, form, CommandContext{CommandStyle::kWindows, ".\\"}),
            "\".\\Rowsift.exe\" \"C:\\in\\a.csv\" \"b.csv\"" + c.shownTail)
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(Pieces, CommandPiecesTest, ::testing::ValuesIn(kPieceCases));

TEST(BuildCommand, EmptyFilesStillGiveTheirWords) {
  WorkFolderEnvironment temp("T");
  WizardForm form;
  form.workFolder = "T";
  form.hexDelimiter = "2C";
  // Empty names still give their words: on Windows they stay empty, leaving two blanks, while
  // ShellWord counts an empty word as unsafe and writes ''.
  EXPECT_EQ(BuildShownCommand(kCsv, form, CommandStyle::kWindows), "Rowsift.exe  ");
  EXPECT_EQ(BuildFullCommand(kText, form, CommandContext{CommandStyle::kWindows, "C:\\T\\"}),
            "\"C:\\T\\Linesift.exe\" \"\" \"\"");
  EXPECT_EQ(BuildShownCommand(kCsv, form, CommandStyle::kPosixShell), "Rowsift '' ''");
}

TEST(BuildCommand, TheFileNamePartFollowsTheShiftJisRuleOnWindows) {
  WorkFolderEnvironment temp("T");
  WizardForm form;
  // The folder ends in a trail byte 0x5C followed by a real backslash; only the real one counts as
  // a separator, so the file name part is "in.csv".
  form.input = "C:\\\x95\x5C\\in.csv";  // "表" ends in the byte of "\"
  form.output = "\x95\x5C.csv";
  form.workFolder = "T";
  form.hexDelimiter = "2C";
  EXPECT_EQ(BuildShownCommand(kCsv, form, CommandStyle::kWindows),
            "Rowsift.exe in.csv \x95\x5C.csv");
}

TEST(BuildCommand, PosixWordsAreQuotedForTheShell) {
  WorkFolderEnvironment temp("/tmp");
  WizardForm form = ExampleForm();
  form.input = "/home/u/my sales.csv";
  form.output = "/home/u/it's.csv";
  form.workFolder = "/tmp/";
  CommandContext context{CommandStyle::kPosixShell, "/opt/tarnwick/"};
  // Blanks, an apostrophe (written as '\''), parentheses, ";" and braces are quoted; "/W", "/M",
  // "512" and "/I" hold only safe characters and stay bare. "/tmp/" drops its slash and matches
  // the TMP default, so no "/T" is written.
  EXPECT_EQ(BuildShownCommand(kCsv, form, CommandStyle::kPosixShell),
            "Rowsift 'my sales.csv' 'it'\\''s.csv' 'key(3,10)' 'key(5)attr(d;i)' /W /M 512 /I "
            "'{0x09}'");
  EXPECT_EQ(BuildFullCommand(kCsv, form, context),
            "/opt/tarnwick/Rowsift '/home/u/my sales.csv' '/home/u/it'\\''s.csv' 'key(3,10)' "
            "'key(5)attr(d;i)' /W /M 512 /I '{0x09}'");
}

// A Windows path word is read by CMD.EXE and then by the C runtime: every "%" stands
// alone outside the quotes, and the backslashes before each closing quote are
// doubled; a second byte 0x5C (表) is no backslash.
struct CmdWordCase {
  const char* what;
  std::string path;
  std::string word;
};

// Traced for "%PATH%": the stretch before the first "%" ends in a backslash, which CloseCmdQuote
// doubles before closing the quote; each "%" then stands between a closing and a reopening quote.
// "%a" starts with an empty quoted stretch. Two trailing backslashes become four, while a trail
// byte 0x5C is not a character start and is not doubled.
const CmdWordCase kCmdWordCases[] = {
    {"plain path with a space", "C:\\a b\\in.csv", "\"C:\\a b\\in.csv\""},
    {"CMD's other special characters stay inside the quotes", "C:\\d\\!x&y^z(1);.csv",
     "\"C:\\d\\!x&y^z(1);.csv\""},
    {"a variable", "C:\\x\\%PATH%.csv", "\"C:\\x\\\\\"%\"PATH\"%\".csv\""},
    {"a single percent at the start", "%a", "\"\"%\"a\""},
    {"a percent at the end", "C:\\a%", "\"C:\\a\"%\"\""},
    {"0x5C trail byte before a percent", "C:\\\x95\x5C%a", "\"C:\\\x95\x5C\"%\"a\""},
    {"backslashes before the closing quote", "C:\\w\\\\", "\"C:\\w\\\\\\\\\""},
    {"0x5C trail byte before the closing quote", "C:\\\x83\x5C", "\"C:\\\x83\x5C\""},
};

class CmdPathWordTest : public ::testing::TestWithParam<CmdWordCase> {};

TEST_P(CmdPathWordTest, QuotesThePathForCmdAndTheRuntime) {
  const CmdWordCase& c = GetParam();
  WorkFolderEnvironment temp("T");
  WizardForm form;
  form.input = c.path;
  form.output = "o.csv";
  form.workFolder = "T";
  form.hexDelimiter = "2C";
  EXPECT_EQ(BuildFullCommand(kCsv, form, CommandContext{CommandStyle::kWindows, "P\\"}),
            "\"P\\Rowsift.exe\" " + c.word + " \"o.csv\"")
      << c.what;
}

INSTANTIATE_TEST_SUITE_P(Paths, CmdPathWordTest, ::testing::ValuesIn(kCmdWordCases));

TEST(BuildCommand, OnlyAHexadecimalDelimiterReachesTheCommand) {
  WorkFolderEnvironment temp("T");
  WizardForm form;
  form.input = "i";
  form.output = "o";
  form.workFolder = "T";
  // Each text fails IsHexDelimiterText: "&x" and "g1" hold non-hexadecimal characters, "7" and
  // "7c&" have the wrong length, "" is empty, and "00" is excluded. None of them reaches the
  // command.
  for (const char* text : {"&x", "7", "", "00", "7c&", "g1"}) {
    form.hexDelimiter = text;
    EXPECT_EQ(BuildFullCommand(kCsv, form, CommandContext{CommandStyle::kWindows, ""}),
              "\"Rowsift.exe\" \"i\" \"o\"")
        << text;
    EXPECT_FALSE(IsHexDelimiterText(text)) << text;
  }
  // Lowercase digits are accepted too.
  for (const char* text : {"7c", "09", "FF", "a0"}) EXPECT_TRUE(IsHexDelimiterText(text)) << text;
}

TEST(CleanPathText, TakesOffLineEndsBlanksAndEnclosingQuotes) {
  // Quotes are taken off only when both ends hold one, and the blanks inside them go as well; a
  // lone quote is shorter than two characters and stays; a pair with nothing inside gives empty.
  const std::pair<std::string, std::string> cases[] = {
      {"sales.csv\n", "sales.csv"},
      {"sales.csv\r\n", "sales.csv"},
      {"  /data/a b.csv \t", "/data/a b.csv"},
      {"\"C:\\x\\with space\\out.csv\"", "C:\\x\\with space\\out.csv"},
      {" \"C:\\q.csv\"\r\n", "C:\\q.csv"},
      {"\" inner blanks \"", "inner blanks"},
      {"\"only one quote", "\"only one quote"},
      {"\"", "\""},
      {"\"\"", ""},
      {" \r\n", ""},
      {"a \"b\" c", "a \"b\" c"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPathText(c.first), c.second) << c.first;
}

TEST(PathHasForbiddenCharacter, RefusesWhatNoWindowsNameCanHold) {
  // The first path holds double quotes that would end CMD's quoting; the tab and the newline are
  // below 0x20.
  for (const char* path : {"o.csv\" & echo x> \"pwned.txt\" & rem \"", "a<b", "a>b", "a|b", "a*",
                           "a?", "a\tb", "line\nend"}) {
    EXPECT_TRUE(PathHasForbiddenCharacter(path)) << path;
  }
  // "%", "!", "&", "^", blanks and a second byte 0x7C (the byte of "|") are names.
  for (const char* path : {"C:\\%TEMP%\\!x!&^ (1).csv", "C:\\\x83\x7C.csv", "C:\\\x95\x5C\\a"}) {
    EXPECT_FALSE(PathHasForbiddenCharacter(path)) << path;
  }
}

TEST(ProgramFolderOf, CutsAfterTheLastSeparator) {
  EXPECT_EQ(ProgramFolderOf("C:\\Tarnwick\\Siftguide.exe", CommandStyle::kWindows),
            "C:\\Tarnwick\\");
  EXPECT_EQ(ProgramFolderOf("Siftguide.exe", CommandStyle::kWindows), ".\\");
  // The trail byte 0x5C is no separator, so the folder ends after "C:\".
  EXPECT_EQ(ProgramFolderOf("C:\\\x95\x5C.exe", CommandStyle::kWindows), "C:\\");
  EXPECT_EQ(ProgramFolderOf("/usr/bin/Siftguide", CommandStyle::kPosixShell), "/usr/bin/");
  EXPECT_EQ(ProgramFolderOf("Siftguide", CommandStyle::kPosixShell), "./");
}

// A full command for a POSIX shell, run by sh, passes every word unchanged: the
// program is a stand-in script that writes its arguments one per line.
TEST(BuildCommand, APosixCommandRunsAsPastedIntoSh) {
  if (NativeCommandStyle() != CommandStyle::kPosixShell) GTEST_SKIP() << "POSIX shells only";
  twtest::TempFolder folder;
  // The folder name holds single quotes and "$HOME", so the program path word itself must be
  // quoted for the shell.
  const std::string programFolder = folder.path() + "/dir with 'quotes' and $HOME/";
  // The "$" is escaped inside the double quotes, so the directory is named with the literal text
  // "$HOME".
  ASSERT_EQ(
      std::system(("mkdir -p \"" + folder.path() + "/dir with 'quotes' and \\$HOME\"").c_str()), 0);
  const std::string record = folder.File("args.txt");
  // The script writes each argument it receives followed by "|", so lost, split or changed words
  // show in the record.
  twtest::WriteFileBytes(
      programFolder + "Rowsift",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + record + "'\n");
  // The glob reaches the directory without writing its awkward name a second time.
  ASSERT_EQ(std::system(("chmod +x '" + folder.path() + "'/dir*/Rowsift").c_str()), 0);
  WorkFolderEnvironment temp("/tmp");
  WizardForm form;
  // The input holds double quotes, backticks, "$(...)", a backslash, a newline and multibyte
  // bytes; each must arrive unchanged.
  form.input = "/data/a \"b\" `c` $(d) \\e\n\xE5\x90\x8D.csv";
  form.output = "/data/out;rm -rf x&.csv";
  form.keys = {"key(5)attr(d;i)", "key(1,4)"};
  // The glob characters must reach the program as typed, not be expanded.
  form.workFolder = "/w*?[x]";
  form.hexDelimiter = "7c";
  const std::string command =
      BuildFullCommand(kCsv, form, {CommandStyle::kPosixShell, programFolder});
  twtest::WriteFileBytes(folder.File("cmd.sh"), command + "\n");
  ASSERT_EQ(std::system(("sh '" + folder.File("cmd.sh") + "'").c_str()), 0);
  // No memory is set, so there is no "/M". "/T" and its folder arrive as two words because
  // "/w*?[x]" differs from the default folder.
  EXPECT_EQ(twtest::ReadFileBytes(record),
            form.input + "|" + form.output + "|key(5)attr(d;i)|key(1,4)|/T|/w*?[x]|{0x7c}|");
}

}  // namespace
}  // namespace guide
