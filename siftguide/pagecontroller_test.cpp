// Tests of the page controllers through a fake view that behaves like the dialog
// manager: writing a text raises that box's change event at once, a clicked radio
// button checks itself and clears its group, and timers run on a fake clock.
#include "siftguide/pagecontroller.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "tests/support/testsupport.h"

namespace guide {
namespace {

// Stands in for a dialog. Every SetText calls the controller's TextChanged before it returns, so
// `controller` must be set before anything writes a box. SetChecked, Show and direct writes to
// `texts` raise nothing.
class FakeView : public PageView {
 public:
  PageController* controller = nullptr;
  // Box texts by control ID. Text reads through operator[], so reading an unknown ID inserts an
  // empty entry; a count of zero therefore means the controller neither read nor wrote that box.
  std::map<int, std::string> texts;
  std::map<int, int> limits;
  std::set<int> checked;
  std::set<int> hidden;
  // Messages in the order shown, as text and caption pairs.
  std::vector<std::pair<std::string, std::string>> messages;  // text, caption
  std::vector<std::string> clipboard;
  std::vector<std::string> consoles;
  struct Timer {
    // The fake clock time at which the timer fires next.
    long due;
    // Added to due after each firing, so a timer that is never stopped keeps firing.
    long period;
  };
  std::map<int, Timer> timers;  // by timer ID
  long clock = 0;
  bool enterPressed = false;
  bool escapePressed = false;
  // A fixed time of day, so the proposed output names are predictable, as in "sales_153012.csv".
  TimeOfDay now{15, 30, 12};
  // Queued chooser answers, taken from the front; an empty queue or an empty entry stands for a
  // cancelled chooser.
  std::deque<std::string> inputChoices, folderChoices;
  std::deque<std::pair<std::string, std::string>> outputChoices;  // path, extension
  std::string outputChooserExtension;
  std::string folderChooserStart;
  // Stays at -1 unless EndProgram was called.
  int endedWith = -1;

  std::string Text(int id) override { return texts[id]; }
  void SetText(int id, const std::string& text) override {
    texts[id] = text;
    controller->TextChanged(id);
  }
  void LimitText(int id, int characters) override { limits[id] = characters; }
  bool IsChecked(int id) override { return checked.count(id) != 0; }
  void SetChecked(int id, bool on) override {
    if (on) {
      checked.insert(id);
    } else {
      checked.erase(id);
    }
  }
  void Show(int id, bool visible) override {
    if (visible) {
      hidden.erase(id);
    } else {
      hidden.insert(id);
    }
  }
  void ShowMessage(const std::string& text, const std::string& caption) override {
    messages.emplace_back(text, caption);
  }
  void StartTimer(int id, int ms) override { timers[id] = Timer{clock + ms, ms}; }
  void StopTimer(int id) override { timers.erase(id); }
  bool KeyPressedSinceLastQuery(GuardKey key) override {
    // The flags are one-shot: a query reports the press and clears it, as the guard in Clicked
    // expects.
    bool& flag = key == GuardKey::kEnter ? enterPressed : escapePressed;
    bool was = flag;
    flag = false;
    return was;
  }
  TimeOfDay Now() override { return now; }
  void CopyToClipboard(const std::string& command) override { clipboard.push_back(command); }
  void RunInConsole(const std::string& command) override { consoles.push_back(command); }
  std::string ChooseInputFile() override { return Next(&inputChoices); }
  std::string ChooseOutputFile(const std::string& extension, std::string* chosen) override {
    outputChooserExtension = extension;
    // With nothing queued the chooser returns empty and leaves *chosen untouched.
    if (outputChoices.empty()) return std::string();
    auto choice = outputChoices.front();
    outputChoices.pop_front();
    *chosen = choice.second;
    return choice.first;
  }
  std::string ChooseFolder(const std::string& start) override {
    folderChooserStart = start;
    return Next(&folderChoices);
  }
  void EndProgram(int status) override { endedWith = status; }

  // A user's actions.
  void Type(int id, const std::string& text) { SetText(id, text); }
  // A check box flips; a radio button checks itself and clears its group.
  void Click(int id) {
    // The header and duplicate boxes are check boxes, so a click flips them and belongs to no
    // group.
    if (id == id::kHeaderRow || id == id::kUnique) {
      SetChecked(id, !IsChecked(id));
      controller->Clicked(id);
      return;
    }
    // A radio click checks the clicked member and unchecks the rest of its own group before the
    // controller sees the click. An ID in no group, such as the add-key button, only reaches
    // Clicked.
    for (const std::vector<int>& group : groups) {
      bool inGroup = false;
      for (int member : group) inGroup = inGroup || member == id;
      if (!inGroup) continue;
      for (int member : group) SetChecked(member, member == id);
    }
    controller->Clicked(id);
  }
  // Lets `ms` milliseconds pass, firing the timers that fall due.
  void Wait(long ms) {
    // The timer with the earliest due at or before `until` fires first; `when` starts at until+1
    // so a due equal to until still fires. On a tie, the strict < keeps the lower timer ID.
    long until = clock + ms;
    for (;;) {
      int due = 0;
      long when = until + 1;
      for (const auto& timer : timers) {
        if (timer.second.due < when) {
          due = timer.first;
          when = timer.second.due;
        }
      }
      if (due == 0) break;
      clock = when;
      // Rescheduled before TimerFired, so the controller's StopTimer inside it erases the entry
      // and the timer does not fire again.
      timers[due].due += timers[due].period;  // a timer fires again until it is stopped
      controller->TimerFired(due);
    }
    // The clock ends at `until` even when no timer fired.
    clock = until;
  }
  // The radio groups; OpenStyled fills them with the current page's option IDs.
  std::vector<std::vector<int>> groups;

 private:
  // An empty queue answers as a cancelled chooser.
  static std::string Next(std::deque<std::string>* choices) {
    if (choices->empty()) return std::string();
    std::string choice = choices->front();
    choices->pop_front();
    return choice;
  }
};

// The test's own copies of the controller's texts, compared byte for byte with what ShowMessage
// received.
const char kCaption[] = "Siftguide";
const char kNoCsvKeyToAdd[] =
    "★キーの追加ができません。\n\n・キー項目番号が指定されていない\n"
    "・存在しない項目番号がキー指定されている";
const char kNoTextKeyToAdd[] =
    "★キーの追加ができません。\n\n・開始カラムとキー長が指定されていない\n"
    "・レコード長を超えたキー指定がされた";
const char kNoCsvKeys[] = "ソートキーが指定されていません。\nキーを追加してください。";
const char kWholeLineNotice[] =
    "ソートキーが指定されていないため\n★行全体をキーとしてソートします。";

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string value;
    // TEMP and TMP both point at the test folder while a test runs; the default work folder then
    // equals temp(), as the defaults test expects.
    tempWasSet_ = plat::GetEnvironmentValue("TEMP", &savedTemp_);
    plat::SetEnvironmentValue("TEMP", temp());
    tmpWasSet_ = plat::GetEnvironmentValue("TMP", &savedTmp_);
    plat::SetEnvironmentValue("TMP", temp());
  }
  void TearDown() override {
    // A variable that was unset before the test is unset again rather than left holding an empty
    // value.
    Restore("TEMP", tempWasSet_, savedTemp_);
    Restore("TMP", tmpWasSet_, savedTmp_);
  }
  static void Restore(const char* name, bool wasSet, const std::string& value) {
    if (wasSet) {
      plat::SetEnvironmentValue(name, value);
    } else {
      plat::UnsetEnvironmentValue(name);
    }
  }
  std::string temp() const { return folder_.path(); }

  // Starts a page as the dialog manager would.
  void Open(PageKind kind) {
    // Native command style, with the program folder "PROG" followed by the platform separator.
    OpenStyled(kind, NativeCommandStyle(), "PROG" + std::string(1, twtest::Sep()));
  }
  void OpenStyled(PageKind kind, CommandStyle style, const std::string& programFolder) {
    // The context is stored first because the controller keeps its own copy, and Shown reads this
    // one.
    context_ = CommandContext{style, programFolder};
    controller_ = std::make_unique<PageController>(kind, &view_, context_);
    // Wired before Initialize, whose SetText calls already reach the controller.
    view_.controller = controller_.get();
    const OptionIds& o = controller_->Options();
    // Rebuilt on every open because the character-code and case IDs differ between pages. The
    // view's texts, checks, messages and clipboard carry over from an earlier open in the same
    // test.
    view_.groups = {{id::kAscending, id::kDescending},
                    {id::kCharacterType, id::kNumberType, id::kCommaNumberType},
                    {o.shiftJis, o.wide, o.utf8},
                    {o.caseSensitive, o.ignoreCase}};
    controller_->Initialize();
  }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = folder_.File(name);
    twtest::WriteFileBytes(path, bytes);
    return path;
  }
  std::string Shown(const std::string& tail) const {
    // The command box's content for the given tail after the page's program name.
    return SortProgramName(controller_->Kind(), context_.style) + tail;
  }

  twtest::TempFolder folder_;
  FakeView view_;
  CommandContext context_;
  std::unique_ptr<PageController> controller_;

 private:
  bool tempWasSet_ = false, tmpWasSet_ = false;
  std::string savedTemp_, savedTmp_;
};

// Two records of five fields; the second field is quoted around a comma, and the third is empty.
const std::string kCsvSample = "1001,\"A-1,x\",,120,\x83\x65\x83\x58\x83\x67\r\n1002,B,b,90,y\r\n";

TEST_F(PageTest, ACsvPageStartsWithItsDefaults) {
  Open(PageKind::kCsv);
  EXPECT_EQ(view_.texts[id::kLength], "32");
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "2C");
  EXPECT_EQ(view_.texts[id::kDelimiterChar], ",");
  EXPECT_EQ(controller_->Delimiter(), ',');
  EXPECT_EQ(view_.texts[id::kWorkFolder], temp());
  EXPECT_EQ(view_.texts[id::kCommand], Shown(""));
  // 1030 and 1045 are the CSV page's Shift_JIS and case-sensitive buttons.
  EXPECT_EQ(view_.checked, (std::set<int>{id::kAscending, id::kCharacterType, 1030, 1045}));
  EXPECT_EQ(view_.limits[id::kInput], 260);
  EXPECT_EQ(view_.limits[id::kStart], 8);
  EXPECT_EQ(view_.limits[id::kHexDelimiter], 2);
  EXPECT_EQ(view_.limits[id::kDelimiterChar], 1);
  EXPECT_EQ(view_.limits[id::kCommand], 4096);
  EXPECT_TRUE(view_.timers.empty());
  EXPECT_TRUE(view_.messages.empty());
}

TEST_F(PageTest, ATextPageStartsWithItsDefaults) {
  Open(PageKind::kText);
  EXPECT_EQ(view_.texts[id::kLength], "");
  EXPECT_EQ(view_.texts.count(id::kHexDelimiter), 0u);
  EXPECT_EQ(view_.texts[id::kCommand], Shown(""));
  // On the text page 1023 and 1041 play those roles.
  EXPECT_EQ(view_.checked, (std::set<int>{id::kAscending, id::kCharacterType, 1023, 1041}));
}

TEST_F(PageTest, AnInputIsExaminedAndTwoKeysMakeACommand) {
  Open(PageKind::kCsv);
  const std::string input = File("sales.csv", kCsvSample);
  view_.Type(id::kInput, input);
  // The proposed name adds the fake clock's 15:30:12 to the input's name in the same folder.
  const std::string output = folder_.File("sales_153012.csv");
  EXPECT_EQ(view_.texts[id::kOutput], output);
  EXPECT_EQ(view_.texts[id::kCount], "5");
  view_.Type(id::kStart, "2");
  EXPECT_EQ(view_.texts[id::kValue], "A-1,x");
  // Field 2 with the default length 32. The value ends at the quoted field's end, so the comma
  // inside the quotes stays.
  EXPECT_EQ(view_.texts[id::kDefinition], "key(2,32)");
  view_.Type(id::kLength, "3");
  // With length 3 the value is cut to "A-1".
  EXPECT_EQ(view_.texts[id::kValue], "A-1");
  view_.Click(id::kAddKey);
  // Adding empties the field number, and with it the value and the definition.
  EXPECT_EQ(view_.texts[id::kStart], "");
  EXPECT_EQ(view_.texts[id::kValue], "");
  EXPECT_EQ(view_.texts[id::kDefinition], "");
  view_.Click(id::kNumberType);
  EXPECT_TRUE(view_.hidden.count(id::kLength) && view_.hidden.count(id::kLengthLabel));
  EXPECT_EQ(view_.texts[id::kLength], "");
  view_.Click(id::kDescending);
  view_.Type(id::kStart, "4");
  EXPECT_EQ(view_.texts[id::kValue], "120");
  // A number key carries no length, and the order letter follows the descending button.
  EXPECT_EQ(view_.texts[id::kDefinition], "key(4)attr(d;i)");
  view_.Click(id::kAddKey);
  EXPECT_EQ(controller_->Keys(), (std::vector<std::string>{"key(2,3)", "key(4)attr(d;i)"}));
  // Windows-style commands leave keys bare, while the POSIX shell style wraps each key in single
  // quotes.
  EXPECT_EQ(view_.texts[id::kCommand], Shown(" sales.csv sales_153012.csv " +
                                             std::string(context_.style == CommandStyle::kWindows
                                                             ? "key(2,3) key(4)attr(d;i)"
                                                             : "'key(2,3)' 'key(4)attr(d;i)'")));
  view_.Click(id::kRun);
  ASSERT_EQ(view_.consoles.size(), 1u);
  EXPECT_EQ(view_.clipboard, view_.consoles);
  // The expected command's form: no wide option, no memory, the default work folder and the "2C"
  // delimiter; the later fields keep their defaults.
  EXPECT_EQ(view_.consoles[0], BuildFullCommand(PageKind::kCsv,
                                                WizardForm{input, output, controller_->Keys(),
                                                           false, "", temp(), false, "2C"},
                                                context_));
  EXPECT_TRUE(view_.messages.empty());
  // Clicking the character type again resets the key length.
  view_.Click(id::kCharacterType);
  EXPECT_FALSE(view_.hidden.count(id::kLength));
  EXPECT_EQ(view_.texts[id::kLength], "32");
}

TEST_F(PageTest, AFieldTheSampleLacksCannotBeAddedButAnEmptyOneCan) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("in.csv", kCsvSample));
  view_.Type(id::kStart, "6");
  // Field 6 is past the sample's five fields, so there is no value and no definition, and adding
  // is refused.
  EXPECT_EQ(view_.texts[id::kValue], "");
  EXPECT_EQ(view_.texts[id::kDefinition], "");
  view_.Click(id::kAddKey);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0], std::make_pair(std::string(kNoCsvKeyToAdd), std::string(kCaption)));
  EXPECT_TRUE(controller_->Keys().empty());
  view_.Type(id::kStart, "3");
  // An empty field shows "NULL" yet still gives a key.
  EXPECT_EQ(view_.texts[id::kValue], "NULL");
  view_.Click(id::kAddKey);
  EXPECT_EQ(controller_->Keys(), std::vector<std::string>{"key(3,32)"});
}

TEST_F(PageTest, TheDelimiterBoxesEchoEachOtherAndComeBack) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("in.csv", "a|b,c|d\n"));
  // With the comma delimiter "a|b,c|d" has two fields, and field 2 is "c|d".
  EXPECT_EQ(view_.texts[id::kCount], "2");
  view_.Type(id::kStart, "2");
  EXPECT_EQ(view_.texts[id::kValue], "c|d");
  view_.Type(id::kHexDelimiter, "7");  // one digit: restored after eight seconds
  EXPECT_EQ(view_.texts[id::kDelimiterChar], "");
  // One digit means the eight-second delay; at 7,999 ms the box still holds "7".
  view_.Wait(7999);
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "7");
  // Typed while the first timer is still pending, so that timer fires inside the next wait.
  view_.Type(id::kHexDelimiter, "7c");
  EXPECT_EQ(view_.texts[id::kDelimiterChar], "|");
  EXPECT_EQ(controller_->Delimiter(), '|');
  // With '|' field 2 is "b,c", yet the count stays 2 because only a new input recomputes it.
  EXPECT_EQ(view_.texts[id::kValue], "b,c");  // the value follows the delimiter...
  EXPECT_EQ(view_.texts[id::kCount], "2");    // ...the field count does not
  EXPECT_NE(view_.texts[id::kCommand].find("{0x7c}"), std::string::npos);
  // The pending timer fires at 8,000 ms, finds both boxes filled and only stops itself.
  view_.Wait(10000);  // the timer fires with both boxes filled: nothing changes
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "7c");
  EXPECT_TRUE(view_.timers.empty());

  view_.Type(id::kHexDelimiter, "");  // emptied: restored after four seconds
  EXPECT_EQ(view_.texts[id::kDelimiterChar], "");
  view_.Wait(3999);
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "");
  view_.Wait(1);
  // 4,000 ms after the emptying, the hex box is restored, which refills the character box and the
  // delimiter.
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "2C");
  EXPECT_EQ(view_.texts[id::kDelimiterChar], ",");
  EXPECT_EQ(controller_->Delimiter(), ',');
  EXPECT_EQ(view_.texts[id::kCommand].find("{0x"), std::string::npos);

  // Each typed byte comes back as two upper-case hex digits.
  view_.Type(id::kDelimiterChar, "\xB1");  // a half-width katakana byte
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "B1");
  view_.Type(id::kDelimiterChar, "\t");
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "09");
  view_.Type(id::kHexDelimiter, "2c");  // lower case: no delimiter piece
  EXPECT_EQ(view_.texts[id::kCommand].find("{0x"), std::string::npos);
  view_.Type(id::kHexDelimiter, "00");  // zero and non-hexadecimal are no delimiter
  EXPECT_EQ(view_.texts[id::kDelimiterChar], "");
  view_.Type(id::kHexDelimiter, "zz");
  EXPECT_EQ(view_.texts[id::kDelimiterChar], "");
  // "zz" restarted the four-second timer, so the restore falls at its end.
  view_.Wait(4000);
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "2C");
  view_.Type(id::kDelimiterChar, "");
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "");
  EXPECT_EQ(controller_->Delimiter(), '\0');
  // Emptying the character box empties the hex box; the restore then refills both.
  view_.Wait(4000);
  EXPECT_EQ(view_.texts[id::kDelimiterChar], ",");
}

TEST_F(PageTest, ARestartedTimerCountsFromItsRestart) {
  Open(PageKind::kCsv);
  view_.Type(id::kHexDelimiter, "");
  // The box is emptied at clock 0, due at 4,000.
  view_.Wait(3000);
  // At 3,000 ms the timer restarts with 8,000 ms, now due at 11,000.
  view_.Type(id::kHexDelimiter, "4");  // restarted with eight seconds
  view_.Wait(7000);
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "4");
  // After 7,000 and 1,000 more the clock reaches 11,000 and the restore happens.
  view_.Wait(1000);
  EXPECT_EQ(view_.texts[id::kHexDelimiter], "2C");
}

TEST_F(PageTest, CopyAndRunWithoutKeysOnTheCsvPage) {
  Open(PageKind::kCsv);
  // The mend: a path holding the letters "key" does not hide the warning.
  const std::string input = File("monkey.csv", kCsvSample);
  view_.Type(id::kInput, input);
  view_.Click(id::kCopy);
  ASSERT_EQ(view_.clipboard.size(), 1u);
  EXPECT_NE(view_.clipboard[0].find("monkey"), std::string::npos);
  view_.Click(id::kRun);
  // Run copies again, so the clipboard grows and the warning repeats, but nothing starts.
  EXPECT_EQ(view_.clipboard.size(), 2u);
  EXPECT_TRUE(view_.consoles.empty());
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[0].first, kNoCsvKeys);
  EXPECT_EQ(view_.messages[1].first, kNoCsvKeys);
  EXPECT_EQ(view_.messages[1].second, kCaption);
}

TEST_F(PageTest, TheTextPageRunsWithoutKeysAfterANotice) {
  Open(PageKind::kText);
  view_.Type(id::kInput, File("in.txt", "0123456789abcd  efgh\r\nnext\r\n"));
  // The first record has 20 characters, which is the record length shown.
  EXPECT_EQ(view_.texts[id::kCount], "20");
  view_.Click(id::kCopy);
  EXPECT_EQ(view_.clipboard.size(), 1u);
  EXPECT_TRUE(view_.messages.empty());
  view_.Click(id::kRun);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].first, kWholeLineNotice);
  ASSERT_EQ(view_.consoles.size(), 1u);
  // Run's own copy is the second clipboard entry, and it is what was started.
  EXPECT_EQ(view_.consoles[0], view_.clipboard[1]);
}

TEST_F(PageTest, TextKeysAreColumnRanges) {
  Open(PageKind::kText);
  view_.Type(id::kInput, File("in.txt", "0123456789abcd  efgh\n"));
  // Start column 15 with no length yet gives no value.
  view_.Type(id::kStart, "15");
  EXPECT_EQ(view_.texts[id::kValue], "");  // no length yet
  view_.Type(id::kLength, "6");
  // Columns 15 to 20 of the 20-column record.
  EXPECT_EQ(view_.texts[id::kValue], "  efgh");
  view_.Click(id::kNumberType);  // never hides the length box on this page
  EXPECT_TRUE(view_.hidden.empty());
  EXPECT_EQ(view_.texts[id::kLength], "6");
  EXPECT_EQ(view_.texts[id::kDefinition], "key(15,6)attr(a;i)");
  // Length 7 would end at column 21, past the record, so there is no value and the key is refused.
  view_.Type(id::kLength, "7");
  EXPECT_EQ(view_.texts[id::kValue], "");
  view_.Click(id::kAddKey);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_EQ(view_.messages[0].first, kNoTextKeyToAdd);
  view_.Type(id::kLength, "6");
  view_.Click(id::kAddKey);
  EXPECT_EQ(controller_->Keys(), std::vector<std::string>{"key(15,6)attr(a;i)"});
  EXPECT_EQ(view_.texts[id::kStart], "");
  // The case button of this page is 1044.
  view_.Click(1044);
  EXPECT_NE(view_.texts[id::kCommand].find(" /I"), std::string::npos);
  // 1028 is the text page's wide button.
  view_.Click(1028);
  EXPECT_NE(view_.texts[id::kCommand].find(" /W"), std::string::npos);
}

TEST_F(PageTest, TheGuardedButtonsIgnoreEnterAndEscape) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("in.csv", kCsvSample));
  view_.Type(id::kStart, "1");
  view_.Click(id::kAddKey);
  // The Enter press stops this Run click before anything is copied.
  view_.enterPressed = true;
  view_.Click(id::kRun);
  EXPECT_TRUE(view_.consoles.empty());
  EXPECT_TRUE(view_.clipboard.empty());
  // The Escape press stops the clear, so the one key stays.
  view_.escapePressed = true;
  view_.Click(id::kClearKeys);
  EXPECT_EQ(controller_->Keys().size(), 1u);
  view_.Type(id::kStart, "2");
  view_.Click(id::kClearKeys);  // a click clears the keys but keeps the key boxes
  EXPECT_TRUE(controller_->Keys().empty());
  EXPECT_EQ(view_.texts[id::kStart], "2");
  EXPECT_EQ(view_.texts[id::kCommand].find("key("), std::string::npos);
}

TEST_F(PageTest, TheLimitsAreRefusedWithAMessage) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("in.csv", kCsvSample));
  // Each of the 256 identical keys is accepted, so duplicates are not refused.
  view_.Click(id::kDescending);  // "key(5,32)attr(d)": 256 of them pass 4,095 bytes
  for (int i = 0; i < 256; ++i) {
    view_.Type(id::kStart, "5");
    view_.Click(id::kAddKey);
  }
  EXPECT_TRUE(view_.messages.empty());
  view_.Type(id::kStart, "5");
  view_.Click(id::kAddKey);
  ASSERT_EQ(view_.messages.size(), 1u);
  EXPECT_NE(view_.messages[0].first.find("256"), std::string::npos);
  EXPECT_EQ(controller_->Keys().size(), 256u);
  // Nothing is copied or run.
  view_.Click(id::kCopy);
  view_.Click(id::kRun);
  EXPECT_TRUE(view_.clipboard.empty());
  EXPECT_TRUE(view_.consoles.empty());
  ASSERT_EQ(view_.messages.size(), 3u);
  EXPECT_NE(view_.messages[1].first.find("4095"), std::string::npos);
  EXPECT_EQ(view_.messages[2].second, kCaption);
}

TEST_F(PageTest, TheCharacterCodeButtonsFollowTheMark) {
  Open(PageKind::kCsv);
  // The explicit length of 10 keeps the embedded zero bytes; the file is marked UTF-16LE with two
  // fields.
  view_.Type(id::kInput, File("w.csv", std::string("\xFF\xFE"
                                                   "a\0,\0b\0\n\0",
                                                   10)));
  // On the CSV page 1044 is wide, 1030 Shift_JIS and 1046 UTF-8.
  EXPECT_EQ(view_.checked.count(1044), 1u);
  EXPECT_EQ(view_.checked.count(1030) + view_.checked.count(1046), 0u);
  EXPECT_EQ(view_.texts[id::kCount], "2");
  // Checked by the examination; the rebuilt command reads it.
  EXPECT_NE(view_.texts[id::kCommand].find("/W"), std::string::npos);
  view_.Type(id::kInput, File("u.csv",
                              "\xEF\xBB\xBF"
                              "a\n"));
  EXPECT_EQ(view_.checked.count(1046), 1u);
  EXPECT_EQ(view_.checked.count(1030) + view_.checked.count(1044), 0u);
  view_.Type(id::kInput, File("s.csv", "a\n"));
  EXPECT_EQ(view_.checked.count(1030), 1u);
  EXPECT_EQ(view_.checked.count(1044) + view_.checked.count(1046), 0u);

  Open(PageKind::kText);
  view_.checked.clear();
  // On the text page 1030 is the UTF-8 button, so reading the marked UTF-8 file again checks it
  // alone.
  view_.Type(id::kInput, folder_.File("u.csv"));
  EXPECT_EQ(view_.checked, std::set<int>{1030});
}

// A mark-less UTF-8 file: the examination chooses UTF-8, the sample is decoded (the
// value box shows code page 932), and the command says /UTF8 until the user chooses
// another code. A first line of names over a line of numbers checks the header box.
TEST_F(PageTest, UnmarkedUtf8AndAHeaderAreFoundByTheExamination) {
  for (PageKind kind : {PageKind::kCsv, PageKind::kText}) {
    Open(kind);
    const OptionIds& o = controller_->Options();
    // "名前,数" over "佐藤,5" in UTF-8.
    view_.Type(id::kInput, File("u8.csv",
                                "\xE5\x90\x8D\xE5\x89\x8D,\xE6\x95\xB0\n"
                                "\xE4\xBD\x90\xE8\x97\xA4,5\n"));
    EXPECT_TRUE(view_.IsChecked(o.utf8));
    EXPECT_FALSE(view_.IsChecked(o.shiftJis) || view_.IsChecked(o.wide));
    EXPECT_EQ(controller_->Sample().line, "\x96\xBC\x91\x4F,\x90\x94");
    // The header box is checked for the CSV page only; the text page's examination leaves it clear
    // for the same file.
    EXPECT_EQ(view_.IsChecked(id::kHeaderRow), kind == PageKind::kCsv);
    const std::string tail = view_.texts[id::kCommand].substr(Shown("").size());
    EXPECT_NE(tail.find(" /UTF8"), std::string::npos) << tail;
    EXPECT_EQ(tail.find(" /H") != std::string::npos, kind == PageKind::kCsv) << tail;
    // Another code button clears UTF-8 and takes /UTF8 out of the command; clicking UTF-8 again
    // puts it back.
    view_.Click(o.shiftJis);
    EXPECT_FALSE(view_.IsChecked(o.utf8));
    EXPECT_EQ(view_.texts[id::kCommand].find("/UTF8"), std::string::npos);
    view_.Click(o.utf8);
    EXPECT_NE(view_.texts[id::kCommand].find(" /UTF8"), std::string::npos);
  }
}

// The two check boxes add their words and take them away again; a new input sets the
// header box from its own first lines and leaves the duplicate box as the user set it.
TEST_F(PageTest, TheHeaderAndDuplicateBoxesGiveTheirWords) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("d.csv", "b,2\na,1\n"));
  EXPECT_FALSE(view_.IsChecked(id::kHeaderRow));
  EXPECT_TRUE(view_.IsChecked(controller_->Options().shiftJis));
  const std::string plain = view_.texts[id::kCommand];
  view_.Click(id::kHeaderRow);
  // Each check box adds its word after the unchanged command; " /H" comes before " /U".
  EXPECT_EQ(view_.texts[id::kCommand], plain + " /H");
  view_.Click(id::kUnique);
  EXPECT_EQ(view_.texts[id::kCommand], plain + " /H /U");
  view_.Click(id::kHeaderRow);
  EXPECT_EQ(view_.texts[id::kCommand], plain + " /U");
  // The new file's first line sets the header box again; the duplicate box keeps the user's check.
  view_.Type(id::kInput, File("h.csv", "name,n\nsato,5\n"));
  EXPECT_TRUE(view_.IsChecked(id::kHeaderRow));
  EXPECT_TRUE(view_.IsChecked(id::kUnique));
  const std::string command = view_.texts[id::kCommand];
  EXPECT_EQ(command.substr(command.size() - 6), " /H /U");
}

// A path longer than 259 bytes (a deep folder of Japanese names) is used whole: the
// sample is read, the output is proposed beside it, and the command names both files
// in full.
TEST_F(PageTest, ALongInputPathIsUsedWhole) {
  std::string folder = folder_.path();
  std::string segment;
  for (int i = 0; i < 40; ++i)
    segment += twtest::Sep() == '\\' ? "\x8E\x8E" : "\xE8\xA9\xA6";  // 試
  for (int level = 0; level < 4; ++level) {
    folder += twtest::Sep() + segment;
    ASSERT_TRUE(plat::CreateFolder(folder)) << level;
  }
  const std::string input = folder + twtest::Sep() + "data.csv";
  // With four levels the path is well past 259 bytes.
  ASSERT_GT(input.size(), 300u);
  twtest::WriteFileBytes(input, "b,2\na,1\n");
  Open(PageKind::kCsv);
  view_.Type(id::kInput, input);
  EXPECT_EQ(view_.texts[id::kCount], "2");
  const std::string output = view_.texts[id::kOutput];
  // The proposal starts with the folder, a separator and "data_", which is folder.size()+6 bytes.
  EXPECT_EQ(output.substr(0, folder.size() + 6), folder + twtest::Sep() + "data_");
  EXPECT_EQ(output.substr(output.size() - 4), ".csv");
  // The shown command names the files by their last part, while the copied command holds the full
  // paths.
  EXPECT_EQ(view_.texts[id::kCommand].find(Shown(" data.csv data_")), 0u);
  view_.Type(id::kStart, "1");
  view_.Click(id::kAddKey);
  view_.Click(id::kCopy);
  ASSERT_EQ(view_.clipboard.size(), 1u);
  EXPECT_NE(view_.clipboard[0].find(segment + twtest::Sep() + "data.csv"), std::string::npos);
  EXPECT_NE(view_.clipboard[0].find(output.substr(output.size() - 20)), std::string::npos);
  // The same deep folder as the work folder is used whole too.
  view_.Type(id::kWorkFolder, folder);
  view_.Click(id::kCopy);
  ASSERT_EQ(view_.clipboard.size(), 2u);
  // A work folder typed into the box puts /T and that folder into the full command.
  EXPECT_NE(view_.clipboard[1].find(" /T "), std::string::npos) << view_.clipboard[1];
  EXPECT_NE(view_.clipboard[1].find(folder), std::string::npos) << view_.clipboard[1];
}

TEST_F(PageTest, AFolderOrAMissingNameOnlyEmptiesTheOutput) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("in.csv", kCsvSample));
  view_.Type(id::kStart, "1");
  ASSERT_EQ(view_.texts[id::kValue], "1001");
  view_.Type(id::kInput, folder_.path());
  EXPECT_EQ(view_.texts[id::kOutput], "");
  // A folder as input empties the output only; the count and the value stay from the last file.
  EXPECT_EQ(view_.texts[id::kCount], "5");
  EXPECT_EQ(view_.texts[id::kValue], "1001");  // the last sample stays
  view_.Type(id::kInput, folder_.File("missing.csv"));
  EXPECT_EQ(view_.texts[id::kOutput], "");
  view_.Type(id::kInput, "");
  EXPECT_EQ(view_.texts[id::kOutput], "");
}

TEST_F(PageTest, TheChoosersFillTheBoxes) {
  Open(PageKind::kCsv);
  const std::string input = File("in.csv", kCsvSample);
  view_.inputChoices = {"", input};
  view_.Click(id::kBrowseInput);  // cancelled
  EXPECT_EQ(view_.texts[id::kInput], "");
  view_.Click(id::kBrowseInput);
  EXPECT_EQ(view_.texts[id::kInput], input);
  EXPECT_EQ(view_.texts[id::kCount], "5");

  const std::string sep(1, twtest::Sep());
  view_.outputChoices = {{"", ""},
                         {sep + "o" + sep + "data", ""},
                         {sep + "o" + sep + "data.txt", "txt"},
                         {sep + "o" + sep + "data.CSV", "CSV"}};
  std::vector<std::string> outputs;
  for (int i = 0; i < 4; ++i) {
    // Written straight into the map, so no change event runs and a cancelled chooser leaves
    // "before".
    view_.texts[id::kOutput] = "before";
    view_.Click(id::kBrowseOutput);
    outputs.push_back(view_.texts[id::kOutput]);
  }
  EXPECT_EQ(view_.outputChooserExtension, "csv");
  EXPECT_EQ(outputs, (std::vector<std::string>{"before", sep + "o" + sep + "data.csv",
                                               sep + "o" + sep + "data.txt.csv",
                                               sep + "o" + sep + "data.CSV"}));

  view_.texts[id::kWorkFolder] = "typed";
  view_.folderChoices = {"", folder_.File("picked")};
  // The chooser starts at the default folder, and cancelling writes that folder over the typed
  // text.
  view_.Click(id::kBrowseFolder);  // cancelled: the start folder comes back
  EXPECT_EQ(view_.folderChooserStart, temp());
  EXPECT_EQ(view_.texts[id::kWorkFolder], temp());
  view_.Click(id::kBrowseFolder);
  EXPECT_EQ(view_.texts[id::kWorkFolder], folder_.File("picked"));
  EXPECT_NE(view_.texts[id::kCommand].find("/T"), std::string::npos);

  Open(PageKind::kText);
  view_.outputChoices = {{"x.txt", "txt"}};
  view_.Click(id::kBrowseOutput);
  EXPECT_EQ(view_.outputChooserExtension, "txt");
  EXPECT_EQ(view_.texts[id::kOutput], "x.txt");
}

TEST_F(PageTest, ADroppedFileBecomesTheInputAndFoldersArePassedOver) {
  Open(PageKind::kCsv);
  const std::string input = File("in.csv", kCsvSample);
  // Both names are folders, so the input box is never written.
  controller_->FilesDropped({folder_.path(), folder_.path()});
  EXPECT_EQ(view_.texts[id::kInput], "");
  // The existing file wins; "other.csv" after it is never looked at.
  controller_->FilesDropped({folder_.path(), input, folder_.File("other.csv")});
  EXPECT_EQ(view_.texts[id::kInput], input);
  EXPECT_EQ(view_.texts[id::kCount], "5");
}

// ---- pasted paths and what a command may hold ----

const char kNoInputFile[] = "★入力ファイルが指定されていません。";
const char kNoOutputFile[] = "★出力ファイルが指定されていません。";
const char kBadDelimiter[] =
    "★デリミタが正しくありません。\n\n・16進数2桁（01～FF）で指定してください";

TEST_F(PageTest, APastedPathLosesItsLineEndAndQuotes) {
  Open(PageKind::kCsv);
  const std::string input = File("sales.csv", kCsvSample);
  // A line end makes the box be rewritten with the path alone, and the input is then examined
  // normally.
  view_.Type(id::kInput, input + "\n");  // pasted with its line end
  EXPECT_EQ(view_.texts[id::kInput], input);
  EXPECT_EQ(view_.texts[id::kCount], "5");
  EXPECT_EQ(view_.texts[id::kCommand].find(Shown(" sales.csv sales_153012.csv")), 0u)
      << view_.texts[id::kCommand];
  const std::string output = folder_.File("with space") + twtest::Sep() + "out.csv";
  view_.Type(id::kOutput, "\"" + output + "\"\r\n");  // Explorer's "copy as path"
  EXPECT_EQ(view_.texts[id::kOutput], output);
  // Blanks outside the quotes go too. The result equals the default folder, and the command has no
  // /T.
  view_.Type(id::kWorkFolder, " \"" + temp() + "\" ");
  EXPECT_EQ(view_.texts[id::kWorkFolder], temp());
  EXPECT_EQ(view_.texts[id::kCommand].find("/T"), std::string::npos);
  view_.Type(id::kStart, "1");
  view_.Click(id::kAddKey);
  view_.Click(id::kCopy);
  ASSERT_EQ(view_.clipboard.size(), 1u);
  EXPECT_EQ(view_.clipboard[0].find('\n'), std::string::npos);
  EXPECT_NE(view_.clipboard[0].find("with space"), std::string::npos);
  // Blanks typed around a path stay in the box but not in the command.
  view_.Type(id::kInput, "  " + input + " ");
  // No line end and no leading quote, so the box keeps its blanks; the command reads the cleaned
  // path.
  EXPECT_EQ(view_.texts[id::kInput], "  " + input + " ");
  EXPECT_EQ(view_.texts[id::kCount], "5");
  EXPECT_EQ(view_.texts[id::kCommand].find(Shown(" sales.csv sales_153012.csv")), 0u);
}

TEST_F(PageTest, ABoxThatNamesNoFileIsRefused) {
  for (PageKind kind : {PageKind::kCsv, PageKind::kText}) {
    Open(kind);
    view_.messages.clear();
    // The line end triggers tidying, which leaves the box empty.
    view_.Type(id::kInput, " \r\n");
    EXPECT_EQ(view_.texts[id::kInput], "");
    // Copy and Run each refuse the missing input, giving the first two messages.
    view_.Click(id::kCopy);
    view_.Click(id::kRun);
    view_.Type(id::kInput, File("in.csv", kCsvSample));
    // Two quotes tidy to an empty output, so the third message names the output.
    view_.Type(id::kOutput, "\"\"");
    view_.Click(id::kRun);
    EXPECT_TRUE(view_.clipboard.empty());
    EXPECT_TRUE(view_.consoles.empty());
    ASSERT_EQ(view_.messages.size(), 3u);
    EXPECT_EQ(view_.messages[0].first, kNoInputFile);
    EXPECT_EQ(view_.messages[1].first, kNoInputFile);
    EXPECT_EQ(view_.messages[2].first, kNoOutputFile);
    EXPECT_EQ(view_.messages[2].second, kCaption);
  }
}

// A Windows command: a quote or another character no Windows name can hold is
// refused before anything is copied or run; "%" and "!" reach the command escaped.
TEST_F(PageTest, AWindowsCommandRefusesWhatCmdWouldReadAsSyntax) {
  const struct {
    int box;
    const char* text;
    const char* boxName;
  } cases[] = {
      {id::kOutput, "C:\\o.csv\" & echo x> \"C:\\pwned.txt\" & rem \"", "出力ファイル"},
      {id::kOutput, "C:\\a|b.csv", "出力ファイル"},
      {id::kInput, "C:\\in?.csv", "入力ファイル"},
      {id::kWorkFolder, "C:\\w<x>", "作業用フォルダ"},
  };
  for (const auto& c : cases) {
    OpenStyled(PageKind::kCsv, CommandStyle::kWindows, "C:\\T\\");
    view_.Type(id::kInput, File("in.csv", kCsvSample));
    view_.Type(id::kStart, "1");
    view_.Click(id::kAddKey);
    view_.Type(c.box, c.text);
    // The input change empties the output, so a valid output is typed again for this case.
    if (c.box == id::kInput) view_.Type(id::kOutput, "C:\\o.csv");  // emptied by the input
    view_.messages.clear();
    view_.Click(id::kCopy);
    view_.Click(id::kRun);
    EXPECT_TRUE(view_.clipboard.empty()) << c.text;
    EXPECT_TRUE(view_.consoles.empty()) << c.text;
    // Copy and Run each show the message for the offending box.
    ASSERT_EQ(view_.messages.size(), 2u) << c.text;
    EXPECT_EQ(view_.messages[0].first,
              std::string("★") + c.boxName +
                  "に使えない文字が含まれています。\n\n"
                  "・ファイル名とフォルダ名には \" < > | * ? と制御文字は使えません")
        << c.text;
  }
  // "%" and "!" are names: the command holds them where CMD.EXE expands nothing.
  OpenStyled(PageKind::kCsv, CommandStyle::kWindows, "C:\\T\\");
  view_.Type(id::kInput, File("in.csv", kCsvSample));
  view_.Type(id::kStart, "1");
  view_.Click(id::kAddKey);
  view_.Type(id::kOutput, "C:\\%TEMP%\\!x!.csv");
  view_.Click(id::kCopy);
  ASSERT_EQ(view_.clipboard.size(), 1u);
  // The expected text has each "%" standing between closed double quotes, and the backslash before
  // such a quote doubled.
  EXPECT_NE(view_.clipboard[0].find(" \"C:\\\\\"%\"TEMP\"%\"\\!x!.csv\""), std::string::npos)
      << view_.clipboard[0];
}

TEST_F(PageTest, OnlyADelimiterReachesTheCommand) {
  Open(PageKind::kCsv);
  view_.Type(id::kInput, File("in.csv", kCsvSample));
  view_.Type(id::kStart, "1");
  view_.Click(id::kAddKey);
  view_.Type(id::kHexDelimiter, "&x");
  // "&x" is no hex byte, so the shown command gets no delimiter piece.
  EXPECT_EQ(view_.texts[id::kCommand].find('{'), std::string::npos) << view_.texts[id::kCommand];
  view_.Click(id::kCopy);
  view_.Click(id::kRun);
  EXPECT_TRUE(view_.clipboard.empty());
  EXPECT_TRUE(view_.consoles.empty());
  // Copy and Run both refuse the delimiter.
  ASSERT_EQ(view_.messages.size(), 2u);
  EXPECT_EQ(view_.messages[0].first, kBadDelimiter);
  view_.Type(id::kHexDelimiter, "7c");
  // With a valid hex value, Run both copies and starts the command.
  view_.Click(id::kRun);
  ASSERT_EQ(view_.consoles.size(), 1u);
  EXPECT_NE(view_.consoles[0].find("{0x7c}"), std::string::npos);
}

// ---- columns in the units the sort counts ----

// "名前  123", "ああ  045", "いい  100" in each code: the sort counts UTF-8 bytes with
// /UTF8, UTF-16 units with /W and Shift_JIS bytes otherwise, so "123" stands at
// column 9, 5 or 7, and the page shows it there.
std::string Utf16File(const std::u16string& text) {
  // Byte order mark FF FE, then each UTF-16 unit low byte first, so u'1' becomes "1\0".
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

struct CodeCase {
  const char* what;
  std::string lines;    // the text page's file
  std::string csv;      // the CSV page's file: "名前,123" ...
  std::string column;   // where "123" stands
  std::string record;   // the record length shown
  std::string oneName;  // the length of "名" in the file's units
  std::string option;   // the option word the command gets
  // "045", "100" and "123" as the file spells them, in sorted order.
  std::vector<std::string> sorted;
};

const std::string kUtf8Lines =
    "\xE5\x90\x8D\xE5\x89\x8D  123\r\n\xE3\x81\x82\xE3\x81\x82  045\r\n"
    "\xE3\x81\x84\xE3\x81\x84  100\r\n";
const std::string kUtf8Csv =
    "\xE5\x90\x8D\xE5\x89\x8D,123\r\n\xE3\x81\x82,045\r\n\xE3\x81\x84,100\r\n";
const std::u16string kWideLines =
    u"\u540D\u524D  123\r\n\u3042\u3042  045\r\n\u3044\u3044  100\r\n";
const std::u16string kWideCsv = u"\u540D\u524D,123\r\n\u3042,045\r\n\u3044,100\r\n";
const std::vector<std::string> kNarrowSorted = {"045", "100", "123"};
// The three values spelled in UTF-16LE, with a zero byte after each digit.
const std::vector<std::string> kWideSorted = {std::string("0\0004\0005\0", 6),
                                              std::string("1\0000\0000\0", 6),
                                              std::string("1\0002\0003\0", 6)};

// column is the name's two characters in units plus two blanks plus one, and the record is two
// more: UTF-8 2*3+3 = 9 and 11, UTF-16 2*1+3 = 5 and 7, Shift_JIS 2*2+3 = 7 and 9.
const CodeCase kCodeCases[] = {
    {"UTF-8 without a mark", kUtf8Lines, kUtf8Csv, "9", "11", "3", " /UTF8", kNarrowSorted},
    {"UTF-8 with its mark", "\xEF\xBB\xBF" + kUtf8Lines, "\xEF\xBB\xBF" + kUtf8Csv, "9", "11", "3",
     " /UTF8", kNarrowSorted},
    {"UTF-16 with its mark", Utf16File(kWideLines), Utf16File(kWideCsv), "5", "7", "1", " /W",
     kWideSorted},
    {"Shift_JIS", "\x96\xBC\x91\x4F  123\r\n\x82\xA0\x82\xA0  045\r\n\x82\xA2\x82\xA2  100\r\n",
     "\x96\xBC\x91\x4F,123\r\n\x82\xA0,045\r\n\x82\xA2,100\r\n", "7", "9", "2", "", kNarrowSorted},
};

const char kNameShown[] = "\x96\xBC\x91\x4F";  // "名前" in code page 932, as 1013 shows it

TEST_F(PageTest, TheTextPageCountsColumnsInTheFilesOwnUnits) {
  for (const CodeCase& c : kCodeCases) {
    Open(PageKind::kText);
    view_.Type(id::kInput, File("t.txt", c.lines));
    EXPECT_EQ(view_.texts[id::kCount], c.record) << c.what;
    view_.Type(id::kStart, "1");
    // Twice a character's units covers the whole two-character name; the value box shows it in
    // code page 932 whatever the file's code.
    view_.Type(id::kLength, std::to_string(2 * std::stoi(c.oneName)));
    EXPECT_EQ(view_.texts[id::kValue], kNameShown) << c.what;
    view_.Type(id::kStart, c.column);
    view_.Type(id::kLength, "3");
    EXPECT_EQ(view_.texts[id::kValue], "123") << c.what;
    view_.Type(id::kLength, "4");  // one unit past the record's end
    EXPECT_EQ(view_.texts[id::kValue], "") << c.what;
    view_.Type(id::kLength, "3");
    view_.Click(id::kNumberType);
    EXPECT_EQ(view_.texts[id::kDefinition], "key(" + c.column + ",3)attr(a;i)") << c.what;
    view_.Click(id::kAddKey);
    const std::string& command = view_.texts[id::kCommand];
    EXPECT_NE(command.find("key(" + c.column + ",3)attr(a;i)"), std::string::npos)
        << c.what << ": " << command;
    // The command ends with the option word for the file's code, which is empty for Shift_JIS.
    EXPECT_EQ(command.substr(command.size() - c.option.size()), c.option) << c.what;
  }
}

TEST_F(PageTest, TheCsvPageCutsKeyLengthsInTheFilesOwnUnits) {
  for (const CodeCase& c : kCodeCases) {
    Open(PageKind::kCsv);
    view_.Type(id::kInput, File("t.csv", c.csv));
    EXPECT_EQ(view_.texts[id::kCount], "2") << c.what;
    view_.Type(id::kStart, "1");
    // One character's length in the file's own units cuts the field to its first character.
    view_.Type(id::kLength, c.oneName);  // one character: "名"
    EXPECT_EQ(view_.texts[id::kValue], "\x96\xBC") << c.what;
    view_.Type(id::kLength, "32");
    EXPECT_EQ(view_.texts[id::kValue], kNameShown) << c.what;
    view_.Type(id::kStart, "2");
    EXPECT_EQ(view_.texts[id::kValue], "123") << c.what;
  }
}

#if !defined(_WIN32)
// The command that the page composes, run as pasted into sh, sorts by the column the
// page showed: 045, 100, 123 in every code.
TEST_F(PageTest, TheComposedCommandSortsByTheColumnsShown) {
  for (const CodeCase& c : kCodeCases) {
    // A POSIX shell style command whose program folder is the test binaries' folder, so sh can
    // start the sort.
    OpenStyled(PageKind::kText, CommandStyle::kPosixShell, twtest::BinDir() + "/");
    view_.Type(id::kInput, File("t.txt", c.lines));
    const std::string output = view_.texts[id::kOutput];
    view_.Type(id::kStart, c.column);
    view_.Type(id::kLength, "3");
    EXPECT_EQ(view_.texts[id::kValue], "123") << c.what;  // what the user saw there
    view_.Click(id::kNumberType);
    view_.Click(id::kAddKey);
    view_.Click(id::kCopy);
    ASSERT_EQ(view_.clipboard.size(), 1u) << c.what;
    const std::string command = view_.clipboard[0];
    view_.clipboard.clear();
    EXPECT_NE(command.find(c.option), std::string::npos) << command;
    const twtest::RunResult run = twtest::RunProgram("/bin/sh", {"-c", command});
    ASSERT_EQ(run.status, 0) << c.what << ": " << command << "\n" << run.err;
    const std::string sorted = twtest::ReadFileBytes(output);
    // Each value must be found at or after the previous one; the sorted output has to list 045,
    // 100 and 123 in that order.
    std::size_t at = 0;
    for (const std::string& value : c.sorted) {
      const std::size_t found = sorted.find(value);
      EXPECT_NE(found, std::string::npos) << c.what;
      EXPECT_GE(found, at) << c.what << ": " << value << " out of order";
      at = found;
    }
  }
}
#endif

}  // namespace
}  // namespace guide
