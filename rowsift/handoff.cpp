// Rowsift's hand-off to the merge program: the list file, in the private work
// folder like the runs it names, and the merge command line.
#include "rowsift/handoff.h"

#include "common/launcher.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/workfile.h"

namespace tw {

std::string MergeProgramFileName() {
  return std::string("Rowweave") + plat::ExecutableSuffix();
}

std::string MergeProgramPath() {
  return FolderOfPath(plat::OwnProgramPath()) + MergeProgramFileName();
}

std::string MergeCommandLine(const SortSettings& settings, const std::string& program,
                             const std::string& listFile, const std::string& output) {
  RunsForMerge runs;
  runs.wide = settings.wide;
  runs.byteOrderMark = settings.byteOrderMark;
  runs.utf8Mark = settings.utf8Mark;
  runs.header = settings.header;
  runs.ignoreCase = settings.ignoreCase;
  return "\"" + program + "\" \"" + listFile + "\" \"" + output + "\" \"" + settings.keyText +
         "\" " + MergeOptionWords(runs);
}

MergeOutcome HandOffToMerge(const SortSettings& settings, int runCount, const std::string& output,
                            plat::ChildEnd* end) {
  *end = plat::ChildEnd();
  const std::string program = MergeProgramPath();
  if (!plat::PathExists(program)) return MergeOutcome::kMissing;
  const std::string listFile = MakeListFileName();
  static const char kLineEnd[] = {'\r', '\n'};
  for (int i = 0; i < runCount; ++i) {
    const std::string run = MakeRunFileName(i);
    if (WriteWorkFile(listFile, run.data(), static_cast<std::int64_t>(run.size())) < 0 ||
        WriteWorkFile(listFile, kLineEnd, 2) < 0) {
      break;
    }
  }
  if (CloseWorkFile() != 0) {
    plat::RemoveFile(listFile);
    return MergeOutcome::kListNotWritten;
  }
  *end = RunMergeChild(program, MergeCommandLine(settings, program, listFile, output));
  plat::RemoveFile(listFile);
  return MergeOutcome::kRan;
}

}  // namespace tw
