// What happens around a run: merge inputs cut short while they are read, a merge child
// that ends with status 0 before it finished, the words only our own programs may give
// a merge typed by a user, and a staged merge killed while its group children run.
// Each case ends with the whole, right result or with an error line, status 1 and every
// file as it was.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/safety/safety_fixture.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace safetytest {
namespace {

namespace fs = std::filesystem;

// `count` CSV records with keys in descending order (sorted: ascending).
std::string ReversedRecords(int count) {
  std::string records;
  for (int i = count; i > 0; --i) records += "k" + std::to_string(1000000 + i) + ",abcdefgh\r\n";
  return records;
}

// The records of `count` sorted inputs, one file each, and the list naming them.
std::string WriteSortedInputs(const std::string& folder, int count, int recordsEach,
                              std::string* allRecords) {
  fs::create_directories(folder);
  std::string list;
  for (int i = 0; i < count; ++i) {
    std::string records;
    for (int r = 0; r < recordsEach; ++r) {
      records += "k" + std::to_string(1000000 + r * count + i) + ",abcdefgh\r\n";
    }
    const std::string path = folder + twtest::Sep() + "in" + std::to_string(i) + ".csv";
    twtest::WriteFileBytes(path, records);
    list += path + "\r\n";
    *allRecords += records;
  }
  const std::string listPath = folder + twtest::Sep() + "inputs.lst";
  twtest::WriteFileBytes(listPath, list);
  return listPath;
}

// The names in a folder that a run made for itself: staging folders and temporary
// outputs.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("merge-", 0) == 0 || name.rfind(".tarnwick-", 0) == 0) found.push_back(name);
  }
  return found;
}

// ------------------------------------------------------------ merge inputs cut short

// The seam's "eof" ends the Nth read early, as an input cut short by another process
// would. For every N, each merge (and each sort whose runs its merge reads, /M 1) either
// gives the whole result or fails with status 1 or -1 after an error line, the old
// output kept and nothing left; never status 0 with fewer records. Some N hit a merge
// input, which is named as cut short.
TEST_F(SafetyTest, AMergeInputCutShortWhileReadIsAnError) {
  const std::string log = Path("faults.log");
  twtest::ScopedEnv logEnv("TARNWICK_FAULT_LOG", log);
  const std::string records = ReversedRecords(3000);
  for (const Program& p : AllPrograms()) {
    const bool merge = p.merge;
    std::vector<std::string> words;
    if (!merge) words = {"/M", "1"};
    std::string first;
    if (merge) {
      // Two sorted inputs: the sort of the records split in two.
      const std::string all = ReversedRecords(3000);
      std::vector<std::string> lines = twtest::SplitLines(all, "\r\n");
      std::sort(lines.begin(), lines.end());
      std::string even;
      std::string odd;
      for (std::size_t i = 0; i < lines.size(); ++i) (i % 2 ? odd : even) += lines[i] + "\r\n";
      const std::string a = Write("part-a.txt", even);
      const std::string b = Write("part-b.txt", odd);
      first = Write("inputs.lst", a + "\r\n" + b + "\r\n");
    } else {
      // Large enough for several runs at /M 1.
      first = Write("input.txt", ReversedRecords(120000));
    }
    const std::size_t wholeSize = merge ? records.size() : ReversedRecords(120000).size();
    int namedCutShort = 0;
    for (int n = 1; n < 40; ++n) {
      Write("out.txt", "old output");
      twtest::WriteFileBytes(log, "");
      twtest::RunResult r;
      {
        twtest::ScopedEnv fault("TARNWICK_FAULT", "eof:" + std::to_string(n));
        r = Run(p, first, Path("out.txt"), words);
      }
      const std::string round = std::string(p.name) + " eof:" + std::to_string(n);
      EXPECT_TRUE(WorkEntries().empty()) << round;
      if (twtest::ReadFileBytes(log).empty()) {
        EXPECT_EQ(r.status, 0) << round << twtest::MaskTimes(r.err);
        EXPECT_EQ(Read("out.txt").size(), wholeSize) << round;
        break;
      }
      if (r.status == 0) {
        EXPECT_EQ(Read("out.txt").size(), wholeSize) << round;
        continue;
      }
      EXPECT_TRUE(r.status == 1 || r.status == -1) << round << " status " << r.status;
      EXPECT_FALSE(ErrorLines(r.err).empty()) << round;
      EXPECT_EQ(Read("out.txt"), "old output") << round;
      if (twtest::MaskTimes(r.err).find(twtest::Console("がソート中に短くなりました")) !=
          std::string::npos) {
        EXPECT_EQ(r.status, 1) << round;
        ++namedCutShort;
      }
    }
    EXPECT_GT(namedCutShort, 0) << p.name << ": no read of a merge input was cut short";
  }
}

// ------------------------------------------------------------ a child that quits with 0

// A merge started by one of our programs that ends with status 0 before it left its
// counts (the seam's "quit", as a merge killed under Wine) has failed: the sort (one
// chunk's runs) and the staged merge (a group's child) end with status 1 and an error
// line saying so, the old output kept and nothing left.
TEST_F(SafetyTest, AMergeChildThatEndsWithZeroEarlyHasFailed) {
  const std::string program = twtest::ProgramFileName("Rowweave");
  for (const Program& p : AllPrograms()) {
    if (p.merge) continue;
    const std::string in = Write("input.txt", ReversedRecords(120000));
    Write("out.txt", "old output");
    twtest::ScopedEnv fault("TARNWICK_FAULT", "quit:1");
    twtest::RunResult r = Run(p, in, Path("out.txt"), {"/M", "1"});
    EXPECT_EQ(r.status, 1) << p.name << twtest::MaskTimes(r.err);
    const std::string merger = p.name[0] == 'R' ? program : twtest::ProgramFileName("Lineweave");
    EXPECT_TRUE(
        HasLine(r.err, ErrorLine("マージプログラム\"%s\"が結果を報告せずに終了しました", merger)))
        << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(Read("out.txt"), "old output") << p.name;
    EXPECT_TRUE(WorkEntries().empty()) << p.name;
  }
  // A staged merge of 300 inputs: its first group's child quits.
  std::string all;
  const std::string list = WriteSortedInputs(Path("staged"), 300, 3, &all);
  Write("out.txt", "old output");
  twtest::ScopedEnv fault("TARNWICK_FAULT", "quit:1");
  twtest::RunResult r = Run(AllPrograms()[2], list, Path("out.txt"));
  EXPECT_EQ(r.status, 1) << twtest::MaskTimes(r.err);
  EXPECT_FALSE(ErrorLines(r.err).empty());
  EXPECT_NE(twtest::MaskTimes(r.err).find(twtest::Console("が結果を報告せずに終了しました")),
            std::string::npos)
      << twtest::MaskTimes(r.err);
  EXPECT_EQ(Read("out.txt"), "old output");
  EXPECT_TRUE(Leftovers(Path("staged")).empty());
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
}

// ------------------------------------------------------------ internal words typed

// "/Counts", "/Shown", "/ParentOutput" and "/Handoff" are for our own programs only.
// Typed by a user they are stray words: a warning each, the word after a value word
// left out with it, and the run goes on as if they were not there. No input, list or
// other file is written, no folder is made, and an existing output is replaced whole,
// never written in place.
TEST_F(SafetyTest, InternalWordsTypedByAUserChangeNothing) {
  struct Case {
    std::vector<std::string> words;  // "@a" the first input, "@l" the list, "@o" the output
  };
  const Case cases[] = {
      {{"/S", "/U", "/Counts", "@a"}}, {{"/Counts", "@l"}},
      {{"/Counts", "deep/er/counts"}}, {{"/ParentOutput", "@a"}},
      {{"-shown", "x", "/Handoff"}},   {{"/Handoff", "-handoff"}},
  };
  for (const Program& p : AllPrograms()) {
    if (!p.merge) continue;
    for (const Case& c : cases) {
      const std::string list = InputFor(p, kSorted);
      const std::string a = Path("part-a.txt");
      const std::string b = Path("part-b.txt");
      const std::string inputA = Read("part-a.txt");
      const std::string listBytes = Read("inputs.lst");
      Write("out.txt", "old output");
      std::vector<std::string> words;
      for (const std::string& w : c.words) {
        words.push_back(w == "@a" ? a : w == "@l" ? list : w == "@o" ? Path("out.txt") : w);
      }
      const std::string round = std::string(p.name) + " " + c.words[0] + " " + c.words[1];
      twtest::RunResult r = Run(p, list, Path("out.txt"), words);
      EXPECT_EQ(r.status, 0) << round << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.txt"), kSorted) << round;
      EXPECT_EQ(Read("part-a.txt"), inputA) << round;
      EXPECT_EQ(Read("inputs.lst"), listBytes) << round;
      EXPECT_FALSE(twtest::FileExists(Path("deep"))) << round;
      EXPECT_FALSE(twtest::FileExists(dir_.path() + twtest::Sep() + "deep")) << round;
      EXPECT_NE(r.err.find(twtest::Console("は知らないオプションなので無視します")),
                std::string::npos)
          << round;
      EXPECT_TRUE(Leftovers(dir_.path()).empty()) << round;
    }
  }
}

// A typed "/Handoff" does not make a merge write an existing output in place: a merge
// that fails (an input out of order) leaves the old output whole.
TEST_F(SafetyTest, ATypedHandOffDoesNotWriteTheOutputInPlace) {
  for (const Program& p : AllPrograms()) {
    if (!p.merge) continue;
    const std::string a = Write("part-a.txt", "a,1\r\nc,3\r\n");
    const std::string b = Write("part-b.txt", "d,4\r\nb,2\r\n");  // out of order
    const std::string list = Write("inputs.lst", a + "\r\n" + b + "\r\n");
    Write("out.txt", "old output");
    twtest::RunResult r = Run(p, list, Path("out.txt"), {"/Handoff"});
    EXPECT_EQ(r.status, 1) << p.name << twtest::MaskTimes(r.err);
    EXPECT_EQ(Read("out.txt"), "old output") << p.name;
    EXPECT_TRUE(Leftovers(dir_.path()).empty()) << p.name;
  }
}

#if !defined(_WIN32)
// ------------------------------------------------------------ a killed staged merge

// The process ids of the children of `parent` (from /proc).
std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

bool ProcessIsGone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  return text.empty() || text.find(") Z") != std::string::npos;
}

// kill -9 of a user's staged merge while a group's child runs: the child finds its
// parent gone and removes the staging folder beside the list and the parent's
// temporary output beside the output. The child is held (SIGSTOP) while its parent is
// killed, so that it is surely running then.
TEST_F(SafetyTest, AKilledStagedMergeLeavesNothingBehind) {
  for (int program : {2, 3}) {
    const Program& p = AllPrograms()[program];
    std::string all;
    const std::string folder = Path(std::string("staged-") + p.name);
    const std::string list = WriteSortedInputs(folder, 300, 200, &all);
    const std::string out = folder + twtest::Sep() + "out.txt";
    std::vector<std::string> args = {list, out};
    if (p.key[0] != '\0') args.push_back(p.key);
    const int pid = twtest::StartInBackground(twtest::ProgramPath(p.name), args, false);
    ASSERT_GT(pid, 0);
    int child = 0;
    for (int tries = 0; tries < 20000 && child == 0; ++tries) {
      std::vector<int> children = ChildrenOf(pid);
      if (!children.empty()) child = children[0];
      if (child == 0) ::usleep(500);
    }
    ASSERT_NE(child, 0) << p.name << ": no group child seen";
    ::kill(child, SIGSTOP);
    ::kill(pid, SIGKILL);
    EXPECT_EQ(WaitForStatus(pid), 128 + SIGKILL);
    ::kill(child, SIGCONT);
    for (int tries = 0; tries < 20000 && !ProcessIsGone(child); ++tries) ::usleep(500);
    EXPECT_TRUE(ProcessIsGone(child)) << p.name;
    EXPECT_TRUE(Leftovers(folder).empty()) << p.name << ": " << Leftovers(folder).size();
    EXPECT_FALSE(twtest::FileExists(out)) << p.name;
  }
}
#endif

}  // namespace
}  // namespace safetytest
