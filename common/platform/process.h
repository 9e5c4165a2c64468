// Processes: starting a child program and waiting for it, the path of the running
// program, the environment and the process's end.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Starts a program and waits for its end; returns its exit status as a signed
// 32-bit number (a child that ends with -1 gives -1 on both platforms), or -1 when it
// could not be started. `words` is the argument vector: POSIX starts words[0] with
// exactly these words and no shell. `commandLine` is the same request as one Windows
// command line: Windows passes it to CreateProcessA unchanged. The child inherits
// the standard streams, the environment and the current folder.
int StartAndWait(const std::vector<std::string>& words, const std::string& commandLine);

// As StartAndWait, with the child's standard output and standard error sent to the
// named files (created or truncated) and its standard input from `stdinPath` when
// that is not empty. Test support: the programs themselves never redirect.
int StartAndWaitRedirected(const std::vector<std::string>& words, const std::string& commandLine,
                           const std::string& stdinPath, const std::string& stdoutPath,
                           const std::string& stderrPath);

// The full path of the running program's own file (GetModuleFileNameA on Windows,
// /proc/self/exe on Linux), read once and kept.
const std::string& OwnProgramPath();

// The file-name suffix of programs: ".exe" on Windows, "" elsewhere.
const char* ExecutableSuffix();

bool GetEnvironmentValue(const char* name, std::string* value);
bool SetEnvironmentValue(const char* name, const std::string& value);
bool UnsetEnvironmentValue(const char* name);

// The local date and time, for the stamps and error lines.
struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime CurrentLocalTime();

// Calls `handler` once when the user interrupts the program (Ctrl-C, Ctrl-Break,
// SIGINT, SIGTERM, SIGHUP, and SIGPIPE when the reader of standard output goes away); the program
// then ends with status 1. The handler must only do work that is safe there: removing the private
// work folder.
void InstallInterruptHandler(void (*handler)());

}  // namespace plat
