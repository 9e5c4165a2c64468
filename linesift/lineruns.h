// Line runs and the merge hand-off of Linesift: each sorted chunk becomes a run file
// in the private work folder (every line followed by CR LF; in wide mode the input's
// byte-order mark or UTF-8 mark first, then the header line under the header option);
// several runs are listed in a list file and merged by
// Lineweave, started from the folder of Linesift itself.
#pragma once

#include <cstdint>
#include <string>

#include "sortcore/mergehandoff.h"

namespace tw {

// The write buffer of runs and of the merge output. Runs are written in one sweep over
// the sorted tables: a buffer of a few megabytes is filled and written again while it
// is warm, where the writer's usual 256,000,000 bytes would touch a fresh memory page
// for every 4 KB written.
constexpr std::int32_t kLineWriteBuffer = 8000000;

// Writes lines 0..count-1 of the line tables (already sorted) as run `runNumber`.
// 0, or -1 when the run could not be written (after the writer's message).
int WriteLineRun(std::int64_t count, int runNumber);

// What Lineweave is told: its file, the keys Linesift read in normalised bracket form
// (none for whole lines), and what the runs are like (wide text and its mark, the
// UTF-8 mark, the header, ignore-case), that equal lines keep the run order ("/S"),
// and with the unique option "/U" and the counts file (MergeCountsFile).
MergeHandOff LinesiftHandOff();

// The full path of Lineweave beside the running program.
std::string LineMergeProgramPath();

}  // namespace tw
