// Tests of the wizard's Qt front end: the real main window and pages on the offscreen
// platform, driven as a user drives them (typing, clicks, tab switches, dropped
// files, Enter and Esc), with the waiting desktop actions (message boxes, choosers,
// opening the manual) replaced by scripted ones. Running a command goes through a
// stand-in terminal program on PATH that records its arguments; the test then runs
// them through sh and checks what the real sort programs wrote. The page logic's own
// tables are tested without windows (siftguide_test).
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpontaneKeyEvent>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/platform/console.h"
#include "siftguide/qt/ccbutton.h"
#include "siftguide/qt/desktop.h"
#include "siftguide/qt/mainwindow.h"
#include "siftguide/qt/setup.h"
#include "siftguide/qt/templates.h"
#include "tests/support/testsupport.h"

using guideqt::MainWindow;
using guideqt::PageWidget;

namespace {

// The test clicks buttons by these numbers, and ButtonOf finds a button by the decimal text of the
// number used as its object name. A page therefore has to name its run, clear-keys and copy
// buttons "1", "2" and "3".
constexpr int kRun = 1;
constexpr int kClearKeys = 2;
constexpr int kCopy = 3;

// One call of the showMessage hook, kept in the order the calls came, so tests can count messages
// and compare the text and caption of each.
struct Message {
  QString text;
  QString caption;
};

// The desktop's waiting actions replaced by scripted answers and records.
class ScriptedDesktop {
 public:
  // The hooks are copied into saved_ before the lambdas replace them. Each lambda captures this,
  // and restoring the copy in the destructor means no hook is left pointing at a destroyed
  // ScriptedDesktop.
  ScriptedDesktop() : saved_(guideqt::Desktop()) {
    guideqt::DesktopHooks& hooks = guideqt::Desktop();
    // Records instead of showing a box, so nothing waits for a click; the parent widget is
    // ignored.
    hooks.showMessage = [this](QWidget*, const QString& text, const QString& caption) {
      messages.push_back({text, caption});
    };
    // Both file choosers append to the same filters and starts lists, so a test reads the order of
    // the chooser calls from them. The returned answer is whatever the test set beforehand; an
    // empty QString is what the page receives when nothing was chosen.
    hooks.chooseInputFile = [this](const QString& filter, const QString& start) {
      filters << filter;
      starts << start;
      return inputAnswer;
    };
    hooks.chooseOutputFile = [this](const QString& filter, const QString& start) {
      filters << filter;
      starts << start;
      return outputAnswer;
    };
    // Keeps only the last title and start folder; each call overwrites the ones before it.
    hooks.chooseFolder = [this](const QString& title, const QString& start) {
      folderTitle = title;
      folderStart = start;
      return folderAnswer;
    };
    // Every URL is recorded and reported as opened, so the code under test goes on as if the
    // desktop had shown it.
    hooks.openUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    // endStatus keeps -1 until the program asks to end, so a test can tell that no end was
    // requested.
    hooks.endProgram = [this](int status) { endStatus = status; };
  }
  ~ScriptedDesktop() { guideqt::Desktop() = saved_; }

  std::vector<Message> messages;
  QStringList filters;
  // One entry per call of either file chooser, in call order.
  QStringList starts;  // the folders the file choosers opened in
  QString inputAnswer, outputAnswer, folderAnswer;
  QString folderTitle, folderStart;
  QList<QUrl> opened;
  int endStatus = -1;

 private:
  // The hooks as they were before this object replaced them; written back by the destructor.
  guideqt::DesktopHooks saved_;
};

// A program named x-terminal-emulator first on PATH: it writes its arguments, each
// ended by a NUL byte, into a file beside itself and ends.
class StandInTerminal {
 public:
  // The old PATH is kept before anything changes it, so the destructor can put it back exactly.
  StandInTerminal() : oldPath_(qgetenv("PATH")) {
    record_ = QString::fromStdString(folder_.File("args"));
    // The script writes into args.part and renames it to args only when every argument is written.
    // Arguments polls for args to exist, so it never reads a half-written record.
    const std::string script =
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
        folder_.File("args.part") + "' && mv '" + folder_.File("args.part") + "' '" +
        folder_.File("args") + "'\n";
    const std::string program = folder_.File("x-terminal-emulator");
    twtest::WriteFileBytes(program, script);
    // Owner read, write and execute only; without the execute bit the page could not start the
    // program by name.
    QFile::setPermissions(QString::fromStdString(program),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Putting the temporary folder before the old PATH makes this script the one found for its
    // name, whatever else PATH holds.
    qputenv("PATH", QByteArray::fromStdString(folder_.path()) + ":" + oldPath_);
  }
  // PATH is restored when the object goes out of scope, so later tests start other programs as
  // usual.
  ~StandInTerminal() { qputenv("PATH", oldPath_); }

  // The recorded arguments, waiting up to `milliseconds` for them; empty when the
  // terminal was not started.
  QStringList Arguments(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(record_) && clock.elapsed() < milliseconds) QTest::qWait(20);
    QFile file(record_);
    // No record file means the terminal was never started, or has not finished within the wait;
    // both give an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(u'\0'));
    // Each argument ends with a NUL, so the split leaves one empty piece at the end. For example,
    // "a\0b\0" splits into "a", "b" and "", and dropping the last piece gives exactly the two
    // arguments.
    if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
    return arguments;
  }
  // Any recorded argument counts as a start; the wait is the same as in Arguments.
  bool Started(int milliseconds) { return !Arguments(milliseconds).isEmpty(); }
  // Removes the record, so a later Started or Arguments sees only a run that happens after this
  // call.
  void Forget() { QFile::remove(record_); }

 private:
  // Declared first, so it exists before the constructor body asks it for file names; it holds both
  // the script and its record.
  twtest::TempFolder folder_;
  QString record_;
  QByteArray oldPath_;
};

// Runs what the terminal was asked to run ("-e sh -c <script> sh <command>"), as it
// would, with the interactive shell at the end replaced by one that ends at once.
// Gives the exit status and standard output and error.
int RunAsTerminalWould(const QStringList& arguments, QString* output) {
  // The expected arguments are "-e sh -c <script> sh <command>". at(1) is therefore the shell to
  // run, and mid(2) is "-c", the script, "sh" as the script's $0, and the command.
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The script ends by starting $SHELL; /bin/true makes that step return at once instead of
  // waiting for a user.
  environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/true"));
  process.setProcessEnvironment(environment);
  // Standard input from the null device, so nothing in the script can block on reading.
  process.setStandardInputFile(QProcess::nullDevice());
  // Error output is merged into standard output, so `output` shows both in the order written.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(arguments.at(1), arguments.mid(2));
  // Waits up to two minutes; a run that is still going then counts as failed (-1).
  if (!process.waitForFinished(120000)) return -1;
  *output = QString::fromUtf8(process.readAll());
  // A crash also gives -1, so a caller comparing with 0 catches both a crash and a non-zero exit.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

std::string BinFolder() {
  // Ends with a slash because program names are appended straight to it, both here and by the
  // window's command texts.
  return twtest::BinDir() + "/";
}

// The narrow bytes of a UTF-8 text in code page 932, as sample files hold them.
std::string Cp932(const char* utf8) {
  // Sample files are written in the narrow encoding the sort programs read, not in UTF-8 as the
  // source text is.
  return plat::Utf8ToAnsiText(utf8);
}

QString Qs(const std::string& text) {
  // The bytes are taken as UTF-8.
  return QString::fromStdString(text);
}

QLineEdit* EditOf(PageWidget* page, int id) {
  QLineEdit* edit = page->Edit(id);
  // qFatal stops the whole run at once, which gives a named message where a null pointer would
  // only crash later.
  if (edit == nullptr) qFatal("no edit box %d", id);
  return edit;
}

QString TextOf(PageWidget* page, int id) {
  return EditOf(page, id)->text();
}

QAbstractButton* ButtonOf(QWidget* owner, int id) {
  // findChild searches all descendants, not only direct children, for an object name equal to the
  // number's decimal text.
  auto* button = owner->findChild<QAbstractButton*>(QString::number(id));
  if (button == nullptr) qFatal("no button %d", id);
  return button;
}

// A mouse click near the left end of the button, where radio buttons have their mark.
void Click(QWidget* owner, int id) {
  QAbstractButton* button = ButtonOf(owner, id);
  // Clicking at x = 8 rather than the centre hits the mark of a radio button or check box even
  // when its text is short.
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

bool Checked(QWidget* owner, int id) {
  return ButtonOf(owner, id)->isChecked();
}

// Replaces the box's text by typing: everything selected, erased, the new keys.
void Retype(PageWidget* page, int id, const QString& text) {
  QLineEdit* edit = EditOf(page, id);
  // The box first goes empty through one Backspace, and then each key arrives as its own event.
  // The page's reactions to each intermediate text happen as they would for a user; the delimiter
  // test relies on this when "7" comes before "7c".
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

// Types one character that has no key of its own, as an input method gives it.
void TypeCharacter(QWidget* widget, const QString& character) {
  // Key_unknown with text is how a character reaches a widget when no key code stands for it.
  QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, character, Qt::NoModifier);
}

// Drags the URLs over the page and drops them there, as a file manager does; false
// when the page refused the drag.
bool DropOn(QWidget* page, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  // The drop is offered only after the enter event is accepted, as the desktop does; a page that
  // ignores the enter never sees a drop.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page, &enter);
  if (!enter.isAccepted()) return false;
  // Both events sit at (5, 5), inside the page whatever its size, with copy as the action.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(page, &drop);
  return true;
}

// The pixel rectangle of a template rectangle, worked out from the font's metrics
// as the Windows dialog manager does.
QRect ExpectedRect(const QFont& font, int x, int y, int width, int height) {
  const QFontMetrics metrics(font);
  // The 52 letters give the average character width. For example, if they measure 312 px, 312 / 26
  // = 12 and (12 + 1) / 2 = 6, so baseX is 6 px.
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const int baseX = (letters / 26 + 1) / 2;
  const int baseY = metrics.height();
  // Rounds to the nearest pixel. With baseX = 6, x = 326 units gives (326 × 6 + 2) / 4 = 1958 / 4
  // = 489 px. With baseY = 16, y = 2 gives (2 × 16 + 4) / 8 = 4 px.
  auto scale = [](int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
  };
  // Horizontal values are in quarters of baseX and vertical ones in eighths of baseY.
  return QRect(scale(x, baseX, 4), scale(y, baseY, 8), scale(width, baseX, 4),
               scale(height, baseY, 8));
}

// The main window, shown, with the sort programs of the build as its program folder.
struct Wizard {
  // The default program folder is the build's own, so commands name the sort programs that were
  // just built. Tests about the manual pass another folder.
  explicit Wizard(const std::string& programFolder = BinFolder()) : window(programFolder) {
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
  }
  PageWidget* Csv() { return window.CsvPage(); }
  PageWidget* Text() { return window.TextPage(); }
  QTabBar* Bar() { return window.Tabs()->Bar(); }
  void ClickTab(int index) {
    // Clicks the centre of the tab's rectangle, so switching goes through the tab bar as a user's
    // click does.
    QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Bar()->tabRect(index).center());
  }
  // Declared after the member functions, but it is the only data member, so it is built when the
  // constructor runs.
  MainWindow window;
};

QString ClipboardText() {
  return QGuiApplication::clipboard()->text();
}

}  // namespace

class SiftguideQtTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls init before each test function and cleanup after it. Every test therefore starts
  // with empty records, and the earlier hooks come back when it ends, even when it fails.
  void init() { desktop_ = std::make_unique<ScriptedDesktop>(); }
  void cleanup() { desktop_.reset(); }

  void windowsArePlacedInDialogUnitsOfTheMinchoFont();
  void everyControlFitsItsWindow();
  void templatesGiveTheirTexts();
  void typedInputShowsTheSampleAndBuildsKeys();
  void valueBoxKeepsTheSampleBytes();
  void radioButtonsFormTheirGroups();
  void numberBoxesTakeDigitsAndBoxesTheirLimits();
  void pagesKeepTheirContentsWhenSwitched();
  void delimiterBoxesEchoEachOtherAndRestore();
  void delimiterCharacterIsOneCodePage932Byte();
  void droppedFilesSetTheInput();
  void choosersGiveTheirResultsToThePage();
  void inputChooserListsEveryFileInTheInputsFolder();
  void pastedPathsLoseLineEndsAndQuotes();
  void copyPutsTheFullCommandOnTheClipboard();
  // Gives the rows for runSortsInATerminal; QtTest runs that function once per row, with init and
  // cleanup around each run.
  void runSortsInATerminal_data();
  void runSortsInATerminal();
  void textPageRunsWithoutKeysAfterItsNotice();
  void enterAndEscDoNotTriggerThePageGuardedButtons();
  void mainWindowGuardsItsButtonsAndOpensTheManual();
  void manualIsFoundBesideTheProgramOrInstalled();
  void colourButtonDrawsItsEdgesAndFocus();
  void pagesAreColouredControlByControl();
  void aboutBoxOpensFromTheContextMenu();
  void qtSpeaksJapaneseAndRadioButtonsAreRadios();

 private:
  // Replaced for each test by init; the tests read its records and set its answers.
  std::unique_ptr<ScriptedDesktop> desktop_;
};

void SiftguideQtTest::windowsArePlacedInDialogUnitsOfTheMinchoFont() {
  Wizard wizard;
  const QFont font = wizard.window.font();
  // Checks the font the window actually got, not the one it asked for. A missing family would make
  // every rectangle below differ.
  QCOMPARE(QFontInfo(font).family(), QStringLiteral("Noto Serif CJK JP"));
  QCOMPARE(QFontInfo(font).pointSize(), 9);
  // Only the size is compared for the window, since its position is up to the window manager.
  QCOMPARE(wizard.window.size(), ExpectedRect(font, 0, 0, 395, 300).size());
  QCOMPARE(wizard.window.Control(1)->geometry(), ExpectedRect(font, 326, 2, 30, 26));
  QCOMPARE(wizard.window.Control(2)->geometry(), ExpectedRect(font, 361, 2, 29, 26));
  QCOMPARE(wizard.window.Control(1000)->geometry(), ExpectedRect(font, 4, 32, 387, 263));
  // Each row names a page, a control number and the control's rectangle in template units,
  // converted through the same font as the window.
  const struct {
    bool csv;
    int id;
    QRect units;
  } controls[] = {
      {true, 1003, {3, 26, 184, 12}},    {true, 1048, {350, 172, 22, 12}},
      {true, 1016, {3, 213, 375, 12}},   {true, 1, {3, 229, 69, 20}},
      {true, 1010, {273, 80, 86, 12}},   {false, 1006, {53, 64, 30, 12}},
      {false, 1030, {189, 133, 45, 12}}, {false, 1043, {120, 159, 157, 12}},
  };
  for (const auto& c : controls) {
    PageWidget* page = c.csv ? wizard.Csv() : wizard.Text();
    const QRect& u = c.units;
    QCOMPARE(page->Control(c.id)->geometry(),
             ExpectedRect(font, u.x(), u.y(), u.width(), u.height()));
  }
  // Built on its own, without the main window; it uses its own font, and its rectangles are worked
  // out with that font.
  guideqt::AboutBox about;
  QCOMPARE(QFontInfo(about.font()).family(), QStringLiteral("Noto Sans CJK JP"));
  QCOMPARE(about.size(), ExpectedRect(about.font(), 0, 0, 170, 62).size());
  QCOMPARE(ButtonOf(&about, 1)->geometry(), ExpectedRect(about.font(), 113, 41, 50, 14));
}

void SiftguideQtTest::everyControlFitsItsWindow() {
  Wizard wizard;
  QWidget* tabs = wizard.window.Control(1000);
  // The tab control and the buttons and labels listed next must lie wholly inside the window's
  // client rectangle.
  QVERIFY(wizard.window.rect().contains(tabs->geometry()));
  for (int id : {1, 2, 1001, 106}) {
    QVERIFY2(wizard.window.rect().contains(wizard.window.Control(id)->geometry()),
             qPrintable(QString::number(id)));
  }
  for (PageWidget* page : {wizard.Csv(), wizard.Text()}) {
    // The pages lie below the row of tab items, inside the tab control.
    QVERIFY(page->geometry().top() >= wizard.Bar()->geometry().bottom());
    QVERIFY(tabs->rect().contains(page->geometry()));
    // Only direct children are compared with the page; widgets inside them are placed within their
    // own parents.
    for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      QVERIFY2(page->rect().contains(child->geometry()),
               qPrintable(page->objectName() + "/" + child->objectName()));
    }
  }
  auto* header = qobject_cast<QLabel*>(wizard.window.Control(106));
  // The header's picture must stay at its full pixel size, not be scaled to the label.
  QCOMPARE(header->pixmap().size(), QSize(693, 44));
  // Control 1002 exists but must stay hidden.
  QVERIFY(!wizard.window.Control(1002)->isVisible());
}

void SiftguideQtTest::templatesGiveTheirTexts() {
  Wizard wizard;
  // Window title, button texts and tab texts all come from the templates, Japanese full-width
  // spaces included.
  QCOMPARE(wizard.window.windowTitle(), QStringLiteral("Tarnwick_コマンドライン作成ウィザード"));
  QCOMPARE(ButtonOf(&wizard.window, 1)->text(), QStringLiteral("CMD\n仕様"));
  QCOMPARE(ButtonOf(&wizard.window, 2)->text(), QStringLiteral("終了"));
  QCOMPARE(wizard.Bar()->tabText(0), QStringLiteral("\u3000CSVファイルのソートコマンド作成\u3000"));
  QCOMPARE(wizard.Bar()->tabText(1),
           QStringLiteral("\u3000TEXTファイルのソートコマンド作成\u3000"));
  QCOMPARE(qobject_cast<QLabel*>(wizard.window.Control(1001))->text(), QStringLiteral(" CSV "));
  // The first tab's page is visible at start, and the other is hidden until its tab is chosen.
  QVERIFY(wizard.Csv()->isVisible());
  QVERIFY(!wizard.Text()->isVisible());
  const struct {
    bool csv;
    int id;
    const char* text;
  } texts[] = {
      {true, 1014, "キー追加"},
      {true, 2, "キークリア"},
      {true, 1, "コマンド実行"},
      {true, 3, "コマンド複写"},
      {true, 1010, "カンマ区切の数字型"},
      {true, 1046, "UTF-8"},
      {false, 1044, "しない"},
      {false, 1030, "UTF-8"},
      {true, 1053, "1行目は見出し"},
      {true, 1054, "重複を除く"},
      {false, 1053, "1行目は見出し"},
      {false, 1054, "重複を除く"},
  };
  for (const auto& t : texts) {
    QWidget* owner = t.csv ? wizard.Csv() : wizard.Text();
    QCOMPARE(ButtonOf(owner, t.id)->text(), QString::fromUtf8(t.text));
  }
  QCOMPARE(qobject_cast<QLabel*>(wizard.Csv()->Control(1049))->text(),
           QStringLiteral("（Drop可）"));
  QCOMPARE(qobject_cast<QLabel*>(wizard.Text()->Control(1046))->text(),
           QStringLiteral(" レコード長"));
  // The set-up's texts, written through the view.
  QCOMPARE(TextOf(wizard.Csv(), 1009), QStringLiteral("32"));
  QCOMPARE(TextOf(wizard.Csv(), 1022), QStringLiteral("2C"));
  QCOMPARE(TextOf(wizard.Csv(), 1048), QStringLiteral(","));
  QCOMPARE(TextOf(wizard.Csv(), 1016), QStringLiteral("Rowsift"));
  QCOMPARE(TextOf(wizard.Text(), 1009), QString());
  QCOMPARE(TextOf(wizard.Text(), 1016), QStringLiteral("Linesift"));
}

void SiftguideQtTest::typedInputShowsTheSampleAndBuildsKeys() {
  twtest::TempFolder folder;
  const std::string input = folder.File("sample.csv");
  // The last field is quoted and holds a comma, so a reader that split on every comma would see
  // five fields instead of four.
  twtest::WriteFileBytes(input, Cp932("1,山田 太郎,ｱｲｳ,\"9,800\"\r\n2,x,y,z\r\n"));
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  // Typed one key at a time, so the page examines the file only once the full path has been typed.
  QTest::keyClicks(EditOf(page, 1003), Qs(input));
  // The proposed output sits in the input's folder, named after the input with an underscore and
  // six digits, for example sample_123456.csv.
  const QRegularExpression proposed(QRegularExpression::escape(Qs(folder.path())) +
                                    QStringLiteral("/sample_\\d{6}\\.csv"));
  QVERIFY2(proposed.match(TextOf(page, 1005)).hasMatch(), qPrintable(TextOf(page, 1005)));
  // "1", "山田 太郎", "ｱｲｳ" and the quoted "9,800" make four fields; the quoted comma does not start a
  // fifth.
  QCOMPARE(TextOf(page, 1020), QStringLiteral("4"));
  const QString outputName = QFileInfo(TextOf(page, 1005)).fileName();
  // The command names both files by their bare names, with the program name in front.
  QCOMPARE(TextOf(page, 1016), QStringLiteral("Rowsift sample.csv ") + outputName);

  Retype(page, 1006, QStringLiteral("2"));
  // Choosing field 2 shows that field of the sample's first line, and the key gets the default
  // length 32.
  QCOMPARE(TextOf(page, 1013), QStringLiteral("山田 太郎"));
  QCOMPARE(TextOf(page, 1015), QStringLiteral("key(2,32)"));
  Retype(page, 1006, QStringLiteral("3"));
  QCOMPARE(TextOf(page, 1013), QStringLiteral("ｱｲｳ"));
  Retype(page, 1006, QStringLiteral("4"));
  // The quotes around "9,800" are not part of the value shown.
  QCOMPARE(TextOf(page, 1013), QStringLiteral("9,800"));

  // Clicking 1012 clears 1011 and adds attr(d) to the key.
  Click(page, 1012);
  QVERIFY(!Checked(page, 1011));
  QCOMPARE(TextOf(page, 1015), QStringLiteral("key(4,32)attr(d)"));
  // 1008 hides the length box and its label and empties the length, so the key loses its length
  // and attr gains ";i".
  Click(page, 1008);
  QVERIFY(page->Control(1009)->isHidden());
  QVERIFY(page->Control(1031)->isHidden());
  QCOMPARE(TextOf(page, 1009), QString());
  QCOMPARE(TextOf(page, 1015), QStringLiteral("key(4)attr(d;i)"));
  // 1007 brings the length box back with the default 32, and ";i" goes away again.
  Click(page, 1007);
  QVERIFY(!page->Control(1009)->isHidden());
  QCOMPARE(TextOf(page, 1009), QStringLiteral("32"));
  QCOMPARE(TextOf(page, 1015), QStringLiteral("key(4,32)attr(d)"));

  // Adding a key appends it, single-quoted, to the command, and empties the three key boxes for
  // the next key; no message appears.
  Click(page, 1014);
  QVERIFY(TextOf(page, 1016).endsWith(QStringLiteral(" 'key(4,32)attr(d)'")));
  QCOMPARE(TextOf(page, 1006), QString());
  QCOMPARE(TextOf(page, 1013), QString());
  QCOMPARE(TextOf(page, 1015), QString());
  QVERIFY(desktop_->messages.empty());

  // A field that the sample does not have gives no key.
  Retype(page, 1006, QStringLiteral("9"));
  QCOMPARE(TextOf(page, 1013), QString());
  // The sample has no field 9, so 1013 stays empty and adding the key shows one message instead.
  Click(page, 1014);
  QCOMPARE(static_cast<int>(desktop_->messages.size()), 1);
  QCOMPARE(desktop_->messages[0].text,
           QStringLiteral("★キーの追加ができません。\n\n・キー項目番号が指定されていない\n"
                          "・存在しない項目番号がキー指定されている"));
  QCOMPARE(desktop_->messages[0].caption, QStringLiteral("Siftguide"));
  // The refused key is not stored; only the key added earlier remains.
  QCOMPARE(page->Controller().Keys().size(), std::size_t{1});
}

void SiftguideQtTest::valueBoxKeepsTheSampleBytes() {
  twtest::TempFolder folder;
  const std::string input = folder.File("names.csv");
  twtest::WriteFileBytes(input, Cp932("1,山田 太郎\r\n"));
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  // setText instead of typing: the page examines the file as soon as the text changes either way.
  EditOf(page, 1003)->setText(Qs(input));
  Retype(page, 1006, QStringLiteral("2"));
  Retype(page, 1009, QStringLiteral("3"));
  // Three bytes end inside the second character: shown as the code page's default
  // character, and given back to the page as the bytes it wrote.
  QCOMPARE(TextOf(page, 1013), QStringLiteral("山・"));
  // Text gives the page's own byte view: the first three bytes of the two-character text, not the
  // shown QString.
  QCOMPARE(page->Text(1013), Cp932("山田").substr(0, 3));
  QCOMPARE(TextOf(page, 1015), QStringLiteral("key(2,3)"));
}

void SiftguideQtTest::radioButtonsFormTheirGroups() {
  Wizard wizard;
  PageWidget* csv = wizard.Csv();
  // Choosing 1044 clears 1030 and adds /W at the end of the command.
  Click(csv, 1044);
  QVERIFY(Checked(csv, 1044));
  QVERIFY(!Checked(csv, 1030));
  QVERIFY(TextOf(csv, 1016).endsWith(QStringLiteral(" /W")));
  // UTF-8 is the third character code: it clears the others and gives /UTF8.
  Click(csv, 1046);
  QVERIFY(Checked(csv, 1046));
  QVERIFY(!Checked(csv, 1044));
  QVERIFY(TextOf(csv, 1016).endsWith(QStringLiteral(" /UTF8")));
  Click(csv, 1030);
  QVERIFY(!Checked(csv, 1044));
  QVERIFY(!Checked(csv, 1046));
  QVERIFY(!TextOf(csv, 1016).contains(QStringLiteral("/UTF8")));
  // The header and duplicate check boxes add their words and take them back.
  Click(csv, 1053);
  Click(csv, 1054);
  QVERIFY(Checked(csv, 1053) && Checked(csv, 1054));
  QVERIFY(TextOf(csv, 1016).endsWith(QStringLiteral(" /H /U")));
  Click(csv, 1053);
  QVERIFY(!Checked(csv, 1053));
  QVERIFY(TextOf(csv, 1016).endsWith(QStringLiteral(" /U")));
  Click(csv, 1054);
  // 1047 clears 1045 and adds /I.
  Click(csv, 1047);
  QVERIFY(!Checked(csv, 1045));
  QVERIFY(TextOf(csv, 1016).endsWith(QStringLiteral(" /I")));
  // 1010 checks 1011 and clears both 1007 and 1008, which are in another group from 1010.
  Click(csv, 1010);
  QVERIFY(!Checked(csv, 1007));
  QVERIFY(!Checked(csv, 1008));
  QVERIFY(Checked(csv, 1011));

  // The examination checks one character-code button and clears the other two.
  twtest::TempFolder folder;
  const std::string wide = folder.File("wide.csv");
  // The literal is split into two parts so that "a" is not read into the hex escape before it. The
  // length 12 is given because the bytes hold NULs, which would otherwise end the string.
  twtest::WriteFileBytes(wide, std::string("\xFF\xFE"
                                           "a\0,\0b\0\r\0\n\0",
                                           12));
  // The examination runs when the path is set and picks the character-code button itself.
  EditOf(csv, 1003)->setText(Qs(wide));
  QVERIFY(Checked(csv, 1044));
  QVERIFY(!Checked(csv, 1030));
  QVERIFY(!Checked(csv, 1046));

  PageWidget* text = wizard.Text();
  // The text page keeps its own groups: 1028 clears 1023, and 1044 clears 1041.
  Click(text, 1028);
  QVERIFY(!Checked(text, 1023));
  Click(text, 1044);
  QVERIFY(!Checked(text, 1041));
  QVERIFY(TextOf(text, 1016).endsWith(QStringLiteral(" /W /I")));
  Click(text, 1030);
  QVERIFY(Checked(text, 1030));
  QVERIFY(!Checked(text, 1028) && !Checked(text, 1023));
  // /UTF8 takes the place of /W before /I in the command.
  QVERIFY(TextOf(text, 1016).endsWith(QStringLiteral(" /UTF8 /I")));
}

void SiftguideQtTest::numberBoxesTakeDigitsAndBoxesTheirLimits() {
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  Retype(page, 1006, QStringLiteral("a1b2"));
  // Letters are dropped as typed, so "a1b2" keeps only its digits "12".
  QCOMPARE(TextOf(page, 1006), QStringLiteral("12"));
  Retype(page, 1006, QStringLiteral("1234567890"));
  // At most eight digits; the ninth and tenth keys are ignored.
  QCOMPARE(TextOf(page, 1006), QStringLiteral("12345678"));
  Retype(page, 1018, QStringLiteral("5x12"));
  QCOMPARE(TextOf(page, 1018), QStringLiteral("512"));
  // The number goes into the command after /M as soon as it is typed.
  QVERIFY(TextOf(page, 1016).endsWith(QStringLiteral(" /M 512")));
  Retype(page, 1022, QStringLiteral("ABC"));
  // The hex box keeps two characters and the character box keeps one.
  QCOMPARE(TextOf(page, 1022), QStringLiteral("AB"));
  Retype(page, 1048, QStringLiteral("xy"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral("x"));
  // The sample box and the command box are read-only; the 1019 box can be edited.
  QVERIFY(EditOf(page, 1013)->isReadOnly());
  QVERIFY(EditOf(page, 1016)->isReadOnly());
  QVERIFY(!EditOf(page, 1019)->isReadOnly());

  Retype(page, 1003, QString(265, QChar(u'a')));
  // 265 keys are typed, but the box stops at 260 characters.
  QCOMPARE(TextOf(page, 1003).size(), 260);
  // A name longer than the limit that the program writes stays whole; the user
  // still cannot type beyond the limit until the text is shorter again.
  const QString dropped = QStringLiteral("/missing/") + QString(290, QChar(u'b'));
  // "/missing/" is 9 characters and 290 more are added, so the dropped path has 299 characters,
  // more than the 260 a user can type.
  QVERIFY(DropOn(page, {QUrl::fromLocalFile(dropped)}));
  QCOMPARE(TextOf(page, 1003), dropped);
  // While the text is over the limit, a typed key adds nothing.
  QTest::keyClicks(EditOf(page, 1003), QStringLiteral("c"));
  QCOMPARE(TextOf(page, 1003), dropped);
  // Retype empties the box first, so typing works again up to 260.
  Retype(page, 1003, QString(265, QChar(u'd')));
  QCOMPARE(TextOf(page, 1003).size(), 260);
}

void SiftguideQtTest::pagesKeepTheirContentsWhenSwitched() {
  twtest::TempFolder folder;
  const std::string input = folder.File("in.csv");
  twtest::WriteFileBytes(input, "b,2\r\na,1\r\n");
  Wizard wizard;
  PageWidget* csv = wizard.Csv();
  // A key on field 1 is added, then a limit and a second field are typed but not added.
  EditOf(csv, 1003)->setText(Qs(input));
  Retype(csv, 1006, QStringLiteral("1"));
  Click(csv, 1014);
  Retype(csv, 1018, QStringLiteral("512"));
  Retype(csv, 1006, QStringLiteral("2"));
  const QString command = TextOf(csv, 1016);

  wizard.ClickTab(1);
  QVERIFY(!csv->isVisible());
  QVERIFY(wizard.Text()->isVisible());
  // Label 1001 follows the page shown: " TXT " for the second tab and " CSV " for the first.
  QCOMPARE(qobject_cast<QLabel*>(wizard.window.Control(1001))->text(), QStringLiteral(" TXT "));
  Retype(wizard.Text(), 1018, QStringLiteral("64"));

  wizard.ClickTab(0);
  QVERIFY(csv->isVisible());
  QVERIFY(!wizard.Text()->isVisible());
  QCOMPARE(qobject_cast<QLabel*>(wizard.window.Control(1001))->text(), QStringLiteral(" CSV "));
  QCOMPARE(TextOf(csv, 1016), command);
  QCOMPARE(TextOf(csv, 1018), QStringLiteral("512"));
  QCOMPARE(TextOf(csv, 1006), QStringLiteral("2"));
  QCOMPARE(TextOf(csv, 1015), QStringLiteral("key(2,32)"));
  // Only the key added before the switch is stored; field 2 was typed but never added, so it stays
  // in the boxes only.
  QCOMPARE(csv->Controller().Keys(), std::vector<std::string>{"key(1,32)"});
  QCOMPARE(TextOf(wizard.Text(), 1018), QStringLiteral("64"));
  // A page number that matches no page leaves the shown page as it is.
  wizard.window.ShowPage(5);
  QVERIFY(csv->isVisible());
}

void SiftguideQtTest::delimiterBoxesEchoEachOtherAndRestore() {
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  // Emptying the hex box empties the character box too and starts the delimiter timer.
  Retype(page, 1022, QString());
  QCOMPARE(TextOf(page, 1048), QString());
  const QTimer* timer = page->Timer(guide::kDelimiterTimer);
  QVERIFY(timer != nullptr);
  QVERIFY(timer->isActive());
  // A short wait, 4 s, after a box is emptied.
  QCOMPARE(timer->interval(), 4000);
  // FireTimer runs the timer's work at once and stops it, so the test does not wait 4 s.
  page->FireTimer(guide::kDelimiterTimer);
  QVERIFY(!timer->isActive());
  // With both boxes still empty when the timer fires, the comma comes back in both forms.
  QCOMPARE(TextOf(page, 1022), QStringLiteral("2C"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral(","));

  // Typed one key at a time: "7" alone starts the long timer, "7c" puts "|".
  Retype(page, 1022, QStringLiteral("7c"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral("|"));
  // The page's delimiter is the byte 0x7c, shown in the character box as "|".
  QCOMPARE(page->Controller().Delimiter(), '|');
  // A delimiter other than the comma is written into the command in {0x..} form.
  QVERIFY(TextOf(page, 1016).endsWith(QStringLiteral(" '{0x7c}'")));
  QVERIFY(timer->isActive());
  // While a box holds something, the timer waits 8 s instead of 4 s.
  QCOMPARE(timer->interval(), 8000);
  // Firing after both boxes were filled changes nothing.
  page->FireTimer(guide::kDelimiterTimer);
  QVERIFY(!timer->isActive());
  QCOMPARE(TextOf(page, 1022), QStringLiteral("7c"));

  // Emptying the character box empties the hex box and restarts the timer with 4 s.
  Retype(page, 1048, QString());
  QCOMPARE(TextOf(page, 1022), QString());
  QCOMPARE(timer->interval(), 4000);
  page->FireTimer(guide::kDelimiterTimer);
  QCOMPARE(TextOf(page, 1022), QStringLiteral("2C"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral(","));
  // Back at the comma, the command no longer carries a delimiter word.
  QVERIFY(!TextOf(page, 1016).contains(QStringLiteral("{0x")));
}

void SiftguideQtTest::delimiterCharacterIsOneCodePage932Byte() {
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  QLineEdit* character = EditOf(page, 1048);
  // Selecting everything first makes the typed character replace the old one, since the box keeps
  // only one character.
  character->selectAll();
  TypeCharacter(character, QStringLiteral("ｱ"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral("ｱ"));
  QCOMPARE(TextOf(page, 1022), QStringLiteral("B1"));
  // One half-width katakana character is one byte, here 0xB1, and it becomes the delimiter as a
  // signed char.
  QCOMPARE(page->Controller().Delimiter(), '\xB1');

  // A character of two bytes gives its first.
  character->selectAll();
  TypeCharacter(character, QStringLiteral("あ"));
  // Only the first byte of a two-byte character is kept.
  QCOMPARE(TextOf(page, 1022), QStringLiteral("82"));

  // A lead byte alone shows as the default character and stays that byte.
  Retype(page, 1022, QStringLiteral("81"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral("・"));
  // Although a default character is shown, Text gives back the lone byte itself.
  QCOMPARE(page->Text(1048), std::string("\x81"));
  QCOMPARE(page->Controller().Delimiter(), '\x81');
  Retype(page, 1022, QStringLiteral("DF"));
  QCOMPARE(TextOf(page, 1048), QStringLiteral("ﾟ"));
  // A byte that is a whole character of its own is shown as that character.
  QCOMPARE(page->Text(1048), std::string("\xDF"));
}

void SiftguideQtTest::droppedFilesSetTheInput() {
  twtest::TempFolder folder;
  const std::string file = folder.File("drop me.csv");
  twtest::WriteFileBytes(file, "x,y\r\n");
  Wizard wizard;
  for (PageWidget* page : {wizard.Csv(), wizard.Text()}) {
    // The page accepts drops and the input box does not, so a drop over the box reaches the page's
    // handling.
    QVERIFY(page->acceptDrops());
    QVERIFY(!EditOf(page, 1003)->acceptDrops());
    const QUrl folderUrl = QUrl::fromLocalFile(Qs(folder.path()));
    // A folder alone is accepted as a drag but sets nothing.
    QVERIFY(DropOn(page, {folderUrl}));
    QCOMPARE(TextOf(page, 1003), QString());
    // The folder and the web address are passed over, and the local file is taken.
    QVERIFY(DropOn(page, {folderUrl, QUrl(QStringLiteral("https://example.com/a.csv")),
                          QUrl::fromLocalFile(Qs(file))}));
    QCOMPARE(TextOf(page, 1003), Qs(file));
    QVERIFY(TextOf(page, 1016).contains(QStringLiteral("'drop me.csv'")));
    // A name that cannot be found is taken too.
    QVERIFY(DropOn(page, {QUrl::fromLocalFile(QStringLiteral("/no/such/file.csv")),
                          QUrl::fromLocalFile(Qs(file))}));
    // The first local entry that is not a folder is taken, whether it exists or not; the real file
    // after it is ignored.
    QCOMPARE(TextOf(page, 1003), QStringLiteral("/no/such/file.csv"));
  }
}

void SiftguideQtTest::choosersGiveTheirResultsToThePage() {
  Wizard wizard;
  PageWidget* csv = wizard.Csv();
  desktop_->inputAnswer = QStringLiteral("/data/売上.csv");
  // The answer is set before the click, since the chooser hook returns it at once.
  Click(csv, 1004);
  QCOMPARE(TextOf(csv, 1003), QStringLiteral("/data/売上.csv"));
  desktop_->outputAnswer = QStringLiteral("/data/out.txt");
  Click(csv, 1017);
  // An output name without .csv gets .csv appended, so "out.txt" becomes "out.txt.csv".
  QCOMPARE(TextOf(csv, 1005), QStringLiteral("/data/out.txt.csv"));
  desktop_->outputAnswer = QStringLiteral("/data/OUT.CSV");
  Click(csv, 1017);
  // An extension in capitals counts as present and is kept as typed.
  QCOMPARE(TextOf(csv, 1005), QStringLiteral("/data/OUT.CSV"));
  desktop_->outputAnswer = QString();
  Click(csv, 1017);
  // An empty answer leaves the box unchanged.
  QCOMPARE(TextOf(csv, 1005), QStringLiteral("/data/OUT.CSV"));
  desktop_->outputAnswer = QStringLiteral("/data/plain");
  // The text page's output chooser appends .txt instead.
  Click(wizard.Text(), 1017);
  QCOMPARE(TextOf(wizard.Text(), 1005), QStringLiteral("/data/plain.txt"));
  // One input filter, then three CSV output filters and one text output filter, in the order the
  // choosers were opened.
  QCOMPARE(desktop_->filters,
           (QStringList{QStringLiteral("すべてのファイル (*);;*(*.*)"),
                        QStringLiteral("csv(*.csv)"), QStringLiteral("csv(*.csv)"),
                        QStringLiteral("csv(*.csv)"), QStringLiteral("txt(*.txt)")}));

  // The box's text before the click is the folder the chooser opens in.
  const QString start = TextOf(csv, 1019);
  desktop_->folderAnswer = QStringLiteral("/srv/作業");
  Click(csv, 1021);
  QCOMPARE(desktop_->folderTitle, QStringLiteral("ソートの作業フォルダを指定"));
  QCOMPARE(desktop_->folderStart, start);
  QCOMPARE(TextOf(csv, 1019), QStringLiteral("/srv/作業"));
  // The chosen folder goes into the command after /T, single-quoted.
  QVERIFY(TextOf(csv, 1016).endsWith(QStringLiteral(" /T '/srv/作業'")));
  // Cancelling puts the start folder back.
  desktop_->folderAnswer = QString();
  Click(csv, 1021);
  QCOMPARE(TextOf(csv, 1019), start);
}

// The input chooser lists a file without a dot (the described "*(*.*)" alone hides
// it), and both file choosers open in the folder of the input.
void SiftguideQtTest::inputChooserListsEveryFileInTheInputsFolder() {
  twtest::TempFolder folder;
  twtest::WriteFileBytes(folder.File("README"), "x\n");
  twtest::WriteFileBytes(folder.File("sales.csv"), "1,a\r\n");
  std::unique_ptr<QFileDialog> dialog =
      guideqt::NewInputFileDialog(guideqt::InputFileFilter(), Qs(folder.path()));
  // The widget-based dialog is needed, since only it has a file model and list view that the test
  // can find.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->show();
  auto* model = dialog->findChild<QFileSystemModel*>();
  QVERIFY(model != nullptr);
  // The list view is found by the object name that Qt's own widget file dialog gives it.
  auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  QVERIFY(view != nullptr);
  // A name counts only if it is both in the list and enabled; a name that is filtered out can be
  // shown greyed out.
  const auto listed = [&](const QString& name) {
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
      const QModelIndex index = view->model()->index(row, 0, root);
      if (index.data().toString() == name) return (index.flags() & Qt::ItemIsEnabled) != 0;
    }
    return false;
  };
  // The file model fills in the background, so the test waits up to 5 s for a file that every
  // filter shows.
  QVERIFY(QTest::qWaitFor([&] { return listed(QStringLiteral("sales.csv")); }, 5000));
  QVERIFY2(listed(QStringLiteral("README")), "a name without a dot is not listed");
  dialog->hide();

  Wizard wizard;
  PageWidget* csv = wizard.Csv();
  // With an input in the folder, both the input and the output chooser start in that folder.
  EditOf(csv, 1003)->setText(Qs(folder.File("sales.csv")));
  Click(csv, 1004);
  Click(csv, 1017);
  QCOMPARE(desktop_->starts, (QStringList{Qs(folder.path()), Qs(folder.path())}));
  EditOf(csv, 1003)->setText(QStringLiteral("/no/such/folder/in.csv"));
  Click(csv, 1004);
  // When the input's folder does not exist, the start is empty and the chooser picks its own.
  QCOMPARE(desktop_->starts.last(), QString());
}

// A path pasted with a line end, or in quotes, is written back without them: the
// input is examined and the command names the file itself.
void SiftguideQtTest::pastedPathsLoseLineEndsAndQuotes() {
  twtest::TempFolder folder;
  const std::string input = folder.File("sales.csv");
  twtest::WriteFileBytes(input, "1,a\r\n2,b\r\n");
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  QLineEdit* edit = EditOf(page, 1003);
  edit->setFocus();
  // The clipboard text ends with a line end, as a copied line often does.
  QGuiApplication::clipboard()->setText(Qs(input) + QStringLiteral("\n"));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  // The line end is gone, and the page examined the file: two fields in "1,a".
  QCOMPARE(TextOf(page, 1003), Qs(input));
  QCOMPARE(TextOf(page, 1020), QStringLiteral("2"));
  QVERIFY2(TextOf(page, 1016).startsWith(QStringLiteral("Rowsift sales.csv sales_")),
           qPrintable(TextOf(page, 1016)));
  QLineEdit* output = EditOf(page, 1005);
  output->setFocus();
  output->selectAll();
  const QString quoted = Qs(folder.File("with space")) + QStringLiteral("/out.csv");
  // Quotes and a CRLF around a path with a space; the folder is not created, since only the text
  // is checked.
  QGuiApplication::clipboard()->setText(QStringLiteral("\"") + quoted + QStringLiteral("\"\r\n"));
  QTest::keyClick(output, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(TextOf(page, 1005), quoted);
  Retype(page, 1006, QStringLiteral("1"));
  Click(page, 1014);
  Click(page, kCopy);
  // The output path is written back without its quotes, so the command quotes it once with single
  // quotes, followed by the key.
  QVERIFY2(
      ClipboardText().endsWith(QStringLiteral(" '") + quoted + QStringLiteral("' 'key(1,32)'")),
      qPrintable(ClipboardText()));
  // No line end survives from either paste.
  QVERIFY(!ClipboardText().contains(QLatin1Char('\n')));
}

void SiftguideQtTest::copyPutsTheFullCommandOnTheClipboard() {
  twtest::TempFolder folder;
  const std::string input = folder.File("売上.csv");
  twtest::WriteFileBytes(input, "1,a\r\n");
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  EditOf(page, 1003)->setText(Qs(input));
  // Without keys, the CSV page copies the command anyway and shows one message.
  Click(page, kCopy);
  // The copied command starts with the full program path and quotes both file names; only the
  // output name comes from the page.
  const QString withoutKeys = Qs(BinFolder()) + QStringLiteral("Rowsift '") + Qs(input) +
                              QStringLiteral("' '") + TextOf(page, 1005) + QStringLiteral("'");
  QCOMPARE(ClipboardText(), withoutKeys);
  QCOMPARE(static_cast<int>(desktop_->messages.size()), 1);
  QCOMPARE(desktop_->messages[0].text,
           QStringLiteral("ソートキーが指定されていません。\nキーを追加してください。"));
  QCOMPARE(desktop_->messages[0].caption, QStringLiteral("Siftguide"));

  Retype(page, 1006, QStringLiteral("1"));
  Click(page, 1014);
  Click(page, kCopy);
  QCOMPARE(ClipboardText(), withoutKeys + QStringLiteral(" 'key(1,32)'"));
  // With a key added, copying shows no further message.
  QCOMPARE(static_cast<int>(desktop_->messages.size()), 1);

  // The text page copies without a word about keys.
  PageWidget* text = wizard.Text();
  EditOf(text, 1003)->setText(Qs(input));
  Click(text, kCopy);
  QVERIFY(ClipboardText().startsWith(Qs(BinFolder()) + QStringLiteral("Linesift '")));
  // The text page adds no message of its own when it copies without keys.
  QCOMPARE(static_cast<int>(desktop_->messages.size()), 1);
}

void SiftguideQtTest::runSortsInATerminal_data() {
  QTest::addColumn<QString>("folderName");
  QTest::addColumn<QString>("fileName");
  QTest::newRow("plain") << QStringLiteral("plain") << QStringLiteral("in.csv");
  QTest::newRow("spaces and Japanese")
      << QStringLiteral("with space 日本語") << QStringLiteral("売上 データ.csv");
  // Single and double quotes, $, backquotes and ; & | in the names: the run only sorts the file if
  // the command's quoting survives `sh -c`.
  QTest::newRow("quotes and shell characters")
      << QStringLiteral("it's \"quoted\" $HOME `id` ;&|") << QStringLiteral("o'neil $(id) *.csv");
}

void SiftguideQtTest::runSortsInATerminal() {
  QFETCH(QString, folderName);
  QFETCH(QString, fileName);
  twtest::TempFolder root;
  const QString folder = Qs(root.path()) + QStringLiteral("/") + folderName;
  QVERIFY(QDir().mkpath(folder));
  const QString input = folder + QStringLiteral("/") + fileName;
  // PathBytes gives the bytes the page itself uses for the path, so the file is written under the
  // name the program will open.
  twtest::WriteFileBytes(guideqt::PathBytes(input), Cp932("3,う\r\n1,あ\r\n2,い\r\n"));
  StandInTerminal terminal;
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  EditOf(page, 1003)->setText(input);
  Retype(page, 1006, QStringLiteral("1"));
  Click(page, 1014);
  Click(page, kRun);
  // Waits up to 10 s for the terminal to record its arguments.
  const QStringList arguments = terminal.Arguments(10000);
  QCOMPARE(arguments.size(), 6);
  // "-e sh -c" first, then the script at index 3 and "sh" at index 4, which becomes the script's
  // $0.
  QCOMPARE(arguments.mid(0, 3), (QStringList{"-e", "sh", "-c"}));
  QCOMPARE(arguments.at(4), QStringLiteral("sh"));
  // The command as one argument, the one that was also copied.
  QCOMPARE(arguments.at(5), ClipboardText());
  QVERIFY(arguments.at(5).startsWith(Qs(BinFolder()) + QStringLiteral("Rowsift ")));
  QString output;
  // The sort ran to its end with status 0, through the same shell and script the terminal would
  // have run.
  QCOMPARE(RunAsTerminalWould(arguments, &output), 0);
  const std::string sorted = twtest::ReadFileBytes(guideqt::PathBytes(TextOf(page, 1005)));
  // The lines are sorted on field 1 and keep their bytes and CRLF line ends.
  QCOMPARE(sorted, Cp932("1,あ\r\n2,い\r\n3,う\r\n"));
  QVERIFY(desktop_->messages.empty());
}

void SiftguideQtTest::textPageRunsWithoutKeysAfterItsNotice() {
  twtest::TempFolder folder;
  // A "$x" in the name would be expanded if the command were not quoted.
  const std::string input = folder.File("lines $x.txt");
  twtest::WriteFileBytes(input, "b\r\nc\r\na\r\n");
  StandInTerminal terminal;
  Wizard wizard;
  wizard.ClickTab(1);
  PageWidget* page = wizard.Text();
  EditOf(page, 1003)->setText(Qs(input));
  // Without keys, the text page shows one notice and then runs anyway.
  Click(page, kRun);
  QCOMPARE(static_cast<int>(desktop_->messages.size()), 1);
  QCOMPARE(desktop_->messages[0].text,
           QStringLiteral("ソートキーが指定されていないため\n★行全体をキーとしてソートします。"));
  const QStringList arguments = terminal.Arguments(10000);
  QCOMPARE(arguments.size(), 6);
  QVERIFY(arguments.at(5).startsWith(Qs(BinFolder()) + QStringLiteral("Linesift ")));
  QString output;
  QCOMPARE(RunAsTerminalWould(arguments, &output), 0);
  // Whole lines sort as keys: b, c, a becomes a, b, c.
  QCOMPARE(twtest::ReadFileBytes(guideqt::PathBytes(TextOf(page, 1005))),
           std::string("a\r\nb\r\nc\r\n"));

  // The CSV page starts nothing without keys.
  terminal.Forget();
  wizard.ClickTab(0);
  EditOf(wizard.Csv(), 1003)->setText(Qs(input));
  Click(wizard.Csv(), kRun);
  // The CSV page shows its own message and starts no terminal; 500 ms is enough to see that
  // nothing was recorded.
  QCOMPARE(static_cast<int>(desktop_->messages.size()), 2);
  QVERIFY(!terminal.Started(500));
}

void SiftguideQtTest::enterAndEscDoNotTriggerThePageGuardedButtons() {
  twtest::TempFolder folder;
  const std::string input = folder.File("in.csv");
  twtest::WriteFileBytes(input, "2,b\r\n1,a\r\n");
  StandInTerminal terminal;
  Wizard wizard;
  PageWidget* page = wizard.Csv();
  EditOf(page, 1003)->setText(Qs(input));
  Retype(page, 1006, QStringLiteral("1"));
  Click(page, 1014);
  // A run also copies the command to the clipboard, so an unchanged "before" shows that neither
  // run nor copy happened.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));

  // Enter in a box and on the focused run button: the click it makes is dropped.
  QTest::keyClick(EditOf(page, 1003), Qt::Key_Return);
  ButtonOf(page, kRun)->setFocus();
  // Key_Enter is sent as well as Key_Return, since the keypad key reaches a button differently.
  QTest::keyClick(ButtonOf(page, kRun), Qt::Key_Enter);
  QVERIFY(!terminal.Started(500));
  QCOMPARE(ClipboardText(), QStringLiteral("before"));
  // Esc clicks the clear button, which drops it: the keys stay.
  QTest::keyClick(EditOf(page, 1006), Qt::Key_Escape);
  QCOMPARE(page->Controller().Keys().size(), std::size_t{1});
  QVERIFY(wizard.window.isVisible());

  // Enter that activates an unguarded button (参照) is not held against a later
  // click of the mouse.
  ButtonOf(page, 1004)->setFocus();
  // The Return opens the input chooser once, seen as the single filter recorded.
  QTest::keyClick(ButtonOf(page, 1004), Qt::Key_Return);
  QCOMPARE(desktop_->filters, QStringList{guideqt::InputFileFilter()});
  // A mouse click on run right after that is not dropped: the terminal starts and the command
  // reaches the clipboard.
  Click(page, kRun);
  QVERIFY(terminal.Started(10000));
  QVERIFY(ClipboardText().endsWith(QStringLiteral(" 'key(1,32)'")));
  // A mouse click on the clear button empties the keys and takes them out of the command.
  Click(page, kClearKeys);
  QVERIFY(page->Controller().Keys().empty());
  QCOMPARE(TextOf(page, 1016).contains(QStringLiteral("key")), false);
}

void SiftguideQtTest::mainWindowGuardsItsButtonsAndOpensTheManual() {
  twtest::TempFolder folder;
  // A file named as the manual in the program folder given to the window; its contents are never
  // read.
  twtest::WriteFileBytes(folder.File("Tarnwick.pdf"), "%PDF-1.4\n");
  Wizard wizard(folder.path() + "/");
  // Return on the tab bar and on button 1 opens nothing.
  QTest::keyClick(wizard.Bar(), Qt::Key_Return);
  QTest::keyClick(ButtonOf(&wizard.window, 1), Qt::Key_Return);
  QVERIFY(desktop_->opened.isEmpty());
  Click(&wizard.window, 1);
  // A mouse click opens the manual through the desktop as a local file URL.
  QCOMPARE(desktop_->opened, QList<QUrl>{QUrl::fromLocalFile(Qs(folder.File("Tarnwick.pdf")))});

  // Esc does not close the main window.
  QTest::keyClick(wizard.Bar(), Qt::Key_Escape);
  QVERIFY(wizard.window.isVisible());
  // The window manager's close box closes it, also after an Esc that went to
  // another window (a message box, say) and that nothing asked about.
  QWidget other;
  QTest::keyClick(&other, Qt::Key_Escape);
  QCloseEvent close;
  // A close marked spontaneous is handled as one from the window system, not as one the program
  // made itself.
  QSpontaneKeyEvent::setSpontaneous(&close);  // as the window system sends it
  // notify delivers the event straight away, so it is handled before the checks below.
  QApplication::instance()->notify(&wizard.window, &close);
  QVERIFY(close.isAccepted());
  QVERIFY(!wizard.window.isVisible());
  // Closing this way gives the Rejected result.
  QCOMPARE(wizard.window.result(), static_cast<int>(QDialog::Rejected));

  Wizard second(folder.path() + "/");
  // Button 2 closes a second window by a mouse click.
  Click(&second.window, 2);
  QVERIFY(!second.window.isVisible());
}

void SiftguideQtTest::manualIsFoundBesideTheProgramOrInstalled() {
  twtest::TempFolder prefix;
  const QString bin = Qs(prefix.path()) + QStringLiteral("/bin/");
  const QString doc = Qs(prefix.path()) + QStringLiteral("/share/doc/tarnwick/");
  QVERIFY(QDir().mkpath(bin));
  // With only the bin folder, ManualPath finds no manual and gives an empty text.
  QCOMPARE(guideqt::ManualPath(guideqt::PathBytes(bin)), QString());
  QVERIFY(QDir().mkpath(doc));
  twtest::WriteFileBytes(guideqt::PathBytes(doc + "Tarnwick.pdf"), "%PDF-1.4\n");
  // The installed copy under share/doc of the same prefix is found next.
  QCOMPARE(guideqt::ManualPath(guideqt::PathBytes(bin)), doc + QStringLiteral("Tarnwick.pdf"));
  twtest::WriteFileBytes(guideqt::PathBytes(bin + "Tarnwick.pdf"), "%PDF-1.4\n");
  // A copy beside the program is preferred over the installed one.
  QCOMPARE(guideqt::ManualPath(guideqt::PathBytes(bin)), bin + QStringLiteral("Tarnwick.pdf"));

  // Without a manual the button opens nothing and says nothing.
  twtest::TempFolder empty;
  Wizard wizard(empty.path() + "/");
  // With no manual anywhere, clicking button 1 opens nothing and shows no message.
  Click(&wizard.window, 1);
  QVERIFY(desktop_->opened.isEmpty());
  QVERIFY(desktop_->messages.empty());
}

void SiftguideQtTest::colourButtonDrawsItsEdgesAndFocus() {
  QWidget holder;
  holder.resize(200, 80);
  // A second button takes the focus, so the first picture shows the colour button unfocused.
  auto* other = new QPushButton(QStringLiteral("x"), &holder);
  other->setGeometry(150, 0, 40, 20);
  auto* button = new guideqt::CCButton(QStringLiteral("キー追加"), &holder);
  button->setGeometry(0, 0, 138, 42);
  // White text on dark green, as the pixel checks below show.
  button->SetColours(Qt::white, QColor(0, 90, 20));
  holder.show();
  holder.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&holder));
  other->setFocus();

  QImage image = button->grab().toImage();
  // A raised edge: a light outer and white inner line at the top left, and dark outer and grey
  // inner lines at the bottom right.
  QCOMPARE(image.pixelColor(0, 0), QColor(227, 227, 227));
  QCOMPARE(image.pixelColor(1, 1), QColor(255, 255, 255));
  QCOMPARE(image.pixelColor(137, 41), QColor(105, 105, 105));
  QCOMPARE(image.pixelColor(136, 40), QColor(160, 160, 160));
  // Inside the edges, the face is the background colour.
  QCOMPARE(image.pixelColor(6, 6), QColor(0, 90, 20));
  QCOMPARE(image.pixelColor(4, 20), QColor(0, 90, 20));
  // White text in the middle.
  bool white = false;
  // Row 21 is the middle of the 42 px height; any white pixel there is counted as text.
  for (int x = 30; x < 108; ++x) white = white || image.pixelColor(x, 21) == QColor(Qt::white);
  QVERIFY(white);

  button->setFocus();
  image = button->grab().toImage();
  int dots = 0;
  // The focus mark in column 4 is counted over 34 rows. A count between 6 and 33 means the line is
  // neither missing nor solid.
  for (int y = 4; y <= 37; ++y) dots += image.pixelColor(4, y) == QColor(Qt::white) ? 1 : 0;
  QVERIFY2(dots > 5 && dots < 34, qPrintable(QString::number(dots)));  // dotted
  // Column 3, just outside the focus mark, stays background.
  for (int y = 6; y <= 35; ++y) QCOMPARE(image.pixelColor(3, y), QColor(0, 90, 20));

  // Pressed, the edge colours swap corners, so the button looks sunken.
  button->setDown(true);
  image = button->grab().toImage();
  QCOMPARE(image.pixelColor(0, 0), QColor(160, 160, 160));
  QCOMPARE(image.pixelColor(1, 1), QColor(105, 105, 105));
  QCOMPARE(image.pixelColor(137, 41), QColor(255, 255, 255));
}

void SiftguideQtTest::pagesAreColouredControlByControl() {
  Wizard wizard;
  // The input box gets a text, so its text colour can be looked for.
  EditOf(wizard.Csv(), 1003)->setText(QStringLiteral("abc"));
  const struct {
    bool csv;
    int id;
    QColor text;
    QColor background;
  } colours[] = {
      {true, 1024, QColor(0, 255, 0), QColor(0, 0, 0)},
      {true, 1042, QColor(255, 255, 255), QColor(0, 0, 0)},
      {true, 1010, QColor(0, 0, 255), QColor(255, 255, 255)},
      {true, 1046, QColor(0, 90, 20), QColor(255, 255, 255)},
      {true, 1032, QColor(0, 0, 255), QColor(240, 240, 240)},
      {true, 1040, QColor(0, 90, 20), QColor(240, 240, 240)},
      {true, 1050, QColor(0, 90, 20), QColor(255, 255, 255)},
      {true, 1043, QColor(0, 90, 20), QColor(255, 255, 255)},
      {true, 1049, QColor(0, 0, 0), QColor(255, 255, 255)},
      {true, 1016, QColor(0, 0, 0), QColor(200, 255, 255)},
      {true, 1013, QColor(0, 0, 0), QColor(240, 240, 240)},
      {true, 1027, QColor(0, 0, 0), QColor(240, 240, 240)},
      {true, 1003, QColor(0, 0, 0), QColor(230, 230, 240)},
      {true, 1022, QColor(0, 0, 0), QColor(230, 230, 240)},
      {false, 1044, QColor(0, 90, 20), QColor(255, 255, 255)},
      {false, 1023, QColor(0, 90, 20), QColor(255, 255, 255)},
      {false, 1046, QColor(0, 0, 0), QColor(240, 240, 240)},
      {false, 1020, QColor(0, 0, 0), QColor(240, 240, 240)},
  };
  for (const auto& c : colours) {
    PageWidget* page = c.csv ? wizard.Csv() : wizard.Text();
    QWidget* control = page->Control(c.id);
    const QImage image = control->grab().toImage();
    const QString what = QString::number(c.id);
    // The background inside the right end, away from the text and the edges.
    QVERIFY2(image.pixelColor(image.width() - 5, image.height() / 2) == c.background,
             qPrintable(what));
    // The text in its colour (glyph strokes hold it, give or take smoothing).
    auto* edit = qobject_cast<QLineEdit*>(control);
    auto* button = qobject_cast<QAbstractButton*>(control);
    auto* label = qobject_cast<QLabel*>(control);
    // A control that is neither an edit box nor a button is taken to be a label.
    const QString text = edit ? edit->text() : button ? button->text() : label->text();
    // An empty control has no text pixels, so only its background is checked.
    if (text.isEmpty()) continue;
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y) {
      for (int x = 0; x < image.width() && !found; ++x) {
        const QColor p = image.pixelColor(x, y);
        // Each channel may differ by up to 40, so a glyph stroke blended by smoothing still
        // counts.
        found = qAbs(p.red() - c.text.red()) <= 40 && qAbs(p.green() - c.text.green()) <= 40 &&
                qAbs(p.blue() - c.text.blue()) <= 40;
      }
    }
    QVERIFY2(found, qPrintable(what));
  }
  // The page and the main window are white; so is the page label.
  const QImage page = wizard.Csv()->grab().toImage();
  // Near the corner of the page, away from any control.
  QCOMPARE(page.pixelColor(2, 2), QColor(255, 255, 255));
  const QImage window = wizard.window.grab().toImage();
  const QRect pageLabel = wizard.window.Control(1001)->geometry();
  // A pixel just inside the bottom right of the page label, which must be white like the window.
  QCOMPARE(window.pixelColor(pageLabel.right() - 1, pageLabel.bottom() - 1), QColor(255, 255, 255));
  // The window's own bottom right corner.
  QCOMPARE(window.pixelColor(window.width() - 2, window.height() - 2), QColor(255, 255, 255));
}

void SiftguideQtTest::aboutBoxOpensFromTheContextMenu() {
  Wizard wizard;
  QStringList entries;
  QString caption, text;
  QRect okRect;
  // The timer's function runs at the next turn of an event loop and reads the active popup. If
  // there is none, it returns without recording anything, and the comparisons below then fail.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) entries << action->text();
    // Queued before the first menu entry is triggered, so it runs at a later turn of the event
    // loop. It reads whatever modal widget is active then and closes it with button 1.
    QTimer::singleShot(0, [&] {
      auto* about = qobject_cast<guideqt::AboutBox*>(QApplication::activeModalWidget());
      if (about == nullptr) return;
      caption = about->windowTitle();
      for (QLabel* label : about->findChildren<QLabel*>()) text += label->text();
      ButtonOf(about, 1)->click();
    });
    menu->actions().first()->trigger();
    menu->close();
  });
  QWidget* header = wizard.window.Control(106);
  // A mouse context-menu event at (300, 10) on the header; the global position matches the local
  // one.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 10),
                          header->mapToGlobal(QPoint(300, 10)));
  QApplication::sendEvent(header, &event);
  // The menu has exactly one entry.
  QCOMPARE(entries, QStringList{QStringLiteral("Siftguideについて(&A)...")});
  QCOMPARE(caption, QStringLiteral("Siftguide について"));
  QCOMPARE(text, QStringLiteral("Siftguide、バージョン 1.0"));
  // The number is the one of project(Tarnwick VERSION ...), not a copy of it.
  QCOMPARE(text, QStringLiteral("Siftguide、バージョン ") + QStringLiteral(TW_TEST_CMAKE_VERSION));
  // Closing the about box leaves the main window open.
  QVERIFY(wizard.window.isVisible());
}

// Qt's own texts (the choosers, the edit boxes' menu) come from Qt's Japanese
// translations; option buttons report the radio role to screen readers, check boxes
// the check-box role.
void SiftguideQtTest::qtSpeaksJapaneseAndRadioButtonsAreRadios() {
  // The application's set-up loads them whatever the locale: ctest runs the tests
  // under the C locale, whose own language is English.
  QVERIFY2(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"),
           qPrintable(QLocale::system().name()));
  // Loads the Japanese translations a second time, so the test holds a translator it can compare
  // with and remove.
  QTranslator* japanese = guideqt::LoadQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
  QVERIFY2(japanese != nullptr, "Qt's Japanese translations (qt6-translations-l10n) are missing");
  // The application's text is the one the Japanese file gives, and it differs from the English
  // source text.
  QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"),
           japanese->translate("QLineEdit", "&Undo"));
  QVERIFY(QCoreApplication::translate("QLineEdit", "&Undo") != QStringLiteral("&Undo"));
  QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"));
  // The translator is removed from the application before it is deleted.
  QApplication::removeTranslator(japanese);
  delete japanese;
  // An English locale finds no qtbase file, so the call gives null and installs nothing.
  QVERIFY(guideqt::LoadQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)) == nullptr);

  Wizard wizard;
  for (PageWidget* page : {wizard.Csv(), wizard.Text()}) {
    // Each of these option buttons must report the radio-button role on both pages.
    for (int id : {1011, 1012, 1007, 1030}) {
      QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(ButtonOf(page, id));
      QVERIFY(radio != nullptr);
      QCOMPARE(radio->role(), QAccessible::RadioButton);
    }
    // 1053 is a check box and must report that role, not the radio role.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(ButtonOf(page, 1053));
    QVERIFY(box != nullptr);
    QCOMPARE(box->role(), QAccessible::CheckBox);
  }
}

int main(int argc, char** argv) {
  // The offscreen platform is the default, so the tests run without a display, but a platform set
  // by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Runs before any test, so the style and the Japanese translations are in place; the first check
  // in the translation test relies on them.
  guideqt::PrepareApplication();
  SiftguideQtTest test;
  // qExec runs every private slot in declaration order, with init and cleanup around each one.
  return QTest::qExec(&test, argc, argv);
}

#include "siftguide_qt_test.moc"
