// Files and folders: the only way the programs touch the file system.
//
// Paths are narrow strings in the platform's encoding (CP932 on Windows, UTF-8 on
// Linux). Every open, write, close and rename goes through a fault seam: a test can
// make the Nth call of one kind fail (see FailNthCall), so that each failure path of
// the programs can be exercised, the way SQLite tests its I/O errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

enum class OpenMode {
  kRead,           // existing file, read-only, shared for reading and writing
  kWriteTruncate,  // create or truncate, write-only ("WR")
  kWriteAppend,    // create or append, write-only ("EX")
  kWriteExisting,  // an existing file, write-only, neither created nor truncated
};

// Opens a file in binary mode; a new file gets read and write permission. A name of an
// open stream (NamesOpenStream) opened for writing gives a second handle of that
// stream, neither truncated nor moved.
FileHandle OpenFile(const std::string& path, OpenMode mode);
// Why the last OpenFile of this thread failed, read right after it (any later call
// may change it): the name does not exist, access is refused, or the process has as
// many files open as it may (EMFILE or ENFILE; ERROR_TOO_MANY_OPEN_FILES).
enum class OpenFailure { kMissing, kRefused, kTooManyOpen, kOther };
OpenFailure LastOpenFailure();
// Reads up to n bytes; returns the count (0 at the end) or -1 on error.
std::int64_t ReadFile(FileHandle file, void* buffer, std::size_t n);
// Writes all n bytes (looping over short writes); returns n, or -1 on any failure.
std::int64_t WriteFile(FileHandle file, const void* bytes, std::size_t n);
// Closes the file; false when the close reported an error (data may be lost).
bool CloseFile(FileHandle file);
// The size of an open file now, in bytes; -1 when the system cannot tell.
std::int64_t SizeOfOpenFile(FileHandle file);

bool PathExists(const std::string& path);  // a file or a folder

// What a path names, links followed: nothing, a regular file, a folder, or anything
// else (a device such as /dev/null or NUL, a FIFO, a socket).
enum class PathKind { kMissing, kRegular, kFolder, kOther };
PathKind KindOfPath(const std::string& path);
// The name that finally receives data written to `path`: the path itself when it is
// no symbolic link, else the end of its chain of links (a relative target is read
// from the link's folder), also when that end does not exist yet. Empty when the
// chain does not end. Windows keeps the path as it is.
std::string FollowLinks(const std::string& path);
// True when `path` names a stream this process holds open rather than a file: on
// POSIX /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N or /proc/self/fd/N (also
// through links, and /proc/<own id>/fd/N) for an open descriptor N; on Windows the
// console, CON or CONOUT$. `*writable` tells whether it was opened for writing. Such
// an output is written in place: OpenFile for writing then takes the stream itself
// (its current position, and appending when it appends), never a new opening of the
// file behind it, which would start at its beginning or cut it.
bool NamesOpenStream(const std::string& path, bool* writable = nullptr);
// Creates a new empty file named `prefix` followed by a unique part, exclusively:
// an existing name, or a link planted under it, is never opened. True with its name.
bool CreateUniqueFile(const std::string& prefix, std::string* made);
// Renames a file within one file system, replacing `to`; false (nothing changed)
// otherwise, with `*otherFileSystem` set when the two names lie on different file
// systems. Counted as a rename by the fault seam.
bool RenameFile(const std::string& from, const std::string& to, bool* otherFileSystem = nullptr);
// Gives `to` the permission bits of `from` (POSIX); does nothing on Windows.
bool CopyPermissions(const std::string& from, const std::string& to);
bool IsFolder(const std::string& path);
bool IsReadableFile(const std::string& path);    // an existing regular file we may read
bool IsExecutableFile(const std::string& path);  // Windows: any readable file
std::int64_t FileSize(const std::string& path);  // -1 when it cannot be read

// What a file looks like from outside, links followed: its size and the time of its
// last change, to the nanosecond where the system keeps it (POSIX st_mtim; on Windows
// the last-write time, in steps of 100 nanoseconds). A file written in place between
// two stamps gives two different stamps, also when its size stayed the same.
struct FileStamp {
  std::int64_t size = -1;
  std::int64_t modifiedSeconds = 0;      // since an epoch of the platform
  std::int64_t modifiedNanoseconds = 0;  // within that second
};
inline bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
         a.modifiedNanoseconds == b.modifiedNanoseconds;
}
inline bool operator!=(const FileStamp& a, const FileStamp& b) {
  return !(a == b);
}
// False (the stamp untouched) when the path cannot be asked about.
bool GetFileStamp(const std::string& path, FileStamp* stamp);

bool CreateFolder(const std::string& path);      // one level, default permissions
bool RemoveFile(const std::string& path);        // false when it existed and stayed
bool RemoveFolderTree(const std::string& path);  // the folder and everything inside
// The same from an interrupt handler: on POSIX it runs inside a signal handler, so it
// allocates no memory (the program may have been stopped inside the allocator).
bool RemoveFolderTreeOnInterrupt(const std::string& path);
// Renames a file, replacing the target; across file systems it copies and deletes.
bool MoveFile(const std::string& from, const std::string& to);
bool ClearReadOnly(const std::string& path);  // make the file writable by its owner
// Replaces the file's access list with one entry giving the current account full
// access. Returns 0 on success, -1 on failure (always -1 where no access lists exist).
int GrantFullAccessToCurrentUser(const std::string& path);
bool ChangeCurrentFolder(const std::string& path);
// The names of the entries directly inside a folder, without "." and "..", unsorted.
bool ListFolder(const std::string& path, std::vector<std::string>* names);

// Makes a new folder with a unique name inside `parent`, readable and writable by
// the owner only (mkdtemp on POSIX, a private access list on Windows).
bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* made);

// File identity: device and inode on POSIX, volume serial and file index on Windows.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};
bool GetFileIdentity(const std::string& path, FileIdentity* identity);
// True when both paths exist and name the same file (also through links).
bool IsSameFile(const std::string& a, const std::string& b);

char PathSeparator();  // '\\' on Windows, '/' elsewhere

// How the bytes of a path (or of a command-line word) divide into characters. On
// Windows paths are CP932 text: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after
// it form one character, so a trail byte, 0x5C (the byte of "\\") included, is never
// a separator: 表 ソ 能 十 予 end in it. "\\" and "/" separate there. On POSIX systems
// paths are UTF-8, where no ASCII byte is part of a multibyte character and every
// "/" separates. Every look at the separators or the last byte of a path goes
// through IsSeparatorAt, so that a name is never cut inside a character.
enum class PathRule {
  kWindows,  // CP932: "\\" and "/" separate where they start a character
  kPosix,    // UTF-8: every "/" separates
};
PathRule NativePathRule();  // kWindows on Windows, kPosix elsewhere

inline bool IsCp932LeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True when text[pos] starts a character by `rule` (under kPosix every byte does).
// The walk goes from the start of the text, since a byte alone cannot tell whether it
// is a trail byte; it stops early when the byte before pos is no lead byte.
inline bool IsCharacterStartAt(const char* text, std::size_t pos,
                               PathRule rule = NativePathRule()) {
  if (rule == PathRule::kPosix || pos == 0) return true;
  if (!IsCp932LeadByte(static_cast<unsigned char>(text[pos - 1]))) return true;
  std::size_t i = 0;
  while (i < pos) {
    bool pair = IsCp932LeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0';
    i += pair ? 2 : 1;
  }
  return i == pos;
}

// True when text[pos] separates the parts of a path by `rule`: a "\\" or "/" that is
// a character of its own on Windows, any "/" elsewhere.
inline bool IsSeparatorAt(const char* text, std::size_t pos, PathRule rule = NativePathRule()) {
  char c = text[pos];
  if (rule == PathRule::kPosix) return c == '/';
  return (c == '\\' || c == '/') && IsCharacterStartAt(text, pos, rule);
}

// True when the last byte of `path` is a separator of its own.
inline bool EndsInSeparator(const std::string& path, PathRule rule = NativePathRule()) {
  return !path.empty() && IsSeparatorAt(path.c_str(), path.size() - 1, rule);
}

// True when the system refuses `path` for its length: a name or the whole path is
// longer than the file system takes (on Windows, past the 32,767 characters of a
// path with the "\\\\?\\" prefix or the 255 of one name). A path that merely does not
// exist is not too long.
bool IsPathTooLong(const std::string& path);

// Fault seam. Each kind of call is counted from program start; when a plan is set,
// the call whose count equals it fails as the system call would (and sets errno or
// the last error). TARNWICK_FAULT="write:3" in the environment sets a plan at start
// (kinds: open, write, close, rename, spawn, eof, map, change, quit); "spawn:2+" fails the second
// call and every later one. When TARNWICK_FAULT_LOG names a file, each injected failure
// appends one line to it, so a test can tell that it happened. A spawn fails as a
// process table that is full (EAGAIN, or ERROR_NOT_ENOUGH_MEMORY on Windows). An
// "eof" is a read that finds the end of the file at once (it returns 0), as the read
// of a file that was cut short while it was read; the check of a view of a file
// (ViewIsWhole, mapping.h) counts as such a read and finds the file cut short. A
// "map" is a view of a file that the system refuses, so the file is read instead.
// A "change" is no failure of a call: the Nth read or view of a sort's input (the
// sorts' loaders ask ChangeFileIfDue after each) is followed by a rewrite of that file
// in place by someone else, as an editor or `dd conv=notrunc` would do during a sort.
// Only the sorts count it, so a merge program that a sort starts (and that inherits
// the plan) never rewrites the runs it reads.
// A "quit" ends a merge started by another program of ours with status 0 just before
// it would leave its counts, as a merge killed under Wine or by TerminateProcess(..., 0)
// seems to have succeeded.
enum class FaultSite { kOpen, kWrite, kClose, kRename, kSpawn, kEndOfFile, kMap, kChange, kQuit };
// n = 0 clears the plan; `andLater` fails every call from the nth on.
void FailNthCall(FaultSite site, int n, bool andLater = false);
void LoadFaultPlanFromEnvironment();
// Counts the call and returns true when this call is to fail. Used by the files layer.
bool FaultDue(FaultSite site);
// Counts a read or a view of a sort's input (an open regular file) as a "change" call;
// when that one is due, rewrites the file in place through a handle of its own: the
// same bytes moved on by one (the first byte goes to the end), the size kept, and the
// time of the last change set one second later than it was.
void ChangeFileIfDue(FileHandle file);

}  // namespace plat
