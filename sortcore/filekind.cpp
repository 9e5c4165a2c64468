// The file kind probe of the sort programs: a byte-order mark, a sign of binary
// data, or plain text.
#include "sortcore/filekind.h"

#include "common/platform/files.h"
#include "common/report.h"

namespace tw {

// The two byte-order marks are checked before the byte scan, because both contain 0xFF and would
// otherwise count as binary.
int ProbeFileKind(const std::string& path) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return kFileUnreadable;
  unsigned char bytes[4096];
  std::int64_t n = plat::ReadFile(file, bytes, sizeof bytes);
  plat::CloseFile(file);
  // A count of zero or below means either the read failed or the file is empty, and both give
  // kFileUnreadable.
  if (n <= 0) return kFileUnreadable;
  if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kFileUtf16Le;
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kFileUtf16Be;
  // Only the bytes actually read are scanned, at most 4096, so a 0x00 or 0xFF further into the
  // file still leaves it text.
  for (std::int64_t i = 0; i < n; ++i) {
    if (bytes[i] == 0x00 || bytes[i] == 0xFF) return kFileBinary;
  }
  return kFileText;
}

namespace {

constexpr const char* kMissing = "\"%s\"は存在しません";
constexpr const char* kNotRegular = "\"%s\"は通常のファイルではありません";

}  // namespace

// Only a regular file passes; a missing path is reported through ReportPathError, and a folder or
// other kind through ReportError with the not-regular format.
bool CheckSortInput(const std::string& path) {
  switch (plat::KindOfPath(path)) {
    case plat::PathKind::kRegular:
      return true;
    case plat::PathKind::kMissing:
      ReportPathError(kMissing, path);
      return false;
    case plat::PathKind::kFolder:
    case plat::PathKind::kOther:
      break;
  }
  ReportError(kNotRegular, path.c_str());
  return false;
}

const char* UnreadableFileMessage(const std::string& path) {
  switch (plat::KindOfPath(path)) {
    case plat::PathKind::kMissing:
      return kMissing;
    case plat::PathKind::kFolder:
    case plat::PathKind::kOther:
      return kNotRegular;
    case plat::PathKind::kRegular:
      break;
  }
  // The path is a regular file here, so IsReadableFile decides between a general read failure and
  // a missing permission.
  return plat::IsReadableFile(path) ? "\"%s\"が読み込めません" : "\"%s\"を読む権限がありません";
}

const char* OpenFailureMessage(const std::string& path) {
  // LastOpenFailure must still describe the failed OpenFile on `path`, so no other open may run
  // between that call and this one.
  if (plat::LastOpenFailure() == plat::OpenFailure::kTooManyOpen) {
    return "\"%s\"を開けません(開いているファイルが多すぎます)";
  }
  return UnreadableFileMessage(path);
}

}  // namespace tw
