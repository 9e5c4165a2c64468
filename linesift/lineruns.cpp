// Line runs and the merge hand-off (see lineruns.h).
#include "linesift/lineruns.h"

#include "common/launcher.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/workfile.h"
#include "linesift/linechunk.h"
#include "linesift/settings.h"
#include "sortcore/runfile.h"

namespace tw {
namespace {

// Writes the list file: each run's full name and CR LF, in run order. 0, or -1 when
// the list could not be written whole.
int WriteRunList(const std::string& listPath, int runCount) {
  int result = 0;
  for (int i = 0; i < runCount && result == 0; ++i) {
    std::string name = MakeRunFileName(i);
    if (WriteWorkFile(listPath, name.data(), static_cast<std::int64_t>(name.size())) < 0 ||
        WriteWorkFile(listPath, "\r\n", 2) < 0) {
      result = -1;
    }
  }
  if (CloseWorkFile() != 0) result = -1;
  return result;
}

}  // namespace

int WriteLineRun(std::int64_t count, int runNumber) {
  const LineTables& tables = CurrentLineTables();
  const TextSortSettings& settings = TextSettings();
  auto lineAt = [&tables](std::int32_t i) {
    return RunRecord{tables.starts[i], static_cast<std::uint32_t>(tables.lengths[i])};
  };
  std::int32_t n = static_cast<std::int32_t>(count);
  const RunHead head = LineRunHead();
  if (settings.wide) return WriteRunWide(n, runNumber, head, lineAt);
  return WriteRun(n, runNumber, head, lineAt);
}

std::string MergeOptionsText() {
  const TextSortSettings& settings = TextSettings();
  RunsForMerge runs;
  runs.wide = settings.wide;
  runs.byteOrderMark = settings.byteOrderMark;
  runs.utf8Mark = settings.utf8Mark;
  runs.header = settings.header;
  runs.ignoreCase = settings.ignoreCase;
  return MergeOptionWords(runs);
}

std::string BuildLineMergeCommand(const std::string& mergeProgram, const std::string& listPath,
                                  const std::string& output) {
  const TextSortSettings& settings = TextSettings();
  std::string command = "\"" + mergeProgram + "\" \"" + listPath + "\" \"" + output + "\" ";
  if (settings.keysGiven) command += "\"" + settings.keyText + "\" ";
  return command + MergeOptionsText();
}

std::string LineMergeProgramPath() {
  return FolderOfPath(plat::OwnProgramPath()) + "Lineweave" + plat::ExecutableSuffix();
}

int HandOffLines(int runCount, const std::string& output, plat::ChildEnd* end) {
  std::string program = LineMergeProgramPath();
  std::string listPath = MakeListFileName();
  int result = 1;
  *end = plat::ChildEnd();
  if (WriteRunList(listPath, runCount) == 0) {
    *end = RunMergeChild(program, BuildLineMergeCommand(program, listPath, output));
    result = 0;
  }
  plat::RemoveFile(listPath);
  return result;
}

}  // namespace tw
