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
  handOff.runs = RunsForMergeOf(settings);
  return handOff;
}

}  // namespace tw
