// Rowsift's hand-off to the merge program: what Rowweave is told about the runs.
#include "rowsift/handoff.h"

#include "common/keyspec.h"
#include "common/platform/process.h"
#include "common/workfile.h"

namespace tw {

std::string MergeProgramFileName() {
  return std::string("Rowweave") + plat::ExecutableSuffix();
}

std::string MergeProgramPath() {
  return FolderOfPath(plat::OwnProgramPath()) + MergeProgramFileName();
}

MergeHandOff RowsiftHandOff(const SortSettings& settings) {
  MergeHandOff handOff;
  handOff.program = MergeProgramPath();
  handOff.programFile = MergeProgramFileName();
  handOff.keyText = KeyTextOf(settings.keys.keys, settings.keys.count, settings.keys.delimiter);
  handOff.runs.wide = settings.wide;
  handOff.runs.byteOrderMark = settings.byteOrderMark;
  handOff.runs.utf8Mark = settings.utf8Mark;
  handOff.runs.utf8Text = settings.utf8Option && !settings.wide;
  handOff.runs.header = settings.header;
  handOff.runs.ignoreCase = settings.ignoreCase;
  handOff.runs.stable = true;
  handOff.runs.unique = settings.unique;
  if (settings.unique) handOff.runs.countsFile = MergeCountsFile();
  return handOff;
}

}  // namespace tw
