// Shared pieces of the end-to-end tests of Linesift and Lineweave: a temporary folder
// with its own work folder (TMP), running the built programs, UTF-16 text, expected
// error lines, random lines, and the plain order of lines that the tests check with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "tests/support/testsupport.h"

namespace linetest {

// True on the Windows build (tests run under Wine there, and are kept shorter).
inline bool OnWindows() {
  return twtest::Sep() == '\\';
}

// UTF-16LE bytes of a text.
inline std::string Wide(const std::u16string& text) {
  std::string bytes;
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// The lines joined, each followed by CR LF.
inline std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::string WideCrLf(const std::vector<std::u16string>& lines) {
  std::string text;
  for (const std::u16string& line : lines) text += Wide(line + u"\r\n");
  return text;
}

// Compares an output with what is expected. A difference is told by its first byte
// and a little of each side: gtest's own message would print (and diff) outputs of
// megabytes.
inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  std::size_t from = at < 20 ? 0 : at - 20;
  auto excerpt = [from](const std::string& s) {
    return ::testing::PrintToString(from < s.size() ? s.substr(from, 60) : std::string());
  };
  return ::testing::AssertionFailure()
         << "sizes " << got.size() << " and " << expected.size() << ", first difference at byte "
         << at << ": got " << excerpt(got) << ", expected " << excerpt(expected);
}

// The error line of a program with its time masked.
inline std::string ErrorLine(const std::string& format, const std::string& text = "") {
  std::size_t slot = format.find("%s");
  std::string message = slot == std::string::npos
                            ? twtest::Console(format.c_str())
                            : twtest::Console(format.substr(0, slot).c_str()) + text +
                                  twtest::Console(format.substr(slot + 2).c_str());
  return twtest::Console("◆") + "T " + message;
}

// True when the masked standard error holds the line.
inline bool HasLine(const std::string& err, const std::string& line) {
  std::vector<std::string> lines = twtest::Lines(twtest::MaskTimes(err));
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The merge program's file name on this platform.
inline std::string LineweaveFileName() {
  return twtest::ProgramFileName("Lineweave");
}

// A folder for one test: its files, and a work folder that the programs get as TMP.
class SortFolder {
 public:
  SortFolder() : work_(folder_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = folder_.File(name);
    twtest::WriteFileBytes(path, bytes);
    return path;
  }
  std::string File(const std::string& name) const { return folder_.File(name); }
  const std::string& path() const { return folder_.path(); }
  const std::string& work() const { return work_; }
  // The entries left in the work folder (none after every run).
  std::vector<std::string> WorkEntries() const { return EntriesOf(work_); }
  // The entries of the test's folder.
  std::vector<std::string> Entries() const { return EntriesOf(folder_.path()); }

 private:
  static std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    plat::ListFolder(folder, &names);
    std::sort(names.begin(), names.end());
    return names;
  }

  twtest::TempFolder folder_;
  std::string work_;
  twtest::ScopedEnv tmp_;
};

inline twtest::RunResult RunLinesift(const std::vector<std::string>& args) {
  return twtest::RunProgram(twtest::ProgramPath("Linesift"), args);
}

inline twtest::RunResult RunLineweave(const std::vector<std::string>& args) {
  return twtest::RunProgram(twtest::ProgramPath("Lineweave"), args);
}

// Random lines of 0 to maxLength bytes drawn from `alphabet` (no line feed in it).
inline std::vector<std::string> RandomLines(std::mt19937* random, std::size_t count, int maxLength,
                                            const std::string& alphabet) {
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string line;
    int n = length(*random);
    for (int k = 0; k < n; ++k) line += alphabet[pick(*random)];
    lines.push_back(line);
  }
  return lines;
}

// The lines as a file with a random mix of LF and CR LF line ends, and the last line
// without one when `openEnd`. A line that ends in CR gets CR LF, so that its CR stays
// data.
inline std::string WithMixedLineEnds(const std::vector<std::string>& lines, std::mt19937* random,
                                     bool openEnd) {
  std::string text;
  std::bernoulli_distribution crlf(0.5);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    bool last = i + 1 == lines.size();
    if (last && openEnd && !lines[i].empty() && lines[i].back() != '\r') break;
    text += (crlf(*random) || (!lines[i].empty() && lines[i].back() == '\r')) ? "\r\n" : "\n";
  }
  return text;
}

// The lines in the order of a whole-line sort: unsigned bytes, a line that is the
// beginning of another first.
inline std::vector<std::string> SortedLines(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());  // char_traits<char> compares as unsigned
  return lines;
}

}  // namespace linetest
