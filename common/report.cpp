// Console reporting: error lines with a time stamp, settings lines, the start and
// end stamps of the sort programs and the plain lines of the work-file writer.
//
// Formats are UTF-8 literals of this source tree and are turned into the console's
// encoding first. A message that carries a text (a file name, a key text) is filled
// here by plain substitution of its one "%s", so that the text is never read as a
// format: a "%d" inside a file name is printed as it stands. Each of them first erases
// the progress line (common/progress.h) when one is shown on a terminal.
#include "common/report.h"

#include <csignal>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/progress.h"

namespace tw {
namespace {

std::FILE* g_stream = nullptr;  // null: standard error
char g_timeText[64];            // the last time text formatted; each report overwrites it

// Writes `format` (already in console encoding) with its "%s" replaced by the texts
// in order (the last one fills any further "%s") and each "%%" by one "%". Nothing
// else in the format is interpreted.
void WriteFilled(std::FILE* stream, const std::string& format, const char* text,
                 const char* second = nullptr) {
  const char* fills[2] = {text != nullptr ? text : "", second != nullptr ? second : ""};
  int used = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    char next = format[i + 1];
    if (next != 's' && next != '%') continue;
    std::fwrite(format.data() + start, 1, i - start, stream);
    if (next == 's') {
      std::fputs(fills[used], stream);
      if (used == 0 && second != nullptr) used = 1;
    } else {
      std::fputc('%', stream);
    }
    start = i + 2;
    ++i;
  }
  std::fwrite(format.data() + start, 1, format.size() - start, stream);
}

// The error line of an interrupt, made of pieces in the console's encoding that are
// ready before any interrupt comes: the report itself only puts bytes together.
struct InterruptLine {
  std::string mark;         // "◆"
  std::string interrupted;  // the message of an interrupt, with its line end
  std::string brokenPipe;   // the message of a reader of standard output that went away
  std::string endWord;      // "□終了", for the end stamp after a closed pipe
};
InterruptLine g_interruptLine;

// Set by the start stamp and cleared by the end stamp: a run that printed its start
// stamp owes its end stamp (the merge programs print neither).
volatile std::sig_atomic_t g_endStampDue = 0;

// Appends `value` as `digits` decimal digits with leading zeros.
char* PutDigits(char* out, int value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

char* PutBytes(char* out, const std::string& bytes) {
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

// Appends "YYYY/MM/DD hh:mm:ss" for `now`.
char* PutTime(char* at, const plat::LocalTime& now) {
  at = PutDigits(at, now.year, 4);
  *at++ = '/';
  at = PutDigits(at, now.month, 2);
  *at++ = '/';
  at = PutDigits(at, now.day, 2);
  *at++ = ' ';
  at = PutDigits(at, now.hour, 2);
  *at++ = ':';
  at = PutDigits(at, now.minute, 2);
  *at++ = ':';
  return PutDigits(at, now.second, 2);
}

// Runs in the interrupt handler: no allocation, no stream, one direct write. A closed
// pipe on standard output ends the run, but standard error is still there: the end
// stamp follows its error line, as it follows every other error. An interrupt by the
// user ends with its error line alone.
void WriteInterruptLine(plat::InterruptCause cause) {
  const InterruptLine& line = g_interruptLine;
  const plat::LocalTime now = plat::CurrentLocalTimeOnInterrupt();
  char text[320];
  char* at = PutBytes(text, line.mark);
  at = PutTime(at, now);
  *at++ = ' ';
  const bool brokenPipe = cause == plat::InterruptCause::kBrokenPipe;
  at = PutBytes(at, brokenPipe ? line.brokenPipe : line.interrupted);
  if (brokenPipe && g_endStampDue != 0) {
    at = PutBytes(at, line.endWord);
    *at++ = ' ';
    at = PutTime(at, now);
    *at++ = '\n';
    g_endStampDue = 0;
  }
  plat::WriteStandardError(text, static_cast<std::size_t>(at - text));
}

void PrintStamp(const char* word) {
  EraseProgressLine();
  plat::LocalTime now = plat::CurrentLocalTime();
  std::fprintf(ReportStream(), "%s %04d/%02d/%02d %02d:%02d:%02d\n",
               plat::ToConsoleText(word).c_str(), now.year, now.month, now.day, now.hour,
               now.minute, now.second);
  std::fflush(stdout);
}

}  // namespace

std::FILE* ReportStream() {
  return g_stream != nullptr ? g_stream : stderr;
}

void SetReportStream(std::FILE* stream) {
  g_stream = stream;
}

const char* FormatTimeText(int year, int month, int day, int hour, int minute, int second) {
  std::snprintf(g_timeText, sizeof g_timeText, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day,
                hour, minute, second);
  return g_timeText;
}

const char* CurrentTimeText() {
  plat::LocalTime now = plat::CurrentLocalTime();
  return FormatTimeText(now.year, now.month, now.day, now.hour, now.minute, now.second);
}

void ReportPathError(const char* format, const std::string& path) {
  if (plat::IsPathTooLong(path)) format = "\"%s\"はパスが長すぎます";
  ReportError(format, path.c_str());
}

void ReportError(const char* format, const char* text) {
  ReportError(format, text, nullptr);
}

void ReportError(const char* format, const char* text, const char* second) {
  EraseProgressLine();
  std::FILE* stream = ReportStream();
  const char* time = CurrentTimeText();
  WriteFilled(stream, plat::ToConsoleText("◆%s "), time);
  WriteFilled(stream, plat::ToConsoleText(format), text, second);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void PrintSetting(const char* format, ...) {
  EraseProgressLine();
  std::string converted = plat::ToConsoleText(format);
  std::va_list args;
  va_start(args, format);
  std::vfprintf(ReportStream(), converted.c_str(), args);
  va_end(args);
}

std::string MemoryAmountText(std::int64_t bytes) {
  constexpr std::int64_t kMegabyte = 1000000;
  constexpr std::int64_t kKilobyte = 1000;
  if (bytes >= kMegabyte) return std::to_string(bytes / kMegabyte) + "MB";
  const std::int64_t kilobytes = bytes > 0 ? (bytes + kKilobyte - 1) / kKilobyte : 0;
  return std::to_string(kilobytes) + "KB";
}

void PrintSortMemoryLine(std::int64_t bytes, bool reduced) {
  PrintSetting(
      reduced ? "◇ソート用のメモリを %s使用します(B)\n" : "◇ソート用のメモリを %s使用します(A)\n",
      MemoryAmountText(bytes).c_str());
}

void PrintStartStamp() {
  PrintStamp("□開始");
  g_endStampDue = 1;
}

void PrintEndStamp() {
  g_endStampDue = 0;
  PrintStamp("□終了");
}

void ReportInterrupts() {
  g_interruptLine.mark = plat::ToConsoleText("◆");
  g_interruptLine.interrupted = plat::ToConsoleText("処理を中断しました") + "\n";
  g_interruptLine.brokenPipe = plat::ToConsoleText("標準出力のパイプが閉じられました") + "\n";
  g_interruptLine.endWord = plat::ToConsoleText("□終了");
  plat::SetInterruptReport(WriteInterruptLine);
}

void PrintPlainMessage(const char* format, const char* text) {
  EraseProgressLine();
  std::FILE* stream = ReportStream();
  WriteFilled(stream, plat::ToConsoleText(format), text);
  std::fflush(stream);
}

}  // namespace tw
