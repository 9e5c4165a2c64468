// The hand-off of a sort's runs to its merge program (Rowweave or Lineweave, beside
// the sort program): the list file, the merge program's words, and the output, which
// the sort owns until the end.
//
// The merge program gets its words as a vector: the list, the output, the keys the
// sort read in normalised bracket form, the option words and the hand-off word. Its
// output is a temporary file that the sort made beside the output (or a file of the
// private folder in stdout mode): the merge writes it in place, and the sort renames
// it over the output when the merge ended with status 0 and removes it otherwise. A
// merge that is killed, or ends with any other status, thus never leaves a result or
// a file of its own behind, and the output name is touched once, at the end.
#pragma once

#include <string>
#include <vector>

#include "common/launcher.h"
#include "common/outputfile.h"
#include "common/recordcounts.h"

namespace tw {

struct MergeHandOff {
  std::string program;      // the merge program's file, beside the sort program
  std::string programFile;  // its file name, as messages name it
  std::string keyText;      // the keys the sort read, in normalised bracket form;
                            // empty: no keys (whole lines)
  RunsForMerge runs;        // what the runs are like
  std::string outputName;   // the output as the user gave it, when the merge writes a
                            // temporary file of it: the merge's messages name it so
};

// Where the merge program leaves its counts under the unique option
// (RunsForMerge::countsFile): a file of the run's private work folder.
std::string MergeCountsFile();

// What both sorts tell their merge program about their runs, read from the sort's
// settings (Rowsift's and Linesift's settings name these fields alike). A sort's runs
// are always merged in the stable order, and the merge always leaves its counts.
template <typename SortSettings>
RunsForMerge RunsForMergeOf(const SortSettings& settings) {
  RunsForMerge runs;
  runs.wide = settings.wide;
  runs.byteOrderMark = settings.byteOrderMark;
  runs.utf8Mark = settings.utf8Mark;
  runs.utf8Text = settings.utf8Option && !settings.wide;
  runs.header = settings.header;
  runs.ignoreCase = settings.ignoreCase;
  runs.stable = true;
  runs.unique = settings.unique;
  runs.countsFile = MergeCountsFile();
  return runs;
}

// The list file of runs 0 to runCount-1: each run's name and CR LF, in run order.
// 0, or -1 when it could not be written whole (after the writer's message).
int WriteRunList(const std::string& listPath, int runCount);

// The merge program's argument words: list, output, the key text when there is one,
// the option words of the runs, "/Shown" and the output's name when it has one
// (RunMergeChild adds the hand-off word and its token).
std::vector<std::string> MergeArguments(const MergeHandOff& handOff, const std::string& list,
                                        const std::string& output);

// Merges the runs into `file`, a file of the sort's own (made or to be made by the
// merge). The runs must still be as they were written; the merge must end with status
// 0 and leave its counts (the file is removed), and those must show every record of
// the runs read back. `*counts` then receives them. True when all of that holds;
// false after an error line (a run changed, merge program missing, not started, ended
// by a signal or with another status, the list not written, no counts, or other
// counts).
bool MergeRunsIntoFile(const MergeHandOff& handOff, int runCount, const std::string& file,
                       RecordCounts* counts = nullptr);

// Merges the runs into a temporary file beside `output` and puts it in place when the
// merge succeeded; otherwise the temporary file is removed and the output name is as
// it was. True when the whole result is in place; false after an error line. `counts`
// as for MergeRunsIntoFile.
bool MergeRunsIntoOutput(const MergeHandOff& handOff, int runCount, OutputFile* output,
                         RecordCounts* counts = nullptr);

}  // namespace tw
