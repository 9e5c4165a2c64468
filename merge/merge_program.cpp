// The flow of a merge run: usage text for too few arguments, the command line, an
// interrupt handler that removes the staged files (and the output's temporary file),
// staging of long lists, the merge into a temporary file beside the output, which
// replaces the output only when it is complete, and the clean-up. The merge programs print no
// stamps; apart from errors they print only the unique option's settings line and count
// line (unless the program that started them takes the counts).
#include "merge/merge_program.h"

#include <cstdlib>

#include "common/outputfile.h"
#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/recordcounts.h"
#include "common/report.h"
#include "common/words.h"
#include "common/workfile.h"
#include "merge/staging.h"

namespace tw {
namespace {

constexpr int kStatusUsage = -1;   // too few arguments, or a refused command line
constexpr int kStatusFailure = 1;  // the merge failed after the command line

// What the interrupt handler removes: the staged files of the running merge. (The
// output's temporary file is removed by the output's own handler.)
MergeSettings* g_running = nullptr;

// In a hand-off the caller owns the output file; when the merge is interrupted (also
// because its caller went away) the partial result is removed here, as the caller may
// no longer be there to do it. A device or FIFO is never removed.
bool g_removeOutputOnInterrupt = false;
// A merge whose parent has gone (killed, so that it could not clean up) removes what
// the parent made for it, since nobody else is left to do it: the folder its list lies
// in (a sort's private folder with its runs, or a staging merge's folder of group
// lists and outputs) and a staging parent's temporary output beside the output.
std::string g_parentFolder;

void RemoveStagedFilesOnInterrupt() {
  if (g_running == nullptr) return;
  if (!g_running->stagingFolder.empty()) {
    plat::RemoveFolderTreeOnInterrupt(g_running->stagingFolder);
  }
  if (g_removeOutputOnInterrupt) plat::RemoveFile(g_running->output.writePath);
  if (plat::TiedParentIsGone()) {
    if (!g_parentFolder.empty()) plat::RemoveFolderTreeOnInterrupt(g_parentFolder);
    if (!g_running->parentOutputPath.empty()) plat::RemoveFile(g_running->parentOutputPath);
  }
}

// The folder of the parent's own that holds this merge's list: the list's folder when
// its name is that of a sort's private folder or of a staging folder, else empty.
std::string ParentFolderOf(const std::string& listPath) {
  const char* separator = FindLastBackslash(listPath.c_str());
  if (separator == nullptr) return std::string();
  std::string folder = listPath.substr(0, static_cast<std::size_t>(separator - listPath.c_str()));
  const char* base = FindLastBackslash(folder.c_str());
  std::string name = base != nullptr ? std::string(base + 1) : folder;
  bool made = name.rfind(kPrivateFolderPrefix, 0) == 0 || name.rfind(kStagingFolderPrefix, 0) == 0;
  return made ? folder : std::string();
}

// A hand-off's output is written in place: the caller made it and puts it in place.
void TakeHandOffOutput(MergeSettings* settings) {
  if (!settings->handOff) return;
  bool regular = plat::KindOfPath(settings->output.target) == plat::PathKind::kRegular;
  plat::InterruptsDeferred deferred;
  settings->output.direct = true;
  settings->output.writePath = settings->output.target;
  // A write that fails names the output the user gave the caller.
  if (!settings->shownOutputName.empty()) settings->output.name = settings->shownOutputName;
  g_removeOutputOnInterrupt = regular;
  g_parentFolder = ParentFolderOf(settings->listPath);
}

// Stages and merges; false after a reported failure. `counts` gets the records
// written and left out, those the staged groups left out included, and the records
// read from the listed inputs (by the groups, when they were staged).
bool StageAndMerge(MergeSettings* settings, const MergeProgram& program, RecordCounts* counts) {
  int groups = StageInputs(settings);
  if (groups < 0) return false;
  std::unique_ptr<RecordFormat> format = program.makeFormat(*settings);
  if (MergeInputs(settings, format.get(), counts) != 0) return false;
  if (groups > 0) {
    if (!CheckStagedRecordsRead(*settings, counts->read)) return false;
    counts->read = settings->recordsReadByGroups;
  }
  counts->dropped += settings->droppedByGroups;
  return true;
}

// A merge started by another program hands its counts over in the counts file, once
// its output is complete: the file is the proof that it finished. False after an error
// line.
bool HandOverCounts(const MergeSettings& settings, const RecordCounts& counts) {
  if (settings.countsPath.empty()) return true;
  if (plat::FaultDue(plat::FaultSite::kQuit)) std::exit(0);
  return WriteRecordCounts(settings.countsPath, counts);
}

// Whether this merge prints the unique option's lines: it does unless its parent
// takes the counts.
bool PrintsUniqueLines(const MergeSettings& settings) {
  return settings.unique && settings.countsPath.empty();
}

}  // namespace

int RunMergeProgram(int argc, char** argv, const MergeProgram& program) {
  plat::SetBinaryStandardStreams();
  plat::IgnoreFileSizeLimitSignal();
  // The output (and each staged list) goes through a buffer of a few megabytes that is
  // filled and written again while it is warm, instead of touching hundreds of
  // megabytes of fresh memory pages for one sweep over the output.
  SetWorkBufferLimit(kRunWriteBuffer);
  // A full buffer is written on another core while the merge goes on.
  SetWorkFileWritesBehind(true);
  if (argc < 3) {
    PrintUsage(program.name);
    return kStatusUsage;
  }
  ReportInterrupts();
  static MergeSettings settings;
  if (ParseMergeCommandLine(argc, argv, program.convertKeys, &settings) != 0) {
    return kStatusUsage;
  }
  {
    plat::InterruptsDeferred deferred;
    g_running = &settings;
  }
  TakeHandOffOutput(&settings);
  plat::InstallInterruptHandler(RemoveStagedFilesOnInterrupt);
  // A merge started by a sort (or a staging merge) ends with it, once the handler that
  // removes what the two made is in place; a parent already gone ends it here.
  plat::StayTiedToParent();
  if (PrintsUniqueLines(settings)) PrintUniqueSettingLine();
  bool merged = BeginOutputFile(&settings.output);
  if (!merged) ReportError("不当なファイル\"%s\"です", settings.outputPath.c_str());
  RecordCounts counts;
  merged = merged && StageAndMerge(&settings, program, &counts);
  if (merged) {
    merged = CommitOutputFile(&settings.output);
    if (!merged) ReportError("不当なファイル\"%s\"です", settings.outputPath.c_str());
    merged = merged && HandOverCounts(settings, counts);
  } else {
    AbandonOutputFile(&settings.output);
  }
  RemoveStagingFolder(&settings);
  if (merged && PrintsUniqueLines(settings)) PrintRecordCountLine(counts);
  return merged ? 0 : kStatusFailure;
}

}  // namespace tw
