// Files and folders on POSIX systems: open/read/write/close on descriptors, identity
// from stat (device and inode), rename with a copy across file systems, and folder
// walks that never follow a symbolic link.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/platform/files.h"

namespace plat {
namespace {

// The largest count handed to one read or write call.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;

int Descriptor(FileHandle file) {
  return static_cast<int>(file);
}

int OpenFlags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return O_RDONLY | O_CLOEXEC;
    case OpenMode::kWriteTruncate:
      return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    case OpenMode::kWriteAppend:
      return O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    case OpenMode::kWriteExisting:
      return O_WRONLY | O_CLOEXEC;
  }
  return O_RDONLY | O_CLOEXEC;
}

// The most links followed one after the other, as the kernel does before ELOOP.
constexpr int kMostLinks = 40;

enum class LinkStep { kNoLink, kFollowed, kBroken };

// One step along a chain of links: `*current` becomes the target of the link it names
// (a relative target is read from the link's folder).
LinkStep NextInChain(std::string* current) {
  struct stat info;
  if (::lstat(current->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return LinkStep::kNoLink;
  std::vector<char> target(static_cast<std::size_t>(info.st_size) + 2);
  ssize_t n = ::readlink(current->c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return LinkStep::kBroken;
  std::string next(target.data(), static_cast<std::size_t>(n));
  if (next[0] != '/') {
    std::string::size_type slash = current->rfind('/');
    if (slash != std::string::npos) next = current->substr(0, slash + 1) + next;
  }
  *current = next;
  return LinkStep::kFollowed;
}

// `path` without repeated separators and "." parts, so that "/dev//fd/./1" is seen as
// "/dev/fd/1".
std::string WithoutEmptyParts(const std::string& path) {
  std::string tidy;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/' && !tidy.empty() && tidy.back() == '/') {
      ++i;
    } else if (path.compare(i, 2, "./") == 0 && !tidy.empty() && tidy.back() == '/') {
      i += 2;
    } else {
      tidy += path[i++];
    }
  }
  return tidy;
}

// The number N of "<folder>N" when `path` is that folder followed by decimal digits
// alone; -1 otherwise.
int NumberAfter(const std::string& path, const std::string& folder) {
  if (path.size() <= folder.size() || path.size() > folder.size() + 9 ||
      path.compare(0, folder.size(), folder) != 0) {
    return -1;
  }
  int n = 0;
  for (std::size_t i = folder.size(); i < path.size(); ++i) {
    if (path[i] < '0' || path[i] > '9') return -1;
    n = n * 10 + (path[i] - '0');
  }
  return n;
}

// The descriptor that a name of this process's own streams stands for, or -1.
int DescriptorNamedBy(const std::string& path) {
  const std::string tidy = WithoutEmptyParts(path);
  if (tidy == "/dev/stdin") return 0;
  if (tidy == "/dev/stdout") return 1;
  if (tidy == "/dev/stderr") return 2;
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                    std::string("/proc/thread-self/fd/"), own}) {
    const int n = NumberAfter(tidy, folder);
    if (n >= 0) return n;
  }
  return -1;
}

// The open descriptor of this process that `path` names, also through links; -1 when
// it names none (or no stream is open under that number).
int StreamDescriptorOf(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    const int fd = DescriptorNamedBy(current);
    if (fd >= 0) return ::fcntl(fd, F_GETFL) == -1 ? -1 : fd;
    if (NextInChain(&current) != LinkStep::kFollowed) return -1;
  }
  return -1;
}

bool IsOpenForWriting(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

bool StatPath(const std::string& path, struct stat* info) {
  return !path.empty() && ::stat(path.c_str(), info) == 0;
}

// Writes all n bytes to a descriptor, retrying interrupted and short writes.
bool WriteAll(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    std::size_t chunk = n < kMaxChunk ? n : kMaxChunk;
    ssize_t written = ::write(fd, bytes, chunk);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    n -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CloseDescriptor(int fd) {
  // After EINTR the descriptor is already released on Linux; do not close it twice.
  return ::close(fd) == 0 || errno == EINTR;
}

std::string FolderPartOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Copies `from` into a new file beside `to`, then renames that file over `to`, so
// that `to` is never seen half written; finally removes `from`.
bool CopyThenRename(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info;
  if (::fstat(in, &info) != 0) {
    ::close(in);
    return false;
  }
  std::string temp = FolderPartOf(to) + "/.twmove-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  ok = ok && ::fchmod(out, info.st_mode & 07777) == 0;
  ok = CloseDescriptor(out) && ok;
  if (ok) ok = ::rename(name.data(), to.c_str()) == 0;
  if (!ok) {
    int saved = errno;
    ::unlink(name.data());
    errno = saved;
    return false;
  }
  return ::unlink(from.c_str()) == 0 || errno == ENOENT;
}

bool RemoveInside(int folderFd);

// Directory entries as the kernel returns them to getdents64.
struct KernelDirent {
  ino64_t inode;
  off64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Removes everything inside the open folder `fd` and closes it, without allocating
// memory: entries are read into a buffer on the stack, and folders inside are
// entered up to a small depth (work folders hold files only).
bool RemoveInsideWithoutAllocating(int fd, int depth) {
  alignas(8) char buffer[4096];
  bool ok = true;
  // Removing entries while reading may skip some, so the folder is read again from
  // the start as long as a pass removed something.
  for (bool removed = true; removed;) {
    removed = false;
    ok = true;
    ::lseek(fd, 0, SEEK_SET);
    long got;
    while ((got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < got;) {
        const KernelDirent* entry = reinterpret_cast<const KernelDirent*>(buffer + at);
        at += entry->length;
        const char* name = entry->name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        if (::unlinkat(fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (errno == ENOENT) continue;
        int inner = errno == EISDIR && depth > 0
                        ? ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                        : -1;
        if (inner >= 0) RemoveInsideWithoutAllocating(inner, depth - 1);
        if (::unlinkat(fd, name, AT_REMOVEDIR) == 0) {
          removed = true;
        } else {
          ok = false;
        }
      }
    }
    if (got < 0) ok = false;
  }
  ::close(fd);
  return ok;
}

// Removes the entry `name` of the open folder `parentFd`: a folder with everything
// inside it, anything else (also a symbolic link to a folder) by unlinking it.
bool RemoveEntry(int parentFd, const char* name) {
  struct stat info;
  if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
  int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool inside = RemoveInside(fd);  // closes fd
  return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0 && inside;
}

// Removes every entry of the open folder `folderFd`, then closes it.
bool RemoveInside(int folderFd) {
  DIR* dir = ::fdopendir(folderFd);
  if (dir == nullptr) {
    ::close(folderFd);
    return false;
  }
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.push_back(entry->d_name);
  }
  bool ok = true;
  for (const std::string& name : names) ok = RemoveEntry(::dirfd(dir), name.c_str()) && ok;
  ::closedir(dir);
  return ok;
}

}  // namespace

FileHandle OpenFile(const std::string& path, OpenMode mode) {
  if (FaultDue(FaultSite::kOpen)) {
    errno = EACCES;
    return kNoFile;
  }
  const int stream = mode != OpenMode::kRead ? StreamDescriptorOf(path) : -1;
  if (stream >= 0) {
    // The stream itself: its own position and its appending, never opened anew.
    if (!IsOpenForWriting(stream)) {
      errno = EBADF;
      return kNoFile;
    }
    const int copy = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    return copy < 0 ? kNoFile : static_cast<FileHandle>(copy);
  }
  int fd;
  do {
    fd = ::open(path.c_str(), OpenFlags(mode), 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoFile;
  // A folder opens for reading here, but not on Windows; it is no file to read.
  struct stat info;
  if (mode == OpenMode::kRead && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return kNoFile;
  }
  return static_cast<FileHandle>(fd);
}

OpenFailure LastOpenFailure() {
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return OpenFailure::kMissing;
    case EACCES:
    case EPERM:
      return OpenFailure::kRefused;
    case EMFILE:
    case ENFILE:
      return OpenFailure::kTooManyOpen;
    default:
      return OpenFailure::kOther;
  }
}

std::int64_t ReadFile(FileHandle file, void* buffer, std::size_t n) {
  if (FaultDue(FaultSite::kEndOfFile)) return 0;
  char* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    std::size_t chunk = n - done < kMaxChunk ? n - done : kMaxChunk;
    ssize_t got = ::read(Descriptor(file), bytes + done, chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t SizeOfOpenFile(FileHandle file) {
  struct stat info;
  if (::fstat(Descriptor(file), &info) != 0) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

void ChangeFileIfDue(FileHandle file) {
  if (!FaultDue(FaultSite::kChange)) return;
  // A handle of its own, opened through the process's view of the descriptor, so that
  // the reader's offset stays where it was.
  struct stat info;
  if (::fstat(Descriptor(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 2) return;
  const std::string self = "/proc/self/fd/" + std::to_string(Descriptor(file));
  const int writer = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
  if (writer < 0) return;
  std::vector<char> bytes(static_cast<std::size_t>(info.st_size));
  if (::pread(writer, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
    std::rotate(bytes.begin(), bytes.begin() + 1, bytes.end());
    if (::pwrite(writer, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
      struct timespec times[2] = {info.st_atim, info.st_mtim};
      times[1].tv_sec += 1;
      ::futimens(writer, times);
    }
  }
  ::close(writer);
}

std::int64_t WriteFile(FileHandle file, const void* bytes, std::size_t n) {
  if (FaultDue(FaultSite::kWrite)) {
    errno = ENOSPC;
    return -1;
  }
  if (!WriteAll(Descriptor(file), static_cast<const char*>(bytes), n)) return -1;
  return static_cast<std::int64_t>(n);
}

bool CloseFile(FileHandle file) {
  if (file == kNoFile) return false;
  if (FaultDue(FaultSite::kClose)) {
    // The descriptor is released all the same, as a failing close(2) does.
    ::close(Descriptor(file));
    errno = EIO;
    return false;
  }
  return CloseDescriptor(Descriptor(file));
}

bool PathExists(const std::string& path) {
  struct stat info;
  return StatPath(path, &info);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

PathKind KindOfPath(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info)) return PathKind::kMissing;
  if (S_ISREG(info.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(info.st_mode)) return PathKind::kFolder;
  return PathKind::kOther;
}

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  // As many links as the kernel follows itself before it gives up with ELOOP.
  for (int hop = 0; hop < kMostLinks; ++hop) {
    switch (NextInChain(&current)) {
      case LinkStep::kNoLink:
        return current;
      case LinkStep::kFollowed:
        break;
      case LinkStep::kBroken:
        return "";
    }
  }
  return "";
}

bool NamesOpenStream(const std::string& path, bool* writable) {
  const int fd = StreamDescriptorOf(path);
  if (fd < 0) return false;
  if (writable != nullptr) *writable = IsOpenForWriting(fd);
  return true;
}

bool CreateUniqueFile(const std::string& prefix, std::string* made) {
  std::string pattern = prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkostemp opens with O_CREAT | O_EXCL: an existing name or a link is never used.
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The usual permissions of a new file (read and write as the umask allows), not
  // mkostemp's owner-only ones: this file becomes the user's output.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  made->assign(name.data());
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, bool* otherFileSystem) {
  if (otherFileSystem != nullptr) *otherFileSystem = false;
  if (FaultDue(FaultSite::kRename)) {
    errno = EIO;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (otherFileSystem != nullptr) *otherFileSystem = errno == EXDEV;
  return false;
}

bool CopyPermissions(const std::string& from, const std::string& to) {
  struct stat info;
  if (!StatPath(from, &info)) return false;
  return ::chmod(to.c_str(), info.st_mode & 07777) == 0;
}

bool IsReadableFile(const std::string& path) {
  struct stat info;
  return StatPath(path, &info) && S_ISREG(info.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return StatPath(path, &info) && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::int64_t FileSize(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool GetFileStamp(const std::string& path, FileStamp* stamp) {
  struct stat info;
  if (!StatPath(path, &info)) return false;
  stamp->size = static_cast<std::int64_t>(info.st_size);
  stamp->modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp->modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return true;
}

bool CreateFolder(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR;
}

bool RemoveFolderTreeOnInterrupt(const std::string& path) {
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool inside = RemoveInsideWithoutAllocating(fd, 4);
  return ::rmdir(path.c_str()) == 0 && inside;
}

bool RemoveFolderTree(const std::string& path) {
  if (path.empty()) return false;
  return RemoveEntry(AT_FDCWD, path.c_str()) && !PathExists(path);
}

bool MoveFile(const std::string& from, const std::string& to) {
  if (FaultDue(FaultSite::kRename)) {
    errno = EIO;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  return CopyThenRename(from, to);
}

bool ClearReadOnly(const std::string& path) {
  struct stat info;
  if (!StatPath(path, &info)) return false;
  if ((info.st_mode & S_IWUSR) != 0) return true;
  return ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR) == 0;
}

int GrantFullAccessToCurrentUser(const std::string& path) {
  // POSIX permission bits have no access list to replace.
  errno = ENOTSUP;
  return -1;
}

bool ChangeCurrentFolder(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

bool ListFolder(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return false;
  while (struct dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names->push_back(entry->d_name);
  }
  ::closedir(dir);
  return true;
}

bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* made) {
  std::string pattern = parent;
  if (!pattern.empty() && !EndsInSeparator(pattern)) pattern += '/';
  pattern += prefix + "XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp makes the folder with mode 0700 and fails rather than reuse a name.
  if (::mkdtemp(name.data()) == nullptr) return false;
  made->assign(name.data());
  return true;
}

bool GetFileIdentity(const std::string& path, FileIdentity* identity) {
  struct stat info;
  if (!StatPath(path, &info)) return false;
  identity->volume = static_cast<std::uint64_t>(info.st_dev);
  identity->index = static_cast<std::uint64_t>(info.st_ino);
  return true;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  FileIdentity first;
  FileIdentity second;
  return GetFileIdentity(a, &first) && GetFileIdentity(b, &second) &&
         first.volume == second.volume && first.index == second.index;
}

char PathSeparator() {
  return '/';
}

PathRule NativePathRule() {
  return PathRule::kPosix;
}

bool IsPathTooLong(const std::string& path) {
  struct stat info;
  // The kernel checks the whole length first and each name as it walks to it.
  return !path.empty() && ::lstat(path.c_str(), &info) != 0 && errno == ENAMETOOLONG;
}

}  // namespace plat
