// Rowweave: merges CSV files, each sorted by the same keys, into one sorted file.
//   Rowweave <list file> <output file> <key text> [/W | /Wide] [/I] [/H]
#include "merge/csv_records.h"
#include "merge/merge_program.h"

int main(int argc, char** argv) {
  const tw::MergeProgram rowweave = {"Rowweave", tw::ConvertRowweaveKeys, tw::MakeCsvRecordFormat};
  return tw::RunMergeProgram(argc, argv, rowweave);
}
