// The list reader: one process-wide reader that reads a list file in passes. A pass
// first probes the file (a UTF-16 or binary file is no list), then takes the file into
// one buffer of up to 128,000,000 bytes, or, when that much ordinary memory cannot be
// had, into a locked region found by asking for 1,000,000 bytes less after each
// refusal. Lines are handed out from the buffer, each whole with its line end.
#include "merge/list_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform/files.h"
#include "common/platform/memory.h"
#include "common/report.h"

namespace tw {
namespace {

constexpr std::size_t kListBufferLimit = 128000000;  // largest read buffer of a pass
constexpr std::size_t kLockedStep = 1000000;         // step down of a refused locked request
constexpr std::size_t kProbeBytes = 4096;            // bytes looked at by the probe

struct ListReader {
  bool open = false;                      // a pass is under way
  plat::FileHandle file = plat::kNoFile;  // the list file of the pass
  std::int64_t remaining = 0;             // bytes of the file not yet handed out
  char* buffer = nullptr;                 // the read buffer
  std::size_t chunkSize = 0;              // bytes asked for by each read (the buffer's size)
  bool locked = false;                    // the buffer is a locked region, not malloc memory
  std::size_t position = 0;               // next unread byte of the buffer
  std::size_t end = 0;                    // bytes the last read brought
  std::string path;                       // the list of the pass, for messages
};

ListReader g_reader;
bool g_failed = false;                         // the last pass could not open or read its list
bool g_forceLocked = false;                    // test seam: skip the ordinary buffer
bool g_usedLocked = false;                     // the last pass read into locked memory
std::size_t g_bufferLimit = kListBufferLimit;  // largest buffer; smaller in tests

void ReleaseBuffer() {
  if (g_reader.buffer == nullptr) return;
  if (g_reader.locked) {
    plat::FreeLockedMemory(g_reader.buffer, g_reader.chunkSize);
  } else {
    std::free(g_reader.buffer);
  }
  g_reader.buffer = nullptr;
}

// Why bytes of a list show that it is no list of names in byte text, or nullptr when
// they do not.
const char* NotTextByte(const unsigned char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] == 0x00) return "NULのバイトがあります";
    if (bytes[i] == 0xFF) return "0xFFのバイトがあります";
  }
  return nullptr;
}

const char* NotTextReason(const unsigned char* head, std::size_t got) {
  if (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
    return "UTF-16のファイルです";
  }
  return NotTextByte(head, got);
}

// The error line of a list that is no text, once per list: every pass over it (and the
// staging, the check of the output and the opening of the inputs each make one) finds
// the same reason.
void ReportNotText(const std::string& path, const char* reason) {
  static std::string reported;
  if (reported == path) return;
  // The reason is a text of this source, so it joins the format (it holds no "%").
  std::string format =
      std::string("リストファイル\"%s\"はテキストファイルではありません(") + reason + ")";
  ReportError(format.c_str(), path.c_str());
  reported = path;
}

// Reads the first bytes of the file; false, after an error line, when they show a
// UTF-16 or binary file, so that such a list is refused before any of its lines is
// used. The lines after these bytes are checked as they are read (ReadListLine).
bool ProbeIsByteText(const std::string& path) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return true;  // the pass's own open reports it
  unsigned char head[kProbeBytes];
  std::size_t got = 0;
  while (got < kProbeBytes) {
    std::int64_t n = plat::ReadFile(file, head + got, kProbeBytes - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  plat::CloseFile(file);
  const char* reason = NotTextReason(head, got);
  if (reason == nullptr) return true;
  ReportNotText(path, reason);
  return false;
}

// The fallback when no ordinary buffer can be had: a locked region of the buffer
// size, asked for again with 1,000,000 bytes less after each refusal.
bool OpenLockedPass(const std::string& path, std::int64_t size) {
  g_reader.file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (g_reader.file == plat::kNoFile) {
    PrintPlainMessage("[%s]はアクセス権がありません\n", path.c_str());
    return false;
  }
  std::size_t request = g_bufferLimit;
  if (static_cast<std::uint64_t>(size) < request) request = static_cast<std::size_t>(size);
  for (;;) {
    g_reader.buffer = static_cast<char*>(plat::AllocateLockedMemory(request));
    if (g_reader.buffer != nullptr || request <= kLockedStep) break;
    request -= kLockedStep;
  }
  if (g_reader.buffer == nullptr) {
    PrintPlainMessage("システムリソースが不足しています\n");
    plat::CloseFile(g_reader.file);
    g_reader.file = plat::kNoFile;
    return false;
  }
  g_reader.locked = true;
  g_reader.chunkSize = request;
  g_usedLocked = true;
  return true;
}

// Opens the list for a pass; false (after its message, when it has one) when it
// cannot be read or is empty.
bool OpenPass(const std::string& path) {
  g_reader = ListReader();
  g_reader.path = path;
  std::int64_t size = plat::FileSize(path);
  if (size < 0) {
    PrintPlainMessage("[%s]は存在しません\n", path.c_str());
    g_failed = true;
    return false;
  }
  g_reader.remaining = size;
  if (size == 0) return false;
  std::size_t want = static_cast<std::uint64_t>(size) < g_bufferLimit
                         ? static_cast<std::size_t>(size)
                         : g_bufferLimit;
  char* ordinary = g_forceLocked ? nullptr : static_cast<char*>(std::malloc(want));
  if (ordinary == nullptr) {
    if (!OpenLockedPass(path, size)) {
      g_failed = true;
      return false;
    }
    return true;
  }
  g_reader.file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (g_reader.file == plat::kNoFile) {
    if (plat::LastOpenFailure() == plat::OpenFailure::kTooManyOpen) {
      PrintPlainMessage("[%s]を開けません(開いているファイルが多すぎます)\n", path.c_str());
    } else {
      PrintPlainMessage("[%s]は存在しません\n", path.c_str());
    }
    std::free(ordinary);
    g_failed = true;
    return false;
  }
  g_reader.buffer = ordinary;
  g_reader.chunkSize = want;
  return true;
}

// Refills the buffer; false at the end of the file or on a failed read.
bool FillBuffer() {
  std::int64_t n = plat::ReadFile(g_reader.file, g_reader.buffer, g_reader.chunkSize);
  if (n < 0) {
    PrintPlainMessage("[%s]が読み込めません\n", g_reader.path.c_str());
    g_failed = true;
    return false;
  }
  g_reader.position = 0;
  g_reader.end = static_cast<std::size_t>(n);
  return n > 0;
}

// At the end of the list's file: whether it ended before the size it had when the
// pass began (another process cut it short), which would leave inputs out. Reports
// it and ends the pass.
bool ListCutShort(std::size_t lineBytes) {
  if (g_failed || g_reader.remaining - static_cast<std::int64_t>(lineBytes) <= 0) return false;
  ReportError(kInputCutShortMessage, g_reader.path.c_str());
  CloseListReader();
  g_failed = true;
  return true;
}

// A pass that could not begin: after the reader's plain line, the error line that
// names the list.
void ReportUnreadableList(const std::string& path) {
  ReportError("\"%s\"を読み込めません", path.c_str());
}

}  // namespace

int ReadListLine(const std::string& path, std::string* line) {
  line->clear();
  if (!g_reader.open) {
    g_failed = false;
    g_usedLocked = false;
    if (!ProbeIsByteText(path)) {
      g_failed = true;
      return -1;
    }
    if (!OpenPass(path)) {
      CloseListReader();
      if (g_failed) ReportUnreadableList(path);
      return 0;
    }
    g_reader.open = true;
  }
  if (g_reader.remaining <= 0) {
    CloseListReader();
    return 0;
  }
  for (;;) {
    if (g_reader.position >= g_reader.end && !FillBuffer()) {
      if (ListCutShort(line->size())) return -1;
      if (line->empty()) {
        CloseListReader();
        return 0;
      }
      break;  // a last line without a line end
    }
    const char* from = g_reader.buffer + g_reader.position;
    std::size_t available = g_reader.end - g_reader.position;
    const void* lineFeed = std::memchr(from, '\n', available);
    std::size_t take = lineFeed != nullptr
                           ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from) + 1
                           : available;
    line->append(from, take);
    g_reader.position += take;
    if (lineFeed != nullptr) break;
  }
  g_reader.remaining -= static_cast<std::int64_t>(line->size());
  // A NUL or 0xFF anywhere in the list, however far in, refuses the whole list: a line
  // "A.txt<NUL>B.txt" would otherwise name A.txt alone and leave B.txt out.
  const char* reason =
      NotTextByte(reinterpret_cast<const unsigned char*>(line->data()), line->size());
  if (reason != nullptr) {
    ReportNotText(g_reader.path, reason);
    line->clear();
    CloseListReader();
    g_failed = true;
    return -1;
  }
  return static_cast<int>(line->size());
}

void CloseListReader() {
  if (g_reader.file != plat::kNoFile) plat::CloseFile(g_reader.file);
  g_reader.file = plat::kNoFile;
  ReleaseBuffer();
  g_reader.open = false;
  g_reader.position = 0;
  g_reader.end = 0;
}

bool ListReaderFailed() {
  return g_failed;
}

std::string ListLineToPath(const std::string& line) {
  if (line.empty()) return std::string();
  std::size_t first = 0;
  std::size_t last = line.size() - 1;
  while (first < line.size() && line[first] == ' ') ++first;
  while (last > first && (line[last] == ' ' || line[last] == '\r' || line[last] == '\n')) --last;
  if (first >= line.size()) return std::string();
  if (last == first && (line[last] == ' ' || line[last] == '\r' || line[last] == '\n')) {
    return std::string();
  }
  if (last > first && line[first] == '"' && line[last] == '"') {
    ++first;
    --last;
    if (last < first) return std::string();
  }
  return line.substr(first, last - first + 1);
}

void ForceLockedListBuffer(bool on) {
  g_forceLocked = on;
}

void SetListBufferLimit(std::size_t bytes) {
  g_bufferLimit = bytes > 0 ? bytes : kListBufferLimit;
}

bool ListReaderUsedLockedMemory() {
  return g_usedLocked;
}

}  // namespace tw
