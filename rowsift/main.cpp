// Rowsift: sorts one CSV file (Shift_JIS, or UTF-16LE in wide mode) of any size by
// up to 256 keys.
//
// The run: register the program folder, read the command line, make the run's
// private work folder, plan the chunk memory, load and key the records (each full
// chunk is sorted and written as a run file inside the loader), then hand several
// runs to Rowweave, or rename the only run to the output, or copy the result to
// standard output. Exit status: -1 for usage, command-line and memory-planning
// errors; 1 for any failure after that, which leaves whatever stood under the output
// name as it was; 0 when the whole output was written.
#include <string>

#include "common/launcher.h"
#include "common/outputfile.h"
#include "common/platform/console.h"
#include "common/platform/files.h"
#include "common/progress.h"
#include "common/recordcounts.h"
#include "common/report.h"
#include "common/words.h"
#include "common/workfile.h"
#include "rowsift/handoff.h"
#include "rowsift/loader.h"
#include "rowsift/settings.h"
#include "rowsift/sortmemory.h"
#include "sortcore/runfile.h"
#include "sortcore/threads.h"

namespace tw {
namespace {

constexpr int kFailed = 1;
constexpr int kRefused = -1;

// Loads and keys every record (each full chunk is sorted and written as a run on
// the way); false when loading stopped on an error.
// On a terminal the progress line shows the share of the input read (and the runs
// the loader sorts and writes); it is erased when loading ends.
bool LoadAll(const SortSettings& settings, ChunkLoader* loader) {
  ProgressCounter reading(ProgressPhase::kReading, plat::FileSize(settings.inputName));
  std::int64_t r;
  if (settings.wide) {
    while ((r = loader->LoadNextRecordWide()) > 0) reading.Add(2 * r);
  } else {
    while ((r = loader->LoadNextRecord()) > 0) reading.Add(r);
  }
  return r == 0;
}

void RemoveRuns(int runCount) {
  for (int i = 0; i < runCount; ++i) plat::RemoveFile(MakeRunFileName(i));
}

// Several runs: the merge program writes the result into a file that Rowsift owns: a
// temporary file beside the output, put in place only when the merge succeeded, or
// in stdout mode a file in the private folder, copied to standard output afterwards.
// With the unique option the records the merge wrote are the result's, and the
// records it left out add to those the runs left out.
bool MergeRuns(SortSettings* settings, int runCount, RecordCounts* counts) {
  const MergeHandOff handOff = RowsiftHandOff(*settings);
  RecordCounts mergeCounts;
  bool ok;
  const std::string merged = PrivateWorkFolder() + plat::PathSeparator() + "merged";
  if (!settings->stdoutMode) {
    ok = MergeRunsIntoOutput(handOff, runCount, &settings->output, &mergeCounts);
  } else {
    ok = MergeRunsIntoFile(handOff, runCount, merged, &mergeCounts);
  }
  if (ok && settings->unique) {
    counts->written = mergeCounts.written;
    counts->dropped += mergeCounts.dropped;
  }
  RemoveRuns(runCount);
  if (!settings->stdoutMode) return ok;
  if (ok) ok = CopyResultToStdout(merged, settings->wide);
  plat::RemoveFile(merged);
  return ok;
}

// One run: it is the result.
bool DeliverOnlyRun(SortSettings* settings) {
  const std::string run = MakeRunFileName(0);
  if (settings->stdoutMode) {
    bool copied = CopyResultToStdout(run, settings->wide);
    plat::RemoveFile(run);
    return copied;
  }
  switch (DeliverFileAsOutput(run, &settings->output)) {
    case Delivery::kDone:
      return true;
    case Delivery::kNotWritten:
      ReportDiskFull(settings->outputName);
      return false;
    case Delivery::kRefused:
      break;
  }
  ReportError("不当なファイル\"%s\"です", settings->outputName.c_str());
  return false;
}

// No run: the input held no record to sort. Its output is the head alone (the mark
// and the header record, as far as the input had them; an empty input gives an empty
// output), made through an empty run like any other result.
bool DeliverEmptyResult(SortSettings* settings, const RunHead& head) {
  if (WriteEmptyRun(0, settings->wide, head) != 0) {
    plat::RemoveFile(MakeRunFileName(0));
    return false;
  }
  return DeliverOnlyRun(settings);
}

bool DeliverResult(SortSettings* settings, int runCount, const RunHead& head,
                   RecordCounts* counts) {
  if (runCount > 1) return MergeRuns(settings, runCount, counts);
  if (runCount == 1) return DeliverOnlyRun(settings);
  return DeliverEmptyResult(settings, head);
}

int EndRun(int status) {
  RemovePrivateWorkFolder();
  PrintEndStamp();
  return status;
}

// The end of a run that wrote its whole output: with the unique option the line of
// the counts comes before the end stamp.
int EndWrittenRun(const SortSettings& settings, const RecordCounts& counts) {
  if (settings.unique) PrintRecordCountLine(counts);
  return EndRun(0);
}

// Everything after the command line was accepted.
int SortInput(SortSettings* settings) {
  if (!OpenRunWorkFolder()) return EndRun(kFailed);
  // An empty input has nothing to load or plan memory for: its result is empty.
  if (plat::FileSize(settings->inputName) == 0) {
    if (!DeliverEmptyResult(settings, RunHead())) return EndRun(kFailed);
    return EndWrittenRun(*settings, RecordCounts());
  }
  SetSortThreads(settings->threads);
  SortMemory memory;
  if (PlanSortMemory(*settings, &memory) != 0) {
    ReleaseSortMemory(&memory);
    return EndRun(kRefused);
  }
  const KeyLayout layout{&settings->keys, settings->wide, settings->ignoreCase,
                         IsUtf8Text(*settings)};
  bool sorted;
  int runCount;
  RunHead head;
  RecordCounts counts;
  {
    ChunkLoader loader(*settings, layout, &memory);
    sorted = LoadAll(*settings, &loader);
    runCount = loader.RunCount();
    head = loader.Head();
    counts.written = loader.RowsSorted() - loader.RowsDropped();
    counts.dropped = loader.RowsDropped();
  }
  ReleaseSortMemory(&memory);
  if (sorted) {
    sorted = DeliverResult(settings, runCount, head, &counts);
  } else {
    RemoveRuns(runCount);
  }
  // Whatever stood under the output name before stays as it was when the run failed:
  // the result only ever replaces it whole.
  return sorted ? EndWrittenRun(*settings, counts) : EndRun(kFailed);
}

int RunRowsift(int argc, const char* const* argv) {
  plat::SetBinaryStandardStreams();
  plat::IgnoreFileSizeLimitSignal();
  // Runs are written through a buffer of a few megabytes that is filled and written
  // again while it is warm; the writer's usual 256,000,000 bytes would add up to the
  // size of the output to the peak memory of a one-chunk sort and touch a fresh page
  // for every 4 KB written.
  SetWorkBufferLimit(kRunWriteBuffer);
  RegisterProgramFolder();
  if (argc < 4) {
    PrintUsage("Rowsift");
    return kRefused;
  }
  ReportInterrupts();
  PrintStartStamp();
  static SortSettings settings;
  if (ParseSortArguments(argc, argv, &settings) != 0) return EndRun(kRefused);
  return SortInput(&settings);
}

}  // namespace
}  // namespace tw

int main(int argc, char** argv) {
  return tw::RunRowsift(argc, argv);
}
