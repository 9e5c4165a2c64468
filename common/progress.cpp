// The progress line (see progress.h).
//
// A draw is "\r", the text in the console's encoding and, when the text before took
// more columns, spaces over the rest of it; no line feed. An erase is "\r", spaces over
// the columns shown and "\r", so that the next message starts at the left edge of an
// empty line. The process's line writes straight to standard error's file, past the C
// library's stream, so that the drawing thread never holds the stream's lock, and an
// interrupt erases the line from its handler before the program ends.
#include "common/progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

#include "common/platform/console.h"
#include "common/platform/process.h"

namespace tw {
namespace {

std::string PhaseWords(ProgressPhase phase, int run) {
  char words[96];
  switch (phase) {
    case ProgressPhase::kReading:
      return "入力を読み込み中";
    case ProgressPhase::kSorting:
      std::snprintf(words, sizeof words, "ラン%dをソート中", run);
      return words;
    case ProgressPhase::kWriting:
      std::snprintf(words, sizeof words, "ラン%dを書き込み中", run);
      return words;
    case ProgressPhase::kMerging:
      return "マージ中";
    case ProgressPhase::kNone:
      break;
  }
  return "";
}

bool IsHalfWidthKatakana(unsigned char lead, unsigned char second, unsigned char third) {
  // U+FF61 to U+FF9F: EF BD A1..BF and EF BE 80..9F.
  if (lead != 0xEF) return false;
  if (second == 0xBD) return third >= 0xA1 && third <= 0xBF;
  return second == 0xBE && third >= 0x80 && third <= 0x9F;
}

std::string Spaces(int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

}  // namespace

std::string ProgressText(ProgressPhase phase, int run, int percent, double megabytesPerSecond) {
  std::string text = PhaseWords(phase, run);
  char part[48];
  if (percent >= 0) {
    std::snprintf(part, sizeof part, "  %3d%%", percent);
    text += part;
  }
  if (megabytesPerSecond >= 0) {
    std::snprintf(part, sizeof part, "  %.1fMB/s", megabytesPerSecond);
    text += part;
  }
  return text;
}

int TerminalColumns(const std::string& utf8) {
  int columns = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      ++columns;
    } else if (byte >= 0xC0) {  // the lead byte of a character; continuation bytes add nothing
      const auto at = [&utf8](std::size_t k) {
        return k < utf8.size() ? static_cast<unsigned char>(utf8[k]) : 0;
      };
      columns += IsHalfWidthKatakana(byte, at(i + 1), at(i + 2)) ? 1 : 2;
    }
  }
  return columns;
}

ProgressLine::ProgressLine(Sink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

void ProgressLine::Begin(ProgressPhase phase, int run, std::int64_t done, std::int64_t total) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t now = clock_();
  const bool wasIdle = phase_ == ProgressPhase::kNone;
  LeavePhaseLocked(now);
  if (phase == ProgressPhase::kReading && total != readingTotal_) {
    // Another input: its reading starts from nothing.
    readingTotal_ = total;
    readingCarried_ = readingDone_ = readingMark_ = 0;
  }
  if ((phase == ProgressPhase::kSorting || phase == ProgressPhase::kWriting) && run != chunkRun_) {
    // The chunk of a new run holds what was read since the chunk of the run before.
    chunkBytes_ = readingDone_ - readingMark_;
    readingMark_ = readingDone_;
    chunkRun_ = run;
  }
  phase_ = phase;
  run_ = run;
  total_ = total;
  phaseStart_ = now;
  done_.store(done, std::memory_order_relaxed);
  key_.store(Key(phase, run), std::memory_order_relaxed);
  if (wasIdle) wake_.notify_all();
  PollLocked();
}

void ProgressLine::LeavePhaseLocked(std::int64_t now) {
  if (phase_ != ProgressPhase::kReading) return;
  readingDone_ = done_.load(std::memory_order_relaxed);
  readingCarried_ += now - phaseStart_;
}

void ProgressLine::Poll() {
  std::lock_guard<std::mutex> lock(mutex_);
  PollLocked();
}

void ProgressLine::PollLocked() {
  if (phase_ == ProgressPhase::kNone) return;
  const std::int64_t now = clock_();
  if (lastDraw_ >= 0 && now - lastDraw_ < kRedrawMilliseconds) return;
  const std::string text = TextLocked(now);
  std::string console = plat::ToConsoleText(text.c_str());
  if (console == shown_) return;
  const int columns = TerminalColumns(text);
  const int before = ShownColumns();
  std::string bytes = "\r" + console + Spaces(before - columns);
  // While the bytes go out the line may hold either text: an interrupt then erases
  // the wider one.
  shownColumns_.store(std::max(before, columns), std::memory_order_relaxed);
  sink_(bytes);
  shown_ = std::move(console);
  shownColumns_.store(columns, std::memory_order_relaxed);
  lastDraw_ = now;
}

std::string ProgressLine::TextLocked(std::int64_t now) const {
  const std::int64_t done = done_.load(std::memory_order_relaxed);
  int percent = -1;
  std::int64_t bytes = -1;  // bytes done for the rate, -1 when the phase has no rate
  std::int64_t elapsed = now - phaseStart_;
  switch (phase_) {
    case ProgressPhase::kReading:
      bytes = done;
      elapsed += readingCarried_;
      break;
    case ProgressPhase::kWriting:
      if (total_ > 0 && chunkBytes_ > 0) {
        bytes = static_cast<std::int64_t>(static_cast<double>(chunkBytes_) * done / total_);
      }
      break;
    case ProgressPhase::kMerging:
      bytes = done;
      break;
    case ProgressPhase::kSorting:
    case ProgressPhase::kNone:
      break;
  }
  if (phase_ != ProgressPhase::kSorting && total_ > 0) {
    percent = static_cast<int>(std::clamp<std::int64_t>(done * 100 / total_, 0, 100));
  }
  double rate = -1;
  if (bytes >= 0 && elapsed >= kRateMilliseconds) {
    rate = static_cast<double>(bytes) / static_cast<double>(elapsed) / 1000.0;
  }
  return ProgressText(phase_, run_, percent, rate);
}

void ProgressLine::Erase() {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
}

void ProgressLine::EraseLocked() {
  if (phase_ != ProgressPhase::kNone) LeavePhaseLocked(clock_());
  phase_ = ProgressPhase::kNone;
  key_.store(0, std::memory_order_relaxed);
  const int columns = ShownColumns();
  if (columns == 0) return;
  sink_("\r" + Spaces(columns) + "\r");
  shown_.clear();
  shownColumns_.store(0, std::memory_order_relaxed);
}

void ProgressLine::RunTicker() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return phase_ != ProgressPhase::kNone; });
    wake_.wait_for(lock, std::chrono::milliseconds(kTickMilliseconds));
    PollLocked();
  }
}

namespace progress_internal {

std::atomic<ProgressLine*> g_line{nullptr};
std::atomic<bool> g_lookedAt{false};

namespace {

std::atomic<bool> g_interrupted{false};  // the program is ending on an interrupt

std::int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Draws go straight to standard error's file; none after an interrupt began to end
// the program.
void WriteToTerminal(const std::string& bytes) {
  if (g_interrupted.load()) return;
  plat::WriteStandardError(bytes.data(), bytes.size());
}

// Erases the line when the user interrupts the program: only direct writes of bytes
// at hand, as an interrupt handler may.
void EraseOnInterrupt() {
  g_interrupted.store(true);
  ProgressLine* line = g_line.load();
  if (line == nullptr) return;
  int columns = line->ShownColumns();
  if (columns <= 0) return;
  static const char kSpaces[] = "                                                  ";
  plat::WriteStandardError("\r", 1);
  while (columns > 0) {
    const int piece = std::min<int>(columns, sizeof kSpaces - 1);
    plat::WriteStandardError(kSpaces, static_cast<std::size_t>(piece));
    columns -= piece;
  }
  plat::WriteStandardError("\r", 1);
}

}  // namespace

ProgressLine* SetUpProcessLine() {
  if (g_lookedAt.exchange(true)) return g_line.load();
  if (!plat::IsStandardErrorTerminal()) return nullptr;
  // Kept for the whole life of the process: the drawing thread uses it to the end.
  auto* line = new ProgressLine(WriteToTerminal, SteadyMilliseconds);
  g_line.store(line);
  plat::InstallInterruptHandler(EraseOnInterrupt);
  try {
    plat::StartThreadWithoutInterrupts([line] { line->RunTicker(); }).detach();
  } catch (const std::system_error&) {
    // Without the thread the line is still drawn whenever a phase begins.
  }
  return line;
}

}  // namespace progress_internal

void EraseProgressLine() {
  ProgressLine* line = progress_internal::g_line.load();
  if (line != nullptr) line->Erase();
}

bool ProgressLineShown() {
  progress_internal::SetUpProcessLine();
  return progress_internal::g_line.load() != nullptr;
}

}  // namespace tw
