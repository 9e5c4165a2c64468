// Tests of the platform layer. They run natively and, for the Windows build, under
// Wine with code page 932; the few expectations that differ by platform are chosen
// by kWindows. Child processes are the small helper tw_exitwith beside this test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/mapping.h"
#include "common/platform/memory.h"
#include "common/platform/process.h"
#include "common/platform/registry.h"
#include "tests/support/testsupport.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

using twtest::ReadFileBytes;
using twtest::TempFolder;
using twtest::WriteFileBytes;

// Clears every fault plan when a test ends, whatever it did.
class FaultFree : public ::testing::Test {
 protected:
  void TearDown() override {
    for (plat::FaultSite site :
         {plat::FaultSite::kOpen, plat::FaultSite::kWrite, plat::FaultSite::kClose,
          plat::FaultSite::kRename, plat::FaultSite::kEndOfFile, plat::FaultSite::kMap}) {
      plat::FailNthCall(site, 0);
    }
  }
};

std::string HelperPath() {
  const std::string& own = plat::OwnProgramPath();
  return own.substr(0, own.find_last_of("/\\") + 1) + "tw_exitwith" + plat::ExecutableSuffix();
}

// Runs tw_exitwith with the arguments through RunProgram (argv and command line).
twtest::RunResult RunHelper(const std::vector<std::string>& args,
                            const std::string& stdinPath = "") {
  return twtest::RunProgram(HelperPath(), args, stdinPath);
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// ---- Files: contents ----

TEST(PlatformFiles, WriteThenReadGivesTheSameBytes) {
  TempFolder dir;
  std::string path = dir.File("data.bin");
  std::string bytes = Bytes({'a', 0x00, 0x0D, 0x0A, 0xFF, 0x82, 0xA0, 0x0A});
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kWriteTruncate);
  ASSERT_NE(file, plat::kNoFile);
  EXPECT_EQ(plat::WriteFile(file, bytes.data(), bytes.size()), 8);
  EXPECT_EQ(plat::WriteFile(file, bytes.data(), 0), 0);
  EXPECT_TRUE(plat::CloseFile(file));
  EXPECT_EQ(plat::FileSize(path), 8);

  file = plat::OpenFile(path, plat::OpenMode::kRead);
  ASSERT_NE(file, plat::kNoFile);
  char buffer[5];
  EXPECT_EQ(plat::ReadFile(file, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), bytes.substr(0, 5));
  EXPECT_EQ(plat::ReadFile(file, buffer, 5), 3);
  EXPECT_EQ(std::string(buffer, 3), bytes.substr(5));
  EXPECT_EQ(plat::ReadFile(file, buffer, 5), 0);
  EXPECT_TRUE(plat::CloseFile(file));
}

TEST(PlatformFiles, TruncateModeReplacesAndAppendModeExtends) {
  TempFolder dir;
  std::string path = dir.File("out.txt");
  WriteFileBytes(path, "a long first content");
  WriteFileBytes(path, "short");
  EXPECT_EQ(ReadFileBytes(path), "short");

  for (const char* piece : {"+one", "+two"}) {
    plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kWriteAppend);
    ASSERT_NE(file, plat::kNoFile);
    EXPECT_EQ(plat::WriteFile(file, piece, 4), 4);
    EXPECT_TRUE(plat::CloseFile(file));
  }
  EXPECT_EQ(ReadFileBytes(path), "short+one+two");

  std::string fresh = dir.File("fresh.txt");
  plat::FileHandle file = plat::OpenFile(fresh, plat::OpenMode::kWriteAppend);
  ASSERT_NE(file, plat::kNoFile);
  EXPECT_EQ(plat::WriteFile(file, "new", 3), 3);
  EXPECT_TRUE(plat::CloseFile(file));
  EXPECT_EQ(ReadFileBytes(fresh), "new");
}

TEST(PlatformFiles, AFileOpenForReadingCanBeWrittenByAnother) {
  TempFolder dir;
  std::string path = dir.File("shared.txt");
  WriteFileBytes(path, "old");
  plat::FileHandle reader = plat::OpenFile(path, plat::OpenMode::kRead);
  ASSERT_NE(reader, plat::kNoFile);
  plat::FileHandle writer = plat::OpenFile(path, plat::OpenMode::kWriteAppend);
  ASSERT_NE(writer, plat::kNoFile);
  EXPECT_EQ(plat::WriteFile(writer, "new", 3), 3);
  EXPECT_TRUE(plat::CloseFile(writer));
  char buffer[16];
  EXPECT_EQ(plat::ReadFile(reader, buffer, sizeof buffer), 6);
  EXPECT_TRUE(plat::CloseFile(reader));
}

TEST(PlatformFiles, MissingFilesAndFoldersAreReportedAsSuch) {
  TempFolder dir;
  std::string missing = dir.File("missing.txt");
  EXPECT_EQ(plat::OpenFile(missing, plat::OpenMode::kRead), plat::kNoFile);
  EXPECT_EQ(plat::OpenFile(dir.File("no") + twtest::Sep() + "x", plat::OpenMode::kWriteTruncate),
            plat::kNoFile);
  EXPECT_FALSE(plat::PathExists(missing));
  EXPECT_FALSE(plat::IsReadableFile(missing));
  EXPECT_EQ(plat::FileSize(missing), -1);
  EXPECT_TRUE(plat::RemoveFile(missing));
  EXPECT_FALSE(plat::IsFolder(missing));
}

TEST(PlatformFiles, KindsOfPathsAreTold) {
  TempFolder dir;
  std::string file = dir.File("f.txt");
  WriteFileBytes(file, "x");
  std::string sub = dir.File("sub");
  ASSERT_TRUE(plat::CreateFolder(sub));
  EXPECT_FALSE(plat::CreateFolder(sub));

  EXPECT_TRUE(plat::PathExists(file));
  EXPECT_TRUE(plat::PathExists(sub));
  EXPECT_TRUE(plat::IsFolder(sub));
  EXPECT_FALSE(plat::IsFolder(file));
  EXPECT_TRUE(plat::IsReadableFile(file));
  EXPECT_FALSE(plat::IsReadableFile(sub));
  EXPECT_FALSE(plat::IsExecutableFile(sub));
  EXPECT_EQ(plat::OpenFile(sub, plat::OpenMode::kRead), plat::kNoFile);
  EXPECT_EQ(plat::IsExecutableFile(file), kWindows);  // Windows: any readable file
  EXPECT_TRUE(plat::IsExecutableFile(HelperPath()));
}

// The names of the program's own open streams, and names that are none.
TEST(PlatformFiles, NamesOfOpenStreamsAreTold) {
  TempFolder dir;
  WriteFileBytes(dir.File("plain.txt"), "x");
  EXPECT_FALSE(plat::NamesOpenStream(dir.File("plain.txt")));
  EXPECT_FALSE(plat::NamesOpenStream(dir.File("missing.txt")));
#ifdef _WIN32
  for (const char* name : {"CON", "con", "CONOUT$", "\\\\.\\CON"}) {
    bool writable = false;
    EXPECT_TRUE(plat::NamesOpenStream(name, &writable)) << name;
    EXPECT_TRUE(writable) << name;
  }
  EXPECT_FALSE(plat::NamesOpenStream("CONX"));
  EXPECT_FALSE(plat::NamesOpenStream("NUL"));
#else
  // Standard error is open for writing in every test run; a file opened read-only
  // is a stream that takes no output, and a number with nothing open is no stream.
  for (const char* name : {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2", "/dev//fd/./2"}) {
    bool writable = false;
    EXPECT_TRUE(plat::NamesOpenStream(name, &writable)) << name;
    EXPECT_TRUE(writable) << name;
  }
  std::filesystem::create_symlink("/dev/stderr", dir.File("err-link"));
  EXPECT_TRUE(plat::NamesOpenStream(dir.File("err-link")));
  const int reading = ::open(dir.File("plain.txt").c_str(), O_RDONLY);
  ASSERT_GE(reading, 0);
  bool writable = true;
  EXPECT_TRUE(plat::NamesOpenStream("/dev/fd/" + std::to_string(reading), &writable));
  EXPECT_FALSE(writable);
  EXPECT_EQ(plat::OpenFile("/dev/fd/" + std::to_string(reading), plat::OpenMode::kWriteExisting),
            plat::kNoFile);
  ::close(reading);
  EXPECT_FALSE(plat::NamesOpenStream("/dev/fd/" + std::to_string(reading)));
  EXPECT_FALSE(plat::NamesOpenStream("/dev/fd/1x"));
  EXPECT_FALSE(plat::NamesOpenStream("/dev/null"));
#endif
}

// A stream opened for writing is the stream itself: what is written goes on where the
// stream stands, and a truncating open cuts nothing.
#ifndef _WIN32
TEST(PlatformFiles, AnOpenStreamIsWrittenWhereItStands) {
  TempFolder dir;
  const int held = ::open(dir.File("held.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::write(held, "before ", 7), 7);
  plat::FileHandle file =
      plat::OpenFile("/proc/self/fd/" + std::to_string(held), plat::OpenMode::kWriteTruncate);
  ASSERT_NE(file, plat::kNoFile);
  EXPECT_EQ(plat::WriteFile(file, "result", 6), 6);
  EXPECT_TRUE(plat::CloseFile(file));
  ASSERT_EQ(::write(held, " after", 6), 6);
  ::close(held);
  EXPECT_EQ(ReadFileBytes(dir.File("held.txt")), "before result after");
}
#endif

TEST(PlatformFiles, ListFolderNamesTheEntries) {
  TempFolder dir;
  WriteFileBytes(dir.File("b.txt"), "");
  WriteFileBytes(dir.File("a.txt"), "");
  ASSERT_TRUE(plat::CreateFolder(dir.File("c")));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "b.txt", "c"}));
  std::vector<std::string> names;
  EXPECT_FALSE(plat::ListFolder(dir.File("none"), &names));
}

TEST(PlatformFiles, RemoveFileDeletesAnExistingFile) {
  TempFolder dir;
  std::string path = dir.File("gone.txt");
  WriteFileBytes(path, "x");
  EXPECT_TRUE(plat::RemoveFile(path));
  EXPECT_FALSE(plat::PathExists(path));
}

// ---- Files: identity ----

TEST(PlatformFiles, IdentityFollowsTheFileNotTheSpelling) {
  TempFolder dir;
  std::string path = dir.File("in.csv");
  std::string other = dir.File("other.csv");
  WriteFileBytes(path, "1\n");
  WriteFileBytes(other, "1\n");
  std::string dotted = dir.path() + twtest::Sep() + "." + twtest::Sep() + "in.csv";
  std::string viaParent =
      dir.path() + twtest::Sep() + "sub" + twtest::Sep() + ".." + twtest::Sep() + "in.csv";
  ASSERT_TRUE(plat::CreateFolder(dir.File("sub")));

  EXPECT_TRUE(plat::IsSameFile(path, path));
  EXPECT_TRUE(plat::IsSameFile(path, dotted));
  EXPECT_TRUE(plat::IsSameFile(path, viaParent));
  EXPECT_FALSE(plat::IsSameFile(path, other));
  EXPECT_FALSE(plat::IsSameFile(path, dir.File("missing.csv")));
  EXPECT_FALSE(plat::IsSameFile(dir.File("missing.csv"), dir.File("missing.csv")));
  if (kWindows) {
    EXPECT_TRUE(plat::IsSameFile(path, dir.File("IN.CSV")));
  }

  plat::FileIdentity a;
  plat::FileIdentity b;
  ASSERT_TRUE(plat::GetFileIdentity(path, &a));
  ASSERT_TRUE(plat::GetFileIdentity(other, &b));
  EXPECT_EQ(a.volume, b.volume);
  EXPECT_NE(a.index, b.index);
}

TEST(PlatformFiles, IdentityStaysWithAFileThatIsMoved) {
  TempFolder dir;
  std::string before = dir.File("before.txt");
  std::string after = dir.File("after.txt");
  WriteFileBytes(before, "x");
  plat::FileIdentity first;
  plat::FileIdentity second;
  ASSERT_TRUE(plat::GetFileIdentity(before, &first));
  ASSERT_TRUE(plat::MoveFile(before, after));
  ASSERT_TRUE(plat::GetFileIdentity(after, &second));
  EXPECT_EQ(first.volume, second.volume);
  EXPECT_EQ(first.index, second.index);
}

// ---- Files: moving and removing ----

TEST(PlatformFiles, MoveFileReplacesTheTarget) {
  TempFolder dir;
  std::string from = dir.File("run.000");
  std::string to = dir.File("out.csv");
  WriteFileBytes(from, "sorted");
  WriteFileBytes(to, "old output that is longer");
  EXPECT_TRUE(plat::MoveFile(from, to));
  EXPECT_EQ(ReadFileBytes(to), "sorted");
  EXPECT_FALSE(plat::PathExists(from));

  ASSERT_TRUE(plat::CreateFolder(dir.File("sub")));
  std::string inSub = dir.File("sub") + twtest::Sep() + "moved.csv";
  EXPECT_TRUE(plat::MoveFile(to, inSub));
  EXPECT_EQ(ReadFileBytes(inSub), "sorted");

  EXPECT_FALSE(plat::MoveFile(dir.File("missing"), to));
  EXPECT_FALSE(plat::PathExists(to));
}

// Both removals: the ordinary one and the one an interrupt handler uses, which
// allocates nothing and must still see every entry of a folder larger than one read.
TEST(PlatformFiles, RemoveFolderTreeRemovesNestedContent) {
  for (bool (*remove)(const std::string&) :
       {&plat::RemoveFolderTree, &plat::RemoveFolderTreeOnInterrupt}) {
    TempFolder dir;
    std::string top = dir.File("tree");
    std::string sep(1, twtest::Sep());
    ASSERT_TRUE(plat::CreateFolder(top));
    ASSERT_TRUE(plat::CreateFolder(top + sep + "a"));
    ASSERT_TRUE(plat::CreateFolder(top + sep + "a" + sep + "b"));
    ASSERT_TRUE(plat::CreateFolder(top + sep + "empty"));
    WriteFileBytes(top + sep + "one.txt", "1");
    WriteFileBytes(top + sep + "a" + sep + "two.txt", "2");
    WriteFileBytes(top + sep + "a" + sep + "b" + sep + "three.txt", "3");
    for (int i = 0; i < 300; ++i) {
      WriteFileBytes(top + sep + "run-with-a-long-name-" + std::to_string(i) + ".000", "r");
    }
    WriteFileBytes(dir.File("beside.txt"), "stays");

    EXPECT_TRUE(remove(top));
    EXPECT_FALSE(plat::PathExists(top));
    EXPECT_EQ(ReadFileBytes(dir.File("beside.txt")), "stays");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"beside.txt"});
  }
}

TEST(PlatformFiles, GrantFullAccessFailsOnAMissingFile) {
  TempFolder dir;
  EXPECT_EQ(plat::GrantFullAccessToCurrentUser(dir.File("missing.txt")), -1);
  std::string path = dir.File("present.txt");
  WriteFileBytes(path, "x");
  // Only Windows has access lists to replace; elsewhere the call reports failure.
  EXPECT_EQ(plat::GrantFullAccessToCurrentUser(path), kWindows ? 0 : -1);
  EXPECT_TRUE(plat::ClearReadOnly(path));
  WriteFileBytes(path, "still writable");
  EXPECT_EQ(ReadFileBytes(path), "still writable");
}

// ---- Files: private folders ----

TEST(PlatformFiles, MakePrivateFolderMakesNewUniqueFolders) {
  TempFolder dir;
  std::string first;
  std::string second;
  ASSERT_TRUE(plat::MakePrivateFolder(dir.path(), "tw-", &first));
  ASSERT_TRUE(plat::MakePrivateFolder(dir.path() + twtest::Sep(), "tw-", &second));
  EXPECT_NE(first, second);
  EXPECT_TRUE(plat::IsFolder(first));
  EXPECT_TRUE(plat::IsFolder(second));
  EXPECT_EQ(first.rfind(dir.File("tw-"), 0), 0u) << first;
  EXPECT_EQ(second.rfind(dir.File("tw-"), 0), 0u) << second;

  // The owner may work inside it.
  std::string inside = first + twtest::Sep() + "run.000";
  WriteFileBytes(inside, "data");
  EXPECT_EQ(ReadFileBytes(inside), "data");

  std::string none;
  EXPECT_FALSE(plat::MakePrivateFolder(dir.File("missing"), "tw-", &none));
}

// ---- Path bytes ----

constexpr plat::PathRule kWindowsRule = plat::PathRule::kWindows;
constexpr plat::PathRule kPosixRule = plat::PathRule::kPosix;

// The lead bytes of Shift_JIS, spelled here apart from the code under test.
bool IsListedLeadByte(int byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(PlatformPathBytes, EveryLeadByteTakesTheByteAfterIt) {
  for (int byte = 1; byte < 256; ++byte) {
    const bool lead = IsListedLeadByte(byte);
    const char c = static_cast<char>(byte);
    const char backslashes[] = {c, '\\', '\\', '\0'};
    const char slash[] = {c, '/', '\0'};
    // After a lead byte, "\\" is the trail byte of one character; the next one is a
    // character of its own again.
    EXPECT_EQ(plat::IsCharacterStartAt(backslashes, 1, kWindowsRule), !lead) << byte;
    EXPECT_EQ(plat::IsSeparatorAt(backslashes, 1, kWindowsRule), !lead) << byte;
    EXPECT_TRUE(plat::IsSeparatorAt(backslashes, 2, kWindowsRule)) << byte;
    EXPECT_EQ(plat::IsSeparatorAt(slash, 1, kWindowsRule), !lead) << byte;
    EXPECT_EQ(plat::EndsInSeparator(std::string(backslashes, 2), kWindowsRule), !lead) << byte;
    // UTF-8: every "/" separates, "\\" never does.
    EXPECT_TRUE(plat::IsSeparatorAt(slash, 1, kPosixRule)) << byte;
    EXPECT_FALSE(plat::IsSeparatorAt(backslashes, 1, kPosixRule)) << byte;
    if (!lead) continue;
    // Characters pair from the start: L L "\\" is one character and a separator,
    // L L L "\\" ends in a character whose trail byte is "\\".
    const char pair[] = {c, c, '\\', '\0'};
    const char three[] = {c, c, c, '\\', '\0'};
    EXPECT_TRUE(plat::IsSeparatorAt(pair, 2, kWindowsRule)) << byte;
    EXPECT_FALSE(plat::IsSeparatorAt(three, 3, kWindowsRule)) << byte;
    EXPECT_FALSE(plat::IsCharacterStartAt(three, 3, kWindowsRule)) << byte;
  }
}

TEST(PlatformPathBytes, FoldersEndingInTrailByteCharactersNeedTheirSeparator) {
  for (const char* c : {"\x95\x5C", "\x83\x5C", "\x94\x5C", "\x8F\x5C", "\x97\x5C"}) {
    const std::string folder = std::string("C:\\data\\wk ") + c;
    EXPECT_FALSE(plat::EndsInSeparator(folder, kWindowsRule)) << folder;
    EXPECT_TRUE(plat::EndsInSeparator(folder + "\\", kWindowsRule)) << folder;
    EXPECT_TRUE(plat::EndsInSeparator(folder + "/", kWindowsRule)) << folder;
  }
  EXPECT_FALSE(plat::EndsInSeparator("", kWindowsRule));
  EXPECT_TRUE(plat::EndsInSeparator("/tmp/", kPosixRule));
  EXPECT_FALSE(plat::EndsInSeparator("C:\\tmp\\", kPosixRule));
  EXPECT_EQ(plat::NativePathRule(), kWindows ? kWindowsRule : kPosixRule);
}

// A private folder is made inside a folder whose name ends in 表 or ソ (0x5C last in
// CP932), with or without a separator after it, and never beside it.
TEST(PlatformFiles, PrivateFoldersGoInsideAFolderEndingInATrailByte) {
  TempFolder dir;
  for (const std::string& c : twtest::TrailByteCharacters()) {
    const std::string parent = dir.File("wk " + c);
    ASSERT_TRUE(plat::CreateFolder(parent)) << parent;
    for (const std::string& given : {parent, parent + twtest::Sep()}) {
      std::string made;
      ASSERT_TRUE(plat::MakePrivateFolder(given, "tw-", &made)) << given;
      EXPECT_EQ(made.rfind(parent + twtest::Sep() + "tw-", 0), 0u) << made;
      std::vector<std::string> inside;
      ASSERT_TRUE(plat::ListFolder(parent, &inside));
      EXPECT_EQ(inside.size(), 1u) << given;
      WriteFileBytes(made + twtest::Sep() + "run.000", "r");
      EXPECT_TRUE(plat::RemoveFolderTree(made));
      ASSERT_TRUE(plat::ListFolder(parent, &inside));
      EXPECT_TRUE(inside.empty()) << given;
    }
  }
  // Nothing was made beside the folders.
  EXPECT_EQ(dir.Entries().size(), twtest::TrailByteCharacters().size());
}

// The name of level `level` of a deep chain: 100 characters, one of them 表, whose
// second byte in CP932 is 0x5C.
std::string DeepName(int level) {
  return std::to_string(level) + (kWindows ? "\x95\x5C" : "\xE8\xA1\xA8") + std::string(97, 'd');
}

// A chain of folders deeper than `length` characters under `top`, made on the way.
std::string MakeDeepFolder(const std::string& top, std::size_t length) {
  std::string path = top;
  for (int level = 0; path.size() < length; ++level) {
    path += twtest::Sep() + DeepName(level);
    if (!plat::CreateFolder(path)) return std::string();
  }
  return path;
}

// Paths of 300 and 1,000 characters work for every file operation of the layer
// (Windows opens them past its 260 characters through the wide calls).
TEST(PlatformFiles, LongPathsWorkForEveryOperation) {
  for (std::size_t length : {300u, 1000u}) {
    TempFolder dir;
    const std::string deep = MakeDeepFolder(dir.path(), length);
    ASSERT_FALSE(deep.empty()) << length;
    const std::string file = deep + twtest::Sep() + "file.txt";
    WriteFileBytes(file, "long");
    EXPECT_EQ(ReadFileBytes(file), "long");
    EXPECT_TRUE(plat::IsFolder(deep));
    EXPECT_TRUE(plat::IsReadableFile(file));
    EXPECT_EQ(plat::KindOfPath(file), plat::PathKind::kRegular);
    EXPECT_EQ(plat::FileSize(file), 4);
    EXPECT_FALSE(plat::IsPathTooLong(file));
    const std::string moved = deep + twtest::Sep() + "moved.txt";
    EXPECT_TRUE(plat::RenameFile(file, moved));
    EXPECT_TRUE(plat::MoveFile(moved, file));
    EXPECT_TRUE(plat::IsSameFile(file, deep + twtest::Sep() + "." + twtest::Sep() + "file.txt"));
    std::string unique;
    EXPECT_TRUE(plat::CreateUniqueFile(deep + twtest::Sep() + "u-", &unique));
    EXPECT_TRUE(plat::RemoveFile(unique));
    EXPECT_TRUE(plat::ClearReadOnly(file));
    std::string made;
    ASSERT_TRUE(plat::MakePrivateFolder(deep, "tw-", &made));
    std::vector<std::string> names;
    ASSERT_TRUE(plat::ListFolder(deep, &names));
    EXPECT_EQ(names.size(), 2u);
    // The whole chain goes with its top folder.
    const std::string top = dir.File(DeepName(0));
    EXPECT_TRUE(plat::RemoveFolderTree(top));
    EXPECT_FALSE(plat::PathExists(file));
    EXPECT_TRUE(dir.Entries().empty());
  }
}

TEST(PlatformFiles, OnlyPathsTheSystemRefusesForTheirLengthAreTooLong) {
  TempFolder dir;
  EXPECT_FALSE(plat::IsPathTooLong(dir.File("missing.txt")));
  EXPECT_FALSE(plat::IsPathTooLong(dir.File("missing") + twtest::Sep() + "x.txt"));
  // No file system takes a name of 300 characters.
  EXPECT_TRUE(plat::IsPathTooLong(dir.File(std::string(300, 'n'))));
  EXPECT_TRUE(plat::IsPathTooLong(dir.File(std::string(300, 'n')) + twtest::Sep() + "x.txt"));
  WriteFileBytes(dir.File("present.txt"), "x");
  EXPECT_FALSE(plat::IsPathTooLong(dir.File("present.txt")));
}

// ---- Fault seam ----

using PlatformFaults = FaultFree;

TEST_F(PlatformFaults, TheNthWriteFailsAndOnlyThatOne) {
  TempFolder dir;
  plat::FileHandle file = plat::OpenFile(dir.File("f.txt"), plat::OpenMode::kWriteTruncate);
  ASSERT_NE(file, plat::kNoFile);
  plat::FailNthCall(plat::FaultSite::kWrite, 3);
  EXPECT_EQ(plat::WriteFile(file, "a", 1), 1);
  EXPECT_EQ(plat::WriteFile(file, "b", 1), 1);
  EXPECT_EQ(plat::WriteFile(file, "c", 1), -1);
  EXPECT_EQ(plat::WriteFile(file, "d", 1), 1);
  EXPECT_TRUE(plat::CloseFile(file));
  EXPECT_EQ(ReadFileBytes(dir.File("f.txt")), "abd");
}

TEST_F(PlatformFaults, EachKindOfCallCanBeMadeToFail) {
  TempFolder dir;
  std::string path = dir.File("f.txt");
  WriteFileBytes(path, "content");

  plat::FailNthCall(plat::FaultSite::kOpen, 1);
  EXPECT_EQ(plat::OpenFile(path, plat::OpenMode::kRead), plat::kNoFile);
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  EXPECT_NE(file, plat::kNoFile);

  plat::FailNthCall(plat::FaultSite::kClose, 1);
  EXPECT_FALSE(plat::CloseFile(file));

  plat::FailNthCall(plat::FaultSite::kRename, 1);
  EXPECT_FALSE(plat::MoveFile(path, dir.File("g.txt")));
  EXPECT_EQ(ReadFileBytes(path), "content");
  EXPECT_TRUE(plat::MoveFile(path, dir.File("g.txt")));
}

// An "eof" fault is a read that finds the end of the file at once, as if the file had
// been cut short: the second read here ends early, the third goes on where the
// first stopped.
TEST_F(PlatformFaults, AnEndOfFileFaultEndsOneReadEarly) {
  TempFolder dir;
  std::string path = dir.File("f.txt");
  WriteFileBytes(path, "abcdef");
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  ASSERT_NE(file, plat::kNoFile);
  plat::FailNthCall(plat::FaultSite::kEndOfFile, 2);
  char bytes[4] = {};
  EXPECT_EQ(plat::ReadFile(file, bytes, 2), 2);
  EXPECT_EQ(plat::ReadFile(file, bytes, 2), 0);
  EXPECT_EQ(plat::ReadFile(file, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "cdef");
  EXPECT_TRUE(plat::CloseFile(file));
}

// A "change" rewrites the file of the Nth read of a sort's input in place: the same
// bytes moved on by one, the same size, a later change time, so that its stamp
// differs. The reader's position stays where it was.
TEST_F(PlatformFaults, AChangeFaultRewritesTheFileInPlaceAndItsStampShowsIt) {
  TempFolder dir;
  std::string path = dir.File("f.txt");
  WriteFileBytes(path, "abcdef");
  plat::FileStamp before;
  ASSERT_TRUE(plat::GetFileStamp(path, &before));
  plat::FileStamp again;
  ASSERT_TRUE(plat::GetFileStamp(path, &again));
  EXPECT_TRUE(before == again);
  EXPECT_EQ(before.size, 6);
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  ASSERT_NE(file, plat::kNoFile);
  plat::FailNthCall(plat::FaultSite::kChange, 2);
  char bytes[4] = {};
  EXPECT_EQ(plat::ReadFile(file, bytes, 2), 2);
  plat::ChangeFileIfDue(file);  // the first: not due
  EXPECT_EQ(ReadFileBytes(path), "abcdef");
  plat::ChangeFileIfDue(file);  // the second rewrites
  EXPECT_EQ(ReadFileBytes(path), "bcdefa");
  EXPECT_EQ(plat::ReadFile(file, bytes, 4), 4);
  EXPECT_EQ(std::string(bytes, 4), "defa");
  EXPECT_TRUE(plat::CloseFile(file));
  plat::FileStamp after;
  ASSERT_TRUE(plat::GetFileStamp(path, &after));
  EXPECT_EQ(after.size, 6);
  EXPECT_TRUE(after != before);
  EXPECT_FALSE(plat::GetFileStamp(dir.File("missing.txt"), &after));
}

TEST_F(PlatformFaults, AClearedPlanFailsNothing) {
  TempFolder dir;
  plat::FailNthCall(plat::FaultSite::kWrite, 1);
  plat::FailNthCall(plat::FaultSite::kWrite, 0);
  plat::FileHandle file = plat::OpenFile(dir.File("f.txt"), plat::OpenMode::kWriteTruncate);
  ASSERT_NE(file, plat::kNoFile);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plat::WriteFile(file, "x", 1), 1);
  EXPECT_TRUE(plat::CloseFile(file));
}

TEST_F(PlatformFaults, ThePlanFromTheEnvironmentFailsAndIsLogged) {
  TempFolder dir;
  std::string log = dir.File("faults.log");
  {
    twtest::ScopedEnv fault("TARNWICK_FAULT", "write:2");
    twtest::ScopedEnv faultLog("TARNWICK_FAULT_LOG", log);
    plat::LoadFaultPlanFromEnvironment();
  }
  plat::FileHandle file = plat::OpenFile(dir.File("f.txt"), plat::OpenMode::kWriteTruncate);
  ASSERT_NE(file, plat::kNoFile);
  EXPECT_EQ(plat::WriteFile(file, "a", 1), 1);
  EXPECT_EQ(plat::WriteFile(file, "b", 1), -1);
  EXPECT_EQ(plat::WriteFile(file, "c", 1), 1);
  EXPECT_TRUE(plat::CloseFile(file));
  EXPECT_EQ(ReadFileBytes(log), "write 2\n");

  // Loading again without the variables clears the plan and the log.
  plat::LoadFaultPlanFromEnvironment();
  file = plat::OpenFile(dir.File("f.txt"), plat::OpenMode::kWriteTruncate);
  ASSERT_NE(file, plat::kNoFile);
  EXPECT_EQ(plat::WriteFile(file, "a", 1), 1);
  EXPECT_EQ(plat::WriteFile(file, "b", 1), 1);
  EXPECT_TRUE(plat::CloseFile(file));
  EXPECT_EQ(ReadFileBytes(log), "write 2\n");
}

TEST_F(PlatformFaults, MalformedPlansAreIgnored) {
  TempFolder dir;
  for (const char* text : {"write", "write:", "write:x", "seek:1", ":1", "write:1x"}) {
    twtest::ScopedEnv fault("TARNWICK_FAULT", text);
    plat::LoadFaultPlanFromEnvironment();
    plat::FileHandle file = plat::OpenFile(dir.File("f.txt"), plat::OpenMode::kWriteTruncate);
    ASSERT_NE(file, plat::kNoFile) << text;
    EXPECT_EQ(plat::WriteFile(file, "a", 1), 1) << text;
    EXPECT_TRUE(plat::CloseFile(file)) << text;
  }
  plat::LoadFaultPlanFromEnvironment();
}

// ---- Processes ----

TEST(PlatformProcess, ExitStatusesComeBackSigned) {
  struct Case {
    const char* argument;
    int status;
  };
  const Case cases[] = {{"0", 0}, {"3", 3}, {"1", 1}, {"-1", -1}, {"200", 200}};
  for (const Case& c : cases) {
    std::vector<std::string> words = {HelperPath(), c.argument};
    std::string line = "\"" + HelperPath() + "\" " + c.argument;
    EXPECT_EQ(plat::StartAndWait(words, line), c.status) << c.argument;
  }
}

TEST(PlatformProcess, AProgramThatCannotStartGivesMinusOne) {
  TempFolder dir;
  std::string missing = dir.File("missing") + plat::ExecutableSuffix();
  EXPECT_EQ(plat::StartAndWait({missing, "0"}, "\"" + missing + "\" 0"), -1);
  std::string notProgram = dir.File("text") + plat::ExecutableSuffix();
  WriteFileBytes(notProgram, "this is not a program\n");
  EXPECT_EQ(plat::StartAndWait({notProgram}, "\"" + notProgram + "\""), -1);
  EXPECT_EQ(plat::StartAndWait({}, ""), -1);
  std::string out = dir.File("out.txt");
  std::string err = dir.File("err.txt");
  EXPECT_EQ(plat::StartAndWaitRedirected({missing}, "\"" + missing + "\"", "", out, err), -1);
}

TEST(PlatformProcess, RedirectedOutputIsCaptured) {
  twtest::RunResult result = RunHelper({"5", "out=to stdout\n", "err=to stderr\n", "out=again"});
  EXPECT_EQ(result.status, 5);
  EXPECT_EQ(result.out, "to stdout\nagain");
  EXPECT_EQ(result.err, "to stderr\n");
}

TEST(PlatformProcess, StandardInputCanComeFromAFile) {
  TempFolder dir;
  std::string input = dir.File("in.txt");
  std::string bytes = Bytes({'l', 'i', 'n', 'e', 0x0D, 0x0A, 0x82, 0xA0, 0x0A, 0x00, 'z'});
  WriteFileBytes(input, bytes);
  twtest::RunResult result = RunHelper({"0", "copyin"}, input);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, bytes);
}

TEST(PlatformProcess, ArgumentsArriveExactlyAsGiven) {
  TempFolder dir;
  std::string listed = dir.File("argv.txt");
  const std::vector<std::string> arguments = {
      "plain",          "two words",      "",      "say \"hi\"", "back\\slash\\",
      "trail space\\ ", "quote at end\"", "\t",    "a\\\\\"b",   twtest::Console("日本語の引数"),
      "x=1;y=2",        "%PATH%",         "$HOME", "*.csv"};
  std::vector<std::string> args = {"7", "argv=" + listed};
  args.insert(args.end(), arguments.begin(), arguments.end());
  twtest::RunResult result = RunHelper(args);
  EXPECT_EQ(result.status, 7);
  std::string expected;
  for (const std::string& arg : args) expected += arg + "\n";
  EXPECT_EQ(ReadFileBytes(listed), expected);
}

TEST(PlatformProcess, TheChildSeesTheEnvironmentWeSet) {
  {
    twtest::ScopedEnv set("TW_PLATFORM_PROBE", "value seen");
    std::string value;
    EXPECT_TRUE(plat::GetEnvironmentValue("TW_PLATFORM_PROBE", &value));
    EXPECT_EQ(value, "value seen");
    EXPECT_EQ(RunHelper({"0", "env=TW_PLATFORM_PROBE"}).out, "value seen");
  }
  std::string value;
  EXPECT_FALSE(plat::GetEnvironmentValue("TW_PLATFORM_PROBE", &value));
  EXPECT_EQ(RunHelper({"0", "env=TW_PLATFORM_PROBE"}).out, "(unset)");

  ASSERT_TRUE(plat::SetEnvironmentValue("TW_PLATFORM_PROBE", "again"));
  ASSERT_TRUE(plat::UnsetEnvironmentValue("TW_PLATFORM_PROBE"));
  EXPECT_FALSE(plat::GetEnvironmentValue("TW_PLATFORM_PROBE", &value));
  EXPECT_EQ(RunHelper({"0", "env=TW_PLATFORM_PROBE"}).out, "(unset)");
}

// A value whose last character is a double-byte one (a work folder ending in 表)
// comes back whole, in this process and in a child (Wine's ANSI call once cut it).
TEST(PlatformProcess, EnvironmentValuesKeepTheirLastDoubleByteCharacter) {
  const std::string folder =
      std::string(kWindows ? "C:\\wk " : "/wk ") + twtest::TrailByteCharacters()[0];
  twtest::ScopedEnv set("TW_PLATFORM_PROBE", folder);
  std::string value;
  EXPECT_TRUE(plat::GetEnvironmentValue("TW_PLATFORM_PROBE", &value));
  EXPECT_EQ(value, folder);
  EXPECT_EQ(RunHelper({"0", "env=TW_PLATFORM_PROBE"}).out, folder);
}

TEST(PlatformProcess, OwnProgramPathNamesThisProgram) {
  const std::string& own = plat::OwnProgramPath();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(plat::IsReadableFile(own)) << own;
  bool absolute = own[0] == '/' || (own.size() > 2 && own[1] == ':' && own[2] == '\\');
  EXPECT_TRUE(absolute) << own;
  EXPECT_EQ(&own, &plat::OwnProgramPath());
}

TEST(PlatformProcess, LocalTimeIsPlausible) {
  plat::LocalTime now = plat::CurrentLocalTime();
  EXPECT_GE(now.year, 2020);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
  EXPECT_LE(now.second, 60);
}

// The time an interrupt report takes (without a lock) is the local time: the two agree
// whenever no second ends between them (tried a few times).
TEST(PlatformProcess, TheTimeOfAnInterruptIsTheLocalTime) {
  bool agreed = false;
  for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
    const plat::LocalTime usual = plat::CurrentLocalTime();
    const plat::LocalTime onInterrupt = plat::CurrentLocalTimeOnInterrupt();
    agreed = usual.year == onInterrupt.year && usual.month == onInterrupt.month &&
             usual.day == onInterrupt.day && usual.hour == onInterrupt.hour &&
             usual.minute == onInterrupt.minute && usual.second == onInterrupt.second;
  }
  EXPECT_TRUE(agreed);
}

// ---- Console text ----

TEST(PlatformConsole, Utf16ToCp932ConvertsUnitByUnit) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> units;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", {}, ""},
      {"ascii", {'A', 'z', '0', ',', ' ', 0x0D, 0x0A}, "Az0, \r\n"},
      {"nul", {'a', 0x0000, 'b'}, Bytes({'a', 0x00, 'b'})},
      {"hiragana a", {0x3042}, Bytes({0x82, 0xA0})},
      {"kanji", {0x65E5, 0x672C}, Bytes({0x93, 0xFA, 0x96, 0x7B})},
      {"half-width katakana", {0xFF71}, Bytes({0xB1})},
      {"fullwidth tilde", {0xFF5E}, Bytes({0x81, 0x60})},
      {"fullwidth hyphen-minus", {0xFF0D}, Bytes({0x81, 0x7C})},
      {"circled one (NEC row 13)", {0x2460}, Bytes({0x87, 0x40})},
      {"small roman one (IBM extension)", {0x2170}, Bytes({0xFA, 0x40})},
      {"parallel to", {0x2225}, Bytes({0x81, 0x61})},
      {"horizontal bar", {0x2015}, Bytes({0x81, 0x5C})},
      {"fullwidth broken bar (IBM extension)", {0xFFE4}, Bytes({0xFA, 0x55})},
      {"private use, user-defined area", {0xE000}, Bytes({0xF0, 0x40})},
      {"Windows single bytes", {0x0080, 0xF8F0, 0xF8F3}, Bytes({0x80, 0xA0, 0xFF})},
      // Best-fit or one-way forms do not count: they would read back as another unit.
      {"wave dash", {0x301C}, " "},
      {"yen sign", {0x00A5}, " "},
      {"minus sign", {0x2212}, " "},
      {"em dash", {0x2014}, " "},
      {"cent and pound", {0x00A2, 0x00A3}, "  "},
      {"e acute has no form", {'c', 0x00E9, 'f'}, "c f"},
      {"hangul has no form", {0xAC00}, " "},
      {"lone high surrogate", {'a', 0xD800, 'b'}, "a b"},
      {"lone low surrogate", {0xDC00}, " "},
      {"pair gives two spaces", {0xD83D, 0xDE00, 0x3042}, Bytes({' ', ' ', 0x82, 0xA0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Utf16ToCp932(c.units.data(), c.units.size()), c.bytes) << c.what;
  }
}

TEST(PlatformConsole, LongTextKeepsTheUnitOrder) {
  // Long enough to pass the converter's internal runs and buffers.
  std::vector<std::uint16_t> units;
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    switch (i % 5) {
      case 0:
        units.push_back(0x3042);
        expected += Bytes({0x82, 0xA0});
        break;
      case 1:
        units.push_back(0x00E9);
        expected += ' ';
        break;
      case 2:
        units.push_back(static_cast<std::uint16_t>('a' + i % 26));
        expected += static_cast<char>('a' + i % 26);
        break;
      case 3:
        units.push_back(0xD800);
        expected += ' ';
        break;
      default:
        units.push_back(0xFF71);
        expected += Bytes({0xB1});
        break;
    }
  }
  EXPECT_EQ(plat::Utf16ToCp932(units.data(), units.size()), expected);
}

TEST(PlatformConsole, Cp932ToUtf8ReadsCharacterByCharacter) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* utf8;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii with backslash and tilde", "a,|\\~\t", "a,|\\~\t"},
      {"half-width katakana", Bytes({0xB1, 0xDF}), "ｱﾟ"},
      {"kanji and hiragana", Bytes({0x93, 0xFA, 0x96, 0x7B, 0x82, 0xA0}), "日本あ"},
      {"fullwidth tilde and reverse solidus", Bytes({0x81, 0x60, 0x81, 0x5F}), "～＼"},
      {"NEC row 13 and IBM extension", Bytes({0x87, 0x40, 0xFA, 0x40}), "①ⅰ"},
      {"user-defined area", Bytes({0xF0, 0x40}), "\xEE\x80\x80"},
      {"Windows single bytes", Bytes({0x80, 0xA0, 0xFD, 0xFE, 0xFF}),
       "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3"},
      {"unassigned pair", Bytes({'x', 0x85, 0x40, 'y'}), "x・y"},
      {"lead byte at the end", Bytes({'a', 0x81}), "a・"},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::Cp932ToUtf8(c.bytes), c.utf8) << c.what;
}

TEST(PlatformConsole, SingleBytesReadBackThroughTheAnsiCodePage) {
  // What a window shows for one byte of file data gives that byte back when read.
  for (int value = 1; value < 256; ++value) {
    const bool lead = (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    if (lead) continue;
    const std::string byte(1, static_cast<char>(value));
    EXPECT_EQ(plat::Utf8ToAnsiText(plat::Cp932ToUtf8(byte)), byte) << value;
  }
  const std::string kanji = Bytes({0x8A, 0xBF});
  EXPECT_EQ(plat::Utf8ToAnsiText(plat::Cp932ToUtf8(kanji)), kanji);
}

TEST(PlatformConsole, MessagesAreGivenInTheConsoleEncoding) {
  const char* message = "ファイルが存在しません";
  std::string expected =
      kWindows ? Bytes({0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8B, 0x82, 0xAA, 0x91,
                        0xB6, 0x8D, 0xDD, 0x82, 0xB5, 0x82, 0xDC, 0x82, 0xB9, 0x82, 0xF1})
               : std::string(message);
  EXPECT_EQ(plat::ToConsoleText(message), expected);
  EXPECT_EQ(plat::ToConsoleText("plain ASCII\n"), "plain ASCII\n");
  EXPECT_EQ(twtest::Console("◆"), kWindows ? Bytes({0x81, 0x9F}) : std::string("◆"));
}

// ---- Memory ----

TEST(PlatformMemory, AvailableMemoryIsReported) {
  EXPECT_GT(plat::AvailablePhysicalMemory(), 0u);
}

TEST(PlatformMemory, LockedMemoryHoldsWhatIsWritten) {
  const std::size_t n = 3 * 1024 * 1024 + 17;
  unsigned char* memory = static_cast<unsigned char*>(plat::AllocateLockedMemory(n));
  ASSERT_NE(memory, nullptr);
  for (std::size_t i = 0; i < n; ++i) memory[i] = static_cast<unsigned char>(i * 7);
  bool same = true;
  for (std::size_t i = 0; i < n; ++i) same = same && memory[i] == static_cast<unsigned char>(i * 7);
  EXPECT_TRUE(same);
  plat::FreeLockedMemory(memory, n);
  EXPECT_EQ(plat::AllocateLockedMemory(0), nullptr);
}

// ---- Registry ----

TEST(PlatformRegistry, UserPathRoundTripsWhereThereIsARegistry) {
  std::string original;
  bool present = plat::ReadUserPathValue(&original);
  if (!kWindows) {
    EXPECT_FALSE(present);
    EXPECT_FALSE(plat::WriteUserPathValue("anything"));
    EXPECT_FALSE(plat::DeleteUserPathValue());
    return;
  }
  const std::string probes[] = {original + ";C:\\tw-probe", "", std::string(4095, 'p')};
  for (const std::string& probe : probes) {
    ASSERT_TRUE(plat::WriteUserPathValue(probe));
    std::string read;
    EXPECT_TRUE(plat::ReadUserPathValue(&read));
    EXPECT_EQ(read, probe);
  }
  // A value too long for the 4096-byte buffer is not read.
  ASSERT_TRUE(plat::WriteUserPathValue(std::string(5000, 'q')));
  std::string read;
  EXPECT_FALSE(plat::ReadUserPathValue(&read));

  // The value is left as it was found, also when there was none.
  if (present) {
    EXPECT_TRUE(plat::WriteUserPathValue(original));
  } else {
    EXPECT_TRUE(plat::DeleteUserPathValue());
    EXPECT_FALSE(plat::ReadUserPathValue(&read));
  }
}

// ---- POSIX only: links, modes and signals ----

#ifndef _WIN32

TEST(PlatformPosix, HelperThreadsLeaveInterruptsToTheMainThread) {
  // From a thread that takes interrupts, a thread started without interrupts holds
  // them back, and the starting thread still takes them afterwards. (This test's own
  // thread may hold them already: a finished output holds them to the end.)
  auto mask = [] {
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    return now;
  };
  sigset_t started;
  sigset_t starter;
  std::thread([&] {
    sigset_t interrupts;
    ::sigemptyset(&interrupts);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&interrupts, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
    plat::StartThreadWithoutInterrupts([&] { started = mask(); }).join();
    starter = mask();
  }).join();
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EQ(::sigismember(&started, signal), 1) << signal;
    EXPECT_EQ(::sigismember(&starter, signal), 0) << signal;
  }
}

TEST(PlatformPosix, AHardLinkIsTheSameFile) {
  TempFolder dir;
  std::string path = dir.File("in.csv");
  std::string link = dir.File("link.csv");
  WriteFileBytes(path, "1\n");
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  EXPECT_TRUE(plat::IsSameFile(path, link));
}

TEST(PlatformPosix, RemoveFolderTreeDoesNotFollowSymbolicLinks) {
  TempFolder dir;
  std::string outside = dir.File("outside");
  ASSERT_TRUE(plat::CreateFolder(outside));
  WriteFileBytes(outside + "/keep.txt", "keep");
  WriteFileBytes(dir.File("keep-file.txt"), "keep");
  std::string tree = dir.File("tree");
  ASSERT_TRUE(plat::CreateFolder(tree));
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "/folder-link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("keep-file.txt").c_str(), (tree + "/file-link").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", (tree + "/dangling").c_str()), 0);

  EXPECT_TRUE(plat::RemoveFolderTree(tree));
  EXPECT_FALSE(plat::PathExists(tree));
  EXPECT_EQ(ReadFileBytes(outside + "/keep.txt"), "keep");
  EXPECT_EQ(ReadFileBytes(dir.File("keep-file.txt")), "keep");

  // The same for the removal of an interrupt handler.
  ASSERT_TRUE(plat::CreateFolder(tree));
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "/folder-link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("keep-file.txt").c_str(), (tree + "/file-link").c_str()), 0);
  EXPECT_TRUE(plat::RemoveFolderTreeOnInterrupt(tree));
  EXPECT_FALSE(plat::PathExists(tree));
  EXPECT_EQ(ReadFileBytes(outside + "/keep.txt"), "keep");
  EXPECT_EQ(ReadFileBytes(dir.File("keep-file.txt")), "keep");

  // A link given as the tree itself is removed as a link.
  std::string linkToOutside = dir.File("link-to-outside");
  ASSERT_EQ(::symlink(outside.c_str(), linkToOutside.c_str()), 0);
  EXPECT_TRUE(plat::RemoveFolderTree(linkToOutside));
  EXPECT_EQ(ReadFileBytes(outside + "/keep.txt"), "keep");
}

TEST(PlatformPosix, PrivateFoldersAreForTheOwnerOnly) {
  TempFolder dir;
  std::string made;
  ASSERT_TRUE(plat::MakePrivateFolder(dir.path(), "tw-", &made));
  struct stat info;
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PlatformPosix, NewFilesFollowTheUmask) {
  TempFolder dir;
  mode_t old = ::umask(022);
  WriteFileBytes(dir.File("f.txt"), "x");
  ::umask(old);
  struct stat info;
  ASSERT_EQ(::stat(dir.File("f.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(PlatformPosix, ClearReadOnlyMakesAFileWritableAgain) {
  TempFolder dir;
  std::string path = dir.File("run.000");
  WriteFileBytes(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(plat::OpenFile(path, plat::OpenMode::kWriteTruncate), plat::kNoFile);
  }
  EXPECT_TRUE(plat::ClearReadOnly(path));
  WriteFileBytes(path, "new");
  EXPECT_EQ(ReadFileBytes(path), "new");
}

TEST(PlatformPosix, AChildKilledByASignalGives128PlusTheSignal) {
  std::vector<std::string> words = {"/bin/sh", "-c", "kill -TERM $$"};
  EXPECT_EQ(plat::StartAndWait(words, ""), 128 + SIGTERM);
}

void WriteInterruptNote() {
  const char note[] = "handler ran\n";
  (void)::write(2, note, sizeof note - 1);
}

// ---- Views of files ----

// A file of `size` bytes that tells its places apart: byte i is 'a' + i % 26, and
// every 1000th byte is a line feed.
std::string PatternOf(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = i % 1000 == 999 ? '\n' : 'a' + i % 26;
  return bytes;
}

using PlatformViews = FaultFree;

// A view holds the file's bytes, at sizes around and at whole pages; it is refused
// for what is no regular file, for an empty file and for one larger than asked.
TEST_F(PlatformViews, AViewHoldsTheWholeFileAndOnlyRegularFilesAreViewed) {
  ASSERT_TRUE(plat::CanViewFiles());
  TempFolder dir;
  const std::string path = dir.File("f.txt");
  for (std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{4096}, std::size_t{4097},
                           std::size_t{3 * 4096}, std::size_t{100000}}) {
    const std::string bytes = PatternOf(size);
    WriteFileBytes(path, bytes);
    plat::FileView view;
    ASSERT_TRUE(plat::ViewFile(path, 100000, &view)) << size;
    EXPECT_EQ(std::string(view.data, static_cast<std::size_t>(view.size)), bytes) << size;
    EXPECT_TRUE(plat::ViewIsWhole(view)) << size;
    plat::EndView(&view);
    EXPECT_EQ(view.data, nullptr);
  }
  plat::FileView view;
  EXPECT_FALSE(plat::ViewFile(path, 99999, &view));
  WriteFileBytes(path, "");
  EXPECT_FALSE(plat::ViewFile(path, 100, &view));
  EXPECT_FALSE(plat::ViewFile(dir.File("missing.txt"), 100, &view));
  EXPECT_FALSE(plat::ViewFile(dir.path(), 100, &view));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(plat::ViewFile(dir.File("fifo"), 100, &view));
  EXPECT_EQ(view.data, nullptr);
  plat::EndView(&view);  // safe on a view that was never made
}

// A file cut short while it is viewed: the pages it lost read as zeros instead of
// ending the program by SIGBUS, and the view is no longer whole; a cut inside the
// last page (no page lost) is seen by the size. Growth leaves the view whole.
TEST_F(PlatformViews, AFileCutShortWhileViewedReadsZerosAndIsNoLongerWhole) {
  TempFolder dir;
  const std::string path = dir.File("f.txt");
  const std::string bytes = PatternOf(5 * 4096);
  struct Cut {
    std::uintptr_t to;     // the file's new size
    std::uintptr_t probe;  // a byte read after the cut
  };
  for (const Cut cut : {Cut{100, 3 * 4096 + 5}, Cut{0, 10}, Cut{5 * 4096 - 10, 5 * 4096 - 5}}) {
    const std::string what = std::to_string(cut.to);
    WriteFileBytes(path, bytes);
    plat::FileView view;
    ASSERT_TRUE(plat::ViewFile(path, 1 << 20, &view)) << what;
    EXPECT_EQ(view.data[cut.probe], bytes[cut.probe]) << what;
    std::filesystem::resize_file(path, cut.to);
    EXPECT_EQ(view.data[cut.probe], '\0') << what;
    EXPECT_EQ(view.data[view.size - 1], '\0') << what;
    EXPECT_FALSE(plat::ViewIsWhole(view)) << what;
    plat::EndView(&view);
  }
  WriteFileBytes(path, bytes);
  plat::FileView view;
  ASSERT_TRUE(plat::ViewFile(path, 1 << 20, &view));
  WriteFileBytes(path, bytes + "more");
  EXPECT_TRUE(plat::ViewIsWhole(view));
  plat::EndView(&view);
}

// Under the fault seam a "map" refuses the view, and an "eof" finds it cut short.
TEST_F(PlatformViews, TheFaultSeamRefusesAViewAndCutsOneShort) {
  TempFolder dir;
  const std::string path = dir.File("f.txt");
  WriteFileBytes(path, "content\n");
  plat::FileView view;
  plat::FailNthCall(plat::FaultSite::kMap, 1);
  EXPECT_FALSE(plat::ViewFile(path, 100, &view));
  ASSERT_TRUE(plat::ViewFile(path, 100, &view));
  plat::FailNthCall(plat::FaultSite::kEndOfFile, 1);
  EXPECT_FALSE(plat::ViewIsWhole(view));
  EXPECT_TRUE(plat::ViewIsWhole(view));
  plat::EndView(&view);
}

// The sorts view their inputs where large buffers have no huge pages (whose 2 MB
// pages gather records faster than the file cache's 4 KB ones); a test may say.
TEST_F(PlatformViews, SortsViewInputsWhereLargeBuffersHaveNoHugePages) {
  EXPECT_EQ(plat::SortsViewInputs(), !plat::LargeBuffersUseHugePages());
  plat::SetSortsViewInputs(1);
  EXPECT_TRUE(plat::SortsViewInputs());
  plat::SetSortsViewInputs(0);
  EXPECT_FALSE(plat::SortsViewInputs());
  plat::SetSortsViewInputs(-1);
  EXPECT_EQ(plat::SortsViewInputs(), !plat::LargeBuffersUseHugePages());
}

// Whether a program ended by the action that took SIGBUS before the views' handler: the
// signal itself, or (in a sanitizer build) the sanitizer's report and its failure status.
bool EndedByBusError(int status) {
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGBUS;
  return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

// The handler of the views takes only their own faults: any other SIGBUS (a page of
// a mapping that is not a view, a signal sent) ends the program as before.
TEST(PlatformPosixDeathTest, ABusErrorOutsideTheViewsStillEndsTheProgram) {
  TempFolder dir;
  const std::string path = dir.File("f.txt");
  WriteFileBytes(path, PatternOf(3 * 4096));
  plat::FileView view;
  ASSERT_TRUE(plat::ViewFile(path, 1 << 20, &view));  // the handler is in place
  EXPECT_EXIT(::raise(SIGBUS), EndedByBusError, "");
  EXPECT_EXIT(
      {
        plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
        void* other = ::mmap(nullptr, 3 * 4096, PROT_READ, MAP_PRIVATE, static_cast<int>(file), 0);
        std::filesystem::resize_file(path, 10);
        volatile char byte = static_cast<const char*>(other)[2 * 4096];
        (void)byte;
        ::_exit(0);
      },
      EndedByBusError, "");
  plat::EndView(&view);
}

TEST(PlatformPosixDeathTest, AnInterruptCallsTheHandlerThenEndsWithOne) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          plat::InstallInterruptHandler(WriteInterruptNote);
          ::raise(signal);
        },
        ::testing::ExitedWithCode(1), "handler ran")
        << signal;
  }
}

#endif

}  // namespace
