// The output file of a run: checked untouched, written beside, renamed into place.
//
// Only one output is written per program, so the temporary file of the running
// output is kept process-wide for the interrupt handler, which removes it. Every
// step that makes or forgets that file runs with interrupts deferred, so that an
// interrupt never finds a file made and not yet recorded.
#include "common/outputfile.h"

#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/workfile.h"

namespace tw {
namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

// The temporary file being written, for the interrupt handler; empty when none.
std::string g_pendingTemp;

void RemovePendingOutputOnInterrupt() {
  if (!g_pendingTemp.empty()) plat::RemoveFile(g_pendingTemp);
}

// The folder part of a path, with its final separator; empty for a bare name. On
// Windows "/" separates as well as "\\" (a trail byte 0x5C never does), and "C:name"
// lies in the drive's folder.
std::string FolderPartOf(const std::string& path) {
  const char* text = path.c_str();
  const char* last = FindLastBackslash(text);
  if (plat::NativePathRule() == plat::PathRule::kWindows && last == nullptr && path.size() >= 2 &&
      path[1] == ':') {
    return path.substr(0, 2);
  }
  if (last == nullptr) return std::string();
  return path.substr(0, static_cast<std::size_t>(last - text) + 1);
}

// The temporary files of an output are made beside its target, so the final rename
// stays within one file system. The name starts with a dot: hidden on POSIX.
std::string TempPrefixFor(const std::string& target) {
  return FolderPartOf(target) + ".tarnwick-";
}

bool MakeTempBeside(const std::string& target, std::string* made) {
  plat::InterruptsDeferred deferred;
  if (!plat::CreateUniqueFile(TempPrefixFor(target), made)) return false;
  g_pendingTemp = *made;
  plat::InstallInterruptHandler(&RemovePendingOutputOnInterrupt);
  return true;
}

// Once the result is in place the run has succeeded: an interrupt from then on waits
// for the program's normal end instead of ending it with a failure status over a
// complete output. The deferral is let go only by LetInterruptsInAgain: never by the
// program's end (no static destructor lets in a signal that waited).
plat::InterruptsDeferred* g_heldToTheEnd = nullptr;

void HoldInterruptsToTheEnd() {
  if (g_heldToTheEnd == nullptr) g_heldToTheEnd = new plat::InterruptsDeferred();
}

void ForgetTemp(bool remove) {
  plat::InterruptsDeferred deferred;
  if (remove && !g_pendingTemp.empty()) plat::RemoveFile(g_pendingTemp);
  g_pendingTemp.clear();
}

// True when a file can be made in the target's folder: one is made and removed.
bool FolderTakesNewFiles(const std::string& target) {
  plat::InterruptsDeferred deferred;
  std::string probe;
  if (!plat::CreateUniqueFile(TempPrefixFor(target), &probe)) return false;
  plat::RemoveFile(probe);
  return true;
}

// An existing file opened for writing, without truncation, and closed again.
bool CanWriteExisting(const std::string& path) {
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kWriteExisting);
  if (file == plat::kNoFile) return false;
  plat::CloseFile(file);
  return true;
}

// Copies a file's bytes to an open destination: kDone, kNotWritten when a write
// failed, kRefused when the file could not be read.
Delivery CopyInto(const std::string& from, plat::FileHandle to) {
  plat::FileHandle in = plat::OpenFile(from, plat::OpenMode::kRead);
  if (in == plat::kNoFile) return Delivery::kRefused;
  std::vector<char> block(kCopyBlock);
  Delivery copied = Delivery::kDone;
  for (;;) {
    std::int64_t got = plat::ReadFile(in, block.data(), block.size());
    if (got <= 0) {
      if (got < 0) copied = Delivery::kRefused;
      break;
    }
    if (plat::WriteFile(to, block.data(), static_cast<std::size_t>(got)) != got) {
      copied = Delivery::kNotWritten;
      break;
    }
  }
  plat::CloseFile(in);
  return copied;
}

// A close that fails may have lost data the system still held: the copy is then not
// written whole.
Delivery CopyFileTo(const std::string& from, const std::string& to, plat::OpenMode mode) {
  plat::FileHandle out = plat::OpenFile(to, mode);
  if (out == plat::kNoFile) return Delivery::kRefused;
  Delivery copied = CopyInto(from, out);
  if (!plat::CloseFile(out) && copied == Delivery::kDone) copied = Delivery::kNotWritten;
  return copied;
}

// Moves the file into the temporary file beside the target: renamed on one file
// system, copied across two.
Delivery MoveIntoTemp(const std::string& file, const OutputFile& output) {
  bool otherFileSystem = false;
  if (plat::RenameFile(file, output.writePath, &otherFileSystem)) return Delivery::kDone;
  if (!otherFileSystem) return Delivery::kRefused;
  return CopyFileTo(file, output.writePath, plat::OpenMode::kWriteTruncate);
}

}  // namespace

bool CheckOutputFile(const std::string& name, OutputFile* output) {
  *output = OutputFile();
  output->name = name;
  bool writable = false;
  if (plat::NamesOpenStream(name, &writable)) {
    // A stream of this process (standard output, /dev/fd/N, the console): written in
    // place where it stands, never through the file behind it, which a rename would
    // replace and a new opening would start at its beginning.
    output->target = name;
    output->direct = true;
    return writable;
  }
  output->target = plat::FollowLinks(name);
  if (output->target.empty()) return false;
  switch (plat::KindOfPath(output->target)) {
    case plat::PathKind::kFolder:
      return false;
    case plat::PathKind::kOther:
      output->direct = true;
      return true;
    case plat::PathKind::kRegular:
      return CanWriteExisting(output->target) && FolderTakesNewFiles(output->target);
    case plat::PathKind::kMissing:
      // A name the system refuses for its length could never be made at the end.
      return !plat::IsPathTooLong(output->target) && FolderTakesNewFiles(output->target);
  }
  return false;
}

bool BeginOutputFile(OutputFile* output) {
  if (output->direct) {
    output->writePath = output->target;
  } else if (output->writePath.empty() && !MakeTempBeside(output->target, &output->writePath)) {
    return false;
  }
  // A write that fails names the output as the user gave it.
  ShowFileAs(output->writePath, output->name);
  return true;
}

bool CommitOutputFile(OutputFile* output) {
  if (output->direct) return true;
  if (plat::KindOfPath(output->target) == plat::PathKind::kRegular) {
    plat::CopyPermissions(output->target, output->writePath);
  }
  bool renamed;
  {
    plat::InterruptsDeferred deferred;
    renamed = plat::RenameFile(output->writePath, output->target);
    if (renamed) {
      g_pendingTemp.clear();
      HoldInterruptsToTheEnd();
    }
  }
  if (!renamed) AbandonOutputFile(output);
  output->writePath.clear();
  return renamed;
}

void LetInterruptsInAgain() {
  delete g_heldToTheEnd;
  g_heldToTheEnd = nullptr;
}

void AbandonOutputFile(OutputFile* output) {
  if (output->direct) return;
  if (!output->writePath.empty()) ForgetTemp(true);
  output->writePath.clear();
}

Delivery DeliverFileAsOutput(const std::string& file, OutputFile* output) {
  Delivery delivered;
  if (output->direct) {
    delivered = CopyFileTo(file, output->target, plat::OpenMode::kWriteExisting);
  } else if (!BeginOutputFile(output)) {
    delivered = Delivery::kRefused;
  } else {
    delivered = MoveIntoTemp(file, *output);
    if (delivered != Delivery::kDone) {
      AbandonOutputFile(output);
    } else if (!CommitOutputFile(output)) {
      delivered = Delivery::kRefused;
    }
  }
  plat::RemoveFile(file);
  return delivered;
}

}  // namespace tw
