// The start and end of a merge program, shared by Rowweave and Lineweave: usage text,
// command line, staging, the merge, clean-up and the exit status.
//
// Exit status: -1 for too few arguments and for a refused command line; 0 when the
// whole output was written; 1 for any failure after the command line was accepted.
// After a failure, and on an interrupt, no partial output remains under the output
// name and the staged files are gone.
#pragma once

#include <memory>

#include "merge/merge_inputs.h"
#include "merge/merge_settings.h"

namespace tw {

// What makes a merge program of the framework.
struct MergeProgram {
  const char* name;           // "Rowweave" or "Lineweave": the manual section
  KeyConversion convertKeys;  // key text into keys (after the option words)
  std::unique_ptr<RecordFormat> (*makeFormat)(const MergeSettings& settings);  // records
};

// Runs the whole program and returns its exit status.
int RunMergeProgram(int argc, char** argv, const MergeProgram& program);

}  // namespace tw
