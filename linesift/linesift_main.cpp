// Linesift: sorts the lines of one text file by column keys or by whole lines.
//
// The flow: register the program folder, read the command line, make this run's
// private work folder, plan the chunk memory, load the input line by line (each full
// chunk is sorted and written as a run), then make the output from the runs: a
// single run is renamed to the output or copied to standard output; several runs are
// merged by Lineweave. Any failure after the command line was accepted ends with
// status 1, the output name as it was before, and no work files left behind.
#include <string>

#include "common/launcher.h"
#include "common/outputfile.h"
#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/platform/process.h"
#include "common/progress.h"
#include "common/recordcounts.h"
#include "common/report.h"
#include "common/words.h"
#include "common/workfile.h"
#include "linesift/linechunk.h"
#include "linesift/lineruns.h"
#include "linesift/settings.h"
#include "sortcore/runfile.h"
#include "sortcore/threads.h"

namespace {

constexpr int kStatusUsage = -1;
constexpr int kStatusFailed = 1;

// On a terminal the progress line shows the share of the input read (and the runs
// sorted and written on the way); it is erased when loading ends.
void LoadWholeInput() {
  const tw::TextSortSettings& settings = tw::TextSettings();
  tw::ProgressCounter reading(tw::ProgressPhase::kReading, plat::FileSize(settings.inputName));
  std::int64_t consumed;
  if (settings.wide) {
    while ((consumed = tw::LoadNextLineWide(settings.inputName)) > 0) reading.Add(2 * consumed);
  } else {
    while ((consumed = tw::LoadNextLine(settings.inputName)) > 0) reading.Add(consumed);
  }
}

// A run that failed leaves whatever stood under the output name as it was: the
// result only ever replaces it whole.
int Failed() {
  return kStatusFailed;
}

// Copies a result file to standard output; a failure is reported and fails the run.
int CopyResultToStdout(const std::string& path) {
  return tw::CopyResultToStdout(path, tw::TextSettings().wide) ? 0 : Failed();
}

// One run is the result: it becomes the output file, or goes to standard output.
int FinishSingleRun() {
  tw::TextSortSettings& settings = tw::TextSettings();
  std::string run = tw::MakeRunFileName(0);
  if (settings.stdoutMode) return CopyResultToStdout(run);
  switch (tw::DeliverFileAsOutput(run, &settings.output)) {
    case tw::Delivery::kDone:
      return 0;
    case tw::Delivery::kNotWritten:
      tw::ReportDiskFull(settings.outputName);
      return Failed();
    case tw::Delivery::kRefused:
      break;
  }
  tw::ReportError("不当なファイル\"%s\"です", settings.outputName.c_str());
  return Failed();
}

// No run: the input held no line to sort. The output is the runs' head alone (the
// mark and the header line, as far as the input had them; an empty input gives an
// empty output), made through an empty run like any other result.
int FinishEmptyInput() {
  const tw::TextSortSettings& settings = tw::TextSettings();
  if (tw::WriteEmptyRun(0, settings.wide, tw::LineRunHead()) != 0) return Failed();
  return FinishSingleRun();
}

// Several runs: Lineweave merges them into a file that Linesift owns: a temporary
// file beside the output, put in place only when the merge succeeded, or in stdout
// mode a file of the private folder that is then copied to standard output. With the
// unique option the lines Lineweave wrote are the result's, and the lines it left out
// add to those the runs left out.
int FinishByMerge(int runCount, tw::RecordCounts* counts) {
  tw::TextSortSettings& settings = tw::TextSettings();
  const tw::MergeHandOff handOff = tw::LinesiftHandOff();
  std::string merged = tw::PrivateWorkFolder() + plat::PathSeparator() + "stdout";
  tw::RecordCounts mergeCounts;
  bool ok = settings.stdoutMode
                ? tw::MergeRunsIntoFile(handOff, runCount, merged, &mergeCounts)
                : tw::MergeRunsIntoOutput(handOff, runCount, &settings.output, &mergeCounts);
  if (ok && settings.unique) {
    counts->written = mergeCounts.written;
    counts->dropped += mergeCounts.dropped;
  }
  for (int i = 0; i < runCount; ++i) plat::RemoveFile(tw::MakeRunFileName(i));
  if (!ok) return Failed();
  return settings.stdoutMode ? CopyResultToStdout(merged) : 0;
}

// Sorts the input into the output; `counts` gets the lines written and left out.
int SortLines(tw::RecordCounts* counts) {
  tw::SetSortThreads(tw::TextSettings().threads);
  // A missing work folder is refused, never made: a mistyped TMP or /T names no folder.
  if (!tw::OpenRunWorkFolder()) return Failed();
  // An empty input has nothing to load or plan memory for: its result is empty.
  if (plat::FileSize(tw::TextSettings().inputName) == 0) return FinishEmptyInput();
  if (tw::PlanLineMemory() != 0) return kStatusUsage;
  LoadWholeInput();
  tw::ReleaseLineMemory();
  if (tw::LineLoadingFailed()) return Failed();
  counts->written = tw::LinesSorted() - tw::LinesDropped();
  counts->dropped = tw::LinesDropped();
  int runs = tw::LineRunCount();
  if (runs == 1) return FinishSingleRun();
  if (runs > 1) return FinishByMerge(runs, counts);
  return FinishEmptyInput();
}

int SortText(int argc, char** argv) {
  if (tw::ParseTextSortArguments(argc, argv) != 0) return kStatusUsage;
  tw::RecordCounts counts;
  int status = SortLines(&counts);
  // With the unique option the line of the counts comes before the end stamp.
  if (status == 0 && tw::TextSettings().unique) tw::PrintRecordCountLine(counts);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  plat::SetBinaryStandardStreams();
  plat::IgnoreFileSizeLimitSignal();
  tw::SetWorkBufferLimit(tw::kLineWriteBuffer);
  tw::RegisterProgramFolder();
  if (argc < 3) {
    tw::PrintUsage("Linesift");
    return kStatusUsage;
  }
  tw::ReportInterrupts();
  tw::PrintStartStamp();
  int status = SortText(argc, argv);
  tw::ReleaseLineMemory();
  tw::RemovePrivateWorkFolder();
  tw::PrintEndStamp();
  return status;
}
