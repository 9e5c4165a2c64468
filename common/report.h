// Console reporting shared by the four console programs: timestamped error lines,
// settings lines, start and end stamps, and the plain lines of the work-file writer.
//
// Every format passed here is a UTF-8 literal of this source tree; it is turned into
// the console's encoding before printing (CP932 on Windows). Texts that fill a "%s"
// (file names, option values, key texts) are already in the platform's narrow
// encoding and are printed byte for byte, never interpreted as a format.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tw {

// The error lines of an input (a sort's input, a merge's input, list or run) that
// another process cut short, or rewrote or resized, while it was read; "%s" is its name.
constexpr const char* kInputCutShortMessage = "\"%s\"がソート中に短くなりました";
constexpr const char* kInputChangedMessage = "\"%s\"がソート中に変更されました";

// "◆YYYY/MM/DD hh:mm:ss " + format filled with text + "\n"; flushes stderr.
// `format` holds at most one "%s"; `text` may be null when it holds none.
void ReportError(const char* format, const char* text = nullptr);
// The same with two texts: the first "%s" takes `text`, the second `second`.
void ReportError(const char* format, const char* text, const char* second);

// Reports that `path` cannot be used: "\"<path>\"はパスが長すぎます" when the system
// refuses the path for its length, else `format` (one "%s") filled with the path.
void ReportPathError(const char* format, const std::string& path);

// A settings line ("◇..."), printf-style; not flushed.
void PrintSetting(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An amount of memory for a settings line: whole megabytes (1 MB = 1,000,000 bytes)
// from 1 MB on, "<n>KB" (1 KB = 1,000 bytes, rounded up) below it, so that a small
// input never reads as "0MB".
std::string MemoryAmountText(std::int64_t bytes);
// The sorts' memory line "◇ソート用のメモリを <amount>使用します(A)", or "(B)" when
// `reduced` (the plan had to be cut down to be allocated).
void PrintSortMemoryLine(std::int64_t bytes, bool reduced);

// "□開始 YYYY/MM/DD hh:mm:ss\n" or "□終了 ...": written to stderr, then stdout is flushed.
void PrintStartStamp();
void PrintEndStamp();

// A plain line of the work-file writer or the list reader (format ends with its own
// "\n"), filled with at most one text; stderr is flushed after it.
void PrintPlainMessage(const char* format, const char* text = nullptr);

// From now on an interrupt that ends the program (Ctrl-C, SIGINT, SIGTERM, SIGHUP)
// prints the error line "処理を中断しました", and a reader of standard output that
// went away (SIGPIPE) the error line "標準出力のパイプが閉じられました", once, after
// the interrupt handlers have removed what they remove. A child to which its parent
// passed the interrupt on prints none: the parent prints it.
void ReportInterrupts();

// The time text "%04d/%02d/%02d %02d:%02d:%02d" of the current local time.
const char* CurrentTimeText();
// The same text for a given date and time (the formatting alone).
const char* FormatTimeText(int year, int month, int day, int hour, int minute, int second);

// The stream that receives every message: stderr, unless tests point it elsewhere
// (null restores stderr).
std::FILE* ReportStream();
void SetReportStream(std::FILE* stream);

}  // namespace tw
