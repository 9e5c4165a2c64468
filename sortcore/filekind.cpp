// The file kind probe of the sort programs: a byte-order mark, a sign of binary
// data, or plain text.
#include "sortcore/filekind.h"

#include "common/platform/files.h"
#include "common/report.h"

namespace tw {

int ProbeFileKind(const std::string& path) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return kFileUnreadable;
  unsigned char bytes[4096];
  std::int64_t n = plat::ReadFile(file, bytes, sizeof bytes);
  plat::CloseFile(file);
  if (n <= 0) return kFileUnreadable;
  if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return kFileUtf16Le;
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return kFileUtf16Be;
  for (std::int64_t i = 0; i < n; ++i) {
    if (bytes[i] == 0x00 || bytes[i] == 0xFF) return kFileBinary;
  }
  return kFileText;
}

bool CheckSortInput(const std::string& path) {
  switch (plat::KindOfPath(path)) {
    case plat::PathKind::kRegular:
      return true;
    case plat::PathKind::kMissing:
      ReportPathError("\"%s\"は存在しません", path);
      return false;
    case plat::PathKind::kFolder:
    case plat::PathKind::kOther:
      break;
  }
  ReportError("\"%s\"は通常のファイルではありません", path.c_str());
  return false;
}

}  // namespace tw
