// Processes on Windows: CreateProcessA with inherited handles and the caller's
// environment, waiting for the child's end, GetModuleFileNameA, the environment kept
// in step for both the Win32 calls and the C runtime, local time, and the console
// control handler. An interrupt waits for the end of a step that makes what the
// handlers remove (a critical section), then waits for a running child, which shares
// the console and sees the same Ctrl-C, before the handlers run.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"

namespace plat {
namespace {

// Standard handles for a child whose output goes to files; closed by the destructor.
struct RedirectHandles {
  HANDLE input = INVALID_HANDLE_VALUE;   // the stdin file, or none
  HANDLE output = INVALID_HANDLE_VALUE;  // the stdout file
  HANDLE error = INVALID_HANDLE_VALUE;   // the stderr file
  ~RedirectHandles() {
    for (HANDLE handle : {input, output, error}) {
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
  }
};

HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES security = {sizeof security, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

constexpr int kStartAttempts = 8;       // tries of a start that failed in passing
constexpr DWORD kChildGraceMs = 10000;  // how long an interrupted child may take to end
constexpr int kMaxInterruptHandlers = 8;

void (*volatile g_interruptHandlers[kMaxInterruptHandlers])() = {};
volatile LONG g_handlerCount = 0;
volatile LONG g_interrupted = 0;
HANDLE volatile g_runningChild = nullptr;  // the child being waited for, or null
void (*volatile g_interruptReport)(InterruptCause) = nullptr;

// Held while an interrupt must wait; the console control handler, which runs on a
// thread of its own, takes it before it does anything.
CRITICAL_SECTION& InterruptLock() {
  static CRITICAL_SECTION lock;
  static bool ready = [] {
    ::InitializeCriticalSection(&lock);
    return true;
  }();
  (void)ready;
  return lock;
}

// A start that may well succeed when tried again: the system was short of memory or
// of another resource, or (seen under Wine on a loaded machine, where the new
// process's start-up handshake did not complete) it reported an internal error.
bool IsPassingStartFailure(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
         error == ERROR_NO_SYSTEM_RESOURCES || error == ERROR_MAX_THRDS_REACHED ||
         error == ERROR_COMMITMENT_LIMIT || error == ERROR_INTERNAL_ERROR;
}

bool IsMissingProgram(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_PATHNAME;
}

// One CreateProcessA, with interrupts held until the child is recorded. 0 or the
// error code.
// The job object of tied children: it ends every process in it when its last handle
// closes, which is when this program ends, however it ends. Null when the system
// refused one (the child then runs untied).
HANDLE TiedChildrenJob() {
  static HANDLE job = [] {
    HANDLE made = ::CreateJobObjectA(nullptr, nullptr);
    if (made == nullptr) return made;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
      ::CloseHandle(made);
      return HANDLE(nullptr);
    }
    return made;
  }();
  return job;
}

// One CreateProcessA, with interrupts held until the child is recorded. A tied child
// starts suspended and runs only once it is in the job, so that it never runs
// outside it. 0 or the error code.
DWORD CreateRecorded(std::vector<char>* line, STARTUPINFOA* startup, PROCESS_INFORMATION* process,
                     bool tied) {
  if (FaultDue(FaultSite::kSpawn)) return ERROR_NOT_ENOUGH_MEMORY;
  InterruptsDeferred deferred;
  HANDLE job = tied ? TiedChildrenJob() : nullptr;
  DWORD flags = NORMAL_PRIORITY_CLASS | (job != nullptr ? CREATE_SUSPENDED : 0);
  if (!::CreateProcessA(nullptr, line->data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        startup, process)) {
    return ::GetLastError();
  }
  if (job != nullptr) {
    // A system that refuses nested jobs lets the child run untied.
    ::AssignProcessToJobObject(job, process->hProcess);
    ::ResumeThread(process->hThread);
  }
  g_runningChild = process->hProcess;
  return 0;
}

// Starts the command line and waits for the child's end.
ChildEnd CreateAndWait(const std::string& commandLine, STARTUPINFOA* startup, bool tied = false) {
  ChildEnd end;
  end.error = ERROR_FILE_NOT_FOUND;
  if (commandLine.empty()) return end;
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  PROCESS_INFORMATION process = {};
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
  for (int attempt = 0; attempt < kStartAttempts && IsPassingStartFailure(error); ++attempt) {
    if (attempt > 0) ::Sleep(200 * attempt);
    error = CreateRecorded(&line, startup, &process, tied);
  }
  if (error != 0) {
    end.how = IsMissingProgram(error) ? ChildEnd::How::kNotFound : ChildEnd::How::kNotStarted;
    end.error = static_cast<int>(error);
    return end;
  }
  ::WaitForInputIdle(process.hProcess, INFINITE);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  BOOL ok = ::GetExitCodeProcess(process.hProcess, &code);
  {
    InterruptsDeferred deferred;
    g_runningChild = nullptr;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  end.how = ChildEnd::How::kExited;
  end.status = ok ? static_cast<std::int32_t>(code) : -1;
  return end;
}

std::string ReadOwnProgramPath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// The child shares the console and sees the same Ctrl-C; it is given time to end
// and clean up before this program goes on. One that does not end is stopped.
void StopRunningChild() {
  HANDLE child = g_runningChild;
  if (child == nullptr) return;
  if (::WaitForSingleObject(child, kChildGraceMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(child, 1);
    ::WaitForSingleObject(child, kChildGraceMs);
  }
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  // Waits for the end of a step that makes what the handlers remove; never let go.
  ::EnterCriticalSection(&InterruptLock());
  if (::InterlockedExchange(&g_interrupted, 1) == 0) {
    StopRunningChild();
    for (LONG i = 0; i < g_handlerCount; ++i) {
      void (*handler)() = g_interruptHandlers[i];
      if (handler != nullptr) handler();
    }
    // A child shares the console and has seen the same event: each reports its own.
    void (*report)(InterruptCause) = g_interruptReport;
    if (report != nullptr) report(InterruptCause::kUser);
  }
  ::ExitProcess(1);
  return TRUE;
}

}  // namespace

const int kAccessDeniedError = ERROR_ACCESS_DENIED;

ChildEnd RunChild(const std::vector<std::string>& words, const std::string& commandLine) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return CreateAndWait(commandLine, &startup);
}

ChildEnd RunTiedChild(const std::vector<std::string>& words, const std::string& commandLine) {
  (void)words;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return CreateAndWait(commandLine, &startup, true);
}

void StayTiedToParent() {}

bool TiedParentIsGone() {
  return false;  // the job object ends a tied child together with its parent
}

std::string SystemErrorText(int error) {
  char text[512] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  if (n == 0) return "error " + std::to_string(error);
  return std::string(text, n);
}

int StatusOfChildEnd(const ChildEnd& end) {
  return end.how == ChildEnd::How::kExited ? end.status : -1;
}

int StartAndWait(const std::vector<std::string>& words, const std::string& commandLine) {
  return StatusOfChildEnd(RunChild(words, commandLine));
}

int StartAndWaitRedirected(const std::vector<std::string>& words, const std::string& commandLine,
                           const std::string& stdinPath, const std::string& stdoutPath,
                           const std::string& stderrPath) {
  RedirectHandles handles;
  if (!stdinPath.empty()) {
    handles.input = OpenInheritable(stdinPath, GENERIC_READ, OPEN_EXISTING);
    if (handles.input == INVALID_HANDLE_VALUE) return -1;
  }
  handles.output = OpenInheritable(stdoutPath, GENERIC_WRITE, CREATE_ALWAYS);
  handles.error = OpenInheritable(stderrPath, GENERIC_WRITE, CREATE_ALWAYS);
  if (handles.output == INVALID_HANDLE_VALUE || handles.error == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput =
      handles.input != INVALID_HANDLE_VALUE ? handles.input : ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = handles.output;
  startup.hStdError = handles.error;
  return StatusOfChildEnd(CreateAndWait(commandLine, &startup));
}

const std::string& OwnProgramPath() {
  static const std::string path = ReadOwnProgramPath();
  return path;
}

const char* ExecutableSuffix() {
  return ".exe";
}

namespace {

std::wstring WideFromAnsi(const char* text) {
  int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string AnsiFromWide(const wchar_t* wide, int units) {
  if (units <= 0) return std::string();
  int n = ::WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, units, &text[0], n, nullptr, nullptr);
  return text;
}

}  // namespace

// The value is read in UTF-16 and converted here: Wine's ANSI call counts the value
// in UTF-16 units and cuts one with double-byte characters short (a TMP ending in 表
// lost its last byte).
bool GetEnvironmentValue(const char* name, std::string* value) {
  const std::wstring wideName = WideFromAnsi(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wideName.c_str(), buffer.data(),
                                        static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value->clear();  // set, but empty
      return true;
    }
    if (n < buffer.size()) {
      *value = AnsiFromWide(buffer.data(), static_cast<int>(n));
      return true;
    }
    buffer.resize(n + 1);
  }
}

bool SetEnvironmentValue(const char* name, const std::string& value) {
  // The C runtime keeps its own copy for getenv; both are set so both agree. The
  // runtime cannot hold an empty value (_putenv_s with "" removes the variable, from
  // the Win32 environment too), so the Win32 value is set last.
  bool runtime = ::_putenv_s(name, value.c_str()) == 0;
  bool win32 = ::SetEnvironmentVariableA(name, value.c_str()) != 0;
  return win32 && (runtime || value.empty());
}

bool UnsetEnvironmentValue(const char* name) {
  bool win32 =
      ::SetEnvironmentVariableA(name, nullptr) != 0 || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
  bool runtime = ::_putenv_s(name, "") == 0;
  return win32 && runtime;
}

LocalTime CurrentLocalTime() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

void InstallInterruptHandler(void (*handler)()) {
  {
    InterruptsDeferred deferred;
    for (LONG i = 0; i < g_handlerCount; ++i) {
      if (g_interruptHandlers[i] == handler) return;
    }
    if (g_handlerCount == kMaxInterruptHandlers) return;
    g_interruptHandlers[g_handlerCount] = handler;
    g_handlerCount = g_handlerCount + 1;
  }
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void SetInterruptReport(void (*report)(InterruptCause cause)) {
  {
    InterruptsDeferred deferred;
    g_interruptReport = report;
  }
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

LocalTime CurrentLocalTimeOnInterrupt() {
  // The console control handler runs on a thread of its own: the usual call serves.
  return CurrentLocalTime();
}

InterruptsDeferred::InterruptsDeferred() {
  ::EnterCriticalSection(&InterruptLock());
}

InterruptsDeferred::~InterruptsDeferred() {
  ::LeaveCriticalSection(&InterruptLock());
}

void IgnoreFileSizeLimitSignal() {}

}  // namespace plat
