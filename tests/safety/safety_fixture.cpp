// The fixture of the data-safety tests: the program table, inputs and lists.
#include "tests/safety/safety_fixture.h"

#include "common/platform/files.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace safetytest {

// The four records already in ascending key order, each ending in CRLF; InputFor reverses them for
// a sort or splits them in two for a merge.
const char kSorted[] = "a,1\r\nb,2\r\nc,3\r\nd,4\r\n";

const std::vector<Program>& AllPrograms() {
  // Built once on first call as a function-local static, so every caller shares the same rows,
  // each given as name, merge, key, wrong.
  static const std::vector<Program> programs = {
      {"Rowsift", false, "key(1)", "key(0)"},
      {"Linesift", false, "", "(0,1)"},
      {"Rowweave", true, "(1)", "(0)"},
      {"Lineweave", true, "", "(0,1)"},
  };
  return programs;
}

void SafetyTest::SetUp() {
  work_ = dir_.File("work");
  plat::CreateFolder(work_);
  // TMP is set only after the work folder exists, and it stays set while tmp_ lives, so the
  // programs' work files land where WorkEntries lists them.
  tmp_ = std::make_unique<twtest::ScopedEnv>("TMP", work_);
}

std::string SafetyTest::Write(const std::string& name, const std::string& bytes) const {
  std::string path = Path(name);
  twtest::WriteFileBytes(path, bytes);
  return path;
}

std::vector<std::string> SafetyTest::WorkEntries() const {
  std::vector<std::string> names;
  plat::ListFolder(work_, &names);
  return names;
}

// The lines of a text (each with its line end) in the reverse order.
std::string ReversedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each piece ends just after a '\n', so a CR stays with its line; a last line without '\n' is
  // kept whole. For example, "a\r\nb" gives "b" then "a\r\n".
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  std::string reversed;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) reversed += *line;
  return reversed;
}

std::string SafetyTest::InputFor(const Program& program, const std::string& bytes) {
  // A sort gets the records reversed, so a right output shows that it really reordered them.
  if (!program.merge) return Write("input.txt", ReversedLines(bytes));
  // Two sorted inputs: the records at even and at odd places.
  std::string even;
  std::string odd;
  std::size_t start = 0;
  // Record i goes to even when i is even; for kSorted that gives "a,1\r\nc,3\r\n" and
  // "b,2\r\nd,4\r\n", both still sorted.
  for (int i = 0; start < bytes.size(); ++i) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string::npos ? bytes.size() : end + 1;
    (i % 2 == 0 ? even : odd) += bytes.substr(start, end - start);
    start = end;
  }
  std::string a = Write("part-a.txt", even);
  std::string b = Write("part-b.txt", odd);
  // The list names both inputs by full path, one per CRLF-ended line.
  return Write("inputs.lst", a + "\r\n" + b + "\r\n");
}

twtest::RunResult SafetyTest::Run(const Program& program, const std::string& first,
                                  const std::string& output,
                                  const std::vector<std::string>& words) {
  std::vector<std::string> args = {first, output};
  // An empty key adds no argument, so the output is followed directly by the words.
  if (program.key[0] != '\0') args.push_back(program.key);
  args.insert(args.end(), words.begin(), words.end());
  return twtest::RunProgram(twtest::ProgramPath(program.name), args);
}

std::string ErrorLine(const std::string& utf8Format, const std::string& text) {
  std::string format = twtest::Console(utf8Format.c_str());
  std::string::size_type at = format.find("%s");
  // Only the first "%s" is filled, and `text` goes in after the conversion, so it keeps the bytes
  // it was given.
  if (at != std::string::npos) format.replace(at, 2, text);
  return twtest::Console("◆") + "T " + format;
}

std::vector<std::string> ErrorLines(const std::string& err) {
  std::vector<std::string> lines;
  for (const std::string& line : twtest::Lines(twtest::MaskTimes(err))) {
    // rfind at position 0 tests for the prefix.
    if (line.rfind(twtest::Console("◆"), 0) == 0) lines.push_back(line);
  }
  return lines;
}

bool HasLine(const std::string& err, const std::string& line) {
  for (const std::string& l : twtest::Lines(twtest::MaskTimes(err))) {
    if (l == line) return true;
  }
  return false;
}

#if !defined(_WIN32)
int WaitForStatus(int pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // For example, a process ended by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool SomePrivateFile(const std::string& workFolder,
                     const std::function<bool(const std::string&)>& matches) {
  std::vector<std::string> folders;
  // The search goes one level down: the names inside each entry of workFolder are matched, not the
  // entries themselves.
  plat::ListFolder(workFolder, &folders);
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    plat::ListFolder(workFolder + "/" + folder, &names);
    for (const std::string& name : names) {
      if (matches(name)) return true;
    }
  }
  return false;
}

bool MergeIsRunning(const std::string& workFolder) {
  return SomePrivateFile(workFolder, [](const std::string& name) {
    // The size must be over 4, so a name that is exactly ".def" does not count.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".def") == 0;
  });
}
#endif

}  // namespace safetytest
