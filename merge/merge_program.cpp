// The flow of a merge run: usage text for too few arguments, the command line, an
// interrupt handler that removes the partial output and the staged files, staging of
// long lists, the merge, and the clean-up. The merge programs print no settings lines
// and no stamps; their only messages are errors.
#include "merge/merge_program.h"

#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/words.h"
#include "common/workfile.h"
#include "merge/staging.h"

namespace tw {
namespace {

constexpr int kStatusUsage = -1;   // too few arguments, or a refused command line
constexpr int kStatusFailure = 1;  // the merge failed after the command line

// What the interrupt handler removes: the run's settings while the merge runs.
MergeSettings* g_running = nullptr;
bool g_outputComplete = false;  // the output was written whole and stays

void RemoveRunFilesOnInterrupt() {
  if (g_running == nullptr) return;
  if (!g_outputComplete) plat::RemoveFile(g_running->outputPath);
  if (!g_running->stagingFolder.empty()) plat::RemoveFolderTree(g_running->stagingFolder);
}

// Stages and merges; false after a reported failure.
bool StageAndMerge(MergeSettings* settings, const MergeProgram& program) {
  if (StageInputs(settings) < 0) return false;
  std::unique_ptr<RecordFormat> format = program.makeFormat(*settings);
  return MergeInputs(settings, format.get()) == 0;
}

}  // namespace

int RunMergeProgram(int argc, char** argv, const MergeProgram& program) {
  plat::SetBinaryStandardStreams();
  // The output (and each staged list) goes through a buffer of a few megabytes that is
  // filled and written again while it is warm, instead of touching hundreds of
  // megabytes of fresh memory pages for one sweep over the output.
  SetWorkBufferLimit(kRunWriteBuffer);
  if (argc < 3) {
    PrintUsage(program.name);
    return kStatusUsage;
  }
  static MergeSettings settings;
  if (ParseMergeCommandLine(argc, argv, program.convertKeys, &settings) != 0) {
    return kStatusUsage;
  }
  g_running = &settings;
  g_outputComplete = false;
  plat::InstallInterruptHandler(RemoveRunFilesOnInterrupt);
  bool merged = StageAndMerge(&settings, program);
  if (merged) {
    g_outputComplete = true;
  } else {
    plat::RemoveFile(settings.outputPath);
  }
  RemoveStagingFolder(&settings);
  return merged ? 0 : kStatusFailure;
}

}  // namespace tw
