// The progress line of the console programs: while standard error is a terminal, a
// sort or a merge keeps one line there up to date with what it is doing (the phase,
// the share done and the bytes per second), rewritten in place with a carriage return
// and never ended with a line feed. The line is erased before anything else is
// written to standard error (report.cpp erases it first), before a merge child is
// started, and when the work it shows is over, so that the settings lines, error
// lines and stamps read exactly as without it. When standard error is not a terminal
// (a pipe, a file) nothing at all is written.
//
// The hot loops only store a count: a plain compare and store per record. The line
// is drawn by a thread of its own every quarter of a second (and at once when a phase
// begins and the last draw is old enough), so a long step that counts nothing, such
// as the in-memory sort of a chunk, still shows its phase, and the terminal never
// gets more than a few draws a second.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace tw {

enum class ProgressPhase : int {
  kNone = 0,  // nothing under way: nothing shown
  kReading,   // a sort reads its input: done and total count bytes of the input
  kSorting,   // a sort sorts the chunk of run n in memory: no share
  kWriting,   // a sort writes run n: done and total count its records
  kMerging,   // a merge writes its output: done and total count bytes of its inputs
};

// The text of the line (UTF-8): the phase's words, then the share as "  nn%" when
// `percent` is not negative, then the rate as "  n.nMB/s" when `megabytesPerSecond`
// is not negative (1 MB is 1,000,000 bytes). `run` numbers the runs from 1.
std::string ProgressText(ProgressPhase phase, int run, int percent, double megabytesPerSecond);

// The columns a UTF-8 text takes on a terminal: one for an ASCII character and for a
// half-width katakana, two for every other character (wide, or ambiguous and wide on
// a Japanese console), so that padding and erasing never fall short.
int TerminalColumns(const std::string& utf8);

// One progress line over a sink that receives the bytes for the terminal and a clock
// in milliseconds. The process's own line writes to standard error; tests give their
// own sink and clock and call Poll themselves.
class ProgressLine {
 public:
  using Sink = std::function<void(const std::string& bytes)>;
  using Clock = std::function<std::int64_t()>;

  // The least time between two draws, and the time between two looks of the drawing
  // thread (a little longer, so that each look finds a draw due).
  static constexpr std::int64_t kRedrawMilliseconds = 200;
  static constexpr std::int64_t kTickMilliseconds = 250;
  // A phase shows its rate once it has run this long.
  static constexpr std::int64_t kRateMilliseconds = 500;

  ProgressLine(Sink sink, Clock clock);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `done` of `total` of a phase (`run` numbers the run of kSorting and
  // kWriting, 0 otherwise). While the same phase and run are under way this only
  // stores `done`; another phase or run begins anew and is drawn at once when the last
  // draw is old enough. Reading that comes back after a run was sorted and written
  // goes on with its own time, so its rate leaves out the runs' time. The rate of a
  // run's writing counts the input bytes read for that run's chunk.
  void Show(ProgressPhase phase, int run, std::int64_t done, std::int64_t total) {
    if (Key(phase, run) == key_.load(std::memory_order_relaxed)) {
      done_.store(done, std::memory_order_relaxed);
    } else {
      Begin(phase, run, done, total);
    }
  }

  // Draws the line when its text changed and the last draw is kRedrawMilliseconds old.
  void Poll();
  // Erases the line ("\r", spaces over its columns, "\r") when anything is shown; no
  // phase is under way afterwards until the next Show.
  void Erase();
  // The columns shown now (0 when erased); readable in an interrupt handler.
  int ShownColumns() const { return shownColumns_.load(std::memory_order_relaxed); }
  // Polls every kTickMilliseconds while a phase is under way, forever: the process's
  // line runs this on a thread of its own.
  void RunTicker();

 private:
  static std::int64_t Key(ProgressPhase phase, int run) {
    return static_cast<std::int64_t>(phase) << 32 | static_cast<std::uint32_t>(run);
  }
  void Begin(ProgressPhase phase, int run, std::int64_t done, std::int64_t total);
  void LeavePhaseLocked(std::int64_t now);
  void PollLocked();
  std::string TextLocked(std::int64_t now) const;
  void EraseLocked();

  Sink sink_;
  Clock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;       // a phase began: the drawing thread looks
  std::atomic<std::int64_t> key_{0};   // Key of the phase and run under way, 0: none
  std::atomic<std::int64_t> done_{0};  // the count of the phase under way
  std::atomic<int> shownColumns_{0};   // columns of the text on the line
  // The rest is guarded by mutex_.
  ProgressPhase phase_ = ProgressPhase::kNone;  // the phase under way
  int run_ = 0;                                 // its run (kSorting, kWriting)
  std::int64_t total_ = 0;                      // its total
  std::int64_t phaseStart_ = 0;                 // when it began (reading: when it came back)
  std::int64_t readingTotal_ = -1;              // the input size of the reading so far
  std::int64_t readingCarried_ = 0;             // milliseconds of reading before phaseStart_
  std::int64_t readingDone_ = 0;                // input bytes read when reading was last left
  std::int64_t readingMark_ = 0;                // input bytes read up to the last run's chunk
  std::int64_t chunkBytes_ = 0;                 // input bytes of the chunk of run chunkRun_
  int chunkRun_ = 0;                            // the run whose chunk chunkBytes_ measures
  std::string shown_;                           // the console text on the line, empty when erased
  std::int64_t lastDraw_ = -1;                  // the clock at the last draw, -1 before the first
};

// The process's line: on standard error when that is a terminal (looked at once, at
// the first call), else nothing. ShowProgress is cheap enough for every record.
namespace progress_internal {
extern std::atomic<ProgressLine*> g_line;  // the line, null when none (yet)
extern std::atomic<bool> g_lookedAt;       // standard error has been looked at
ProgressLine* SetUpProcessLine();
}  // namespace progress_internal

inline void ShowProgress(ProgressPhase phase, int run, std::int64_t done, std::int64_t total) {
  ProgressLine* line = progress_internal::g_line.load(std::memory_order_relaxed);
  if (line == nullptr) {
    if (progress_internal::g_lookedAt.load(std::memory_order_relaxed)) return;
    line = progress_internal::SetUpProcessLine();
    if (line == nullptr) return;
  }
  line->Show(phase, run, done, total);
}

// Erases the process's line when it shows anything (report.cpp does this before every
// message; a sort does it before it starts its merge program).
void EraseProgressLine();

// Whether the process shows a progress line (standard error is a terminal).
bool ProgressLineShown();

// Counts the work of one phase that has no run number (reading, merging) and shows it;
// the line is erased when the counter goes.
class ProgressCounter {
 public:
  ProgressCounter(ProgressPhase phase, std::int64_t total) : phase_(phase), total_(total) {}
  ~ProgressCounter() { EraseProgressLine(); }
  ProgressCounter(const ProgressCounter&) = delete;
  ProgressCounter& operator=(const ProgressCounter&) = delete;

  void Add(std::int64_t n) {
    done_ += n;
    ShowProgress(phase_, 0, done_, total_);
  }

 private:
  ProgressPhase phase_;
  std::int64_t total_;
  std::int64_t done_ = 0;
};

}  // namespace tw
