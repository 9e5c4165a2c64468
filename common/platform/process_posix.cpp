// Processes on POSIX systems: posix_spawn of an argument vector (never a shell),
// waitpid, the own path from /proc/self/exe, the environment, local time, and the
// interrupt handling for SIGINT, SIGTERM, SIGHUP and SIGPIPE.
//
// An interrupt is handled in the signal handler itself: it passes the signal on to
// the child being waited for (if any) and waits for it, runs the cleanup handlers,
// reports the interrupt, and ends the program. A signal passed on to a child carries
// a mark (sigqueue), so that the child ends without a report of its own: the parent
// reports the interrupt once. Steps that create what the handlers remove block the
// interrupt signals meanwhile (InterruptsDeferred), so that nothing is made and not
// yet recorded when a handler runs.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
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
  // A named file is started as it is: the start then tells why it cannot run.
  if (program.find('/') != std::string::npos) return program;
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

constexpr int kStartAttempts = 5;  // tries of a start refused with EAGAIN
constexpr int kMaxInterruptHandlers = 8;

const int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void (*volatile g_interruptHandlers[kMaxInterruptHandlers])() = {};
volatile sig_atomic_t g_handlerCount = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile pid_t g_runningChild = 0;  // the child being waited for, 0 when none
void (*volatile g_interruptReport)(InterruptCause) = nullptr;
// Local time minus UTC in seconds, as the last look at the local time found it; the
// interrupt report's time is the system clock moved by it.
std::atomic<long> g_utcOffsetSeconds{0};
// The value a signal passed on to a child carries.
constexpr int kPassedOnMark = 0x54570001;
// A deferral blocks the interrupt signals in the thread that asks for it (a mask is
// per thread), so its depth and the mask it restores are the thread's own: helper
// threads that make files defer too, at the same time as the main thread.
thread_local int g_deferDepth = 0;
thread_local sigset_t g_maskBeforeDefer;

sigset_t InterruptSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int signal : kInterruptSignals) ::sigaddset(&set, signal);
  return set;
}

ChildEnd EndOfWaitStatus(int waitStatus) {
  ChildEnd end;
  if (WIFSIGNALED(waitStatus)) {
    end.how = ChildEnd::How::kSignaled;
    end.status = WTERMSIG(waitStatus);
    return end;
  }
  end.how = ChildEnd::How::kExited;
  end.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  if (end.status == 255) end.status = -1;  // a child's exit(-1)
  return end;
}

// Waits for the child's end without collecting it, then collects it and forgets it
// with interrupts deferred: an interrupt handler never sees a child that is already
// gone (whose process id may have been given to another process).
ChildEnd WaitForChild(pid_t child) {
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  InterruptsDeferred deferred;
  int waitStatus = 0xFF00;  // lost track of it: count it as failed
  pid_t done;
  do {
    done = ::waitpid(child, &waitStatus, 0);
  } while (done < 0 && errno == EINTR);
  g_runningChild = 0;
  return EndOfWaitStatus(waitStatus);
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// One posix_spawn, with interrupts deferred until the child is recorded: an
// interrupt that comes right after the start still reaches the child. The child gets
// the signal mask of before the deferral and the default action for every signal
// this program ignores or handles.
int SpawnRecorded(const std::string& file, char* const* argv,
                  const posix_spawn_file_actions_t* actions, char* const* environment,
                  pid_t* child) {
  if (FaultDue(FaultSite::kSpawn)) return EAGAIN;
  InterruptsDeferred deferred;
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) return ENOMEM;
  sigset_t defaults = InterruptSignalSet();
  ::sigaddset(&defaults, SIGXFSZ);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setsigmask(&attributes, &g_maskBeforeDefer);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int error = ::posix_spawn(child, file.c_str(), actions, &attributes, argv,
                            environment != nullptr ? environment : environ);
  ::posix_spawnattr_destroy(&attributes);
  if (error == 0) g_runningChild = *child;
  return error;
}

ChildEnd SpawnAndWait(const std::vector<std::string>& words,
                      const posix_spawn_file_actions_t* actions,
                      char* const* environment = nullptr) {
  ChildEnd end;
  end.error = ENOENT;
  if (words.empty()) return end;
  std::string file = FindProgramFile(words[0]);
  if (file.empty()) return end;
  std::vector<char*> argv = ArgumentVector(words);
  pid_t child = 0;
  int error = EAGAIN;
  for (int attempt = 0; attempt < kStartAttempts && error == EAGAIN; ++attempt) {
    if (attempt > 0) ::usleep(100000 * attempt);
    error = SpawnRecorded(file, argv.data(), actions, environment, &child);
  }
  if (error != 0) {
    end.how = error == ENOENT ? ChildEnd::How::kNotFound : ChildEnd::How::kNotStarted;
    end.error = error;
    return end;
  }
  return WaitForChild(child);
}

constexpr const char* kParentVariable = "TARNWICK_PARENT_PID";
volatile pid_t g_tiedParent = 0;  // the parent of a tied child, 0 when not tied

// This program's environment without the parent variable, with it set to this
// program's process id: the environment of a tied child.
std::vector<std::string> TiedChildEnvironment() {
  std::vector<std::string> entries;
  const std::string prefix = std::string(kParentVariable) + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) entries.push_back(*entry);
  }
  entries.push_back(prefix + std::to_string(static_cast<long>(::getpid())));
  return entries;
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

// Passes the interrupt on to a running child and waits for its end, so that the
// child removes what it made before this program removes the rest. A reader of
// standard output that went away concerns this program only: the child is asked to
// end with SIGTERM then.
void StopRunningChild(int signal) {
  pid_t child = g_runningChild;
  if (child <= 0) return;
  union sigval mark;
  mark.sival_int = kPassedOnMark;
  ::sigqueue(child, signal == SIGPIPE ? SIGTERM : signal, mark);
  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
}

// Whether the signal is an interrupt that the parent passed on (StopRunningChild).
bool PassedOnByParent(const siginfo_t* info) {
  return info != nullptr && info->si_code == SI_QUEUE &&
         info->si_value.sival_int == kPassedOnMark && info->si_pid == ::getppid();
}

void OnInterruptSignal(int signal, siginfo_t* info, void*) {
  if (g_interrupted == 0) {
    g_interrupted = 1;
    StopRunningChild(signal);
    for (int i = 0; i < g_handlerCount; ++i) {
      void (*handler)() = g_interruptHandlers[i];
      if (handler != nullptr) handler();
    }
    void (*report)(InterruptCause) = g_interruptReport;
    if (report != nullptr && !PassedOnByParent(info)) {
      report(signal == SIGPIPE ? InterruptCause::kBrokenPipe : InterruptCause::kUser);
    }
  }
  ::_exit(1);
}

// Sends the interrupt signals to OnInterruptSignal; while it runs, the other
// interrupt signals wait. A reader of standard output that goes away (Rowsift ...
// stdout | head) ends the run like an interrupt: the work files are removed and the
// status is 1.
void HandleInterruptSignals() {
  struct sigaction action = {};
  action.sa_sigaction = OnInterruptSignal;
  action.sa_flags = SA_SIGINFO;
  action.sa_mask = InterruptSignalSet();
  for (int signal : kInterruptSignals) ::sigaction(signal, &action, nullptr);
}

// The date of a count of days since 1970-01-01 (the proleptic Gregorian calendar).
void DateOfDays(long long days, LocalTime* date) {
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthFromMarch = (5 * dayOfYear + 2) / 153;
  date->day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date->month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date->year = static_cast<int>(yearOfEra + era * 400 + (date->month <= 2 ? 1 : 0));
}

}  // namespace

const int kAccessDeniedError = EACCES;

ChildEnd RunChild(const std::vector<std::string>& words, const std::string& commandLine) {
  return SpawnAndWait(words, nullptr);
}

ChildEnd RunTiedChild(const std::vector<std::string>& words, const std::string& commandLine) {
  std::vector<std::string> entries = TiedChildEnvironment();
  std::vector<char*> environment = ArgumentVector(entries);
  return SpawnAndWait(words, nullptr, environment.data());
}

void StayTiedToParent() {
  const char* value = ::getenv(kParentVariable);
  if (value == nullptr) return;
  long parent = std::strtol(value, nullptr, 10);
  g_tiedParent = static_cast<pid_t>(parent);
  // Grandchildren learn their own parent from it, never this program's.
  ::unsetenv(kParentVariable);
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have gone before the request: this program then has a new parent.
  if (static_cast<long>(::getppid()) != parent) ::raise(SIGTERM);
#else
  (void)parent;
#endif
}

bool TiedParentIsGone() {
  return g_tiedParent != 0 && ::getppid() != g_tiedParent;
}

std::string SystemErrorText(int error) {
  return std::strerror(error);
}

int StatusOfChildEnd(const ChildEnd& end) {
  if (end.how == ChildEnd::How::kExited) return end.status;
  if (end.how == ChildEnd::How::kSignaled) return 128 + end.status;
  return -1;
}

int StartAndWait(const std::vector<std::string>& words, const std::string& commandLine) {
  return StatusOfChildEnd(RunChild(words, commandLine));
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
  int status = ok ? StatusOfChildEnd(SpawnAndWait(words, &actions)) : -1;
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
  g_utcOffsetSeconds.store(parts.tm_gmtoff);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

LocalTime CurrentLocalTimeOnInterrupt() {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long seconds = static_cast<long long>(now.tv_sec) + g_utcOffsetSeconds.load();
  long long days = seconds / 86400;
  long long ofDay = seconds % 86400;
  if (ofDay < 0) {
    ofDay += 86400;
    --days;
  }
  LocalTime time;
  DateOfDays(days, &time);
  time.hour = static_cast<int>(ofDay / 3600);
  time.minute = static_cast<int>(ofDay / 60 % 60);
  time.second = static_cast<int>(ofDay % 60);
  return time;
}

void InstallInterruptHandler(void (*handler)()) {
  {
    InterruptsDeferred deferred;
    for (int i = 0; i < g_handlerCount; ++i) {
      if (g_interruptHandlers[i] == handler) return;
    }
    if (g_handlerCount == kMaxInterruptHandlers) return;
    g_interruptHandlers[g_handlerCount] = handler;
    g_handlerCount = g_handlerCount + 1;
  }
  HandleInterruptSignals();
}

void SetInterruptReport(void (*report)(InterruptCause cause)) {
  CurrentLocalTime();  // learns the local time's offset from UTC
  {
    InterruptsDeferred deferred;
    g_interruptReport = report;
  }
  HandleInterruptSignals();
}

InterruptsDeferred::InterruptsDeferred() {
  if (g_deferDepth++ > 0) return;
  sigset_t block = InterruptSignalSet();
  ::sigprocmask(SIG_BLOCK, &block, &g_maskBeforeDefer);
}

InterruptsDeferred::~InterruptsDeferred() {
  if (--g_deferDepth > 0) return;
  ::sigprocmask(SIG_SETMASK, &g_maskBeforeDefer, nullptr);
}

void IgnoreFileSizeLimitSignal() {
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace plat
