// The kind of a file, judged from its first 4096 bytes.
#pragma once

#include <string>

namespace tw {

enum FileKind {
  kFileUnreadable = 0,  // cannot be opened, or holds no bytes
  kFileText = 1,        // none of the other kinds
  kFileUtf16Le = 2,     // starts with the bytes 0xFF 0xFE
  kFileUtf16Be = 4,     // starts with the bytes 0xFE 0xFF
  kFileBinary = 8,      // some byte read is 0x00 or 0xFF
};

// Opens the file read-only, reads up to 4096 bytes, closes it and returns its kind.
int ProbeFileKind(const std::string& path);

// Checks a sort program's input before anything opens it: false after an error line
// when it does not exist, or when it is no regular file (a folder, a FIFO, a
// device): a sort reads its input more than once, which a FIFO cannot give, and
// opening one would wait for a writer forever.
bool CheckSortInput(const std::string& path);

}  // namespace tw
