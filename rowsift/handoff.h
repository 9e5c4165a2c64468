// Rowsift's hand-off of several runs to the merge program Rowweave, started from the
// folder of the running program.
#pragma once

#include <string>

#include "common/platform/process.h"
#include "rowsift/settings.h"

namespace tw {

// The merge program's full path: the folder of Rowsift's own file and "Rowweave"
// (with ".exe" on Windows).
std::string MergeProgramPath();
// The merge program's file name on this platform, as messages name it.
std::string MergeProgramFileName();

// The merge command line: the program, the list file, the output and the key text in
// bracket form, each in double quotes, then "/Wide " (input with a byte-order mark)
// or "/W " (wide from the option alone), "/H " (the header option: every run starts
// with the header record) and "/I" as the settings require.
std::string MergeCommandLine(const SortSettings& settings, const std::string& program,
                             const std::string& listFile, const std::string& output);

enum class MergeOutcome {
  kRan,            // the merge program ran; its status tells how it ended
  kMissing,        // no merge program beside Rowsift (nothing was started)
  kListNotWritten  // the list file could not be written (the writer said why)
};

// Writes the list file naming runs 0 to runCount-1, runs the merge program on it
// with `output` as its output, waits for it and deletes the list file. `*end` tells
// how the merge program ended, or why it did not start.
MergeOutcome HandOffToMerge(const SortSettings& settings, int runCount, const std::string& output,
                            plat::ChildEnd* end);

}  // namespace tw
