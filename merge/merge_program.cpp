// The flow of a merge run: usage text for too few arguments, the command line, an
// interrupt handler that removes the staged files (and the output's temporary file),
// staging of long lists, the merge into a temporary file beside the output, which
// replaces the output only when it is complete, and the clean-up. The merge programs print no
// stamps; apart from errors they print only the unique option's settings line and count
// line (unless the program that started them takes the counts).
#include "merge/merge_program.h"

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
// A sort's merge whose sort has gone removes the sort's private folder (its list and
// runs), when the list lies in one: nobody else is left to do it.
std::string g_sortFolder;

void RemoveStagedFilesOnInterrupt() {
  if (g_running == nullptr) return;
  if (!g_running->stagingFolder.empty()) {
    plat::RemoveFolderTreeOnInterrupt(g_running->stagingFolder);
  }
  if (g_removeOutputOnInterrupt) plat::RemoveFile(g_running->output.writePath);
  if (!g_sortFolder.empty() && plat::TiedParentIsGone()) {
    plat::RemoveFolderTreeOnInterrupt(g_sortFolder);
  }
}

// The private work folder of the sort that started this merge: the list's folder when
// its name is that of a sort's private folder, else empty.
std::string SortPrivateFolderOf(const std::string& listPath) {
  const char* separator = FindLastBackslash(listPath.c_str());
  if (separator == nullptr) return std::string();
  std::string folder = listPath.substr(0, static_cast<std::size_t>(separator - listPath.c_str()));
  const char* base = FindLastBackslash(folder.c_str());
  std::string name = base != nullptr ? std::string(base + 1) : folder;
  return name.rfind(kPrivateFolderPrefix, 0) == 0 ? folder : std::string();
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
  g_sortFolder = SortPrivateFolderOf(settings->listPath);
}

// Stages and merges; false after a reported failure. `counts` gets the records
// written and left out, those the staged groups left out included.
bool StageAndMerge(MergeSettings* settings, const MergeProgram& program, RecordCounts* counts) {
  if (StageInputs(settings) < 0) return false;
  std::unique_ptr<RecordFormat> format = program.makeFormat(*settings);
  if (MergeInputs(settings, format.get(), counts) != 0) return false;
  counts->dropped += settings->droppedByGroups;
  return true;
}

// A merge started by another program hands its counts over in the counts file, before
// the output is put in place; false after the writer's message.
bool HandOverCounts(const MergeSettings& settings, const RecordCounts& counts) {
  return settings.countsPath.empty() || WriteRecordCounts(settings.countsPath, counts);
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
  merged = merged && StageAndMerge(&settings, program, &counts) && HandOverCounts(settings, counts);
  if (merged) {
    merged = CommitOutputFile(&settings.output);
    if (!merged) ReportError("不当なファイル\"%s\"です", settings.outputPath.c_str());
  } else {
    AbandonOutputFile(&settings.output);
  }
  RemoveStagingFolder(&settings);
  if (merged && PrintsUniqueLines(settings)) PrintRecordCountLine(counts);
  return merged ? 0 : kStatusFailure;
}

}  // namespace tw
