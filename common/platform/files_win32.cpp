// Files and folders on Windows: CreateFileW handles shared for reading and writing,
// ReadFile/WriteFile in chunks that fit a DWORD, identity from the volume serial and
// file index, MoveFileExW, access lists for the current account, and folder walks
// with FindFirstFileW that remove links without entering them.
//
// Paths come in the ANSI code page (932 on the Japanese Windows the suite is made
// for), as the programs take them from their command line. Every call that names a
// file converts its path to UTF-16, makes it a full path ("/" becomes a backslash, a
// relative path is taken from the current folder) and puts the \\?\ prefix before
// a drive or server path, so that paths past the 260 characters of the ANSI calls
// (up to 32,767) work. Device names such as NUL and COM1 keep their own form.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "common/platform/files.h"

// <windows.h> names the ANSI function MoveFile by a macro; ours is plat::MoveFile.
#undef MoveFile

namespace plat {
namespace {

// The largest count handed to one ReadFile or WriteFile call (DWORD counts).
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
// The size of the access list and of the account's identifier, as the writer's
// access change asks for.
constexpr DWORD kAclBytes = 1024;
constexpr DWORD kSidBytes = 1024;

HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

// The longest path the wide calls take, and the longest name of one folder or file.
constexpr std::size_t kLongestPath = 32767;
constexpr std::size_t kLongestName = 255;

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (EndsInSeparator(folder)) return folder + name;
  return folder + "\\" + name;
}

std::wstring JoinWide(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && folder.back() == L'\\') return folder + name;
  return folder + L"\\" + name;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string Narrow(const wchar_t* wide) {
  int n = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string text(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], n, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(n) - 1);
  return text;
}

bool StartsWith(const std::wstring& text, const wchar_t* head) {
  return text.compare(0, std::wcslen(head), head) == 0;
}

// The full form of a path: the current folder before a relative one, each "/" turned
// into a backslash, "." and ".." resolved. Empty when the system cannot make it.
std::wstring FullPathOf(const std::wstring& wide) {
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  DWORD n = ::GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (n == 0 || n >= size) return std::wstring();
  full.resize(n);
  return full;
}

// Collapses runs of separators after the first `keep` characters: a path with the
// prefix is used as it stands, and an empty name in it would be refused.
std::wstring CollapseSeparators(const std::wstring& path, std::size_t keep) {
  std::wstring result = path.substr(0, keep);
  for (std::size_t i = keep; i < path.size(); ++i) {
    if (path[i] == L'\\' && !result.empty() && result.back() == L'\\') continue;
    result += path[i];
  }
  return result;
}

// The name the wide calls get for `path`: the full path with the prefix for a drive
// or server path (\\?\C:\dir\name, \\?\UNC\server\share\name); a device path
// (\\.\NUL, which NUL and COM1 become) or a path that already has the prefix as it is.
std::wstring SystemPath(const std::string& path) {
  std::wstring wide = Widen(path);
  if (wide.empty() || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\")) return wide;
  std::wstring full = FullPathOf(wide);
  if (full.empty() || StartsWith(full, L"\\\\.\\") || StartsWith(full, L"\\\\?\\")) {
    return full.empty() ? wide : full;
  }
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + CollapseSeparators(full.substr(2), 0);
  if (full.size() >= 3 && full[1] == L':') return L"\\\\?\\" + CollapseSeparators(full, 3);
  return full;
}

DWORD AttributesOf(const std::wstring& path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(path.c_str());
}

DWORD AttributesOf(const std::string& path) {
  return AttributesOf(SystemPath(path));
}

bool IsFolderAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The security identifier of the account that runs the program, copied into `sid`.
bool GetCurrentUserSid(std::vector<BYTE>* sid) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  std::vector<BYTE> info(kSidBytes + sizeof(TOKEN_USER));
  DWORD needed = 0;
  BOOL ok = ::GetTokenInformation(token, TokenUser, info.data(), static_cast<DWORD>(info.size()),
                                  &needed);
  ::CloseHandle(token);
  if (!ok) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  DWORD length = ::GetLengthSid(user);
  if (length > kSidBytes) return false;
  sid->resize(length);
  return ::CopySid(length, sid->data(), user) != 0;
}

// A security descriptor whose access list has one entry: full access for the
// current account, inherited by files and folders made inside. The descriptor
// points into `acl`, which must live as long as it is used.
bool BuildCurrentUserDescriptor(SECURITY_DESCRIPTOR* descriptor, std::vector<BYTE>* acl,
                                std::vector<BYTE>* sid) {
  if (!::InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
  acl->assign(kAclBytes, 0);
  PACL list = reinterpret_cast<PACL>(acl->data());
  if (!::InitializeAcl(list, kAclBytes, ACL_REVISION)) return false;
  if (!GetCurrentUserSid(sid)) return false;
  const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  if (!::AddAccessAllowedAceEx(list, ACL_REVISION, inherit, GENERIC_ALL, sid->data())) {
    return false;
  }
  return ::SetSecurityDescriptorDacl(descriptor, TRUE, list, FALSE) != 0;
}

// Deletes a file, clearing its read-only attribute when that is what refused it, as
// POSIX lets the owner of a folder delete a read-only file in it.
bool RemoveOneFile(const std::wstring& path) {
  if (::DeleteFileW(path.c_str())) return true;
  DWORD error = ::GetLastError();
  DWORD attributes = AttributesOf(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    return ::DeleteFileW(path.c_str()) != 0;
  }
  ::SetLastError(error);
  return false;
}

bool RemoveFolderContents(const std::wstring& folder);

// Removes one entry found in a folder walk. A folder that is a link (a junction or
// a symbolic link) is removed as a link; its target is left alone.
bool RemoveFoundEntry(const std::wstring& path, const WIN32_FIND_DATAW& found) {
  bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!folder) return RemoveOneFile(path);
  bool inside = link || RemoveFolderContents(path);
  return ::RemoveDirectoryW(path.c_str()) != 0 && inside;
}

bool IsDotEntry(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The folder's entries are walked in UTF-16, so that a name with no form in the
// ANSI code page is removed too.
bool RemoveFolderContents(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(JoinWide(folder, L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    if (IsDotEntry(found.cFileName)) continue;
    ok = RemoveFoundEntry(JoinWide(folder, found.cFileName), found) && ok;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return ok;
}

// Opens a path with no access asked for, so that a file in use can be examined too.
HANDLE OpenForExamination(const std::string& path, DWORD flags) {
  return ::CreateFileW(SystemPath(path).c_str(), 0,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

// True when one name between separators is longer than a file system takes.
bool HasOverlongName(const std::wstring& path) {
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find(L'\\', begin);
    if (end == std::wstring::npos) end = path.size();
    if (end - begin > kLongestName) return true;
    begin = end + 1;
  }
  return false;
}

// A name part that is new for every call: process, time and a counter.
std::string UniqueNamePart() {
  static LONG counter = 0;
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  unsigned long long mixed =
      static_cast<unsigned long long>(ticks.QuadPart) * 0x9E3779B97F4A7C15ULL;
  mixed ^= static_cast<unsigned long long>(::GetCurrentProcessId()) << 20;
  mixed += static_cast<unsigned long long>(::InterlockedIncrement(&counter));
  char text[24];
  std::snprintf(text, sizeof text, "%012llx", mixed & 0xFFFFFFFFFFFFULL);
  return text;
}

}  // namespace

FileHandle OpenFile(const std::string& path, OpenMode mode) {
  if (FaultDue(FaultSite::kOpen)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return kNoFile;
  }
  DWORD access = mode == OpenMode::kRead ? GENERIC_READ : GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if (mode == OpenMode::kWriteTruncate) disposition = CREATE_ALWAYS;
  if (mode == OpenMode::kWriteAppend) disposition = OPEN_ALWAYS;
  HANDLE file = ::CreateFileW(SystemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNoFile;
  if (mode == OpenMode::kWriteAppend) {
    LARGE_INTEGER zero = {};
    if (!::SetFilePointerEx(file, zero, nullptr, FILE_END)) {
      ::CloseHandle(file);
      return kNoFile;
    }
  }
  return reinterpret_cast<FileHandle>(file);
}

OpenFailure LastOpenFailure() {
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return OpenFailure::kMissing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return OpenFailure::kRefused;
    case ERROR_TOO_MANY_OPEN_FILES:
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
    DWORD got = 0;
    if (!::ReadFile(Handle(file), bytes + done, static_cast<DWORD>(chunk), &got, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t SizeOfOpenFile(FileHandle file) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(Handle(file), &size)) return -1;
  return static_cast<std::int64_t>(size.QuadPart);
}

void ChangeFileIfDue(FileHandle file) {
  if (!FaultDue(FaultSite::kChange)) return;
  // A handle of its own, so that the reader's position stays where it was.
  HANDLE writer = ::ReOpenFile(Handle(file), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (writer == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  FILETIME written;
  if (::GetFileSizeEx(writer, &size) && size.QuadPart >= 2 &&
      static_cast<std::uint64_t>(size.QuadPart) < kMaxChunk &&
      ::GetFileTime(writer, nullptr, nullptr, &written)) {
    std::vector<char> bytes(static_cast<std::size_t>(size.QuadPart));
    const auto count = static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    OVERLAPPED at = {};
    if (::ReadFile(writer, bytes.data(), count, &done, &at) && done == count) {
      std::rotate(bytes.begin(), bytes.begin() + 1, bytes.end());
      at = OVERLAPPED();
      if (::WriteFile(writer, bytes.data(), count, &done, &at) && done == count) {
        ULARGE_INTEGER ticks;
        ticks.LowPart = written.dwLowDateTime;
        ticks.HighPart = written.dwHighDateTime;
        ticks.QuadPart += 10000000;  // one second in steps of 100 nanoseconds
        written.dwLowDateTime = ticks.LowPart;
        written.dwHighDateTime = ticks.HighPart;
        ::SetFileTime(writer, nullptr, nullptr, &written);
      }
    }
  }
  ::CloseHandle(writer);
}

std::int64_t WriteFile(FileHandle file, const void* bytes, std::size_t n) {
  if (FaultDue(FaultSite::kWrite)) {
    ::SetLastError(ERROR_DISK_FULL);
    return -1;
  }
  const char* next = static_cast<const char*>(bytes);
  std::size_t left = n;
  while (left > 0) {
    std::size_t chunk = left < kMaxChunk ? left : kMaxChunk;
    DWORD written = 0;
    if (!::WriteFile(Handle(file), next, static_cast<DWORD>(chunk), &written, nullptr)) return -1;
    if (written == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return -1;
    }
    next += written;
    left -= written;
  }
  return static_cast<std::int64_t>(n);
}

bool CloseFile(FileHandle file) {
  if (file == kNoFile) return false;
  if (FaultDue(FaultSite::kClose)) {
    // The handle is released all the same, as a failing close would.
    ::CloseHandle(Handle(file));
    ::SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return ::CloseHandle(Handle(file)) != 0;
}

bool PathExists(const std::string& path) {
  return AttributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  return IsFolderAttributes(AttributesOf(path));
}

PathKind KindOfPath(const std::string& path) {
  if (path.empty()) return PathKind::kMissing;
  DWORD attributes = AttributesOf(path);
  if (IsFolderAttributes(attributes)) return PathKind::kFolder;
  // Devices (NUL, CON, COM1, pipes) have no attributes of a file on disk; the handle
  // tells what they are.
  HANDLE file = OpenForExamination(path, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    return attributes == INVALID_FILE_ATTRIBUTES ? PathKind::kMissing : PathKind::kRegular;
  }
  DWORD type = ::GetFileType(file);
  ::CloseHandle(file);
  return type == FILE_TYPE_DISK ? PathKind::kRegular : PathKind::kOther;
}

std::string FollowLinks(const std::string& path) {
  return path;
}

bool NamesOpenStream(const std::string& path, bool* writable) {
  // The console's names, alone or in the device namespace ("\\.\CON").
  std::string name = path;
  if (name.size() > 4 && (name.compare(0, 4, "\\\\.\\") == 0 || name.compare(0, 4, "//./") == 0)) {
    name = name.substr(4);
  }
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (name != "CON" && name != "CONOUT$") return false;
  if (writable != nullptr) *writable = true;
  return true;
}

bool CreateUniqueFile(const std::string& prefix, std::string* made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + UniqueNamePart();
    // CREATE_NEW fails on an existing name, so a file is never shared.
    HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      *made = path;
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return false;
}

bool RenameFile(const std::string& from, const std::string& to, bool* otherFileSystem) {
  if (otherFileSystem != nullptr) *otherFileSystem = false;
  if (FaultDue(FaultSite::kRename)) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  if (otherFileSystem != nullptr) *otherFileSystem = ::GetLastError() == ERROR_NOT_SAME_DEVICE;
  return false;
}

bool CopyPermissions(const std::string& from, const std::string& to) {
  // A file made in the output's folder takes that folder's inherited access list.
  return true;
}

bool IsReadableFile(const std::string& path) {
  DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || IsFolderAttributes(attributes)) return false;
  HANDLE file =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool IsExecutableFile(const std::string& path) {
  return IsReadableFile(path);
}

std::int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() ||
      !::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
    return -1;
  }
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
}

bool GetFileStamp(const std::string& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.empty() ||
      !::GetFileAttributesExW(SystemPath(path).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  stamp->size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                          data.nFileSizeLow);
  // The last-write time counts steps of 100 nanoseconds since 1601.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;
  stamp->modifiedSeconds = static_cast<std::int64_t>(ticks / 10000000);
  stamp->modifiedNanoseconds = static_cast<std::int64_t>(ticks % 10000000 * 100);
  return true;
}

bool CreateFolder(const std::string& path) {
  return ::CreateDirectoryW(SystemPath(path).c_str(), nullptr) != 0;
}

bool RemoveFile(const std::string& path) {
  if (RemoveOneFile(SystemPath(path))) return true;
  DWORD error = ::GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RemoveFolderTree(const std::string& path) {
  std::wstring folder = SystemPath(path);
  DWORD attributes = AttributesOf(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!IsFolderAttributes(attributes)) return RemoveOneFile(folder);
  bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  bool inside = link || RemoveFolderContents(folder);
  return ::RemoveDirectoryW(folder.c_str()) != 0 && inside;
}

bool RemoveFolderTreeOnInterrupt(const std::string& path) {
  // The console control handler runs on a thread of its own, which may allocate.
  return RemoveFolderTree(path);
}

bool MoveFile(const std::string& from, const std::string& to) {
  if (FaultDue(FaultSite::kRename)) {
    ::SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return ::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool ClearReadOnly(const std::string& path) {
  std::wstring file = SystemPath(path);
  DWORD attributes = AttributesOf(file);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return true;
  DWORD cleared = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  if (cleared == 0) cleared = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(file.c_str(), cleared) != 0;
}

int GrantFullAccessToCurrentUser(const std::string& path) {
  SECURITY_DESCRIPTOR descriptor;
  std::vector<BYTE> acl;
  std::vector<BYTE> sid;
  if (!BuildCurrentUserDescriptor(&descriptor, &acl, &sid)) return -1;
  if (!::SetFileSecurityW(SystemPath(path).c_str(), DACL_SECURITY_INFORMATION, &descriptor)) {
    return -1;
  }
  return 0;
}

bool ChangeCurrentFolder(const std::string& path) {
  // The current folder takes no prefixed path; it is set as given.
  return ::SetCurrentDirectoryW(Widen(path).c_str()) != 0;
}

bool ListFolder(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  if (!IsFolder(path)) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(JoinWide(SystemPath(path), L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (!IsDotEntry(found.cFileName)) names->push_back(Narrow(found.cFileName));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return true;
}

bool MakePrivateFolder(const std::string& parent, const std::string& prefix, std::string* made) {
  SECURITY_DESCRIPTOR descriptor;
  std::vector<BYTE> acl;
  std::vector<BYTE> sid;
  if (!BuildCurrentUserDescriptor(&descriptor, &acl, &sid)) return false;
  // Protected: the folder does not take the entries of the folder it is made in.
  if (!::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return false;
  }
  SECURITY_ATTRIBUTES security = {sizeof security, &descriptor, FALSE};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = JoinPath(parent, prefix + UniqueNamePart());
    // CreateDirectoryW fails on an existing name, so a folder is never shared.
    if (::CreateDirectoryW(SystemPath(path).c_str(), &security)) {
      *made = path;
      return true;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

bool GetFileIdentity(const std::string& path, FileIdentity* identity) {
  if (path.empty()) return false;
  // No access is asked for: the attributes can be read even from a file in use.
  HANDLE file = OpenForExamination(path, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  if (!ok) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  FileIdentity first;
  FileIdentity second;
  return GetFileIdentity(a, &first) && GetFileIdentity(b, &second) &&
         first.volume == second.volume && first.index == second.index;
}

char PathSeparator() {
  return '\\';
}

PathRule NativePathRule() {
  return PathRule::kWindows;
}

bool IsPathTooLong(const std::string& path) {
  std::wstring full = SystemPath(path);
  if (full.size() > kLongestPath || HasOverlongName(full)) return true;
  return AttributesOf(full) == INVALID_FILE_ATTRIBUTES &&
         ::GetLastError() == ERROR_FILENAME_EXCED_RANGE;
}

}  // namespace plat
