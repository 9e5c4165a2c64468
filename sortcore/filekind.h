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

// The format ("%s" for the path) of the error line for a file to read that cannot be
// read, by what the file system says of it: it does not exist, it is no regular file
// (a folder, a FIFO such as a shell's process substitution "<(...)", a device), or it
// may not be read.
const char* UnreadableFileMessage(const std::string& path);
// The same right after OpenFile failed on `path`: the process having too many files
// open comes first, since then even an existing file cannot be opened.
const char* OpenFailureMessage(const std::string& path);

}  // namespace tw
