// Processes: starting a child program and waiting for it, the path of the running
// program, the environment and the process's end.
#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace plat {

// How a child program ended.
struct ChildEnd {
  enum class How {
    kExited,      // it ran and ended; `status` is its exit status
    kSignaled,    // a signal ended it (POSIX); `status` is the signal number
    kNotFound,    // its program file does not exist; `error` is the system's code
    kNotStarted,  // it exists but could not be started; `error` is the system's code
  };
  How how = How::kNotFound;
  int status = -1;
  int error = 0;
};

// Starts a program and waits for its end. `words` is the argument vector: POSIX
// starts words[0] with exactly these words and no shell. `commandLine` is the same
// request as one Windows command line: Windows passes it to CreateProcessA unchanged.
// The child inherits the standard streams, the environment and the current folder.
// A start refused for a full process table or short resources (on Windows also an
// internal error, which Wine reports now and then on a loaded machine) is tried again
// a few times. While the child runs, an interrupt of this program is passed on to it,
// and this program ends only after the child has.
ChildEnd RunChild(const std::vector<std::string>& words, const std::string& commandLine);
// As RunChild, for a child of this suite that must not outlive this program: on
// POSIX the child finds this program's process id in its environment
// (TARNWICK_PARENT_PID) for StayTiedToParent; on Windows it runs in a job object that
// ends it when this program ends, however that happens.
ChildEnd RunTiedChild(const std::vector<std::string>& words, const std::string& commandLine);
// Called early by a program that RunTiedChild may have started: on Linux it asks the
// system for SIGTERM (an interrupt, with the usual clean-up) when the parent ends,
// and takes that interrupt at once when the parent is already gone. Nothing happens
// in a program started otherwise, or on Windows (the job object ends the child).
void StayTiedToParent();
// True in a tied child (see StayTiedToParent) whose parent has ended: nobody is left
// to remove what the parent made for it. Safe in an interrupt handler.
bool TiedParentIsGone();
// The system's code for a file that may not be executed (EACCES,
// ERROR_ACCESS_DENIED).
extern const int kAccessDeniedError;
// The system's text for an error code of ChildEnd (strerror, FormatMessage).
std::string SystemErrorText(int error);

// As RunChild, reduced to one number: the exit status as a signed 32-bit number (a
// child that ends with -1 gives -1 on both platforms), 128 + the signal for a child
// ended by a signal, or -1 when it could not be started. `words` is the argument vector: POSIX
// starts words[0] with exactly these words and no shell. `commandLine` is the same request as one
// Windows command line: Windows passes it to CreateProcessA unchanged. The child inherits the
// standard streams, the environment and the current folder.
int StartAndWait(const std::vector<std::string>& words, const std::string& commandLine);
// The number StartAndWait gives for an end.
int StatusOfChildEnd(const ChildEnd& end);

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

// Adds `handler` to those called once when the user interrupts the program (Ctrl-C,
// Ctrl-Break, SIGINT, SIGTERM, SIGHUP, and SIGPIPE when the reader of standard output
// goes away): first a running child is given the interrupt and waited for, then the
// handlers run in the order they were added, and the program ends with status 1.
// A handler must only do work that is safe there: removing files it knows of. At
// most eight handlers; adding one twice keeps it once.
void InstallInterruptHandler(void (*handler)());

// What ended the program on an interrupt: the user (Ctrl-C, Ctrl-Break, SIGINT,
// SIGTERM, SIGHUP, a console that closes) or the reader of standard output going away
// (SIGPIPE).
enum class InterruptCause { kUser, kBrokenPipe };

// Sets the report of an interrupt and from then on handles interrupts as
// InstallInterruptHandler does. The report is called once, after the handlers, just
// before the program ends; the same rules as for a handler apply. It is not called
// in a child that ends because its parent passed the interrupt on to it: the parent
// reports it.
void SetInterruptReport(void (*report)(InterruptCause cause));

// The local date and time, as CurrentLocalTime gives it, asked from an interrupt
// handler: it takes no lock and allocates nothing.
LocalTime CurrentLocalTimeOnInterrupt();

// While an object of this class lives, an interrupt waits: wrap every step that
// makes or forgets something the handlers must remove (a folder, a temporary file,
// a child), so that an interrupt never comes between the making and the recording.
// Objects may nest; the interrupt is let through when the outermost one goes.
class InterruptsDeferred {
 public:
  InterruptsDeferred();
  ~InterruptsDeferred();
  InterruptsDeferred(const InterruptsDeferred&) = delete;
  InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;
};

// Starts a thread, as std::thread(args...) does, that never takes an interrupt signal
// itself: it is made while interrupts wait, and a thread keeps the mask it was made
// with. An interrupt thus always runs its handlers on the main thread, where
// InterruptsDeferred holds it back. Every helper thread of the programs is started so.
template <typename... Args>
std::thread StartThreadWithoutInterrupts(Args&&... args) {
  InterruptsDeferred heldWhileStarting;
  return std::thread(std::forward<Args>(args)...);
}

// A file-size limit (ulimit -f) makes a write fail like a full disk instead of
// ending the program by SIGXFSZ. Nothing to do on Windows.
void IgnoreFileSizeLimitSignal();

}  // namespace plat
