// End-to-end tests of the progress line: Rowsift and Linesift run with standard error
// on a pseudo-terminal, on inputs that a budget of 1 MB splits into several runs
// merged by Rowweave or Lineweave. What the terminal receives is taken apart into the
// progress line's pieces (a draw: "\r" and a text without line feed; an erase: "\r",
// spaces, "\r") and the rest. The rest must be exactly what the same run writes to a
// pipe (up to the times of the stamps), every draw must be erased before anything else
// is written, and nothing of the line may reach a pipe.
//
// POSIX only: a Windows console cannot be had under Wine without a window, so the
// Windows build checks the line through its unit tests (common/progress_test.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/progress.h"
#include "tests/support/testsupport.h"

namespace {

struct TerminalRun {
  int status = -1;
  std::string err;  // every byte the terminal received
};

// Runs a program with standard error on a new pseudo-terminal in raw mode (so that the
// terminal passes the bytes as written, "\n" without an added "\r"), standard input
// and output on /dev/null, and reads the terminal until every holder of it has ended.
// `onOutput` sees what was read so far after each read, with the program's process
// id. Gives up (and fails) after two minutes.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::function<void(pid_t, const std::string&)>& onOutput = {}) {
  TerminalRun run;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  termios mode;
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  pid_t pid = ::fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(slave, 2);
    ::close(master);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    pollfd wait{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << program << " did not end";
      break;
    }
    if (::poll(&wait, 1, 1000) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the last holder of the terminal has closed it
    run.err.append(buffer, static_cast<std::size_t>(n));
    if (onOutput) onOutput(pid, run.err);
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The terminal's bytes taken apart.
struct LineParts {
  std::string rest;                // everything that is not the progress line
  std::vector<std::string> draws;  // the texts drawn (with their padding)
  int erases = 0;                  // erases
  bool leftDrawn = false;          // a draw was followed by other text, or by the end
  bool stampAfterErase = false;    // the end stamp came right after an erase
};

bool AllSpaces(const std::string& text) {
  return !text.empty() && text.find_first_not_of(' ') == std::string::npos;
}

// A "\r" starts a piece of the line: up to the next "\r" it is an erase's spaces (the
// "\r" after them ends the erase) or a draw, which another draw or an erase must
// follow. Everything else is the programs' ordinary text.
LineParts TakeApart(const std::string& err) {
  LineParts parts;
  std::size_t i = 0;
  bool drawn = false;  // the last piece was a draw not yet erased or redrawn
  bool erasedJustNow = false;
  while (i < err.size()) {
    if (err[i] != '\r') {
      if (drawn) parts.leftDrawn = true;
      const std::size_t next = std::min(err.find('\r', i), err.size());
      const std::string text = err.substr(i, next - i);
      if (erasedJustNow && text.rfind(twtest::Console("□終了"), 0) == 0) {
        parts.stampAfterErase = true;
      }
      parts.rest += text;
      erasedJustNow = false;
      i = next;
      continue;
    }
    const std::size_t next = err.find('\r', i + 1);
    const std::string piece = err.substr(i + 1, std::min(next, err.size()) - i - 1);
    if (AllSpaces(piece) && next != std::string::npos) {
      ++parts.erases;
      drawn = false;
      erasedJustNow = true;
      i = next + 1;
    } else {
      parts.draws.push_back(piece);
      drawn = true;
      erasedJustNow = false;
      i = std::min(next, err.size());
    }
  }
  if (drawn) parts.leftDrawn = true;
  return parts;
}

bool AnyDrawStartsWith(const LineParts& parts, const char* utf8) {
  const std::string words = twtest::Console(utf8);
  for (const std::string& draw : parts.draws) {
    if (draw.rfind(words, 0) == 0) return true;
  }
  return false;
}

// CSV records of about 30 bytes with random keys in field 1.
std::string CsvInput(int records) {
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < records; ++i) {
    text += std::to_string(random() % 1000000000) + ",name" + std::to_string(i % 977) + "," +
            std::to_string(i) + "\r\n";
  }
  return text;
}

std::string TextInput(int lines) {
  std::mt19937 random(12);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text += std::to_string(100000000 + random() % 900000000) + " line " + std::to_string(i) + "\n";
  }
  return text;
}

class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLineTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  std::string Input(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    twtest::WriteFileBytes(path, bytes);
    return path;
  }

  // Runs the program once with standard error on a terminal and once on a pipe, each
  // into an output of its own, and checks what the terminal got against the pipe.
  void ExpectLineOnlyOnTheTerminal(const char* program, const std::string& input,
                                   const std::vector<std::string>& words) {
    // The same output name for both (the settings line names it).
    const std::string output = dir_.File("out");
    std::vector<std::string> args = {input, output};
    args.insert(args.end(), words.begin(), words.end());
    const TerminalRun terminal = RunOnTerminal(twtest::ProgramPath(program), args);
    const std::string sortedOnTerminal = twtest::ReadFileBytes(output);
    std::remove(output.c_str());
    const twtest::RunResult pipe = twtest::RunProgram(twtest::ProgramPath(program), args);
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_EQ(terminal.status, 0);

    // A pipe gets no piece of the line: no carriage return, none of its words.
    EXPECT_EQ(pipe.err.find('\r'), std::string::npos);
    EXPECT_EQ(pipe.err.find(twtest::Console("読み込み中")), std::string::npos);
    EXPECT_EQ(pipe.err.find(twtest::Console("マージ中")), std::string::npos);

    const LineParts parts = TakeApart(terminal.err);
    // The sort's reading and the merge program's merging were drawn (the first draw
    // of each process comes at once), and every draw was erased before other text.
    EXPECT_TRUE(AnyDrawStartsWith(parts, "入力を読み込み中")) << terminal.err;
    EXPECT_TRUE(AnyDrawStartsWith(parts, "マージ中")) << terminal.err;
    EXPECT_FALSE(parts.leftDrawn) << terminal.err;
    EXPECT_TRUE(parts.stampAfterErase) << terminal.err;
    EXPECT_GE(parts.erases, 2);
    for (const std::string& draw : parts.draws) {
      EXPECT_EQ(draw.find('\n'), std::string::npos);
      EXPECT_LT(tw::TerminalColumns(draw), 80) << draw;
    }
    // Without the line, the terminal read exactly what the pipe did.
    EXPECT_EQ(twtest::MaskTimes(parts.rest), twtest::MaskTimes(pipe.err));
    // The result is the same.
    const std::string sorted = twtest::ReadFileBytes(output);
    EXPECT_FALSE(sorted.empty());
    EXPECT_TRUE(sortedOnTerminal == sorted);
  }

  twtest::TempFolder dir_;
  std::string work_;

 private:
  twtest::ScopedEnv tmp_;
};

TEST_F(ProgressLineTest, RowsiftShowsItsLineOnlyOnATerminal) {
  const std::string input = Input("in.csv", CsvInput(150000));
  ASSERT_GT(input.size(), 0u);
  ExpectLineOnlyOnTheTerminal("Rowsift", input, {"key(1)attr(A;I)", "/M", "1"});
}

TEST_F(ProgressLineTest, LinesiftShowsItsLineOnlyOnATerminal) {
  const std::string input = Input("in.txt", TextInput(150000));
  ExpectLineOnlyOnTheTerminal("Linesift", input, {"(1,9)", "/M", "1"});
}

// An interrupt ends the program with its line erased: the terminal is left clean.
TEST_F(ProgressLineTest, AnInterruptErasesTheLine) {
  const std::string input = Input("in.csv", CsvInput(600000));
  bool sent = false;
  const TerminalRun run = RunOnTerminal(
      twtest::ProgramPath("Rowsift"), {input, dir_.File("out"), "key(1)attr(A;I)", "/M", "1"},
      [&sent](pid_t pid, const std::string& err) {
        if (!sent && err.find(twtest::Console("入力を読み込み中")) != std::string::npos) {
          ::kill(pid, SIGINT);
          sent = true;
        }
      });
  ASSERT_TRUE(sent) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  const LineParts parts = TakeApart(run.err);
  EXPECT_FALSE(parts.draws.empty());
  EXPECT_FALSE(parts.leftDrawn) << run.err;
  EXPECT_FALSE(twtest::FileExists(dir_.File("out")));
}

}  // namespace
