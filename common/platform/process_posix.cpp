// Processes on POSIX systems: posix_spawn of an argument vector (never a shell),
// waitpid, the own path from /proc/self/exe, the environment, local time, and the
// interrupt handler for SIGINT, SIGTERM, SIGHUP and SIGPIPE.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"

extern char** environ;

namespace plat {
namespace {

// The file that words[0] names: itself when it holds a "/", otherwise the first
// executable file of that name in a PATH entry. Empty when there is none.
std::string FindProgramFile(const std::string& program) {
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) {
    return IsExecutableFile(program) ? program : "";
  }
  const char* path = ::getenv("PATH");
  std::string entries = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type colon = entries.find(':', start);
    std::string folder = entries.substr(start, colon - start);
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

// Exit status as the platform-neutral number: 255 is a child's exit(-1), and a
// child killed by a signal gives 128 + the signal, as shells report it.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    int code = WEXITSTATUS(waitStatus);
    return code == 255 ? -1 : code;
  }
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

int WaitForChild(pid_t child) {
  int waitStatus = 0;
  for (;;) {
    pid_t done = ::waitpid(child, &waitStatus, 0);
    if (done == child) return StatusOf(waitStatus);
    if (done < 0 && errno != EINTR) return -1;
  }
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int SpawnAndWait(const std::vector<std::string>& words, const posix_spawn_file_actions_t* actions) {
  if (words.empty()) return -1;
  std::string file = FindProgramFile(words[0]);
  if (file.empty()) return -1;
  std::vector<char*> argv = ArgumentVector(words);
  pid_t child = 0;
  if (::posix_spawn(&child, file.c_str(), actions, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  return WaitForChild(child);
}

std::string ReadOwnProgramPath() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "";
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

void (*volatile g_interruptHandler)() = nullptr;
volatile sig_atomic_t g_interrupted = 0;

void OnInterruptSignal(int) {
  if (g_interrupted == 0) {
    g_interrupted = 1;
    void (*handler)() = g_interruptHandler;
    if (handler != nullptr) handler();
  }
  ::_exit(1);
}

}  // namespace

int StartAndWait(const std::vector<std::string>& words, const std::string& commandLine) {
  return SpawnAndWait(words, nullptr);
}

int StartAndWaitRedirected(const std::vector<std::string>& words, const std::string& commandLine,
                           const std::string& stdinPath, const std::string& stdoutPath,
                           const std::string& stderrPath) {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;
  bool ok = true;
  if (!stdinPath.empty()) {
    ok = ::posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0) == 0;
  }
  ok = ok &&
       ::posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), writeFlags, 0666) == 0;
  ok = ok &&
       ::posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), writeFlags, 0666) == 0;
  int status = ok ? SpawnAndWait(words, &actions) : -1;
  ::posix_spawn_file_actions_destroy(&actions);
  return status;
}

const std::string& OwnProgramPath() {
  static const std::string path = ReadOwnProgramPath();
  return path;
}

const char* ExecutableSuffix() {
  return "";
}

bool GetEnvironmentValue(const char* name, std::string* value) {
  const char* text = ::getenv(name);
  if (text == nullptr) return false;
  value->assign(text);
  return true;
}

bool SetEnvironmentValue(const char* name, const std::string& value) {
  return ::setenv(name, value.c_str(), 1) == 0;
}

bool UnsetEnvironmentValue(const char* name) {
  return ::unsetenv(name) == 0;
}

LocalTime CurrentLocalTime() {
  time_t now = ::time(nullptr);
  struct tm parts = {};
  ::localtime_r(&now, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

void InstallInterruptHandler(void (*handler)()) {
  g_interruptHandler = handler;
  struct sigaction action = {};
  action.sa_handler = OnInterruptSignal;
  ::sigemptyset(&action.sa_mask);
  // While the handler runs, the other interrupt signals wait.
  ::sigaddset(&action.sa_mask, SIGINT);
  ::sigaddset(&action.sa_mask, SIGTERM);
  ::sigaddset(&action.sa_mask, SIGHUP);
  ::sigaddset(&action.sa_mask, SIGPIPE);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
  // A reader of standard output that goes away (Rowsift ... stdout | head) ends the
  // run like an interrupt: the work files are removed and the status is 1.
  ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace plat
