// Test support for both platforms, built only on the platform layer: temporary
// folders, whole-file reads and writes, running a built program with its output
// captured in files, and masking the time stamps of error lines.
#include "tests/support/testsupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/process.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace twtest {
namespace {

bool IsUsableFolder(const std::string& path) {
  return !path.empty() && plat::IsFolder(path);
}

// The system's folder for temporary files: TMP, TEMP (what GetTempPath reads on
// Windows and under Wine), TMPDIR, then /tmp.
std::string FindSystemTempFolder() {
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    std::string value;
    if (plat::GetEnvironmentValue(name, &value) && IsUsableFolder(value)) return value;
  }
  if (plat::PathSeparator() == '/') return "/tmp";
  return ".";
}

// Read once at program start, so that a test that points TMP at its own folder (the
// programs' work folder) does not get the test support's folders inside it.
const std::string g_systemTemp = FindSystemTempFolder();

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (plat::EndsInSeparator(folder)) return folder + name;
  return folder + plat::PathSeparator() + name;
}

// Appends one argument as CommandLineToArgvW and the C runtime read it back: quoted
// when it is empty or holds a space, a tab or a quote; a quote is escaped with a
// backslash, and the backslashes right before a quote (or the closing quote) doubled.
// Only a backslash of its own counts: the runtime reads characters, and the second
// byte 0x5C of 表 before the closing quote is no backslash.
void AppendQuotedArgument(const std::string& word, std::string* line) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
    *line += word;
    return;
  }
  *line += '"';
  std::size_t backslashes = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '\\' && plat::IsCharacterStartAt(word.c_str(), i)) {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      line->append(backslashes * 2 + 1, '\\');
    } else {
      line->append(backslashes, '\\');
    }
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, '\\');
  *line += '"';
}

// The Windows command line of a program and its arguments. The program word is read
// by CreateProcess without escapes, so it is only put in quotes.
std::string BuildCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ' ';
    if (i == 0) {
      bool quote = words[0].empty() || words[0].find_first_of(" \t") != std::string::npos;
      line += quote ? "\"" + words[0] + "\"" : words[0];
    } else {
      AppendQuotedArgument(words[i], &line);
    }
  }
  return line;
}

bool IsDigitAt(const std::string& text, std::size_t at) {
  return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0;
}

// True when "YYYY/MM/DD hh:mm:ss" starts at `at`.
bool IsTimeStampAt(const std::string& text, std::size_t at) {
  static const char kShape[] = "0000/00/00 00:00:00";
  constexpr std::size_t kLength = sizeof kShape - 1;
  if (text.size() - at < kLength) return false;
  for (std::size_t i = 0; i < kLength; ++i) {
    if (kShape[i] == '0') {
      if (!IsDigitAt(text, at + i)) return false;
    } else if (text[at + i] != kShape[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool HeavyTestsEnabled() {
  std::string value;
  return plat::GetEnvironmentValue("TW_HEAVY_TESTS", &value) && value == "1";
}

std::string BinDir() {
  const std::string& own = plat::OwnProgramPath();
  std::string::size_type end = own.find_last_of("/\\");
  std::string testsFolder = end == std::string::npos ? "." : own.substr(0, end);
  std::string::size_type up = testsFolder.find_last_of("/\\");
  std::string buildFolder = up == std::string::npos ? "." : testsFolder.substr(0, up);
  return JoinPath(buildFolder, "bin");
}

std::string ProgramFileName(const std::string& name) {
  return name + plat::ExecutableSuffix();
}

std::string ProgramPath(const std::string& name) {
  return JoinPath(BinDir(), ProgramFileName(name));
}

std::vector<std::string> TrailByteCharacters() {
  if (plat::NativePathRule() == plat::PathRule::kWindows) {
    return {"\x95\x5C", "\x83\x5C", "\x94\x5C", "\x8F\x5C", "\x97\x5C"};
  }
  return {"\xE8\xA1\xA8", "\xE3\x82\xBD", "\xE8\x83\xBD", "\xE5\x8D\x81", "\xE4\xBA\x88"};
}

char Sep() {
  return plat::PathSeparator();
}

TempFolder::TempFolder() {
  if (!plat::MakePrivateFolder(g_systemTemp, "twtest-", &path_)) {
    throw std::runtime_error("cannot make a temporary folder in " + g_systemTemp);
  }
}

TempFolder::~TempFolder() {
  plat::RemoveFolderTree(path_);
}

std::string TempFolder::File(const std::string& name) const {
  return JoinPath(path_, name);
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  plat::ListFolder(path_, &names);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return bytes;
  char buffer[65536];
  for (;;) {
    std::int64_t got = plat::ReadFile(file, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  plat::CloseFile(file);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kWriteTruncate);
  if (file == plat::kNoFile) throw std::runtime_error("cannot create " + path);
  bool written =
      plat::WriteFile(file, bytes.data(), bytes.size()) == static_cast<std::int64_t>(bytes.size());
  bool closed = plat::CloseFile(file);
  if (!written || !closed) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
  return plat::PathExists(path);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  had_ = plat::GetEnvironmentValue(name, &old_);
  plat::SetEnvironmentValue(name, value);
}

ScopedEnv::ScopedEnv(const char* name) : name_(name) {
  had_ = plat::GetEnvironmentValue(name, &old_);
  plat::UnsetEnvironmentValue(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    plat::SetEnvironmentValue(name_.c_str(), old_);
  } else {
    plat::UnsetEnvironmentValue(name_.c_str());
  }
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinPath) {
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), args.begin(), args.end());
  TempFolder capture;
  std::string outPath = capture.File("stdout.txt");
  std::string errPath = capture.File("stderr.txt");
  RunResult result;
  result.status =
      plat::StartAndWaitRedirected(words, BuildCommandLine(words), stdinPath, outPath, errPath);
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

std::string MaskTimes(const std::string& text) {
  std::string masked;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsTimeStampAt(text, i)) {
      masked += 'T';
      i += sizeof("0000/00/00 00:00:00") - 1;
    } else {
      masked += text[i++];
    }
  }
  return masked;
}

std::string Console(const char* utf8) {
  return plat::ToConsoleText(utf8);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = next;
  }
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t at = text.find(end, start);
    if (at == std::string::npos) at = text.size();
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  return lines;
}

#if !defined(_WIN32)
int StartInBackground(const std::string& program, const std::vector<std::string>& args,
                      bool ownGroup) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (ownGroup) ::setpgid(0, 0);
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (ownGroup) ::setpgid(pid, pid);
  return pid;
}
#endif

std::string DecimalPrefix(const std::string& text) {
  auto digitsFrom = [&](std::size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
  };
  std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string::npos) return std::string();
  std::size_t i = start;
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::size_t whole = digitsFrom(i);
  std::size_t end = whole;
  std::size_t fraction = 0;  // digits after the point
  if (end < text.size() && text[end] == '.') {
    end = digitsFrom(end + 1);
    fraction = end - whole - 1;
  }
  if (whole == i && fraction == 0) return std::string();  // no digit at all
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t digits = end + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const std::size_t last = digitsFrom(digits);
    if (last > digits) end = last;
  }
  return text.substr(start, end - start);
}

double DecimalNumber(const std::string& text) {
  const std::string prefix = DecimalPrefix(text);
  return prefix.empty() ? 0.0 : std::strtod(prefix.c_str(), nullptr);
}

}  // namespace twtest
