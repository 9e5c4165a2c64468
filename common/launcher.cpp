// Starting a child program and waiting for it, and registering the program folder
// on the user's "Path".
//
// A command line is split into words at spaces (double quotes group). The first
// word decides how the child starts:
//   - directly, with the words as its arguments: on Windows when the word ends in
//     "exe"; on Linux when it is an executable file, or when it names a file by its
//     folder and no such file exists (the start then fails, as a missing program
//     does on Windows);
//   - otherwise through the command interpreter: "%windir%\SYSTEM32\CMD.EXE /C" on
//     Windows, "/bin/sh -c" on Linux, after changing the current folder to the
//     folder of the program word.
// A program word without a folder is looked for in each PATH entry and then beside
// the running program. Words and command lines are kept whole: no length limit.
#include "common/launcher.h"

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/platform/registry.h"
#include "common/progress.h"
#include "common/report.h"
#include "common/words.h"
#include "common/workfile.h"

namespace tw {
namespace {

constexpr std::size_t kLongestPathValue = 4095;  // the registry buffer less its NUL

// What to start: the argument vector and the same request as one command line.
struct LaunchPlan {
  std::vector<std::string> words;  // words[0] is the program file
  std::string commandLine;         // the line that Windows hands to CreateProcessA
};

bool WindowsPaths() {
  return plat::PathSeparator() == '\\';
}

std::size_t CharLength(const char* text, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
}

// The words of a command line, up to the first empty word ("") or the end.
std::vector<std::string> SplitCommandWords(const std::string& line) {
  std::vector<std::string> words;
  std::vector<char> word(line.size() + 1);
  const char* rest = line.c_str();
  while ((rest = NextWord(rest, word.data(), " ", word.size())) != nullptr) {
    words.push_back(word.data());
  }
  return words;
}

bool HasFolder(const std::string& word) {
  return FindLastBackslash(word.c_str()) != nullptr;
}

// True when the last three characters are "exe" in any case.
bool EndsInExe(const std::string& word) {
  if (word.size() < 3) return false;
  std::size_t at = word.size() - 3;
  return IsCharStart(word.c_str(), at) && EqualNoCase(word.c_str() + at, "exe");
}

// The entries of PATH. Windows splits at ";" and at spaces, with double quotes
// grouping, as the launcher always has there. POSIX separates entries with ":"
// alone: folder names may hold spaces (and quotes are ordinary characters), and an
// empty entry means the current folder.
std::vector<std::string> SearchPathEntries() {
  std::string value;
  if (!plat::GetEnvironmentValue("PATH", &value)) value = std::string(".") + plat::PathSeparator();
  std::vector<std::string> entries;
  if (WindowsPaths()) {
    std::vector<char> entry(value.size() + 1);
    const char* rest = value.c_str();
    while ((rest = NextWord(rest, entry.data(), "; ", entry.size())) != nullptr) {
      entries.push_back(entry.data());
    }
    return entries;
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = value.find(':', start);
    std::string entry = value.substr(start, end == std::string::npos ? end : end - start);
    entries.push_back(entry.empty() ? "." : entry);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entries;
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  std::string path = folder;
  bool endsInSeparator = !path.empty() && path.back() == plat::PathSeparator() &&
                         IsCharStart(path.c_str(), path.size() - 1);
  if (!endsInSeparator) path += plat::PathSeparator();
  return path + name;
}

// The program file for a word without a folder: the first PATH entry that holds
// it, else the folder of the running program.
std::string FindProgram(const std::string& name) {
  for (const std::string& entry : SearchPathEntries()) {
    std::string candidate = JoinFolderAndName(entry, name);
    if (plat::IsExecutableFile(candidate)) return candidate;
  }
  return FolderOfPath(plat::OwnProgramPath()) + name;
}

// Encloses a word in double quotes when it holds a space or a tab. Backslashes
// before the closing quote are doubled, so that the child's runtime does not read
// them as an escaped quote (words never hold a quote: the splitter removed them).
std::string QuoteForWindows(const std::string& word) {
  if (word.find_first_of(" \t") == std::string::npos) return word;
  std::size_t trailing = 0;
  while (trailing < word.size() && word[word.size() - 1 - trailing] == '\\' &&
         IsCharStart(word.c_str(), word.size() - 1 - trailing)) {
    ++trailing;
  }
  return "\"" + word + std::string(trailing, '\\') + "\"";
}

// One argument word as the C runtime of a Windows child reads it back: as it is when
// it needs no quotes; otherwise in double quotes, with a quote inside written \" and
// the backslashes before a quote (or before the closing quote) doubled. Backslashes
// are counted only where they start a character, so the second byte of a Shift_JIS
// character such as 0x95 0x5C is copied as it is.
std::string QuoteArgumentForWindows(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n\v\r\"") == std::string::npos) return word;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  const char* text = word.c_str();
  for (std::size_t i = 0; i < word.size();) {
    std::size_t length = i + 1 < word.size() ? CharLength(text, i) : 1;
    char c = text[i];
    if (length == 1 && c == '\\') {
      ++backslashes;
    } else if (length == 1 && c == '"') {
      quoted.append(backslashes + 1, '\\');  // 2n + 1 in all before the quote
      backslashes = 0;
    } else {
      backslashes = 0;
    }
    quoted.append(text + i, length);
    i += length;
  }
  quoted.append(backslashes, '\\');  // 2n in all before the closing quote
  return quoted + "\"";
}

// Encloses a word in single quotes for the POSIX shell when it holds white space.
std::string QuoteForShell(const std::string& word) {
  if (word.find_first_of(" \t\n") == std::string::npos) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// word 0 as it stands (in quotes when it holds a space and is not the command
// interpreter), then each further word, quoted when it holds a space.
std::string BuildCommandLine(const std::vector<std::string>& words) {
  const std::string& program = words[0];
  std::string line =
      FindTextNoCase(program.c_str(), "CMD") != nullptr ? program : QuoteForWindows(program);
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].empty()) continue;
    line += ' ';
    line += QuoteForWindows(words[i]);
  }
  return line;
}

// The interpreter branch: the caller moves to the folder of the program word, which
// is then named without its folder.
std::string EnterProgramFolder(const std::string& program) {
  plat::ChangeCurrentFolder(FolderOfPath(program));
  const char* separator = FindLastBackslash(program.c_str());
  if (separator == nullptr) return program;
  std::string base = separator + 1;
  // The POSIX shell looks a bare name up in PATH only; "./" keeps it in this folder.
  return WindowsPaths() ? base : "./" + base;
}

bool PlanDirect(std::vector<std::string> words, LaunchPlan* plan) {
  plan->commandLine = BuildCommandLine(words);
  plan->words = std::move(words);
  return true;
}

bool PlanWindowsInterpreter(std::vector<std::string> words, LaunchPlan* plan) {
  std::string windir;
  if (!plat::GetEnvironmentValue("windir", &windir)) return false;
  std::string interpreter = windir + "\\SYSTEM32\\CMD.EXE";
  words[0] = EnterProgramFolder(words[0]);
  std::vector<std::string> table = {interpreter + " /C"};
  table.insert(table.end(), words.begin(), words.end());
  plan->commandLine = BuildCommandLine(table);
  plan->words = {interpreter, "/C"};
  plan->words.insert(plan->words.end(), words.begin(), words.end());
  return true;
}

bool PlanShell(std::vector<std::string> words, LaunchPlan* plan) {
  words[0] = EnterProgramFolder(words[0]);
  std::string script;
  for (const std::string& word : words) {
    if (!script.empty()) script += ' ';
    script += QuoteForShell(word);
  }
  plan->words = {"/bin/sh", "-c", script};
  plan->commandLine = "/bin/sh -c " + QuoteForShell(script);
  return true;
}

bool PlanWindows(std::vector<std::string> words, LaunchPlan* plan) {
  if (!EndsInExe(words[0])) return PlanWindowsInterpreter(std::move(words), plan);
  if (!HasFolder(words[0])) words[0] = FindProgram(words[0]);
  return PlanDirect(std::move(words), plan);
}

bool PlanPosix(std::vector<std::string> words, LaunchPlan* plan) {
  bool named = HasFolder(words[0]);
  std::string program = named ? words[0] : FindProgram(words[0]);
  bool missing = named && !plat::PathExists(program);
  if (plat::IsExecutableFile(program) || missing) {
    words[0] = program;
    return PlanDirect(std::move(words), plan);
  }
  return PlanShell(std::move(words), plan);
}

std::string ProgramFolder() {
  const std::string& path = plat::OwnProgramPath();
  const char* separator = FindLastBackslash(path.c_str());
  if (separator == nullptr) return path;
  return path.substr(0, static_cast<std::size_t>(separator - path.c_str()));
}

// One entry of the "Path" value: as it stands, and without its double quotes.
struct PathEntry {
  std::string text;      // exactly as in the value
  std::string unquoted;  // the folder it names
};

// Splits the value at ";" outside double quotes; entries that name nothing are left out.
std::vector<PathEntry> SplitPathValue(const std::string& value) {
  std::vector<PathEntry> entries;
  PathEntry entry;
  bool quoted = false;
  const char* text = value.c_str();
  for (std::size_t i = 0;; i += CharLength(text, i)) {
    char c = text[i];
    if (c == '\0' || (c == ';' && !quoted)) {
      if (!entry.unquoted.empty()) entries.push_back(entry);
      entry = PathEntry();
      if (c == '\0') break;
      continue;
    }
    std::size_t length = CharLength(text, i);
    entry.text.append(text + i, length);
    if (c == '"') {
      quoted = !quoted;
    } else {
      entry.unquoted.append(text + i, length);
    }
  }
  return entries;
}

}  // namespace

plat::ChildEnd RunChildAndWait(const std::string& commandLine) {
  plat::ChildEnd notFound;
  if (commandLine.size() < 4) return notFound;
  std::vector<std::string> words = SplitCommandWords(commandLine);
  if (words.empty()) return notFound;
  LaunchPlan plan;
  bool planned =
      WindowsPaths() ? PlanWindows(std::move(words), &plan) : PlanPosix(std::move(words), &plan);
  if (!planned) return notFound;
  return plat::RunChild(plan.words, plan.commandLine);
}

int RunAndWait(const std::string& commandLine) {
  return plat::StatusOfChildEnd(RunChildAndWait(commandLine));
}

plat::ChildEnd RunMergeChild(const std::string& program,
                             const std::vector<std::string>& arguments) {
  // The child writes to the same standard error (and may draw its own progress line).
  EraseProgressLine();
  plat::ChildEnd end;
  if (!plat::PathExists(program)) return end;
  if (!plat::IsExecutableFile(program)) {
    end.how = plat::ChildEnd::How::kNotStarted;
    end.error = plat::kAccessDeniedError;
    return end;
  }
  const std::string token = NewHandOffToken();
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back(kHandOffWord);
  words.push_back(token);
  // The child inherits the variable; it is gone from this program again afterwards.
  plat::SetEnvironmentValue(kHandOffTokenVariable, token);
  end = plat::RunTiedChild(words, WindowsCommandLine(words));
  plat::UnsetEnvironmentValue(kHandOffTokenVariable);
  return end;
}

std::string NewHandOffToken() {
  std::random_device source;
  // Mixed with the clock, in case a runtime's random device is a fixed sequence.
  std::seed_seq seed{
      source(),
      source(),
      source(),
      source(),
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
      static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())};
  std::mt19937_64 generator(seed);
  static const char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int part = 0; part < 2; ++part) {
    std::uint64_t bits = generator();
    for (int i = 0; i < 16; ++i, bits >>= 4) token += kDigits[bits & 0xF];
  }
  return token;
}

const std::string& ParentHandOffToken() {
  static std::string token;
  std::string value;
  if (plat::GetEnvironmentValue(kHandOffTokenVariable, &value)) {
    token = value;
    plat::UnsetEnvironmentValue(kHandOffTokenVariable);
  }
  return token;
}

std::string WindowsCommandLine(const std::vector<std::string>& words) {
  if (words.empty()) return std::string();
  // Word 0 is read up to the next quote, without escapes; a program path holds none.
  std::string line = "\"" + words[0] + "\"";
  for (std::size_t i = 1; i < words.size(); ++i) {
    line += ' ';
    line += QuoteArgumentForWindows(words[i]);
  }
  return line;
}

std::vector<std::string> MergeOptionWords(const RunsForMerge& runs) {
  std::vector<std::string> words;
  if (runs.wide) words.push_back(runs.byteOrderMark ? "/Wide" : "/W");
  if (runs.header) words.push_back("/H");
  if (!(runs.wide ? runs.byteOrderMark : runs.utf8Mark)) words.push_back("/NoMark");
  if (runs.utf8Text && !runs.wide) words.push_back("/UTF8");
  if (runs.stable) words.push_back("/S");
  if (runs.unique) words.push_back("/U");
  if (!runs.countsFile.empty()) {
    words.push_back("/Counts");
    words.push_back(runs.countsFile);
  }
  if (runs.ignoreCase) words.push_back("/I");
  return words;
}

bool ReportMergeChildFailure(const std::string& programFile, const plat::ChildEnd& end) {
  using How = plat::ChildEnd::How;
  if (end.how == How::kExited && end.status == 0) return false;
  if (end.how == How::kNotFound || (end.how == How::kExited && end.status == -1)) {
    ReportError("マージプログラム\"%s\"が存在しません", programFile.c_str());
  } else if (end.how == How::kNotStarted) {
    ReportError("マージプログラム\"%s\"を起動できません(%s)", programFile.c_str(),
                plat::SystemErrorText(end.error).c_str());
  } else {
    // The number goes into the message text; it holds digits and a sign only.
    std::string number = std::to_string(end.status);
    ReportError(end.how == How::kSignaled
                    ? "マージプログラム\"%s\"がシグナル%sで終了しました"
                    : "マージプログラム\"%s\"が終了コード%sで異常終了しました",
                programFile.c_str(), number.c_str());
  }
  return true;
}

bool ComposeRegisteredPath(const std::string& current, const std::string& folder,
                           std::string* updated) {
  std::vector<PathEntry> entries = SplitPathValue(current);
  std::string text;
  for (const PathEntry& entry : entries) {
    if (EqualNoCase(entry.unquoted.c_str(), folder.c_str())) return false;
    text += entry.text;
    text += ';';
  }
  *updated = text + folder;
  return true;
}

int RegisterProgramFolder() {
  std::string current;
  if (!plat::ReadUserPathValue(&current)) return 0;  // also: no registry (Linux)
  std::string updated;
  if (!ComposeRegisteredPath(current, ProgramFolder(), &updated)) return 1;
  // A value too long for the readers of "Path" is left as it is.
  if (updated.size() > kLongestPathValue) return 0;
  return plat::WriteUserPathValue(updated) ? 1 : 0;
}

}  // namespace tw
