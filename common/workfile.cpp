// Work folder and work files: path helpers, the names of run files and list files,
// the private work folder of a run, and the single buffered writer.
//
// The writer keeps one file open at a time and gathers the records handed to it one
// by one in a large buffer (256,000,000 bytes, or less in steps of 1,000,000 when
// memory is short), so that a run file is written in few large writes. A write that
// fits the buffer is a copy and nothing else. Every failure of a file (its open, a
// write, its close) is reported on the console and remembered, so that the caller
// learns from CloseWorkFile that the file is incomplete.
//
// A program that writes while it works out what comes next (a merge) may have the
// writer write behind: a full buffer is handed to a thread of the writer's, which
// writes it while the caller fills a second buffer, so that the copy into the
// system's file cache runs on another core. The file gets the same bytes in the same
// order; a write of the thread that fails is reported when the caller next hands a
// buffer over or closes the file.
//
// Paths are kept whole in std::string; no buffer size ever cuts one.
#include "common/workfile.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/report.h"
#include "common/words.h"

namespace tw {
namespace {

constexpr std::int32_t kLargestBuffer = 256000000;
constexpr std::int32_t kBufferStep = 1000000;
constexpr const char* kDiskFullLine = "ハードディスクの容量が不足しています\n";

std::string g_workFolder;           // the work folder, normalised by the name makers
bool g_workFolderSet = false;       // false until set or first read
std::string g_privateFolder;        // this run's private folder, or empty
std::string g_folderBeforePrivate;  // the work folder the private one was made in
WorkFileWriter g_writer;            // the one writer of the process
std::string g_shownPath;            // a file the messages name otherwise
std::string g_shownName;            // the name they give it
void* (*g_allocate)(std::size_t) = std::malloc;
std::int32_t g_firstBufferSize = kLargestBuffer;  // the first buffer size tried

bool WindowsPaths() {
  return plat::PathSeparator() == '\\';
}

// Appends the separator unless the work folder ends in one of its own (a trail byte
// 0x5C of 表 is none); "" becomes the root.
void NormalizeWorkFolder() {
  WorkFolder();  // takes the default when none was set
  if (!plat::EndsInSeparator(g_workFolder)) g_workFolder += plat::PathSeparator();
}

// The pieces of a path between separators of its own (and, on Windows, drive colons
// that start characters); runs of separators give no empty pieces.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> pieces;
  std::string piece;
  const char* text = path.c_str();
  bool windows = WindowsPaths();
  for (std::size_t i = 0; i < path.size(); ++i) {
    bool colon = windows && text[i] == ':' && plat::IsCharacterStartAt(text, i);
    if (plat::IsSeparatorAt(text, i) || colon) {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += text[i];
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the chain starts: "C:" for a drive (false when the drive does not exist),
// "\\\\server" for anything else, as a UNC path; the first piece is used up.
bool StartWindowsChain(const std::vector<std::string>& pieces, std::string* built) {
  const std::string& first = pieces[0];
  if (first.size() == 1 && IsAsciiLetter(first[0])) {
    *built = first + ":";
    return plat::PathExists(*built + "\\");
  }
  *built = "\\\\" + first;
  return true;
}

plat::OpenMode ToOpenMode(WorkFileMode mode) {
  return mode == WorkFileMode::kEX ? plat::OpenMode::kWriteAppend : plat::OpenMode::kWriteTruncate;
}

plat::FileHandle OpenWithRetry(const std::string& path, WorkFileMode mode) {
  plat::FileHandle file = plat::OpenFile(path, ToOpenMode(mode));
  if (file != plat::kNoFile) return file;
  // A file left read-only or with a foreign access list by an earlier run.
  GrantUserAccess(path);
  plat::ClearReadOnly(path);
  return plat::OpenFile(path, ToOpenMode(mode));
}

// The largest buffer of 256,000,000 bytes (or the size a program chose) or less, in
// steps of 1,000,000.
bool AllocateBuffer(WorkFileWriter* w) {
  for (std::int32_t size = g_firstBufferSize; size >= kBufferStep; size -= kBufferStep) {
    void* memory = g_allocate(static_cast<std::size_t>(size));
    if (memory != nullptr) {
      w->buffer = static_cast<char*>(memory);
      w->capacity = size;
      return true;
    }
  }
  return false;
}

// The thread that writes behind the caller, and the buffer it writes. It lives from
// the first buffer handed over to the close of the file; it is never destroyed by the
// exit of the program (a program that ends on an error does not wait for it).
struct BehindWriter {
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  char* spare = nullptr;   // the second buffer: being written, or free
  std::int32_t bytes = 0;  // bytes of `spare` to write; 0 when the thread is idle
  plat::FileHandle handle = plat::kNoFile;
  bool failed = false;  // a write of the thread failed
  bool stop = false;    // the thread ends when idle
};

bool g_writesBehind = false;       // SetWorkFileWritesBehind
BehindWriter* g_behind = nullptr;  // while a file is written behind

void WriteBehindLoop(BehindWriter* b) {
  std::unique_lock<std::mutex> lock(b->mutex);
  for (;;) {
    b->wake.wait(lock, [b] { return b->bytes > 0 || b->stop; });
    if (b->bytes == 0) return;
    const char* data = b->spare;
    const std::int32_t n = b->bytes;
    const plat::FileHandle handle = b->handle;
    lock.unlock();
    const bool written = plat::WriteFile(handle, data, static_cast<std::size_t>(n)) == n;
    lock.lock();
    if (!written) b->failed = true;
    b->bytes = 0;
    b->wake.notify_all();
  }
}

// Starts the thread and its buffer (the size of the writer's) for the open file; false (the caller
// writes itself) when either cannot be had.
bool StartWritingBehind(const WorkFileWriter& w) {
  char* spare = static_cast<char*>(g_allocate(static_cast<std::size_t>(w.capacity)));
  if (spare == nullptr) return false;
  auto* b = new BehindWriter;
  b->spare = spare;
  b->handle = w.handle;
  try {
    b->thread = plat::StartThreadWithoutInterrupts(WriteBehindLoop, b);
  } catch (const std::system_error&) {
    std::free(spare);
    delete b;
    return false;
  }
  g_behind = b;
  return true;
}

// Waits until the thread has written what it was given; false when any of its writes
// failed.
bool WaitForWritesBehind() {
  BehindWriter* b = g_behind;
  if (b == nullptr) return true;
  std::unique_lock<std::mutex> lock(b->mutex);
  b->wake.wait(lock, [b] { return b->bytes == 0; });
  return !b->failed;
}

// Hands the full buffer to the thread and takes its free one in exchange; false when
// an earlier write of the thread failed.
bool HandOverBuffer(WorkFileWriter* w) {
  BehindWriter* b = g_behind;
  {
    std::unique_lock<std::mutex> lock(b->mutex);
    b->wake.wait(lock, [b] { return b->bytes == 0; });
    if (b->failed) return false;
    std::swap(w->buffer, b->spare);
    b->bytes = w->fill;
  }
  b->wake.notify_all();
  w->fill = 0;
  return true;
}

// Ends the thread of the file being closed (after its last write) and frees its buffer.
void StopWritingBehind() {
  BehindWriter* b = g_behind;
  if (b == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    b->stop = true;
  }
  b->wake.notify_all();
  b->thread.join();
  std::free(b->spare);
  delete b;
  g_behind = nullptr;
}

// Writes what the buffer holds, or hands it to the thread that writes behind; false
// when that fails (the caller prints the disk message).
bool FlushBuffer(WorkFileWriter* w) {
  if (w->fill == 0) return true;
  if (g_writesBehind && (g_behind != nullptr || StartWritingBehind(*w))) return HandOverBuffer(w);
  if (plat::WriteFile(w->handle, w->buffer, static_cast<std::size_t>(w->fill)) != w->fill) {
    return false;
  }
  w->fill = 0;
  return true;
}

// A write of the open file failed: the plain line each time, the error line that
// names the file the first time.
void ReportWriteFailure(WorkFileWriter* w) {
  if (w->failed) {
    PrintPlainMessage(kDiskFullLine);
  } else {
    ReportDiskFull(w->path == g_shownPath ? g_shownName : w->path);
  }
  w->failed = true;
}

// A file of the writer could not be opened: the plain line each time, and the first
// time since the last close the error line that names the file, so that the run that
// fails for it ends with its reason (a list reopened to append to it included).
void ReportOpenFailure(WorkFileWriter* w, const std::string& path) {
  PrintPlainMessage("(%s)が書き込み用にオープンできません\n", path.c_str());
  if (!w->failed) {
    ReportError("\"%s\"を書き込み用に開けません",
                (path == g_shownPath ? g_shownName : path).c_str());
  }
  w->failed = true;
}

// The part of WriteWorkFile that opens the file or writes the buffer out.
int WriteSlowly(const std::string& path, const void* bytes, std::int64_t n, WorkFileMode mode) {
  WorkFileWriter& w = g_writer;
  if (w.needsOpen) {
    CreateFolderChain(FolderOfPath(path));
    if (!OpenWorkFile(path, mode)) {
      ReportOpenFailure(&w, path);
      return -1;
    }
  }
  if (n <= 0) return 0;
  if (w.fill + n < w.capacity) {
    std::memcpy(w.buffer + w.fill, bytes, static_cast<std::size_t>(n));
    w.fill += static_cast<std::int32_t>(n);
    return static_cast<int>(n);
  }
  // The buffer first, then the new bytes straight from the caller, in call order;
  // behind the caller, bytes that fit the next buffer go into it.
  if (!FlushBuffer(&w)) {
    ReportWriteFailure(&w);
    return -1;
  }
  if (g_behind != nullptr && n < w.capacity) {
    std::memcpy(w.buffer, bytes, static_cast<std::size_t>(n));
    w.fill = static_cast<std::int32_t>(n);
    return static_cast<int>(n);
  }
  if (!WaitForWritesBehind() ||
      plat::WriteFile(w.handle, bytes, static_cast<std::size_t>(n)) != n) {
    ReportWriteFailure(&w);
    return -1;
  }
  return n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
}

void RemoveOnInterrupt() {
  // Runs when the user interrupts the run: only the removal, no other state change.
  if (!g_privateFolder.empty()) plat::RemoveFolderTreeOnInterrupt(g_privateFolder);
}

}  // namespace

const char* FindLastSeparator(const char* path, plat::PathRule rule) {
  const char* last = nullptr;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (plat::IsSeparatorAt(path, i, rule)) last = path + i;
  }
  return last;
}

const char* FindLastBackslash(const char* path) {
  return FindLastSeparator(path, plat::NativePathRule());
}

std::string FolderOfPath(const std::string& path) {
  if (!path.empty() && plat::IsFolder(path)) return path;
  const char* separator = FindLastBackslash(path.c_str());
  if (separator == nullptr) return std::string(".") + plat::PathSeparator();
  return path.substr(0, static_cast<std::size_t>(separator - path.c_str()) + 1);
}

void CreateFolderChain(const std::string& folder) {
  if (folder.empty() || plat::PathExists(folder)) return;
  char separator = plat::PathSeparator();
  std::vector<std::string> pieces = SplitPath(folder);
  if (pieces.empty()) return;
  std::string built;
  std::size_t next = 0;
  if (WindowsPaths()) {
    if (!StartWindowsChain(pieces, &built)) return;
    next = 1;
  } else if (folder[0] != '/') {
    return;  // a relative folder that does not exist is not created
  }
  for (; next < pieces.size(); ++next) {
    built += separator;
    built += pieces[next];
    if (!plat::PathExists(built) && !plat::CreateFolder(built)) return;
  }
}

int GrantUserAccess(const std::string& path) {
  return plat::GrantFullAccessToCurrentUser(path);
}

std::string DefaultWorkFolder() {
  std::string value;
  bool windows = WindowsPaths();
  if (plat::GetEnvironmentValue("TMP", &value) && (windows || !value.empty())) return value;
  if (windows) return std::string();
  // Linux: the root folder is never a work folder.
  if (plat::GetEnvironmentValue("TMPDIR", &value) && !value.empty()) return value;
  return "/tmp";
}

void SetWorkFolder(const std::string& folder) {
  g_workFolder = folder;
  g_workFolderSet = true;
}

const std::string& WorkFolder() {
  if (!g_workFolderSet) SetWorkFolder(DefaultWorkFolder());
  return g_workFolder;
}

std::string MakeRunFileName(int runNumber) {
  NormalizeWorkFolder();
  char number[16];
  std::snprintf(number, sizeof number, ".%03d", runNumber);
  return g_workFolder + PathDigest(g_workFolder).substr(0, 16) + number;
}

std::string MakeListFileName() {
  NormalizeWorkFolder();
  return g_workFolder + PathDigest(g_workFolder).substr(0, 20) + ".def";
}

bool WorkFolderFitsListLines(const std::string& folder) {
  return folder.find_first_of(std::string("\r\n\xFF", 3)) == std::string::npos;
}

std::string NamedForListLines(const std::string& path) {
  if (path.empty() || path[0] != ' ') return path;
  return std::string(".") + plat::PathSeparator() + path;
}

bool CheckWorkFolderName() {
  if (WorkFolderFitsListLines(WorkFolder())) return true;
  ReportError("作業フォルダ\"%s\"は名前に改行または0xFFのバイトがあるため使えません",
              WorkFolder().c_str());
  return false;
}

bool OpenPrivateWorkFolder() {
  if (!g_privateFolder.empty()) return true;
  std::string parent = WorkFolder();
  if (parent.empty()) parent = std::string(1, plat::PathSeparator());
  // The handler is armed first, and the folder is made and recorded with interrupts
  // deferred: an interrupt comes before the folder exists or after it is recorded.
  plat::InstallInterruptHandler(&RemoveOnInterrupt);
  plat::InterruptsDeferred deferred;
  std::string made;
  if (!plat::MakePrivateFolder(parent, kPrivateFolderPrefix, &made)) return false;
  made = NamedForListLines(made);
  g_folderBeforePrivate = WorkFolder();
  g_privateFolder = made;
  SetWorkFolder(made);
  return true;
}

bool OpenRunWorkFolder() {
  if (!CheckWorkFolderName()) return false;
  if (OpenPrivateWorkFolder()) return true;
  const std::string& folder = WorkFolder();
  ReportUnusableWorkFolder(folder.empty() ? std::string(1, plat::PathSeparator()) : folder);
  return false;
}

void ReportUnusableWorkFolder(const std::string& folder) {
  switch (plat::KindOfPath(folder)) {
    case plat::PathKind::kMissing:
      ReportPathError("作業フォルダ\"%s\"がありません", folder);
      break;
    case plat::PathKind::kRegular:
    case plat::PathKind::kOther:
      ReportError("作業フォルダ\"%s\"はフォルダではありません", folder.c_str());
      break;
    case plat::PathKind::kFolder:
      ReportError("作業フォルダ\"%s\"に書き込めません", folder.c_str());
      break;
  }
}

void RemovePrivateWorkFolder() {
  plat::InterruptsDeferred deferred;
  if (g_privateFolder.empty()) return;
  plat::RemoveFolderTree(g_privateFolder);
  SetWorkFolder(g_folderBeforePrivate);
  g_privateFolder.clear();
}

const std::string& PrivateWorkFolder() {
  return g_privateFolder;
}

bool OpenWorkFile(const std::string& path, WorkFileMode mode) {
  WorkFileWriter& w = g_writer;
  if (!w.needsOpen) CloseWorkFile();
  w.handle = plat::kNoFile;
  w.buffer = nullptr;
  w.capacity = 0;
  w.fill = 0;
  plat::FileHandle file = OpenWithRetry(path, mode);
  if (file == plat::kNoFile) return false;
  if (!AllocateBuffer(&w)) {
    PrintPlainMessage("システムリソースが不足しています\n");
    plat::CloseFile(file);
    return false;
  }
  w.handle = file;
  w.needsOpen = false;
  w.path = path;
  return true;
}

int WriteWorkFile(const std::string& path, const void* bytes, std::int64_t n, WorkFileMode mode) {
  WorkFileWriter& w = g_writer;
  if (!w.needsOpen && n > 0 && w.fill + n < w.capacity) {
    std::memcpy(w.buffer + w.fill, bytes, static_cast<std::size_t>(n));
    w.fill += static_cast<std::int32_t>(n);
    return static_cast<int>(n);
  }
  return WriteSlowly(path, bytes, n, mode);
}

int CloseWorkFile() {
  WorkFileWriter& w = g_writer;
  if (w.handle != plat::kNoFile) {
    if (!FlushBuffer(&w) || !WaitForWritesBehind()) ReportWriteFailure(&w);
    StopWritingBehind();
    // A close that fails may have lost data that the system still held.
    if (!plat::CloseFile(w.handle)) ReportWriteFailure(&w);
  }
  std::free(w.buffer);
  w.handle = plat::kNoFile;
  w.buffer = nullptr;
  w.capacity = 0;
  w.fill = 0;
  w.needsOpen = true;
  int result = w.failed ? -1 : 0;
  w.failed = false;
  return result;
}

const WorkFileWriter& CurrentWorkFileWriter() {
  return g_writer;
}

void ShowFileAs(const std::string& path, const std::string& shown) {
  g_shownPath = path;
  g_shownName = shown;
}

void ReportDiskFull(const std::string& path) {
  PrintPlainMessage(kDiskFullLine);
  ReportError("\"%s\"に書き込めません", path.c_str());
}

void SetWorkBufferAllocator(void* (*allocate)(std::size_t)) {
  g_allocate = allocate != nullptr ? allocate : std::malloc;
}

void SetWorkFileWritesBehind(bool behind) {
  g_writesBehind = behind;
}

void SetWorkBufferLimit(std::int32_t bytes) {
  if (bytes > kLargestBuffer) bytes = kLargestBuffer;
  g_firstBufferSize = bytes >= kBufferStep ? bytes : kBufferStep;
}

}  // namespace tw
