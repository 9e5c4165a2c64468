// A stand-in for the command interpreter, for the wizard's tests: placed as
// %windir%\SYSTEM32\CMD.EXE, it appends its own command line to the file that
// TW_FAKECMD_LOG names, removes "/K" and the outer pair of quotes as CMD.EXE does,
// runs the rest, waits for it, and then writes "<log>.done" with the exit status.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Environment(const char* name) {
  char value[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

void AppendToFile(const std::string& path, const std::string& text) {
  if (path.empty()) return;
  FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// The command after " /K ", without the quotes that enclose all of it.
std::string CommandAfterSwitch(const std::string& line) {
  const std::size_t at = line.find(" /K ");
  if (at == std::string::npos) return std::string();
  std::string command = line.substr(at + 4);
  if (command.size() >= 2 && command.front() == '"' && command.back() == '"') {
    command = command.substr(1, command.size() - 2);
  }
  return command;
}

DWORD RunAndWait(std::string command) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (command.empty() || !CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                         nullptr, &startup, &process)) {
    return 9009;  // CMD.EXE's status for a command it cannot find
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

int main() {
  const std::string log = Environment("TW_FAKECMD_LOG");
  const std::string line = GetCommandLineA();
  AppendToFile(log, line + "\n");
  const DWORD status = RunAndWait(CommandAfterSwitch(line));
  if (!log.empty()) AppendToFile(log + ".done", std::to_string(status) + "\n");
  return static_cast<int>(status);
}
