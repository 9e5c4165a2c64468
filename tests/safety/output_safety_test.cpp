// What stands under the output name is never damaged, and no input is silently
// dropped, in all four programs: the output is checked without being touched and
// replaced only by a complete result; links are followed, devices and FIFOs are
// written in place; a refused command line or a failed run leaves the old output as
// it was; empty inputs give empty outputs; special inputs are refused at once. Each
// row names the damage it guards against and checks the file that could be damaged
// byte for byte.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "tests/safety/safety_fixture.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace safetytest {
namespace {

namespace fs = std::filesystem;

bool OnWindows() {
  return twtest::Sep() == '\\';
}

// No temporary file of an output is left in the test's folder.
bool NoTemporaryFiles(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name.rfind(".tarnwick-", 0) == 0) return false;
  }
  return true;
}

// Damage: a link under the output name was replaced by a regular file, and its
// target emptied. The target receives the result and the link stays.
TEST_F(SafetyTest, AnOutputThatIsALinkWritesItsTarget) {
  if (OnWindows()) GTEST_SKIP() << "symbolic links need a privilege on Windows";
  for (const Program& p : AllPrograms()) {
    std::string first = InputFor(p, kSorted);
    Write("keep.txt", "keep");
    fs::remove(Path("out.txt"));
    fs::create_symlink("keep.txt", Path("out.txt"));
    twtest::RunResult r = Run(p, first, Path("out.txt"));
    EXPECT_EQ(r.status, 0) << p.name << twtest::MaskTimes(r.err);
    EXPECT_TRUE(fs::is_symlink(Path("out.txt"))) << p.name;
    EXPECT_EQ(Read("keep.txt"), kSorted) << p.name;
    // A link whose target does not exist yet: the target is made.
    fs::remove(Path("out.txt"));
    fs::remove(Path("new.txt"));
    fs::create_symlink("new.txt", Path("out.txt"));
    r = Run(p, first, Path("out.txt"));
    EXPECT_EQ(r.status, 0) << p.name;
    EXPECT_TRUE(fs::is_symlink(Path("out.txt"))) << p.name;
    EXPECT_EQ(Read("new.txt"), kSorted) << p.name;
    EXPECT_TRUE(NoTemporaryFiles(Entries())) << p.name;
    EXPECT_TRUE(WorkEntries().empty()) << p.name;
  }
}

// Damage: a hard-linked output emptied the file of the other name. The output name
// gets a new file; the other name keeps the old one.
TEST_F(SafetyTest, AHardLinkedOutputLeavesTheOtherName) {
  for (const Program& p : AllPrograms()) {
    std::string first = InputFor(p, kSorted);
    fs::remove(Path("out.txt"));
    fs::remove(Path("other.txt"));
    Write("other.txt", "other name");
    fs::create_hard_link(Path("other.txt"), Path("out.txt"));
    twtest::RunResult r = Run(p, first, Path("out.txt"));
    EXPECT_EQ(r.status, 0) << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(Read("out.txt"), kSorted) << p.name;
    EXPECT_EQ(Read("other.txt"), "other name") << p.name;
  }
}

// Damage: a device as output (run as root, /dev/null itself) was replaced by a
// regular file. A device is written in place and stays what it was.
TEST_F(SafetyTest, ADeviceOutputIsWrittenInPlace) {
  const std::string device = OnWindows() ? "NUL" : "/dev/null";
  for (const Program& p : AllPrograms()) {
    std::string first = InputFor(p, kSorted);
    twtest::RunResult r = Run(p, first, device);
    EXPECT_EQ(r.status, 0) << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(plat::KindOfPath(device), plat::PathKind::kOther) << p.name;
    EXPECT_TRUE(WorkEntries().empty()) << p.name;
  }
#if !defined(_WIN32)
  struct stat info;
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
#endif
}

#if !defined(_WIN32)
// Damage: a FIFO as output became a regular file. The reader at its other end gets
// the result, and the FIFO stays.
TEST_F(SafetyTest, AFifoOutputIsWrittenInPlace) {
  for (const Program& p : AllPrograms()) {
    std::string first = InputFor(p, kSorted);
    std::string fifo = Path("fifo.out");
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = twtest::ReadFileBytes(fifo); });
    twtest::RunResult r = Run(p, first, fifo);
    reader.join();
    EXPECT_EQ(r.status, 0) << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(received, kSorted) << p.name;
    EXPECT_TRUE(fs::is_fifo(fifo)) << p.name;
  }
}

// A word in single quotes for the shell (the test's paths hold none).
std::string ForShell(const std::string& word) {
  return "'" + word + "'";
}

// Damage: `(echo BEFORE; Rowsift in.csv /dev/stdout 'key(1)'; echo AFTER) > res.txt`
// left only the sorted records in res.txt, and `>> log.txt` erased the old log, both
// with status 0: the output was taken for the file behind the stream and replaced by a
// rename. Each name of an open standard output (also through a link of the user's),
// with `>` and `>>`, in all four programs, and in the sorts with /M 1, where their merge
// program writes the result: the result goes into the stream where it stands, after
// what it holds and before what comes next, and an appending stream keeps appending.
TEST_F(SafetyTest, AStreamOutputIsWrittenWhereItStands) {
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  const std::string link = Path("to-stdout");
  fs::create_symlink("/dev/stdout", link);
  const std::string res = Path("res.txt");
  const std::string err = Path("stream.err");
  for (const Program& p : AllPrograms()) {
    struct Form {
      std::string output;
      std::vector<std::string> words;
      const std::string* records;
    };
    const std::string sorted = kSorted;
    std::vector<Form> forms = {{"/dev/stdout", {}, &sorted},
                               {"/dev/fd/1", {}, &sorted},
                               {"/proc/self/fd/1", {}, &sorted},
                               {link, {}, &sorted}};
    if (!p.merge) forms.push_back({"/dev/stdout", {"/M", "1"}, &many});
    for (const Form& f : forms) {
      const std::string first = InputFor(p, *f.records);
      for (const bool append : {false, true}) {
        const std::string what = std::string(p.name) + " " + f.output +
                                 (f.words.empty() ? "" : " /M 1") + (append ? " >>" : " >");
        const std::string before = append ? "OLD LOG\n" : "";
        twtest::WriteFileBytes(res, append ? before : "stale text that > replaces\n");
        std::string command = ForShell(twtest::ProgramPath(p.name)) + " " + ForShell(first) + " " +
                              ForShell(f.output);
        if (p.key[0] != '\0') command += " " + ForShell(p.key);
        for (const std::string& w : f.words) command += " " + w;
        const std::string script = "(echo BEFORE; " + command + "; s=$?; echo AFTER; exit $s)" +
                                   (append ? " >> " : " > ") + ForShell(res);
        const int status =
            plat::StartAndWaitRedirected({"/bin/sh", "-c", script}, "", "", "/dev/null", err);
        EXPECT_EQ(status, 0) << what << twtest::MaskTimes(twtest::ReadFileBytes(err));
        EXPECT_EQ(twtest::ReadFileBytes(res), before + "BEFORE\n" + *f.records + "AFTER\n") << what;
        EXPECT_TRUE(NoTemporaryFiles(Entries())) << what;
        EXPECT_TRUE(WorkEntries().empty()) << what;
      }
    }
  }
}

// Damage: an output naming standard input (/dev/stdin, /dev/fd/0) was taken for the
// file behind it, which the result then replaced. A stream open for reading only is no
// output: the run is refused and the file stays as it was.
TEST_F(SafetyTest, AStreamOpenForReadingIsNoOutput) {
  for (const Program& p : AllPrograms()) {
    for (const char* name : {"/dev/stdin", "/dev/fd/0"}) {
      const std::string what = std::string(p.name) + " " + name;
      const std::string first = InputFor(p, kSorted);
      const std::string reading = Write("reading.txt", "read by the program\n");
      std::vector<std::string> args = {first, name};
      if (p.key[0] != '\0') args.push_back(p.key);
      twtest::RunResult r = twtest::RunProgram(twtest::ProgramPath(p.name), args, reading);
      EXPECT_NE(r.status, 0) << what;
      EXPECT_EQ(Read("reading.txt"), "read by the program\n") << what;
      EXPECT_TRUE(NoTemporaryFiles(Entries())) << what;
      EXPECT_TRUE(WorkEntries().empty()) << what;
    }
  }
}
#endif

// Damage: a refused command line deleted the existing output. It stays byte for
// byte, and nothing is left beside it.
TEST_F(SafetyTest, ARefusedCommandLineLeavesTheOutput) {
  for (const Program& p : AllPrograms()) {
    std::string first = InputFor(p, kSorted);
    std::vector<std::vector<std::string>> refusals = {{p.wrong}};
    if (!p.merge) {
      refusals.push_back({"/M", "0"});
      refusals.push_back({"/T", Path("no-such-folder")});
    }
    for (const std::vector<std::string>& words : refusals) {
      Write("out.txt", "old output");
      std::vector<std::string> before = Entries();
      twtest::RunResult r = Run(p, first, Path("out.txt"), words);
      EXPECT_EQ(r.status, -1) << p.name << " " << words[0];
      EXPECT_EQ(Read("out.txt"), "old output") << p.name << " " << words[0];
      EXPECT_EQ(Entries(), before) << p.name << " " << words[0];
      EXPECT_TRUE(WorkEntries().empty()) << p.name;
    }
  }
}

// Damage: an empty input was refused (and the old output deleted), a mark-only input
// or an empty list gave no output at all. They give an empty output, status 0.
TEST_F(SafetyTest, EmptyInputsGiveAnEmptyOutput) {
  for (const Program& p : AllPrograms()) {
    struct EmptyCase {
      const char* what;
      std::string records;             // the sorted records of the input(s)
      std::vector<std::string> words;  // a merge is told that its inputs are wide
      std::string expected;
    };
    std::vector<EmptyCase> cases = {
        {"empty", "", {}, ""},
        {"mark only", "\xFF\xFE",
         p.merge ? std::vector<std::string>{"/W"} : std::vector<std::string>{}, "\xFF\xFE"},
        {"empty list", "", {}, ""},
    };
    for (const EmptyCase& c : cases) {
      if (!p.merge && c.what == std::string("empty list")) continue;
      std::string first =
          c.what == std::string("empty list") ? Write("empty.lst", "") : InputFor(p, c.records);
      Write("out.txt", "old output");
      twtest::RunResult r = Run(p, first, Path("out.txt"), c.words);
      EXPECT_EQ(r.status, 0) << p.name << " " << c.what << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.txt"), c.expected) << p.name << " " << c.what;
      EXPECT_TRUE(WorkEntries().empty()) << p.name;
    }
  }
}

// Damage: a FIFO as input hung the sort for ever (it is read more than once), a
// folder was reported as missing. Both are refused at once, naming the input.
TEST_F(SafetyTest, AnInputThatIsNoRegularFileIsRefused) {
  std::vector<std::string> specials = {Path("folder")};
  plat::CreateFolder(specials[0]);
#if !defined(_WIN32)
  specials.push_back(Path("fifo.in"));
  ASSERT_EQ(::mkfifo(specials[1].c_str(), 0600), 0);
#endif
  for (const Program& p : AllPrograms()) {
    if (p.merge) continue;
    for (const std::string& input : specials) {
      Write("out.txt", "old output");
      twtest::RunResult r = Run(p, input, Path("out.txt"));
      EXPECT_EQ(r.status, -1) << p.name << " " << input;
      EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"は通常のファイルではありません", input)))
          << p.name << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.txt"), "old output") << p.name;
    }
  }
}

#if !defined(_WIN32)
// Damage: a merge's list that was a FIFO or a shell's process substitution
// "<(ls *.csv)" (a pipe), or a listed input that was a folder, was reported as missing
// ("存在しません"). A list is read more than once, so it must be a regular file: each
// is refused as no regular file, naming it; the old output stays.
TEST_F(SafetyTest, AMergeListOrInputThatIsNoRegularFileIsNamedAsSuch) {
  const std::string fifo = Path("fifo.lst");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = Path("folder");
  plat::CreateFolder(folder);
  for (const Program& p : AllPrograms()) {
    if (!p.merge) continue;
    const std::string list = InputFor(p, kSorted);
    // As the list, and a folder named in a list after a real input.
    const std::string listing = Write("special.lst", twtest::ReadFileBytes(list) + folder + "\r\n");
    const struct {
      std::string first;
      std::string named;
      int status;
    } cases[] = {{fifo, fifo, -1}, {folder, folder, -1}, {listing, folder, 1}};
    for (const auto& c : cases) {
      Write("out.txt", "old output");
      twtest::RunResult r = Run(p, c.first, Path("out.txt"));
      EXPECT_EQ(r.status, c.status) << p.name << " " << c.first;
      EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"は通常のファイルではありません", c.named)))
          << p.name << " " << c.first << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.txt"), "old output") << p.name;
    }
    if (!plat::IsExecutableFile("/bin/bash")) continue;
    // A process substitution as the list: its name is a pipe of the shell.
    Write("out.txt", "old output");
    const std::string err = Path("substitution.err");
    const std::vector<std::string> words = {"/bin/bash",
                                            "-c",
                                            "exec \"$0\" <(cat \"$1\") \"$2\" $3",
                                            twtest::ProgramPath(p.name),
                                            list,
                                            Path("out.txt"),
                                            p.key};
    const int status = plat::StartAndWaitRedirected(words, "", "", Path("substitution.out"), err);
    const std::string text = twtest::MaskTimes(twtest::ReadFileBytes(err));
    EXPECT_EQ(status, -1) << p.name;
    EXPECT_NE(text.find(twtest::Console("は通常のファイルではありません")), std::string::npos)
        << p.name << text;
    EXPECT_EQ(text.find(twtest::Console("存在しません")), std::string::npos) << p.name << text;
    EXPECT_EQ(Read("out.txt"), "old output") << p.name;
  }
}

// Damage: a merge that reached the limit of open files (EMFILE) said that an input
// which exists "does not exist". The error line says what happened; status 1, the old
// output stays.
TEST_F(SafetyTest, TooManyOpenFilesIsNamedAsSuch) {
  for (const Program& p : AllPrograms()) {
    if (!p.merge) continue;
    std::string names;
    for (int i = 0; i < 60; ++i) {
      names += Write("in" + std::to_string(i) + ".txt", "a" + std::to_string(100 + i) + "\n");
      names += "\r\n";
    }
    const std::string list = Write("many.lst", names);
    Write("out.txt", "old output");
    const std::vector<std::string> words = {
        "/bin/sh", "-c",           "ulimit -n 24; exec \"$@\"", "sh", twtest::ProgramPath(p.name),
        list,      Path("out.txt")};
    std::vector<std::string> all = words;
    if (p.key[0] != '\0') all.push_back(p.key);
    const std::string err = Path("limited.err");
    const int status = plat::StartAndWaitRedirected(all, "", "", Path("limited.out"), err);
    const std::string text = twtest::MaskTimes(twtest::ReadFileBytes(err));
    EXPECT_EQ(status, 1) << p.name << text;
    EXPECT_NE(text.find(twtest::Console("を開けません(開いているファイルが多すぎます)")),
              std::string::npos)
        << p.name << text;
    EXPECT_EQ(text.find(twtest::Console("存在しません")), std::string::npos) << p.name << text;
    EXPECT_EQ(Read("out.txt"), "old output") << p.name;
  }
}
#endif

#if !defined(_WIN32)
// Runs a program under a file-size limit of `blocks` 512-byte blocks (ulimit -f).
twtest::RunResult RunLimited(const Program& p, int blocks, std::vector<std::string> args,
                             const std::string& folder) {
  std::vector<std::string> words = {"/bin/sh", "-c",
                                    "ulimit -f " + std::to_string(blocks) + "; exec \"$@\"", "sh",
                                    twtest::ProgramPath(p.name)};
  words.insert(words.end(), args.begin(), args.end());
  twtest::RunResult r;
  std::string out = folder + "/limited.out";
  std::string err = folder + "/limited.err";
  r.status = plat::StartAndWaitRedirected(words, "", "", out, err);
  r.err = twtest::ReadFileBytes(err);
  plat::RemoveFile(out);
  plat::RemoveFile(err);
  return r;
}

// Damage: a file-size limit killed the run by SIGXFSZ (run files left behind) or
// killed the merge child, and the sort ended without a word, or with the writer's
// plain line alone. It is a write failure like a full disk: the plain line and an
// error line that names the file, status 1, the old output kept, nothing left.
TEST_F(SafetyTest, AFileSizeLimitIsAWriteFailure) {
  std::string records;
  for (int i = 0; i < 60000; ++i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  std::string logs = Path("logs");
  plat::CreateFolder(logs);
  for (const Program& p : AllPrograms()) {
    std::string first = InputFor(p, records);
    std::vector<std::vector<std::string>> budgets = {{}};
    if (!p.merge) budgets.push_back({"/M", "1"});
    for (const std::vector<std::string>& budget : budgets) {
      Write("out.txt", "old output");
      std::vector<std::string> args = {first, Path("out.txt")};
      if (p.key[0] != '\0') args.push_back(p.key);
      args.insert(args.end(), budget.begin(), budget.end());
      // 100 blocks: room for the messages, not for a run or the output.
      twtest::RunResult r = RunLimited(p, 100, args, logs);
      std::string what = std::string(p.name) + (budget.empty() ? "" : " /M 1");
      EXPECT_EQ(r.status, 1) << what << twtest::MaskTimes(r.err);
      EXPECT_NE(r.err.find(twtest::Console("ハードディスクの容量が不足しています")),
                std::string::npos)
          << what << twtest::MaskTimes(r.err);
      // The plain line is followed by the error line that names the file (a run file
      // in the work folder, or the merge's output under its own name).
      EXPECT_NE(r.err.find(twtest::Console("\"に書き込めません")), std::string::npos)
          << what << twtest::MaskTimes(r.err);
      if (p.merge) {
        EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"に書き込めません", Path("out.txt"))))
            << what << twtest::MaskTimes(r.err);
      }
      EXPECT_EQ(Read("out.txt"), "old output") << what;
      EXPECT_TRUE(NoTemporaryFiles(Entries())) << what;
      EXPECT_TRUE(WorkEntries().empty()) << what;
    }
  }
}

// A sort whose runs fit under the file-size limit but whose merged output does not: its
// merge program fails on the output and names it as the user gave it, never as the
// temporary file the sort made for it; the old output stays, nothing is left.
TEST_F(SafetyTest, AMergeOfRunsNamesTheUsersOutputWhenItCannotWrite) {
  std::string records;
  for (int i = 150000; i > 0; --i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  std::string logs = Path("logs");
  plat::CreateFolder(logs);
  for (const Program& p : AllPrograms()) {
    if (p.merge) continue;
    Write("out.txt", "old output");
    std::vector<std::string> args = {InputFor(p, records), Path("out.txt")};
    if (p.key[0] != '\0') args.push_back(p.key);
    args.insert(args.end(), {"/M", "1"});
    // 3000 blocks (1.5 MB): room for each run of /M 1, not for the output of 2.8 MB.
    twtest::RunResult r = RunLimited(p, 3000, args, logs);
    EXPECT_EQ(r.status, 1) << p.name << twtest::MaskTimes(r.err);
    EXPECT_TRUE(HasLine(r.err, ErrorLine("\"%s\"に書き込めません", Path("out.txt"))))
        << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(r.err.find(".tarnwick-"), std::string::npos) << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(Read("out.txt"), "old output") << p.name;
    EXPECT_TRUE(NoTemporaryFiles(Entries())) << p.name;
    EXPECT_TRUE(WorkEntries().empty()) << p.name;
  }
}
#endif

}  // namespace
}  // namespace safetytest

namespace safetytest {
namespace {

// The stand-in for a merge program: it ends with ROWSIFT_RECORDER_STATUS and writes
// no output when that is not 0 ("kill": it is ended by SIGKILL).
std::string MergeStandIn() {
  return (fs::path(twtest::BinDir()).parent_path() / "tests" /
          twtest::ProgramFileName("rowsift_merge_recorder"))
      .string();
}

// Damage: a merge program that failed in any other way than -1 left the sort silent
// with status 1. Both sorts name the program and what happened, and keep the output.
TEST_F(SafetyTest, AFailedMergeProgramIsNamedWithWhatHappened) {
  std::string records;
  for (int i = 0; i < 60000; ++i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  std::string bin = Path("bin");
  plat::CreateFolder(bin);
  const std::pair<const char*, const char*> sorts[] = {{"Rowsift", "Rowweave"},
                                                       {"Linesift", "Lineweave"}};
  for (const auto& sort : sorts) {
    const Program& p = sort.first == std::string("Rowsift") ? AllPrograms()[0] : AllPrograms()[1];
    std::string program = bin + twtest::Sep() + twtest::ProgramFileName(sort.first);
    std::string merge = twtest::ProgramFileName(sort.second);
    fs::copy_file(twtest::ProgramPath(sort.first), program, fs::copy_options::overwrite_existing);
    fs::copy_file(MergeStandIn(), bin + twtest::Sep() + merge,
                  fs::copy_options::overwrite_existing);
    std::string first = InputFor(p, records);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"3", ErrorLine("マージプログラム\"%s\"が終了コード3で異常終了しました", merge)},
        {"-1", ErrorLine("マージプログラム\"%s\"が存在しません", merge)},
    };
    if (!OnWindows()) {
      cases.push_back(
          {"kill", ErrorLine("マージプログラム\"%s\"がシグナル9で終了しました", merge)});
    }
    for (const auto& c : cases) {
      twtest::ScopedEnv status("ROWSIFT_RECORDER_STATUS", c.first);
      Write("out.txt", "old output");
      std::vector<std::string> args = {first, Path("out.txt"), "/M", "1"};
      if (p.key[0] != '\0') args.push_back(p.key);
      twtest::RunResult r = twtest::RunProgram(program, args);
      EXPECT_EQ(r.status, 1) << sort.first << " " << c.first;
      EXPECT_TRUE(HasLine(r.err, c.second)) << sort.first << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.txt"), "old output") << sort.first << " " << c.first;
      EXPECT_TRUE(WorkEntries().empty()) << sort.first << " " << c.first;
    }
  }
}

}  // namespace
}  // namespace safetytest
