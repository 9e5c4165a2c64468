// Lineweave: merges text files, each sorted by the same column keys or by whole lines,
// into one sorted file.
//   Lineweave <list file> <output file> [key text] [/W | /Wide] [/I] [/H]
#include "common/workfile.h"
#include "linesift/lineruns.h"
#include "merge/merge_program.h"
#include "merge/text_lines.h"

int main(int argc, char** argv) {
  // The output is written in one sweep, like Linesift's runs.
  tw::SetWorkBufferLimit(tw::kLineWriteBuffer);
  const tw::MergeProgram lineweave = {"Lineweave", tw::ConvertLineweaveKeys,
                                      tw::MakeTextLineFormat};
  return tw::RunMergeProgram(argc, argv, lineweave);
}
