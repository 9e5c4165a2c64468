// Processes on Windows: CreateProcessA with inherited handles and the caller's
// environment, waiting for the child's end, GetModuleFileNameA, the environment kept
// in step for both the Win32 calls and the C runtime, local time, and the console
// control handler.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// Starts the command line and waits for the child's end; -1 when it cannot start.
int CreateAndWait(const std::string& commandLine, STARTUPINFOA* startup) {
  if (commandLine.empty()) return -1;
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, startup, &process)) {
    return -1;
  }
  ::WaitForInputIdle(process.hProcess, INFINITE);
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  BOOL ok = ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  if (!ok) return -1;
  return static_cast<std::int32_t>(code);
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

void (*volatile g_interruptHandler)() = nullptr;
volatile LONG g_interrupted = 0;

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
  if (::InterlockedExchange(&g_interrupted, 1) == 0) {
    void (*handler)() = g_interruptHandler;
    if (handler != nullptr) handler();
  }
  ::ExitProcess(1);
  return TRUE;
}

}  // namespace

int StartAndWait(const std::vector<std::string>& words, const std::string& commandLine) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return CreateAndWait(commandLine, &startup);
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
  return CreateAndWait(commandLine, &startup);
}

const std::string& OwnProgramPath() {
  static const std::string path = ReadOwnProgramPath();
  return path;
}

const char* ExecutableSuffix() {
  return ".exe";
}

bool GetEnvironmentValue(const char* name, std::string* value) {
  std::vector<char> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value->clear();  // set, but empty
      return true;
    }
    if (n < buffer.size()) {
      value->assign(buffer.data(), n);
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
  g_interruptHandler = handler;
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

}  // namespace plat
