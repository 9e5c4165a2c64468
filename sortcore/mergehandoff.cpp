// The hand-off of a sort's runs to its merge program: the list, the words, and the
// output that the sort owns until the merge has succeeded.
#include "sortcore/mergehandoff.h"

#include "common/platform/files.h"
#include "common/report.h"
#include "common/workfile.h"
#include "sortcore/runfile.h"

namespace tw {

namespace {

// Whether runs 0 to runCount-1 still have the sizes they were written with: a run that
// another process emptied, cut or rewrote inside the private folder is named in an
// error line (false).
bool RunsAreAsWritten(int runCount) {
  for (int i = 0; i < runCount; ++i) {
    const std::int64_t written = RunWritten(i).bytes;
    const std::int64_t now = plat::FileSize(MakeRunFileName(i));
    if (now == written) continue;
    const char* message = now < written ? kInputCutShortMessage : kInputChangedMessage;
    ReportError(message, MakeRunFileName(i).c_str());
    return false;
  }
  return true;
}

// Whether the merge read back every record of the runs: the counts it left must name
// them all. A run changed meanwhile is named; otherwise the numbers are.
bool MergeReadEveryRun(const MergeHandOff& handOff, int runCount, const RecordCounts& counts) {
  const std::int64_t handedOver = RecordsInRuns(runCount);
  if (counts.read == handedOver) return true;
  if (RunsAreAsWritten(runCount)) {
    ReportMergeCountMismatch(handOff.programFile, handedOver, counts.read);
  }
  return false;
}

}  // namespace

std::string MergeCountsFile() {
  return PrivateWorkFolder() + plat::PathSeparator() + "counts";
}

int WriteRunList(const std::string& listPath, int runCount) {
  int result = 0;
  for (int i = 0; i < runCount && result == 0; ++i) {
    const std::string line = MakeRunFileName(i) + "\r\n";
    if (WriteWorkFile(listPath, line.data(), static_cast<std::int64_t>(line.size())) < 0) {
      result = -1;
    }
  }
  if (CloseWorkFile() != 0) result = -1;
  return result;
}

std::vector<std::string> MergeArguments(const MergeHandOff& handOff, const std::string& list,
                                        const std::string& output) {
  std::vector<std::string> words = {list, output};
  if (!handOff.keyText.empty()) words.push_back(handOff.keyText);
  std::vector<std::string> options = MergeOptionWords(handOff.runs);
  words.insert(words.end(), options.begin(), options.end());
  if (!handOff.outputName.empty()) {
    words.push_back("/Shown");
    words.push_back(handOff.outputName);
  }
  return words;
}

bool MergeRunsIntoFile(const MergeHandOff& handOff, int runCount, const std::string& file,
                       RecordCounts* counts) {
  if (!RunsAreAsWritten(runCount)) return false;
  plat::ChildEnd end;  // "not found" until the merge program runs
  if (plat::PathExists(handOff.program)) {
    const std::string list = MakeListFileName();
    if (WriteRunList(list, runCount) != 0) {
      plat::RemoveFile(list);
      return false;
    }
    plat::RemoveFile(handOff.runs.countsFile);
    end = RunMergeChild(handOff.program, MergeArguments(handOff, list, file));
    plat::RemoveFile(list);
  }
  if (ReportMergeChildFailure(handOff.programFile, end)) return false;
  // A merge that ended without its counts did not finish, whatever its status said
  // (a process killed under Wine, or by TerminateProcess, can end with 0).
  RecordCounts merged;
  if (!ReadMergeCounts(handOff.programFile, handOff.runs.countsFile, &merged)) return false;
  if (!MergeReadEveryRun(handOff, runCount, merged)) return false;
  if (counts != nullptr) *counts = merged;
  return true;
}

bool MergeRunsIntoOutput(const MergeHandOff& handOff, int runCount, OutputFile* output,
                         RecordCounts* counts) {
  if (!BeginOutputFile(output)) {
    ReportError("不当なファイル\"%s\"です", output->name.c_str());
    return false;
  }
  MergeHandOff named = handOff;
  named.outputName = output->name;
  if (!MergeRunsIntoFile(named, runCount, output->writePath, counts)) {
    AbandonOutputFile(output);
    return false;
  }
  if (CommitOutputFile(output)) return true;
  ReportError("不当なファイル\"%s\"です", output->name.c_str());
  return false;
}

}  // namespace tw
