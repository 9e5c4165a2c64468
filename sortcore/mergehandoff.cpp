// The hand-off of a sort's runs to its merge program: the list, the words, and the
// output that the sort owns until the merge has succeeded.
#include "sortcore/mergehandoff.h"

#include "common/platform/files.h"
#include "common/report.h"
#include "common/workfile.h"

namespace tw {

namespace {

// The counts the merge program left in its counts file, which is then removed. False
// after an error line when the file holds none.
bool TakeMergeCounts(const std::string& path, RecordCounts* counts) {
  bool read = ReadRecordCounts(path, counts);
  plat::RemoveFile(path);
  if (!read) ReportError("\"%s\"を読み込めません", path.c_str());
  return read;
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
  words.push_back(kHandOffWord);
  return words;
}

bool MergeRunsIntoFile(const MergeHandOff& handOff, int runCount, const std::string& file,
                       RecordCounts* counts) {
  plat::ChildEnd end;  // "not found" until the merge program runs
  if (plat::PathExists(handOff.program)) {
    const std::string list = MakeListFileName();
    if (WriteRunList(list, runCount) != 0) {
      plat::RemoveFile(list);
      return false;
    }
    end = RunMergeChild(handOff.program, MergeArguments(handOff, list, file));
    plat::RemoveFile(list);
  }
  if (ReportMergeChildFailure(handOff.programFile, end)) return false;
  return handOff.runs.countsFile.empty() || counts == nullptr ||
         TakeMergeCounts(handOff.runs.countsFile, counts);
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
