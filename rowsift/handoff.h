// Rowsift's hand-off of several runs to the merge program Rowweave, started from the
// folder of the running program.
#pragma once

#include <string>

#include "rowsift/settings.h"
#include "sortcore/mergehandoff.h"

namespace tw {

// The merge program's full path: the folder of Rowsift's own file and "Rowweave"
// (with ".exe" on Windows).
std::string MergeProgramPath();
// The merge program's file name on this platform, as messages name it.
std::string MergeProgramFileName();

// What Rowweave is told: its file, the keys Rowsift read in normalised bracket form
// (with the delimiter), and what the runs are like (wide text and its mark, the
// UTF-8 mark, the header, ignore-case), that equal keys keep the run order ("/S"), and
// with the unique option "/U" and the counts file (MergeCountsFile).
MergeHandOff RowsiftHandOff(const SortSettings& settings);

}  // namespace tw
