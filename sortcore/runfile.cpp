// Run files and the copy to standard output.
//
// Each record goes to the work-file writer as it lies in the chunk buffer, followed
// by the line end: the writer's large buffer turns these small writes into few large
// ones. The copy to standard output reads in pieces of 16,384 bytes; in wide mode each
// piece is converted to code page 932 by the platform's converter, which never depends
// on the piece boundaries (an odd byte is carried to the next piece).
#include "sortcore/runfile.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/report.h"
#include "common/workfile.h"

namespace tw {
namespace {

constexpr char kLineEnd[] = {'\r', '\n'};
constexpr char kWideLineEnd[] = {'\r', '\0', '\n', '\0'};
constexpr char kByteOrderMark[] = {'\xFF', '\xFE'};
constexpr std::size_t kCopyPiece = 16384;

bool WriteAll(std::FILE* stream, const void* bytes, std::size_t n) {
  return n == 0 || std::fwrite(bytes, 1, n, stream) == n;
}

// The result of a write to the stream that failed: a pipe whose reader went away
// (where that does not end the program by a signal first), or any other failure.
int WriteFailure() {
  return errno == EPIPE ? kCopyPipeClosed : kCopyWriteFailed;
}

// The result files of this process begin with a byte-order mark that the program
// wrote: the last wide head written here had one. A sort's runs and the merge of its
// runs carry the same head, so this tells whether the result to copy begins with one.
bool g_wideHeadHadMark = false;

// Converts whole units of a wide file. Only the mark that the program wrote at the
// file's start is dropped; every other unit is data, a U+FEFF or U+FFFE at the start
// of a file without a mark too (the first record begins with it).
class WideCopier {
 public:
  WideCopier(std::FILE* stream, bool leadingMark) : stream_(stream), skipMark_(leadingMark) {}

  // Converts `count` units; the first call sees the file's first units.
  bool Convert(const std::uint16_t* units, std::size_t count) {
    std::size_t skip = 0;
    if (skipMark_ && count > 0) {
      skipMark_ = false;
      if (units[0] == 0xFEFF) skip = 1;
    }
    std::string converted = plat::Utf16ToCp932(units + skip, count - skip);
    return WriteAll(stream_, converted.data(), converted.size());
  }

 private:
  std::FILE* stream_;  // where the converted text goes
  bool skipMark_;      // the file's first unit is the program's mark, not yet seen
};

int CopyWide(plat::FileHandle file, bool leadingMark, std::FILE* stream) {
  std::vector<std::uint16_t> units(kCopyPiece / 2 + 1);
  auto* bytes = reinterpret_cast<unsigned char*>(units.data());
  std::size_t carried = 0;  // an odd byte left from the previous piece
  WideCopier copier(stream, leadingMark);
  for (;;) {
    std::int64_t n = plat::ReadFile(file, bytes + carried, kCopyPiece);
    if (n < 0) return kCopyReadFailed;
    if (n == 0) break;
    std::size_t total = carried + static_cast<std::size_t>(n);
    unsigned char odd = bytes[total - 1];
    if (!copier.Convert(units.data(), total / 2)) return WriteFailure();
    carried = total % 2;
    if (carried != 0) bytes[0] = odd;
  }
  if (carried != 0) {
    // A file of odd length: its last byte is taken as a unit of its own.
    bytes[1] = 0;
    if (!copier.Convert(units.data(), 1)) return WriteFailure();
  }
  return 0;
}

int CopyNarrow(plat::FileHandle file, std::FILE* stream) {
  std::vector<char> piece(kCopyPiece);
  for (;;) {
    std::int64_t n = plat::ReadFile(file, piece.data(), piece.size());
    if (n < 0) return kCopyReadFailed;
    if (n == 0) return 0;
    if (!WriteAll(stream, piece.data(), static_cast<std::size_t>(n))) return WriteFailure();
  }
}

}  // namespace

void PrintHeaderSettingLine() {
  PrintSetting("◇先頭のレコードは見出し行として並べ替えずに出力の先頭に置きます\n");
}

void PrintUtf8SettingLines(bool wide, bool utf8Mark, bool utf8Option) {
  if (wide) {
    if (utf8Option) PrintSetting("◇ワイド文字を扱うので/UTF8オプションは無効です\n");
  } else if (utf8Mark) {
    PrintSetting("◇入力ファイルはUTF-8です(先頭のBOMは出力の先頭に一度だけ書きます)\n");
  } else if (utf8Option) {
    PrintSetting("◇入力ファイルはBOMのないUTF-8として扱います\n");
  }
}

RunFileWriter::RunFileWriter(int runNumber, bool wide)
    : name_(MakeRunFileName(runNumber)), wide_(wide) {}

int WriteHead(const std::string& path, bool wide, const RunHead& head) {
  std::int64_t written;
  if (wide) {
    g_wideHeadHadMark = head.byteOrderMark;
    written = WriteWorkFile(path, kByteOrderMark, head.byteOrderMark ? 2 : 0);
  } else {
    written = WriteWorkFile(path, kUtf8Mark, head.utf8Mark ? sizeof kUtf8Mark : 0);
  }
  if (written < 0) return -1;
  if (!head.hasHeader) return 0;
  if (WriteWorkFile(path, head.header.data(), static_cast<std::int64_t>(head.header.size())) < 0) {
    return -1;
  }
  return (wide ? WriteWorkFile(path, kWideLineEnd, 4) : WriteWorkFile(path, kLineEnd, 2)) < 0 ? -1
                                                                                              : 0;
}

bool RunFileWriter::Begin(const RunHead& head) {
  if (WriteHead(name_, wide_, head) < 0) failed_ = true;
  return !failed_;
}

bool RunFileWriter::Write(const void* start, std::uint32_t length) {
  if (failed_) return false;
  const std::int64_t n = wide_ ? 2 * static_cast<std::int64_t>(length) : length;
  if (WriteWorkFile(name_, start, n) < 0) {
    failed_ = true;
    return false;
  }
  // A record of length 0 opened the file above; its line end follows all the same.
  if (wide_ ? WriteWorkFile(name_, kWideLineEnd, 4) < 0 : WriteWorkFile(name_, kLineEnd, 2) < 0) {
    failed_ = true;
  }
  return !failed_;
}

bool RunFileWriter::WriteBlock(const void* bytes, std::int64_t n) {
  if (failed_) return false;
  if (WriteWorkFile(name_, bytes, n) < 0) failed_ = true;
  return !failed_;
}

int RunFileWriter::Finish() {
  int closed = CloseWorkFile();
  return failed_ || closed != 0 ? -1 : 0;
}

// The state the gathering thread and the writing thread share.
struct BlockedRunWriter::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  int pending = -1;  // the block handed over and not yet written, or -1
  std::int64_t pendingBytes = 0;
  bool failed = false;  // a write failed
  bool stop = false;    // no more blocks come
  std::thread thread;   // writes the blocks handed over
};

namespace {

// A block is handed over when it holds a quarter of the writer's buffer, and it has
// room for one more record of the longest kind (65,535 units and the wide line end)
// beyond it. Small blocks keep the peak memory of a one-chunk sort down; the writer
// gathers four of them into its buffer before it writes.
constexpr std::int64_t kBlockHandOver = kRunWriteBuffer / 4;
constexpr std::int64_t kBlockBytes = kBlockHandOver + 2 * 65535 + 4;

}  // namespace

BlockedRunWriter::BlockedRunWriter(RunFileWriter* writer) : writer_(writer) {
  blocks_[0] = static_cast<char*>(std::malloc(kBlockBytes));
  blocks_[1] = static_cast<char*>(std::malloc(kBlockBytes));
  if (blocks_[0] == nullptr || blocks_[1] == nullptr) return;
  shared_ = new Shared;
  try {
    shared_->thread = plat::StartThreadWithoutInterrupts(&BlockedRunWriter::WriteBlocks, this);
  } catch (const std::system_error&) {
    return;
  }
  started_ = true;
}

BlockedRunWriter::~BlockedRunWriter() {
  if (started_) Finish();
  delete shared_;
  std::free(blocks_[0]);
  std::free(blocks_[1]);
}

void BlockedRunWriter::WriteBlocks() {
  Shared& s = *shared_;
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.changed.wait(lock, [&s] { return s.pending >= 0 || s.stop; });
    if (s.pending < 0) return;
    const char* block = blocks_[s.pending];
    const std::int64_t bytes = s.pendingBytes;
    lock.unlock();
    const bool written = writer_->WriteBlock(block, bytes);
    lock.lock();
    if (!written) s.failed = true;
    s.pending = -1;
    s.changed.notify_all();
  }
}

// Waits until the block before is written, then hands the current one over and
// gathers into the other. False once a write failed.
bool BlockedRunWriter::HandOver() {
  Shared& s = *shared_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&s] { return s.pending < 0; });
  if (s.failed) failed_ = true;
  if (failed_) return false;
  if (fill_ == 0) return true;
  s.pending = current_;
  s.pendingBytes = fill_;
  s.changed.notify_all();
  current_ = 1 - current_;
  fill_ = 0;
  return true;
}

bool BlockedRunWriter::Append(const void* start, std::uint32_t length) {
  const bool wide = writer_->wide();
  const std::int64_t bytes = wide ? 2 * static_cast<std::int64_t>(length) : length;
  char* at = blocks_[current_] + fill_;
  std::memcpy(at, start, static_cast<std::size_t>(bytes));
  if (wide) {
    std::memcpy(at + bytes, kWideLineEnd, 4);
    fill_ += bytes + 4;
  } else {
    std::memcpy(at + bytes, kLineEnd, 2);
    fill_ += bytes + 2;
  }
  return fill_ < kBlockHandOver || HandOver();
}

bool BlockedRunWriter::Finish() {
  if (!started_) return false;
  HandOver();
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->pending < 0; });
    if (shared_->failed) failed_ = true;
    shared_->stop = true;
    shared_->changed.notify_all();
  }
  shared_->thread.join();
  started_ = false;
  return !failed_;
}

int WriteEmptyRun(int runNumber, bool wide, const RunHead& head) {
  RunFileWriter writer(runNumber, wide);
  writer.Begin(head);
  const int result = writer.Finish();
  if (result == 0) NoteRunWritten(runNumber, 0);
  return result;
}

namespace {

// The tallies of the runs written so far, by run number (one sort per process).
std::vector<RunTally>& RunTallies() {
  static std::vector<RunTally> tallies;
  return tallies;
}

}  // namespace

void NoteRunWritten(int runNumber, std::int64_t records) {
  std::vector<RunTally>& tallies = RunTallies();
  if (runNumber < 0) return;
  if (tallies.size() <= static_cast<std::size_t>(runNumber)) tallies.resize(runNumber + 1);
  tallies[runNumber].records = records;
  tallies[runNumber].bytes = plat::FileSize(MakeRunFileName(runNumber));
}

RunTally RunWritten(int runNumber) {
  const std::vector<RunTally>& tallies = RunTallies();
  if (runNumber < 0 || static_cast<std::size_t>(runNumber) >= tallies.size()) return RunTally();
  return tallies[runNumber];
}

std::int64_t RecordsInRuns(int runCount) {
  std::int64_t total = 0;
  for (int i = 0; i < runCount; ++i) total += RunWritten(i).records;
  return total;
}

int WriteRun(std::int32_t n, int runNumber, const RunHead& head, const char* const* starts,
             const std::int32_t* lengths) {
  return WriteRun(n, runNumber, head, [&](std::int32_t i) {
    return RunRecord{starts[i], static_cast<std::uint32_t>(lengths[i])};
  });
}

int WriteRunWide(std::int32_t n, int runNumber, const RunHead& head,
                 const std::uint16_t* const* starts, const std::int32_t* lengths) {
  return WriteRunWide(n, runNumber, head, [&](std::int32_t i) {
    return RunRecord{starts[i], static_cast<std::uint32_t>(lengths[i])};
  });
}

int CopyToStream(const std::string& path, bool wide, bool leadingMark, std::FILE* stream) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return kCopyOpenFailed;
  int result = wide ? CopyWide(file, leadingMark, stream) : CopyNarrow(file, stream);
  plat::CloseFile(file);
  if (std::fflush(stream) != 0 && result == 0) result = WriteFailure();
  return result;
}

int CopyToStdout(const std::string& path, bool wide) {
  return CopyToStream(path, wide, wide && g_wideHeadHadMark, stdout);
}

bool CopyResultToStdout(const std::string& path, bool wide) {
  switch (CopyToStdout(path, wide)) {
    case 0:
      return true;
    case kCopyOpenFailed:
      ReportError("\"%s\"は存在しません", path.c_str());
      break;
    case kCopyReadFailed:
      ReportError("\"%s\"を読み込めません", path.c_str());
      break;
    case kCopyPipeClosed:
      ReportError("標準出力のパイプが閉じられました");
      break;
    default:
      PrintPlainMessage("ハードディスクの容量が不足しています\n");
      ReportError("標準出力に書き込めません");
      break;
  }
  return false;
}

}  // namespace tw
