// Test support shared by the unit and end-to-end tests of both platforms: temporary
// folders, whole-file reads and writes, running the built programs with their output
// captured, and masking the time in error lines.
#pragma once

#include <string>
#include <vector>

namespace twtest {

// The folder of the built programs and the manual (beside the tests folder).
std::string BinDir();
// The full path of a built program: BinDir, the name, ".exe" on Windows.
std::string ProgramPath(const std::string& name);
// The name of a program's file on this platform ("Rowweave.exe" or "Rowweave").
std::string ProgramFileName(const std::string& name);
char Sep();  // the path separator

// 表 ソ 能 十 予 in the platform's narrow encoding. In CP932 (Windows) the second byte
// of each is 0x5C, the byte of "\\", which a path must never take for a separator; in
// UTF-8 (Linux) they are spelled without it, and the same cases must pass there too.
std::vector<std::string> TrailByteCharacters();

// Whether the long-running cases (inputs of hundreds of megabytes, tens of thousands
// of processes) are to run: only in the native build without sanitizers, where ctest
// sets TW_HEAVY_TESTS=1. Sanitizer and Wine runs keep to the smaller cases.
bool HeavyTestsEnabled();

// A new empty folder, removed with everything inside when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // path + separator + name
  std::string File(const std::string& name) const;
  // The names of the files and folders directly inside (sorted).
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);  // empty when missing
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Sets an environment value for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);  // sets
  explicit ScopedEnv(const char* name);                   // unsets
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

struct RunResult {
  int status = 0;
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error, bytes as written (console encoding)
};

// Runs a program with arguments, in the test's current folder, and captures its
// standard output and standard error. `stdinPath` feeds standard input when given.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& stdinPath = "");

#if !defined(_WIN32)
// Starts a program without waiting for it, its standard error discarded; in a process
// group of its own when `ownGroup` is set (so that a test can signal the whole
// group). Returns its process id. POSIX only: the tests of signals use it.
int StartInBackground(const std::string& program, const std::vector<std::string>& args,
                      bool ownGroup);
#endif

// The checkers' own reading of a number key's text: strtod of its decimal start alone
// (white space, a sign, digits, a point and digits, an exponent when digits follow its
// letter), 0 when it has none. "inf", "nan" and "0x1A" are no numbers (0, like "abc"),
// whatever strtod would make of them; a number too large for a double is infinity.
std::string DecimalPrefix(const std::string& text);
double DecimalNumber(const std::string& text);

// Replaces every "YYYY/MM/DD hh:mm:ss" in `text` with "T".
std::string MaskTimes(const std::string& text);
// A UTF-8 message as the programs print it on this platform (CP932 on Windows).
std::string Console(const char* utf8);
// Splits stderr into lines without their line ends (CR LF or LF).
std::vector<std::string> Lines(const std::string& text);
// Splits `text` at each `end` (the ends themselves dropped); nothing after a final end.
std::vector<std::string> SplitLines(const std::string& text, const std::string& end);

}  // namespace twtest
