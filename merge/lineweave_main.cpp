// Lineweave: merges text files, each sorted by the same column keys or by whole lines,
// into one sorted file.
//   Lineweave <list file> <output file> [key text] [/W | /Wide] [/I]
#include "merge/merge_program.h"
#include "merge/text_lines.h"

int main(int argc, char** argv) {
  const tw::MergeProgram lineweave = {"Lineweave", tw::ConvertLineweaveKeys,
                                      tw::MakeTextLineFormat};
  return tw::RunMergeProgram(argc, argv, lineweave);
}
