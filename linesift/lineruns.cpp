// Line runs and the merge hand-off (see lineruns.h).
#include "linesift/lineruns.h"

#include "common/keyspec.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/workfile.h"
#include "linesift/linechunk.h"
#include "linesift/settings.h"
#include "sortcore/runfile.h"

namespace tw {
// Each table entry becomes a record of its start and its length; the wide writer is chosen by the
// settings, and the narrow one otherwise.
int WriteLineRun(std::int64_t count, int runNumber) {
  const LineTables& tables = CurrentLineTables();
  const TextSortSettings& settings = TextSettings();
  auto lineAt = [&tables](std::int32_t i) {
    return RunRecord{tables.starts[i], static_cast<std::uint32_t>(tables.lengths[i])};
  };
  // The count is narrowed to 32 bits for the run writers, so a chunk is expected to hold fewer
  // lines than that range allows.
  std::int32_t n = static_cast<std::int32_t>(count);
  const RunHead head = LineRunHead();
  if (settings.wide) return WriteRunWide(n, runNumber, head, lineAt);
  return WriteRun(n, runNumber, head, lineAt);
}

MergeHandOff LinesiftHandOff() {
  const TextSortSettings& settings = TextSettings();
  MergeHandOff handOff;
  handOff.program = LineMergeProgramPath();
  handOff.programFile = std::string("Lineweave") + plat::ExecutableSuffix();
  // Without keys the key text stays empty, and the merge compares whole lines.
  if (settings.keysGiven) {
    handOff.keyText = KeyTextOf(settings.columnKeys.keys, settings.columnKeys.count);
  }
  handOff.runs = RunsForMergeOf(settings);
  return handOff;
}

// The merge program is looked for in the folder of the running program itself, never on the search
// path.
std::string LineMergeProgramPath() {
  return FolderOfPath(plat::OwnProgramPath()) + "Lineweave" + plat::ExecutableSuffix();
}

}  // namespace tw
