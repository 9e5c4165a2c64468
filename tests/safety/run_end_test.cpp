// How a run ends when its surroundings fail it, in the four console programs: a full
// disk (/dev/full), a reader of standard output that goes away, an interrupt, an input
// that is cut short while it is sorted, and too little memory. Every such end gives
// status 1 and an error line ("◆") that says what happened, leaves whatever stood
// under the output name as it was, and leaves nothing in the work folder.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "tests/safety/safety_fixture.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#endif

namespace safetytest {
namespace {

// Records in the reverse of their order, numbered so that every key is distinct.
std::string ReversedRecords(int count) {
  std::string records;
  for (int i = count; i > 0; --i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  return records;
}

// ------------------------------------------------------------ input cut short (seam)

// The seam's "eof" ends the Nth read of a program early, as a file cut short would.
// For every N until no fault fires, each sort (narrow and wide, one chunk) either
// fails with status 1 or -1 after an error line, the old output kept and nothing
// left, or gives the whole result. Some N hit the loader, which names the input as
// cut short.
TEST_F(SafetyTest, AnInputCutShortWhileReadIsAnError) {
  const std::string log = Path("faults.log");
  twtest::ScopedEnv logEnv("TARNWICK_FAULT_LOG", log);
  const std::string narrow = ReversedRecords(3000);
  std::string widened = "\xFF\xFE";
  for (char c : narrow) widened += std::string(1, c) + '\0';
  const std::string wide = widened;
  for (const char* name : {"Rowsift", "Linesift"}) {
    for (const std::string* records : {&narrow, &wide}) {
      const Program& p = name[0] == 'R' ? AllPrograms()[0] : AllPrograms()[1];
      const std::string in = Write("input.txt", *records);
      const std::string what = std::string(name) + (records == &wide ? " wide" : " narrow");
      int cutShort = 0;
      for (int n = 1; n < 50; ++n) {
        Write("out.txt", "old output");
        twtest::WriteFileBytes(log, "");
        twtest::RunResult r;
        {
          twtest::ScopedEnv fault("TARNWICK_FAULT", "eof:" + std::to_string(n));
          r = Run(p, in, Path("out.txt"));
        }
        const std::string round = what + " eof:" + std::to_string(n);
        EXPECT_TRUE(WorkEntries().empty()) << round;
        if (twtest::ReadFileBytes(log).empty()) {
          EXPECT_EQ(r.status, 0) << round << twtest::MaskTimes(r.err);
          EXPECT_EQ(Read("out.txt").size(), records->size()) << round;
          break;
        }
        if (r.status == 0) {
          // Nothing is dropped. (A probe of the command line that found no bytes may
          // have taken a wide input for narrow text, whose result is longer.)
          EXPECT_GE(Read("out.txt").size(), records->size()) << round;
          continue;
        }
        EXPECT_TRUE(r.status == 1 || r.status == -1) << round << " status " << r.status;
        EXPECT_FALSE(ErrorLines(r.err).empty()) << round << twtest::MaskTimes(r.err);
        EXPECT_EQ(Read("out.txt"), "old output") << round;
        if (HasLine(r.err, ErrorLine("\"%s\"がソート中に短くなりました", in))) {
          EXPECT_EQ(r.status, 1) << round;
          ++cutShort;
        }
      }
      EXPECT_GT(cutShort, 0) << what << ": no read of the loader was cut short";
    }
  }
}

// ------------------------------------------------------------ input rewritten (seam)

// The lines of a text without their line ends (CR LF or LF), in byte order: two texts
// with the same records give the same list, whatever their order.
std::vector<std::string> SortedRecordsOf(const std::string& text) {
  std::vector<std::string> records = twtest::Lines(text);
  std::sort(records.begin(), records.end());
  return records;
}

// Damage: an input rewritten in place while it was sorted (`dd conv=notrunc` of the
// same bytes moved on by one) gave records that exist in neither version, status 0.
// The seam's "change" rewrites the input at the Nth read or view of it just so (same
// size, a new change time). For every N until no rewrite happens, each sort, in one
// chunk (a view of the input where the platform makes them) and with /M 1 (reads,
// runs and a merge), ends with status 1 and the one error line that says the input
// changed, the old output kept and nothing left.
TEST_F(SafetyTest, AnInputRewrittenDuringTheSortFailsTheSort) {
  const std::string log = Path("faults.log");
  twtest::ScopedEnv logEnv("TARNWICK_FAULT_LOG", log);
  const struct {
    const char* program;
    int records;
    std::vector<std::string> budget;
  } cases[] = {
      {"Rowsift", 3000, {}},
      {"Rowsift", 60000, {"/M", "1"}},
      {"Linesift", 3000, {}},
      {"Linesift", 60000, {"/M", "1"}},
  };
  for (const auto& c : cases) {
    const Program& p = c.program[0] == 'R' ? AllPrograms()[0] : AllPrograms()[1];
    const std::string records = ReversedRecords(c.records);
    const std::string what = std::string(c.program) + (c.budget.empty() ? " one chunk" : " /M 1");
    int rounds = 0;
    for (int n = 1; n < 40; ++n) {
      const std::string round = what + " change:" + std::to_string(n);
      const std::string in = Write("input.txt", records);
      Write("out.txt", "old output");
      twtest::WriteFileBytes(log, "");
      twtest::RunResult r;
      {
        twtest::ScopedEnv fault("TARNWICK_FAULT", "change:" + std::to_string(n));
        r = Run(p, in, Path("out.txt"), c.budget);
      }
      EXPECT_TRUE(WorkEntries().empty()) << round;
      if (twtest::ReadFileBytes(log).empty()) {
        EXPECT_EQ(r.status, 0) << round << twtest::MaskTimes(r.err);
        EXPECT_EQ(SortedRecordsOf(Read("out.txt")), SortedRecordsOf(records)) << round;
        break;
      }
      ++rounds;
      EXPECT_TRUE(Read("input.txt") != records) << round << ": the seam did not rewrite the input";
      EXPECT_EQ(r.status, 1) << round << twtest::MaskTimes(r.err);
      EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"がソート中に変更されました", in)))
          << round << twtest::MaskTimes(r.err);
      EXPECT_EQ(ErrorLines(r.err).size(), 1u) << round << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.txt"), "old output") << round;
    }
    EXPECT_GT(rounds, 0) << what << ": no read or view was rewritten";
  }
}

// ------------------------------------------------------------ a work folder that cannot be used

// Damage: Rowsift with TMP naming a missing folder, and Linesift with a work folder it
// could not write, ended with status 1 and only the writer's plain line; Linesift made
// a missing TMP folder (its whole chain) and left it behind, where Rowsift failed. Now
// both sorts refuse a work folder that is missing, is no folder or takes no new folder,
// with an error line that names it and says which, and make nothing; a staged merge
// whose list lies in a folder that takes no new folder says the same of that folder.
TEST_F(SafetyTest, AWorkFolderThatCannotBeUsedIsNamed) {
  const std::string missing = Path("missing") + "/deeper";
  const std::string file = Write("plain.txt", "x");
  struct Case {
    const char* program;
    const char* tmp;     // TMP: "missing", "file" or "" (the test's work folder)
    const char* folder;  // /T, or none
    const char* message;
  };
  std::vector<Case> cases = {
      {"Rowsift", "missing", nullptr, "作業フォルダ\"%s\"がありません"},
      {"Linesift", "missing", nullptr, "作業フォルダ\"%s\"がありません"},
      {"Rowsift", "file", nullptr, "作業フォルダ\"%s\"はフォルダではありません"},
      {"Linesift", "file", nullptr, "作業フォルダ\"%s\"はフォルダではありません"},
  };
#if !defined(_WIN32)
  // A folder that takes no new folder, whoever runs the test (root included).
  cases.push_back({"Linesift", "", "/proc", "作業フォルダ\"%s\"に書き込めません"});
#endif
  for (const auto& c : cases) {
    const Program& p = c.program[0] == 'R' ? AllPrograms()[0] : AllPrograms()[1];
    const std::string tmp = std::string(c.tmp) == "missing" ? missing
                            : std::string(c.tmp) == "file"  ? file
                                                            : work_;
    const std::string named = c.folder != nullptr ? c.folder : tmp;
    const std::string what = std::string(c.program) + " " + named;
    const std::string in = InputFor(p, kSorted);
    Write("out.txt", "old output");
    twtest::RunResult r;
    {
      twtest::ScopedEnv env("TMP", tmp);
      std::vector<std::string> words;
      if (c.folder != nullptr) words = {"/T", c.folder};
      r = Run(p, in, Path("out.txt"), words);
    }
    EXPECT_EQ(r.status, 1) << what << twtest::MaskTimes(r.err);
    EXPECT_TRUE(HasLine(r.err, ErrorLine(c.message, named))) << what << twtest::MaskTimes(r.err);
    EXPECT_EQ(ErrorLines(r.err).size(), 1u) << what << twtest::MaskTimes(r.err);
    EXPECT_EQ(Read("out.txt"), "old output") << what;
    EXPECT_FALSE(plat::PathExists(Path("missing"))) << what << ": the missing folder was made";
    EXPECT_TRUE(WorkEntries().empty()) << what;
  }
#if !defined(_WIN32)
  // A staged merge (more than 256 inputs) of a list named through /proc/self/fd/0:
  // its folder, /proc/self/fd/, takes no staging folder.
  std::string list;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const std::string record = "k" + std::to_string(1000 + i) + ",x\r\n";
    list += Write("in" + std::to_string(i) + ".csv", record) + "\r\n";
    expected += record;
  }
  const std::string listFile = Write("inputs.lst", list);
  Write("out.txt", "old output");
  const std::string staged = "/proc/self/fd/";
  twtest::RunResult r = twtest::RunProgram(twtest::ProgramPath("Rowweave"),
                                           {staged + "0", Path("out.txt"), "(1)"}, listFile);
  EXPECT_EQ(r.status, 1) << twtest::MaskTimes(r.err);
  EXPECT_TRUE(HasLine(r.err, ErrorLine("作業フォルダ\"%s\"に書き込めません", staged)))
      << twtest::MaskTimes(r.err);
  EXPECT_EQ(ErrorLines(r.err).size(), 1u) << twtest::MaskTimes(r.err);
  EXPECT_EQ(Read("out.txt"), "old output");
  // The same list by its own name is staged beside it and merged.
  r = twtest::RunProgram(twtest::ProgramPath("Rowweave"), {listFile, Path("out.txt"), "(1)"});
  EXPECT_EQ(r.status, 0) << twtest::MaskTimes(r.err);
  EXPECT_EQ(Read("out.txt"), expected);
#endif
}

#if !defined(_WIN32)

// The same records in their order, as InputFor takes them: a sort gets them reversed,
// a merge two sorted inputs (which its order check accepts).
std::string SortedRecords(int count) {
  std::string records;
  for (int i = 1; i <= count; ++i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  return records;
}

// ------------------------------------------------------------ a child with its streams

// How many lines of `err` (times masked) are `line`.
int CountLine(const std::string& err, const std::string& line) {
  const std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(err));
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

struct Started {
  pid_t pid = -1;
  int output = -1;  // the read end of the child's standard output, when it is a pipe
};

// Starts a program with its standard error in `errPath` and its standard output in a
// pipe (`pipeOutput`) or /dev/null; in a process group of its own when `ownGroup`; with
// SIGPIPE blocked when `blockPipeSignal` (a write to a closed pipe then fails with
// EPIPE instead of raising the signal).
Started StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& errPath, bool pipeOutput, bool ownGroup = false,
                     bool blockPipeSignal = false) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int ends[2] = {-1, -1};
  if (pipeOutput && ::pipe(ends) != 0) return Started();
  Started started;
  started.pid = ::fork();
  if (started.pid == 0) {
    if (ownGroup) ::setpgid(0, 0);
    if (blockPipeSignal) {
      sigset_t block;
      ::sigemptyset(&block);
      ::sigaddset(&block, SIGPIPE);
      ::sigprocmask(SIG_BLOCK, &block, nullptr);
    }
    int out = pipeOutput ? ends[1] : ::open("/dev/null", O_WRONLY);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (pipeOutput) ::close(ends[0]);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (ownGroup) ::setpgid(started.pid, started.pid);
  if (pipeOutput) {
    ::close(ends[1]);
    started.output = ends[0];
  }
  return started;
}

// True once a program has made its private work folder.
bool PrivateFolderMade(const std::string& workFolder) {
  std::vector<std::string> folders;
  return plat::ListFolder(workFolder, &folders) && !folders.empty();
}

// True while the temporary file of an output lies among `names`.
bool HasTemporaryOutput(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.rfind(".tarnwick-", 0) == 0) return true;
  }
  return false;
}

// True once a sort has made its private work folder and a run file in it.
bool RunFileWritten(const std::string& workFolder) {
  return SomePrivateFile(workFolder, [](const std::string&) { return true; });
}

// Waits (at most about ten seconds) until `ready` holds.
template <typename Ready>
bool WaitUntil(Ready ready) {
  for (int i = 0; i < 5000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// ------------------------------------------------------------ a full disk

// Damage: a full output disk made a one-chunk sort say "不当なファイル", and a merge
// ended with only the writer's plain line. Now each program prints the plain line and
// the error line that names the output, also for standard output.
TEST_F(SafetyTest, AFullDiskIsNamedInAnErrorLine) {
  const std::string records = SortedRecords(60000);
  for (const Program& p : AllPrograms()) {
    const std::string first = InputFor(p, records);
    std::vector<std::vector<std::string>> budgets = {{}};
    if (!p.merge) budgets.push_back({"/M", "1"});
    for (const std::vector<std::string>& budget : budgets) {
      const std::string what = std::string(p.name) + (budget.empty() ? "" : " /M 1");
      twtest::RunResult r = Run(p, first, "/dev/full", budget);
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_TRUE(HasLine(r.err, twtest::Console("ハードディスクの容量が不足しています"))) << what;
      EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"に書き込めません", "/dev/full")))
          << what << twtest::MaskTimes(r.err);
      EXPECT_EQ(r.err.find(twtest::Console("不当なファイル")), std::string::npos) << what;
      EXPECT_TRUE(WorkEntries().empty()) << what;
      if (p.merge) continue;
      // Standard output on a full disk.
      std::vector<std::string> words = {first, "stdout"};
      if (p.key[0] != '\0') words.push_back(p.key);
      words.insert(words.end(), budget.begin(), budget.end());
      std::vector<std::string> command = {twtest::ProgramPath(p.name)};
      command.insert(command.end(), words.begin(), words.end());
      const std::string err = Path("stdout.err");
      const int status = plat::StartAndWaitRedirected(command, "", "", "/dev/full", err);
      EXPECT_EQ(status, 1) << what << " stdout";
      EXPECT_TRUE(HasLine(twtest::ReadFileBytes(err), ErrorLine("標準出力に書き込めません", "")))
          << what << twtest::MaskTimes(twtest::ReadFileBytes(err));
      plat::RemoveFile(err);
      EXPECT_TRUE(WorkEntries().empty()) << what << " stdout";
    }
  }
}

// ------------------------------------------------------------ a closed pipe

// Damage: `Rowsift big.csv stdout key(1) | head -1` ended with status 1 and said
// nothing, and then without its end stamp. The reader goes away after the first
// bytes; the sort ends with status 1, one error line, the end stamp and an empty work
// folder, whether the closed pipe raises SIGPIPE or (with the signal blocked) makes
// the write fail with EPIPE.
TEST_F(SafetyTest, AClosedPipeOnStandardOutputIsNamed) {
  const std::string records = ReversedRecords(200000);
  const std::string pipeClosed = ErrorLine("標準出力のパイプが閉じられました", "");
  const std::string endStamp = twtest::Console("□終了") + " T";
  for (const Program& p : AllPrograms()) {
    if (p.merge) continue;
    const std::string first = InputFor(p, records);
    for (const bool manyRuns : {false, true}) {
      for (const bool blocked : {false, true}) {
        const std::string what =
            std::string(p.name) + (manyRuns ? " /M 1" : "") + (blocked ? " EPIPE" : " SIGPIPE");
        std::vector<std::string> args = {first, "stdout"};
        if (p.key[0] != '\0') args.push_back(p.key);
        if (manyRuns) args.insert(args.end(), {"/M", "1"});
        const std::string err = Path("pipe.err");
        Started s = StartProgram(twtest::ProgramPath(p.name), args, err, true, false, blocked);
        ASSERT_GT(s.pid, 0) << what;
        char head[100];
        EXPECT_GT(::read(s.output, head, sizeof head), 0) << what;
        ::close(s.output);
        EXPECT_EQ(WaitForStatus(s.pid), 1) << what;
        const std::string text = twtest::ReadFileBytes(err);
        EXPECT_EQ(CountLine(text, pipeClosed), 1) << what << twtest::MaskTimes(text);
        EXPECT_EQ(ErrorLines(text).size(), 1u) << what << twtest::MaskTimes(text);
        // Standard error is still open: the run ends with its error line and then the
        // end stamp, once, as every other failed run does.
        const std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(text));
        ASSERT_GE(lines.size(), 2u) << what;
        EXPECT_EQ(lines[lines.size() - 2], pipeClosed) << what << twtest::MaskTimes(text);
        EXPECT_EQ(lines.back(), endStamp) << what << twtest::MaskTimes(text);
        EXPECT_EQ(CountLine(text, endStamp), 1) << what << twtest::MaskTimes(text);
        EXPECT_TRUE(WorkEntries().empty()) << what;
      }
    }
  }
}

// ------------------------------------------------------------ an interrupt

// Damage: an interrupt ended a run with status 1 and no word. The program that was
// interrupted prints one error line: a sort whose merge runs passes the interrupt on,
// and the merge child, stopped by its parent, prints none of its own. A signal to the
// whole group (as Ctrl-C gives) reaches both, and each may say it once.
TEST_F(SafetyTest, AnInterruptIsNamedOnceByTheProgramInterrupted) {
  const std::string records = SortedRecords(1500000);
  const std::string interrupted = ErrorLine("処理を中断しました", "");
  const std::string err = Path("interrupt.err");
  const struct {
    const char* program;
    std::vector<std::string> words;
    int signal;
    bool group;
    bool duringMerge;
  } cases[] = {
      {"Rowsift", {"key(1)", "/M", "1"}, SIGINT, false, true},
      {"Rowsift", {"key(1)", "/M", "1"}, SIGTERM, false, true},
      {"Linesift", {"/M", "1"}, SIGHUP, false, true},
      {"Rowsift", {"key(1)", "/M", "1"}, SIGINT, true, true},
      {"Linesift", {}, SIGTERM, false, false},
      {"Rowweave", {"(1)"}, SIGINT, false, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.program) + " signal " + std::to_string(c.signal) +
                             (c.group ? " to the group" : "");
    const bool merge = c.program[0] == 'R' && c.program[3] == 'w';
    const std::string first = InputFor(merge ? AllPrograms()[2] : AllPrograms()[0], records);
    std::vector<std::string> args = {first, Path("out.txt")};
    args.insert(args.end(), c.words.begin(), c.words.end());
    // A merge is writing its temporary output; a sort merges, or loads its input. On
    // a loaded machine a run may end before the test sees that step: it is run again.
    Started s;
    bool reached = false;
    for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
      if (attempt > 0) WaitForStatus(s.pid);
      Write("out.txt", "old output");
      s = StartProgram(twtest::ProgramPath(c.program), args, err, false, c.group);
      ASSERT_GT(s.pid, 0) << what;
      reached = WaitUntil([&] {
        if (merge) return HasTemporaryOutput(Entries());
        return c.duringMerge ? MergeIsRunning(work_) : PrivateFolderMade(work_);
      });
    }
    EXPECT_TRUE(reached) << what;
    ::kill(c.group ? -s.pid : s.pid, c.signal);
    EXPECT_EQ(WaitForStatus(s.pid), 1) << what;
    const std::string text = twtest::ReadFileBytes(err);
    const int count = CountLine(text, interrupted);
    EXPECT_EQ(ErrorLines(text).size(), static_cast<std::size_t>(count))
        << what << twtest::MaskTimes(text);
    if (c.group) {
      EXPECT_TRUE(count == 1 || count == 2) << what << twtest::MaskTimes(text);
    } else {
      EXPECT_EQ(count, 1) << what << twtest::MaskTimes(text);
    }
    EXPECT_EQ(Read("out.txt"), "old output") << what;
    EXPECT_TRUE(WorkEntries().empty()) << what;
  }
}

// ------------------------------------------------------------ an input cut short

// Damage: an input cut short while it was sorted (a copy-and-truncate log rotation)
// gave status 0 and a shorter output with a torn line. Now the sort ends with status 1
// and the error line that names the input, or, when it had read the whole input
// before the cut, with the whole result of what it read. The timing varies, so each
// sort runs a few rounds; most of them must see the cut.
TEST_F(SafetyTest, AnInputTruncatedDuringTheSortFailsTheSort) {
  const std::string records = ReversedRecords(600000);
  std::mt19937 random(41);
  for (const Program& p : AllPrograms()) {
    if (p.merge) continue;
    const int rounds = 4;
    int cut = 0;
    for (int round = 0; round < rounds; ++round) {
      const std::string what = std::string(p.name) + " round " + std::to_string(round);
      const std::string in = InputFor(p, records);
      Write("out.txt", "old output");
      std::vector<std::string> args = {in, Path("out.txt")};
      if (p.key[0] != '\0') args.push_back(p.key);
      args.insert(args.end(), {"/M", "1"});
      const std::string err = Path("cut.err");
      Started s = StartProgram(twtest::ProgramPath(p.name), args, err, false);
      ASSERT_GT(s.pid, 0) << what;
      EXPECT_TRUE(WaitUntil([&] { return RunFileWritten(work_); })) << what;
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      std::filesystem::resize_file(in, records.size() / 2);
      const int status = WaitForStatus(s.pid);
      const std::string text = twtest::ReadFileBytes(err);
      if (status == 0) {
        EXPECT_EQ(Read("out.txt").size(), records.size()) << what;
      } else {
        ++cut;
        EXPECT_EQ(status, 1) << what;
        EXPECT_TRUE(HasLine(text, ErrorLine("\"%s\"がソート中に短くなりました", in)))
            << what << twtest::MaskTimes(text);
        EXPECT_EQ(Read("out.txt"), "old output") << what;
      }
      EXPECT_TRUE(WorkEntries().empty()) << what;
    }
    EXPECT_GT(cut, rounds / 2) << p.name;
  }
}

// ------------------------------------------------------------ too little memory

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs a program under an address-space limit of `kilobytes` (ulimit -v).
twtest::RunResult RunInAddressSpace(const Program& p, int kilobytes,
                                    const std::vector<std::string>& args,
                                    const std::string& folder) {
  std::vector<std::string> words = {"/bin/sh", "-c",
                                    "ulimit -v " + std::to_string(kilobytes) + "; exec \"$@\"",
                                    "sh", twtest::ProgramPath(p.name)};
  words.insert(words.end(), args.begin(), args.end());
  twtest::RunResult r;
  const std::string out = folder + "/limited.out";
  const std::string err = folder + "/limited.err";
  r.status = plat::StartAndWaitRedirected(words, "", "", out, err);
  r.err = twtest::ReadFileBytes(err);
  plat::RemoveFile(out);
  plat::RemoveFile(err);
  return r;
}

// Damage: under an address-space limit Linesift printed its memory line and then
// failed for want of memory for its line tables, and with a budget larger than the
// limit its smaller chunk came out negative for short lines, while Rowsift took the
// smaller budget (B) and succeeded. Both sorts now plan the chunk with its tables and
// fall back to a smaller chunk when the two cannot be had together.
TEST_F(SafetyTest, AnAddressSpaceLimitTakesTheSmallerBudget) {
  // About 22 MB of short lines: the chunk and its tables at full size do not fit in
  // 50,000 KB beside the program.
  std::string lines;
  for (long long i = 0; i < 2800000; ++i) {
    lines += std::to_string(1000000 + i * 7919 % 2800000) + "\n";
  }
  const std::string in = Write("input.txt", lines);
  const std::string logs = Path("logs");
  plat::CreateFolder(logs);
  for (const Program& p : AllPrograms()) {
    if (p.merge) continue;
    for (const bool automatic : {false, true}) {
      const std::string what = std::string(p.name) + (automatic ? " automatic" : " /M 2000");
      Write("out.txt", "old output");
      std::vector<std::string> args = {in, Path("out.txt")};
      if (p.key[0] != '\0') args.push_back(p.key);
      if (!automatic) args.insert(args.end(), {"/M", "2000"});
      twtest::RunResult r = RunInAddressSpace(p, 50000, args, logs);
      EXPECT_EQ(r.status, 0) << what << twtest::MaskTimes(r.err);
      EXPECT_TRUE(ErrorLines(r.err).empty()) << what << twtest::MaskTimes(r.err);
      if (!automatic) {
        EXPECT_NE(r.err.find(twtest::Console("使用します(B)")), std::string::npos)
            << what << twtest::MaskTimes(r.err);
      }
      const std::string out = Read("out.txt");
      EXPECT_EQ(out.size(), lines.size() + 2800000) << what;  // each line ends in CR LF
      EXPECT_EQ(out.substr(0, 18), "1000000\r\n1000001\r\n") << what;
      EXPECT_TRUE(WorkEntries().empty()) << what;
    }
  }
}
#endif

#endif  // !_WIN32

}  // namespace
}  // namespace safetytest
