// Every word arrives as it was given: hostile output names and key texts through a
// sort in one chunk and in many runs (/M 1, finished by the merge program). For each
// case both runs give the same bytes under exactly the name given, and no other file
// of the folder changes: a quote in a name never sends the result elsewhere, and a
// quoted option word inside the key text is read by neither the sort nor the merge.
// Also: run names that carry nothing of the input's name, a work folder that lists
// cannot carry, and a key text too long for one argument of the merge.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/safety/safety_fixture.h"

namespace safetytest {
namespace {

bool OnWindows() {
  return twtest::Sep() == '\\';
}

// Changes the current folder for the life of the object.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::string& path) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

// Records "<n>,x" for n = count down to 1, and the same sorted by the first field as
// text: enough bytes that /M 1 gives several runs.
struct Records {
  std::string input;
  std::string sorted;
};

Records CsvRecords(int count) {
  std::vector<std::string> lines;
  for (int i = count; i > 0; --i) lines.push_back(std::to_string(1000000 + i) + ",x\r\n");
  Records r;
  for (const std::string& line : lines) r.input += line;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) r.sorted += *line;
  return r;
}

int RecordCount() {
  // Enough for several runs under /M 1 (about 1 MB a chunk); lighter without heavy tests.
  return twtest::HeavyTestsEnabled() ? 150000 : 90000;
}

class HandOffWordsTest : public SafetyTest {
 protected:
  // Runs `program` with words; status, and the folder's entries afterwards.
  twtest::RunResult RunSort(const std::string& program, const std::vector<std::string>& words) {
    return twtest::RunProgram(twtest::ProgramPath(program), words);
  }
  // The entries of the test folder other than the work folder.
  std::vector<std::string> OwnEntries() const {
    std::vector<std::string> names;
    for (const std::string& name : Entries()) {
      if (name != "work") names.push_back(name);
    }
    return names;
  }
};

struct NameCase {
  std::string name;
  bool posixOnly;  // Windows refuses the name itself
};

std::vector<NameCase> HostileOutputNames() {
  return {
      {"a\" \"b.csv", true},   {"\"quoted.csv\"", true},  {"o\"x.csv", true},
      {"sp ace.csv", false},   {"it's.csv", false},       {"$HOME.csv", false},
      {"100%.csv", false},     {"^&!.csv", false},        {"-dash.csv", false},
      {"new\nline.csv", true}, {"back\\slash.csv", true},
  };
}

// Damage: an output name holding a quote sent the result to another file (status 0),
// or the merge program did not start. Both sorts, one chunk and many runs.
TEST_F(HandOffWordsTest, HostileOutputNamesGetTheResult) {
  const Records records = CsvRecords(RecordCount());
  std::string in = Write("in.csv", records.input);
  for (const char* program : {"Rowsift", "Linesift"}) {
    std::string key = std::string(program) == "Rowsift" ? "key(1)" : "(1,7)";
    for (const NameCase& c : HostileOutputNames()) {
      if (c.posixOnly && OnWindows()) continue;
      for (bool manyRuns : {false, true}) {
        Write("a", "PRECIOUS");
        std::vector<std::string> words = {in, Path(c.name), key};
        if (manyRuns) words.insert(words.end(), {"/M", "1"});
        twtest::RunResult r = RunSort(program, words);
        std::string what =
            std::string(program) + " [" + c.name + "] runs " + (manyRuns ? "many" : "one");
        ASSERT_EQ(r.status, 0) << what << twtest::MaskTimes(r.err);
        EXPECT_EQ(Read(c.name), records.sorted) << what;
        EXPECT_EQ(Read("a"), "PRECIOUS") << what;
        std::vector<std::string> expected = {"a", "in.csv", c.name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(OwnEntries(), expected) << what;
        EXPECT_TRUE(WorkEntries().empty()) << what;
        plat::RemoveFile(Path(c.name));
      }
    }
  }
}

struct KeyCase {
  const char* program;
  std::vector<std::string> keyWords;
};

// Damage: a quoted option word inside the key text was ignored by the sort and obeyed
// by its merge (records dropped as headers, units read as wide text, case folded in
// the merge only). The key words as a user may type them, each giving one chunk and
// many runs the same bytes.
TEST_F(HandOffWordsTest, KeyTextsGiveOneChunkAndManyRunsTheSameBytes) {
  // Keys equal in case-folded order but not in byte order, so that a stray /I shows.
  std::string input;
  for (int i = 0; i < RecordCount(); ++i) {
    int n = (i * 7919) % RecordCount();
    input += std::string(n % 2 == 0 ? "k" : "K") + std::to_string(1000000 + n) + ",v\r\n";
  }
  std::string in = Write("in.csv", input);
  // Bytes the key grammar skips: 200 KB in all (more than one argument may hold on
  // Linux); on Windows a whole command line holds at most 32,767 characters.
  std::string ignored(OnWindows() ? 5000 : 50000, 'z');
  const std::vector<KeyCase> cases = {
      {"Rowsift", {"key(1)attr(A;S)\" /H\""}},
      {"Rowsift", {"key(1)attr(A;S)\" /W\""}},
      {"Rowsift", {"key(1)attr(A;S)\" /I\""}},
      {"Rowsift", {"key(1,8)\"", "/I\"attr(D;S)"}},
      {"Rowsift", {ignored, ignored, ignored, ignored + "key(1,8)"}},
      {"Linesift", {"(1,8)[A;S]\" /H\""}},
      {"Linesift", {"(1,8)[A;S]\" /Wide\""}},
      {"Linesift", {"(1,8)[A;S]\" /I\""}},
      {"Linesift", {ignored, ignored, ignored, ignored + "(1,8)"}},
  };
  for (const KeyCase& c : cases) {
    std::string results[2];
    for (int manyRuns = 0; manyRuns < 2; ++manyRuns) {
      std::vector<std::string> words = {in, Path("out.csv")};
      words.insert(words.end(), c.keyWords.begin(), c.keyWords.end());
      if (manyRuns) words.insert(words.end(), {"/M", "1"});
      twtest::RunResult r = RunSort(c.program, words);
      std::string what = std::string(c.program) + " " + c.keyWords.back().substr(0, 40) +
                         (manyRuns ? " many runs" : " one chunk");
      ASSERT_EQ(r.status, 0) << what << twtest::MaskTimes(r.err);
      results[manyRuns] = Read("out.csv");
      EXPECT_EQ(results[manyRuns].size(), input.size()) << what;
      EXPECT_TRUE(WorkEntries().empty()) << what;
    }
    EXPECT_TRUE(results[0] == results[1]) << c.program << " " << c.keyWords.back().substr(0, 40);
  }
}

// Damage: run names carried the input's name, so an input whose name a list line
// cannot hold (a line feed, bytes that are no text) failed with many runs.
TEST_F(HandOffWordsTest, InputNamesThatNoListLineCouldHold) {
  if (OnWindows()) GTEST_SKIP() << "Windows names hold neither a line feed nor 0xFF";
  const Records records = CsvRecords(RecordCount());
  for (const std::string& name :
       {std::string("new\nline.csv"), std::string("nonutf\xff\xfe.csv")}) {
    std::string in = Write(name, records.input);
    for (const char* program : {"Rowsift", "Linesift"}) {
      std::string key = std::string(program) == "Rowsift" ? "key(1)" : "(1,7)";
      twtest::RunResult r = RunSort(program, {in, Path("out.csv"), key, "/M", "1"});
      ASSERT_EQ(r.status, 0) << program << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.csv"), records.sorted) << program;
      EXPECT_TRUE(WorkEntries().empty()) << program;
    }
    plat::RemoveFile(in);
  }
}

// A relative work folder that begins with a space works (list lines lose the spaces
// around a name), so do folders holding quotes; one with a line feed is refused at
// once, before anything is written.
TEST_F(HandOffWordsTest, WorkFoldersWithOddNames) {
  const Records records = CsvRecords(RecordCount());
  std::string in = Write("in.csv", records.input);
  ScopedCurrentFolder here(dir_.path());
  // " sp" through /T; the folders with quotes through TMP (the sorts' own command line
  // reads quotes as grouping, as it always has).
  std::vector<std::string> folders = {" sp"};
  if (!OnWindows()) folders.insert(folders.end(), {"q\"uote", "a\" \"b"});
  for (const std::string& folder : folders) {
    plat::CreateFolder(Path(folder));
    bool byOption = folder == " sp";
    twtest::ScopedEnv tmp("TMP", byOption ? work_ : Path(folder));
    for (const char* program : {"Rowsift", "Linesift"}) {
      std::string key = std::string(program) == "Rowsift" ? "key(1)" : "(1,7)";
      std::vector<std::string> words = {in, Path("out.csv"), key, "/M", "1"};
      if (byOption) words.insert(words.end(), {"/T", folder});
      twtest::RunResult r = RunSort(program, words);
      ASSERT_EQ(r.status, 0) << program << folder << twtest::MaskTimes(r.err);
      EXPECT_EQ(Read("out.csv"), records.sorted) << program << folder;
      std::vector<std::string> left;
      plat::ListFolder(Path(folder), &left);
      EXPECT_TRUE(left.empty()) << program << folder;
      plat::RemoveFile(Path("out.csv"));
    }
  }
  if (OnWindows()) return;
  plat::CreateFolder(Path("line\nfeed"));
  for (const char* program : {"Rowsift", "Linesift"}) {
    std::string key = std::string(program) == "Rowsift" ? "key(1)" : "(1,7)";
    twtest::RunResult r =
        RunSort(program, {in, Path("out.csv"), key, "/M", "1", "/T", Path("line\nfeed")});
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_NE(twtest::MaskTimes(r.err).find(twtest::Console("作業フォルダ")), std::string::npos)
        << program << twtest::MaskTimes(r.err);
    EXPECT_FALSE(twtest::FileExists(Path("out.csv"))) << program;
    std::vector<std::string> left;
    plat::ListFolder(Path("line\nfeed"), &left);
    EXPECT_TRUE(left.empty()) << program;
  }
}

}  // namespace
}  // namespace safetytest
