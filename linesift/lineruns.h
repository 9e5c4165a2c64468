// Line runs and the merge hand-off of Linesift: each sorted chunk becomes a run file
// in the private work folder (every line followed by CR LF; in wide mode the input's
// byte-order mark or UTF-8 mark first, then the header line under the header option);
// several runs are listed in a list file and merged by
// Lineweave, started from the folder of Linesift itself.
#pragma once

#include <cstdint>
#include <string>

#include "common/platform/process.h"

namespace tw {

// The write buffer of runs and of the merge output. Runs are written in one sweep over
// the sorted tables: a buffer of a few megabytes is filled and written again while it
// is warm, where the writer's usual 256,000,000 bytes would touch a fresh memory page
// for every 4 KB written.
constexpr std::int32_t kLineWriteBuffer = 8000000;

// Writes lines 0..count-1 of the line tables (already sorted) as run `runNumber`.
// 0, or -1 when the run could not be written (after the writer's message).
int WriteLineRun(std::int64_t count, int runNumber);

// The options text handed to the merge program: "/Wide " or "/W " in wide mode (by
// whether the input had a byte-order mark), "/H " with the header option, then "/I"
// with the ignore-case option.
std::string MergeOptionsText();

// The merge program's command line for `runCount` runs listed in `listPath`, with
// `output` as its output argument.
std::string BuildLineMergeCommand(const std::string& mergeProgram, const std::string& listPath,
                                  const std::string& output);

// The full path of Lineweave beside the running program.
std::string LineMergeProgramPath();

// Writes the list file of `runCount` runs, starts Lineweave on it with `output` as its
// output, waits, and deletes the list file. Returns 0 when Lineweave was asked to
// run (`*end` tells how it ended or why it did not start), or 1 when the list file
// could not be written (the merge is then not started).
int HandOffLines(int runCount, const std::string& output, plat::ChildEnd* end);

}  // namespace tw
