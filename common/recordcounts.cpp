// The unique option's settings line, count line and counts file (see recordcounts.h).
#include "common/recordcounts.h"

#include <cstdlib>

#include "common/platform/files.h"
#include "common/report.h"

namespace tw {
namespace {

// Room for the longest file `ReadCount` accepts: three 18-digit counts, two spaces and CR LF make
// 58 bytes. Any bytes past 64 are never read.
constexpr std::size_t kLongestCountsFile = 64;

// A decimal count at `*at`, which moves behind it; false when no digit stands there.
bool ReadCount(const std::string& text, std::size_t* at, std::int64_t* count) {
  std::size_t start = *at;
  std::int64_t value = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
    value = value * 10 + (text[*at] - '0');
    ++*at;
  }
  *count = value;
  // Accepts 1 to 18 digits, so the count fits an int64. "1234567890123456789" (19 digits) is
  // refused, as is "-1" or a leading space, where no digit starts.
  return *at > start && *at - start <= 18;
}

}  // namespace

void PrintUniqueSettingLine() {
  PrintSetting("◇キーの等しいレコードは最初の1件だけを出力します\n");
}

void PrintRecordCountLine(const RecordCounts& counts) {
  PrintSetting("◇%s 件を出力し、キーの等しい %s 件を除きました\n",
               std::to_string(counts.written).c_str(), std::to_string(counts.dropped).c_str());
}

bool WriteRecordCounts(const std::string& path, const RecordCounts& counts) {
  const std::string text = std::to_string(counts.written) + " " + std::to_string(counts.dropped) +
                           " " + std::to_string(counts.read) + "\r\n";
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kWriteTruncate);
  // Success needs the whole text written in one call. A short write counts as failure.
  bool written = file != plat::kNoFile && plat::WriteFile(file, text.data(), text.size()) ==
                                              static_cast<std::int64_t>(text.size());
  // A failed close also fails the write. A missing folder ends at `OpenFile`, so no file is
  // closed.
  if (file != plat::kNoFile && !plat::CloseFile(file)) written = false;
  if (!written) ReportError("\"%s\"に書き込めません", path.c_str());
  return written;
}

bool ReadRecordCounts(const std::string& path, RecordCounts* counts) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return false;
  char bytes[kLongestCountsFile];
  std::int64_t n = plat::ReadFile(file, bytes, sizeof bytes);
  plat::CloseFile(file);
  // An empty file or a read error is refused before parsing.
  if (n <= 0) return false;
  const std::string text(bytes, static_cast<std::size_t>(n));
  std::size_t at = 0;
  // Exactly one space must follow each count. "12 \r\n" fails because no digit follows the space.
  if (!ReadCount(text, &at, &counts->written) || at >= text.size() || text[at] != ' ') {
    return false;
  }
  ++at;
  if (!ReadCount(text, &at, &counts->dropped) || at >= text.size() || text[at] != ' ') {
    return false;
  }
  ++at;
  // Only CR LF may follow the third count. "1 2 3" and "1 2 3\r\nx" both fail here.
  return ReadCount(text, &at, &counts->read) && text.compare(at, std::string::npos, "\r\n") == 0;
}

bool ReadMergeCounts(const std::string& programFile, const std::string& path,
                     RecordCounts* counts) {
  bool read = ReadRecordCounts(path, counts);
  // The file is removed whether or not it parsed, so a leftover file cannot answer for a later
  // child.
  plat::RemoveFile(path);
  if (!read)
    ReportError("マージプログラム\"%s\"が結果を報告せずに終了しました", programFile.c_str());
  return read;
}

void ReportMergeCountMismatch(const std::string& programFile, std::int64_t handedOver,
                              std::int64_t read) {
  const std::string numbers =
      std::to_string(read) + " 件で、渡した " + std::to_string(handedOver) + " 件";
  ReportError("マージプログラム\"%s\"が読み込んだレコードは %s と合いません", programFile.c_str(),
              numbers.c_str());
}

void ReportStagedCountMismatch(std::int64_t written, std::int64_t read) {
  ReportError("段階マージの中間ファイルから読み込んだレコードは %s 件で、書いた %s 件と合いません",
              std::to_string(read).c_str(), std::to_string(written).c_str());
}

}  // namespace tw
