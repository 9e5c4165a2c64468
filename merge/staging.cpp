// Staged merging. One level reads its list once to count the lines and once more to
// copy them, 256 at a time, into group lists; after each group list is written, a
// child run of this program merges it into a group output and the group output's
// name is appended to the level's staging list. From the second level on, the inputs
// of a group are this run's own group outputs, deleted as soon as their child is done.
#include "merge/staging.h"

#include <cstdio>
#include <vector>

#include "common/launcher.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/recordcounts.h"
#include "common/report.h"
#include "common/workfile.h"
#include "merge/list_reader.h"

namespace tw {
namespace {

// The number of lines of a list, or -1 when it could not be read.
int CountListLines(const std::string& list) {
  std::string line;
  int count = 0;
  while (ReadListLine(list, &line) > 0) ++count;
  return ListReaderFailed() ? -1 : count;
}

std::string WithSeparator(std::string folder) {
  if (!plat::EndsInSeparator(folder)) folder += plat::PathSeparator();
  return folder;
}

// Makes the private folder of the staged files inside the list file's folder, or in
// the work folder when the names of files in the list's folder could not stand on
// the lines of a staging list (a line end or a byte 0xFF in the folder's name).
bool OpenStagingFolder(MergeSettings* settings) {
  std::string parent = FolderOfPath(settings->listPath);
  if (!WorkFolderFitsListLines(parent)) parent = DefaultWorkFolder();
  std::string made;
  bool opened;
  {
    // Made and recorded for the interrupt handler with interrupts held back.
    plat::InterruptsDeferred deferred;
    opened = plat::MakePrivateFolder(parent, kStagingFolderPrefix, &made);
    if (opened) settings->stagingFolder = WithSeparator(NamedForListLines(made));
  }
  if (!opened) ReportUnusableWorkFolder(parent);
  return opened;
}

// Copies the next `lines` lines of the list pass under way into `groupList`, keeping
// the paths they name in `paths`. False after a reported failure.
bool WriteGroupList(const std::string& list, const std::string& groupList, int lines,
                    std::vector<std::string>* paths) {
  std::string line;
  paths->clear();
  bool written = true;
  for (int i = 0; i < lines && ReadListLine(list, &line) > 0; ++i) {
    if (WriteWorkFile(groupList, line.data(), static_cast<std::int64_t>(line.size())) < 0) {
      written = false;
      break;
    }
    paths->push_back(ListLineToPath(line));
  }
  if (CloseWorkFile() != 0) written = false;
  return written && !ListReaderFailed();
}

// What the children of one level read and wrote, and left out.
struct LevelCounts {
  std::int64_t read = 0;
  std::int64_t written = 0;
  std::int64_t dropped = 0;
};

// The counts the child of a group left, added to the level's. A child that left none
// did not finish, whatever its exit status: false after an error line.
bool TakeGroupCounts(const MergeSettings& settings, LevelCounts* level) {
  const std::string path = GroupCountsPath(settings);
  RecordCounts counts;
  bool read = ReadMergeCounts(plat::OwnProgramPath(), path, &counts);
  if (!read) return false;
  level->read += counts.read;
  level->written += counts.written;
  level->dropped += counts.dropped;
  return true;
}

// Runs the child over one group; false when it could not start, failed, or left no
// counts.
bool MergeGroup(const MergeSettings& settings, const std::string& groupList,
                const std::string& groupOutput, LevelCounts* level) {
  plat::RemoveFile(GroupCountsPath(settings));
  plat::ChildEnd end =
      RunMergeChild(plat::OwnProgramPath(), MakeChildArguments(settings, groupList, groupOutput));
  return !ReportMergeChildFailure(plat::OwnProgramPath(), end) && TakeGroupCounts(settings, level);
}

bool AppendToStagingList(const std::string& stagingList, const std::string& groupOutput) {
  std::string line = groupOutput + "\r\n";
  int written = WriteWorkFile(stagingList, line.data(), static_cast<std::int64_t>(line.size()),
                              WorkFileMode::kEX);
  int closed = CloseWorkFile();
  return written >= 0 && closed == 0;
}

// Stages `list` of `lineCount` lines into groups; returns the new staging list, or
// an empty string after a failure. `ownInputs`: the list names this run's own group
// outputs, which are deleted once merged. `*level` gets what the level's children
// read, wrote and left out.
std::string StageLevel(const MergeSettings& settings, const std::string& list, int lineCount,
                       bool ownInputs, LevelCounts* level) {
  const std::string& folder = settings.stagingFolder;
  std::string stagingList = MakeStagedName(folder, list);
  int groups = (lineCount + kInputsPerPass - 1) / kInputsPerPass;
  std::vector<std::string> paths;
  bool ok = true;
  for (int n = 0; n < groups && ok; ++n) {
    std::string groupList = MakeStagedName(folder, list, n);
    ok = WriteGroupList(list, groupList, kInputsPerPass, &paths);
    std::string groupOutput = MakeStagedName(folder, groupList, n);
    ok = ok && MergeGroup(settings, groupList, groupOutput, level);
    plat::RemoveFile(groupList);
    if (ownInputs) {
      for (const std::string& path : paths) plat::RemoveFile(path);
    }
    ok = ok && AppendToStagingList(stagingList, groupOutput);
  }
  CloseListReader();
  return ok ? stagingList : std::string();
}

}  // namespace

std::string MakeStagedName(const std::string& folder, const std::string& path, int number) {
  std::string name = folder + PathDigest(path).substr(0, 16);
  if (number >= 0) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    name += suffix;
  }
  plat::RemoveFile(name);
  return name;
}

std::vector<std::string> MakeChildArguments(const MergeSettings& settings,
                                            const std::string& groupList,
                                            const std::string& groupOutput) {
  std::vector<std::string> words = {groupList, groupOutput};
  // The keys this run read, in normalised form: the child reads exactly these.
  if (settings.keys.count > 0) {
    words.push_back(KeyTextOf(settings.keys.keys, settings.keys.count, settings.keys.delimiter));
  }
  if (settings.wide) words.push_back("/W");
  if (settings.header) words.push_back("/H");
  if (settings.marksAreData) words.push_back("/NoMark");
  if (settings.utf8Text) words.push_back("/UTF8");
  if (settings.stable) words.push_back("/S");
  if (settings.unique) words.push_back("/U");
  words.push_back("/Counts");
  words.push_back(GroupCountsPath(settings));
  // A child that finds this run gone removes its temporary output too.
  if (!settings.output.direct && !settings.output.writePath.empty()) {
    words.push_back("/ParentOutput");
    words.push_back(settings.output.writePath);
  }
  if (settings.ignoreCase) words.push_back("/I");
  return words;
}

std::string GroupCountsPath(const MergeSettings& settings) {
  return settings.stagingFolder + "counts";
}

int StageInputs(MergeSettings* settings) {
  int lineCount = CountListLines(settings->listPath);
  if (lineCount < 0) return -1;
  if (lineCount <= kInputsPerPass) return 0;
  if (!OpenStagingFolder(settings)) return -1;
  int firstGroups = (lineCount + kInputsPerPass - 1) / kInputsPerPass;
  std::string list = settings->listPath;
  bool ownInputs = false;
  while (lineCount > kInputsPerPass) {
    LevelCounts level;
    std::string stagingList = StageLevel(*settings, list, lineCount, ownInputs, &level);
    if (stagingList.empty()) return -1;
    // From the second level on, the groups read this run's own group outputs: all of
    // the records the level before wrote, or one of them was changed meanwhile.
    if (ownInputs && !CheckStagedRecordsRead(*settings, level.read)) return -1;
    if (!ownInputs) settings->recordsReadByGroups = level.read;
    settings->recordsInGroupOutputs = level.written;
    settings->droppedByGroups += level.dropped;
    if (ownInputs) plat::RemoveFile(list);
    list = stagingList;
    ownInputs = true;
    lineCount = CountListLines(list);
    if (lineCount < 0) return -1;
  }
  settings->listPath = list;
  settings->stagingListPath = list;
  return firstGroups;
}

bool CheckStagedRecordsRead(const MergeSettings& settings, std::int64_t read) {
  if (read == settings.recordsInGroupOutputs) return true;
  ReportStagedCountMismatch(settings.recordsInGroupOutputs, read);
  return false;
}

void RemoveStagingFolder(MergeSettings* settings) {
  plat::InterruptsDeferred deferred;
  if (settings->stagingFolder.empty()) return;
  plat::RemoveFolderTree(settings->stagingFolder);
  settings->stagingFolder.clear();
}

}  // namespace tw
