// Work folder and work files: path helpers, the MD5 digest that names run and list
// files, the names themselves, the private work folder of a run, and the one
// buffered writer through which every run file, list file and merge output goes.
//
// Each run works inside its own private folder, made inside the work folder with a
// unique name and owner-only permissions, and removed at the end, after errors and
// on interrupts; two runs never share a file and a planted link is never followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/platform/files.h"

namespace tw {

// The last path separator that is a character of its own ("\\" or "/" on Windows,
// never a Shift_JIS trail byte; "/" on Linux); nullptr when there is none.
const char* FindLastBackslash(const char* path);
// The same by a given rule (the platform's own is used above).
const char* FindLastSeparator(const char* path, plat::PathRule rule);
// `path` itself when it names an existing folder; otherwise its part up to and with
// its last separator, or "." + separator when it has none.
std::string FolderOfPath(const std::string& path);
// Makes sure `folder` exists, creating the missing folders of its chain one by one.
void CreateFolderChain(const std::string& folder);
// Gives the current account full access to `path`; 0, or -1 (always -1 on Linux).
int GrantUserAccess(const std::string& path);

// MD5 (RFC 1321) of n bytes.
void ComputeMd5(const void* data, std::size_t n, unsigned char digest[16]);
// The MD5 digest of the text's bytes as 32 upper-case hexadecimal digits.
std::string PathDigest(const std::string& text);

// The work folder: TMP, or on Linux TMPDIR and then /tmp when TMP is not set.
std::string DefaultWorkFolder();
void SetWorkFolder(const std::string& folder);
const std::string& WorkFolder();
// Run file i: work folder (with a final separator), 16 digest digits of it, "." and
// at least three digits of i. The name holds nothing of the user's but the folder, so
// that it can stand on a line of a list file whatever the input is called.
std::string MakeRunFileName(int runNumber);
// The list file: work folder, 20 digest digits of it, ".def".
std::string MakeListFileName();

// True when the names of work files inside `folder` can stand on lines of a list
// file: no line end (CR, LF) and no byte 0xFF (a list holding one is no text).
bool WorkFolderFitsListLines(const std::string& folder);
// `path` named so that a list line keeps it whole: a list line loses the spaces
// around its name, so a relative path that begins with a space is named from the
// current folder ("./" or ".\\" before it); any other path as it is.
std::string NamedForListLines(const std::string& path);
// Checks the work folder's name for the lists of a sort; false after an error line
// that names the folder and says why it cannot be used.
bool CheckWorkFolderName();

// The beginning of the name of a run's private folder.
constexpr const char* kPrivateFolderPrefix = "Tarnwick-";
// Makes this run's private folder inside the work folder and makes it the work
// folder for every later name; arranges its removal on Ctrl-C / SIGINT / SIGTERM.
// Returns false (nothing made) when it cannot be made.
bool OpenPrivateWorkFolder();
// What a sort does first: checks the work folder's name and makes its private folder
// there. The work folder itself is never made: false after an error line that names
// it and says why it cannot be used (see ReportUnusableWorkFolder).
bool OpenRunWorkFolder();
// The error line for a folder in which no private folder could be made: it does not
// exist, it is no folder, or this account cannot write in it.
void ReportUnusableWorkFolder(const std::string& folder);
// Removes the private folder and everything in it; safe to call more than once.
void RemovePrivateWorkFolder();
// The private folder, or empty when none is open.
const std::string& PrivateWorkFolder();

// The single buffered writer. At most one work file is open at a time.
enum class WorkFileMode {
  kWR,  // create or truncate
  kEX,  // create or append
};

struct WorkFileWriter {
  std::intptr_t handle = -1;  // the open file, -1 when closed
  char* buffer = nullptr;     // write buffer, allocated at open, freed at close
  std::int32_t capacity = 0;  // buffer size in bytes
  std::int32_t fill = 0;      // bytes in the buffer not yet written
  bool needsOpen = true;      // the next write opens the file named in it
  bool failed = false;        // a write, open or close failed since the last close
  std::string path;           // the file open, named when it cannot be written
};

// Opens `path` and allocates the buffer (256,000,000 bytes, or less in steps of
// 1,000,000); false on failure, with no message of its own.
bool OpenWorkFile(const std::string& path, WorkFileMode mode);
// Appends n bytes, opening `path` first when the writer is closed. Returns n, 0 when
// n <= 0, or -1 on failure (after its message on stderr).
int WriteWorkFile(const std::string& path, const void* bytes, std::int64_t n,
                  WorkFileMode mode = WorkFileMode::kWR);
// Writes what the buffer holds, closes the file and frees the buffer. Returns 0, or
// -1 when any write, the open or the close of this file failed.
int CloseWorkFile();
// Reports a file that could not be written whole (a full disk, a file-size limit):
// the writer's plain line "ハードディスクの容量が不足しています", then the error line
// that names the file. The writer reports its own files so, once for each file.
void ReportDiskFull(const std::string& path);
// The writer's messages name the file `path` as `shown` (the temporary file of an
// output is named as the output the user gave). One such name at a time.
void ShowFileAs(const std::string& path, const std::string& shown);
// The writer's state, for tests.
const WorkFileWriter& CurrentWorkFileWriter();
// Replaces the allocation of the write buffer (malloc); the buffer is released with
// free. Null restores malloc. For tests of the buffer size steps.
void SetWorkBufferAllocator(void* (*allocate)(std::size_t));
// Lowers the first buffer size the writer tries (256,000,000 bytes unless set; at
// least 1,000,000). A program that writes whole files in one sweep keeps a smaller
// buffer filled and written again while it is warm, instead of touching hundreds of
// megabytes of fresh memory pages for every file.
void SetWorkBufferLimit(std::int32_t bytes);
// Whether the writer writes behind the caller: a full buffer is written by a thread
// of the writer's while the caller fills a second buffer of the same size (when the
// second buffer or the thread cannot be had, the caller writes itself). The file
// gets the same bytes; a failed write is reported on the next buffer handed over or
// at the close. For programs that have other work while their output is written.
void SetWorkFileWritesBehind(bool behind);
// The first buffer size the programs choose for run files and merge outputs.
constexpr std::int32_t kRunWriteBuffer = 8000000;

}  // namespace tw
