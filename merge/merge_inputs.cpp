// Opening the inputs of a merge pass and running the cycles over them. Each written
// record is followed by CR LF (four bytes 0D 00 0A 00 in wide text); a wide output
// begins with FF FE when "/Wide" was given or any input began with a byte-order mark,
// a byte-text output with EF BB BF when any input began with that UTF-8 mark. With the
// header option the header record comes next, and the first record of every input is
// left out of the merge. Each record read is checked against the one before it in its
// input; with the unique option a record equal to the one written last is left out.
#include "merge/merge_inputs.h"

#include <algorithm>
#include <string>

#include "common/platform/files.h"
#include "common/progress.h"
#include "common/report.h"
#include "common/workfile.h"
#include "merge/list_reader.h"
#include "merge/merge_cycles.h"
#include "sortcore/csvkey.h"
#include "sortcore/filekind.h"
#include "sortcore/runfile.h"

namespace tw {
namespace {

constexpr const char* kMissingInput = "\"%s\"は存在しません";

// The bytes of all inputs, for the share of the progress line (0 when none is shown).
std::int64_t InputBytesForProgress(const MergeInputList& inputs) {
  if (!ProgressLineShown()) return 0;
  std::int64_t total = 0;
  for (const auto& input : inputs) total += std::max<std::int64_t>(plat::FileSize(input->path), 0);
  return total;
}

// Reads the next record of an input and counts it: 0, or -1 after reporting a failed
// read.
int ReadNextRecord(RecordFormat* format, MergeInput* input) {
  int read = format->ReadRecord(input);
  if (read < 0) {
    ReportError(ReadFailureMessage(input->reader), input->path.c_str());
    return -1;
  }
  input->hasRecord = read == 1;
  if (input->hasRecord) ++input->recordNumber;
  return 0;
}

// The cycles' view of the inputs: comparison by the format; each record the cycles
// take is written to the sink (or, with the unique option, left out when it equals the
// record written last), and the next record of its input is read and checked against
// it. The sink is a template parameter, so that the program's own output sink is
// called directly.
template <typename Sink>
class InputCycleSource final : public CycleSource {
 public:
  InputCycleSource(const MergeSettings& settings, RecordFormat* format,
                   const MergeInputList& inputs, Sink* sink)
      : unit_(settings.wide ? 2 : 1),
        unique_(settings.unique),
        format_(format),
        sink_(sink),
        keyOrder_(format->KeyAreaOrder()),
        progress_(ProgressPhase::kMerging, InputBytesForProgress(inputs)) {
    for (const auto& input : inputs) places_.push_back(input.get());
    keyAreas_.assign(places_.size(), nullptr);
    prefixes_.assign(places_.size(), 0);
    hasPrefix_.assign(places_.size(), 0);
    previousPrefixes_.assign(places_.size(), 0);
    hasPreviousPrefix_.assign(places_.size(), 0);
    for (std::size_t i = 0; i < places_.size(); ++i) TakeKey(static_cast<int>(i));
  }

  bool HasRecord(int place) const override { return places_[place]->hasRecord; }

  int Compare(int a, int b) const override {
    if (keyOrder_ != nullptr) {
      // Most comparisons are decided by the prefixes, which lie side by side, without
      // a look at the two inputs' key areas.
      if ((hasPrefix_[a] & hasPrefix_[b]) != 0 && prefixes_[a] != prefixes_[b]) {
        return prefixes_[a] < prefixes_[b] ? -1 : 1;
      }
      return CompareKeyAreas(*keyOrder_, keyAreas_[a], keyAreas_[b]);
    }
    return format_->Compare(*places_[a], *places_[b]);
  }

  int WriteAndAdvance(int place) override {
    if (TakeRecord(place) != 0) return -1;
    KeepPrevious(place);
    // The previous record of this input is the one just taken: written, or equal to
    // the one written last.
    lastOwner_ = place;
    if (ReadNextRecord(format_, places_[place]) != 0) return -1;
    TakeKey(place);
    return CheckOrder(place);
  }

  const RecordCounts& counts() const { return counts_; }

 private:
  // The key area and its prefix of a place's current record (no prefix at the end of
  // its input).
  void TakeKey(int place) {
    MergeInput* input = places_[place];
    keyAreas_[place] = input->keyArea.data();
    hasPrefix_[place] = keyOrder_ != nullptr && input->hasRecord &&
                        KeyAreaPrefix(*keyOrder_, keyAreas_[place], &prefixes_[place]);
  }

  // Writes the current record of a place, or with the unique option leaves it out when
  // it equals the record written last. 0, or -1 after a failed write.
  int TakeRecord(int place) {
    MergeInput* input = places_[place];
    const std::int64_t bytes = static_cast<std::int64_t>(input->record.length) * unit_;
    progress_.Add(bytes + 2 * unit_);
    if (unique_ && lastOwner_ >= 0 && CompareToPrevious(place, lastOwner_) == 0) {
      ++counts_.dropped;
      return 0;
    }
    if (sink_->Put(input->record.bytes, bytes) != 0) return -1;
    ++counts_.written;
    return 0;
  }

  // A record that sorts before the one before it in its input ends the merge with an
  // error line naming the input and the record. 0, or -1 after that line.
  int CheckOrder(int place) const {
    const MergeInput& input = *places_[place];
    if (!input.hasRecord || CompareToPrevious(place, place) >= 0) return 0;
    const std::string number = std::to_string(input.recordNumber);
    ReportError("\"%s\"の %s 番目のレコードが並び順になっていません", input.path.c_str(),
                number.c_str());
    return -1;
  }

  void KeepPrevious(int place) {
    // A format that orders by key areas alone keeps the previous one in `previous`:
    // the two areas change places (as its KeepPrevious does, without the call).
    if (keyOrder_ != nullptr) {
      places_[place]->keyArea.swap(places_[place]->previous);
    } else {
      format_->KeepPrevious(places_[place]);
    }
    previousPrefixes_[place] = prefixes_[place];
    hasPreviousPrefix_[place] = hasPrefix_[place];
  }

  // Orders the current record of `place` against the previous record of `owner`.
  int CompareToPrevious(int place, int owner) const {
    if ((hasPrefix_[place] & hasPreviousPrefix_[owner]) != 0 &&
        prefixes_[place] != previousPrefixes_[owner]) {
      return prefixes_[place] < previousPrefixes_[owner] ? -1 : 1;
    }
    if (keyOrder_ != nullptr) {
      return CompareKeyAreas(*keyOrder_, keyAreas_[place], places_[owner]->previous.data());
    }
    return format_->CompareToPrevious(*places_[place], *places_[owner]);
  }

  std::int64_t unit_;                // bytes per unit of a record's length
  bool unique_;                      // leave out records equal to the one written last
  RecordFormat* format_;             // reading and ordering of records
  Sink* sink_;                       // where the records go
  const KeyLayout* keyOrder_;        // key area layout when the format orders by it alone
  std::vector<MergeInput*> places_;  // the inputs in list order
  // Each input's current key area (its place changes when KeepPrevious exchanges the
  // current and the previous area).
  std::vector<const unsigned char*> keyAreas_;
  std::vector<std::uint64_t> prefixes_;          // KeyAreaPrefix of each place's current record
  std::vector<char> hasPrefix_;                  // the place's prefix is usable
  std::vector<std::uint64_t> previousPrefixes_;  // the same of each place's previous record
  std::vector<char> hasPreviousPrefix_;
  int lastOwner_ = -1;        // the place whose previous record equals the last one written
  RecordCounts counts_;       // records written and left out
  ProgressCounter progress_;  // the progress line: bytes merged of all inputs
};

// The sink of the merge output: each record, then CR LF (0D 00 0A 00 in wide text),
// through the work-file writer.
class OutputSink final : public RecordSink {
 public:
  OutputSink(const std::string& path, bool wide) : path_(path), wide_(wide) {}
  int Put(const unsigned char* bytes, std::int64_t n) override {
    static const unsigned char kNarrowEnd[2] = {0x0D, 0x0A};
    static const unsigned char kWideEnd[4] = {0x0D, 0x00, 0x0A, 0x00};
    if (WriteWorkFile(path_, bytes, n) < 0) return -1;
    return WriteWorkFile(path_, wide_ ? kWideEnd : kNarrowEnd, wide_ ? 4 : 2) < 0 ? -1 : 0;
  }

 private:
  const std::string& path_;
  bool wide_;
};

// Runs the cycles over opened inputs into `sink` (see MergeOpenInputs).
template <typename Sink>
int RunCycles(const MergeSettings& settings, RecordFormat* format, const MergeInputList& inputs,
              Sink* sink, RecordCounts* counts) {
  InputCycleSource<Sink> source(settings, format, inputs, sink);
  int result = RunMergeCycles(static_cast<int>(inputs.size()), &source, settings.stable);
  *counts = source.counts();
  return result;
}

// The records read from the inputs, their header records not counted.
std::int64_t RecordsRead(const MergeSettings& settings, const MergeInputList& inputs) {
  std::int64_t read = 0;
  for (const auto& input : inputs) {
    read += input->recordNumber;
    if (settings.header && input->recordNumber > 0) --read;
  }
  return read;
}

// Opens one listed input (a FIFO too: an input is read once): nullptr, or the format
// of the error line that says why it cannot be read: missing, a folder, no permission,
// or too many files open.
const char* OpenListedInput(const std::string& path, InputReader* reader) {
  if (path.empty()) return kMissingInput;
  if (OpenInputFile(path, reader)) return nullptr;
  return OpenFailureMessage(path);
}

// Opens the file of every list line, in list order; -1 after reporting a failure.
int OpenListedFiles(const MergeSettings& settings, MergeInputList* inputs) {
  std::string line;
  while (ReadListLine(settings.listPath, &line) > 0) {
    auto input = std::make_unique<MergeInput>();
    input->path = ListLineToPath(line);
    const char* failure = OpenListedInput(input->path, &input->reader);
    if (failure != nullptr) {
      CloseListReader();
      CloseMergeInputs(inputs);
      ReportPathError(failure, input->path);
      return -1;
    }
    inputs->push_back(std::move(input));
  }
  if (ListReaderFailed()) {
    CloseMergeInputs(inputs);
    return -1;
  }
  return 0;
}

// Looks at the start of every input for its mark, before any record is read (and
// keyed): the marks decide the output's mark and whether byte text is UTF-8.
int ReadInputMarks(MergeSettings* settings, RecordFormat* format, MergeInputList* inputs) {
  settings->utf8Mark = false;
  for (auto& input : *inputs) {
    if (settings->marksAreData) {
      // A record of the input may begin with the bytes of a mark: it keeps them.
      input->reader.markChecked = true;
      continue;
    }
    if (!SkipInputMark(&input->reader, settings->wide)) {
      ReportError(ReadFailureMessage(input->reader), input->path.c_str());
      return -1;
    }
    if (input->reader.hadByteOrderMark) settings->byteOrderMark = kByteOrderMark;
    if (input->reader.hadUtf8Mark) settings->utf8Mark = true;
  }
  format->SetUtf8Text(settings->utf8Mark || (settings->utf8Text && !settings->wide));
  return 0;
}

// The header option: the first record of the first input that has one is kept as the
// header, and every input moves on past its first record.
int TakeHeader(MergeSettings* settings, RecordFormat* format, MergeInputList* inputs) {
  std::size_t unit = settings->wide ? 2 : 1;
  for (auto& input : *inputs) {
    if (!input->hasRecord) continue;
    if (!settings->headerFound) {
      settings->headerRecord.assign(reinterpret_cast<const char*>(input->record.bytes),
                                    input->record.length * unit);
      settings->headerFound = true;
    }
    if (ReadNextRecord(format, input.get()) != 0) return -1;
  }
  return 0;
}

// The start of the output: the inputs' mark, then the header and its line end. The
// first write creates the output file. 0, or -1 after a failed write.
int WriteOutputStart(const MergeSettings& settings) {
  RunHead head;
  head.byteOrderMark = settings.byteOrderMark == kByteOrderMark;
  head.utf8Mark = settings.utf8Mark;
  head.hasHeader = settings.headerFound;
  head.header = settings.headerRecord;
  return WriteHead(settings.output.writePath, settings.wide, head);
}

}  // namespace

int OpenMergeInputs(MergeSettings* settings, RecordFormat* format, MergeInputList* inputs) {
  inputs->clear();
  if (OpenListedFiles(*settings, inputs) != 0) return -1;
  std::size_t bufferSize = InputBufferSize(inputs->size());
  for (auto& input : *inputs) {
    if (!AllocateInputBuffer(bufferSize, &input->reader)) {
      CloseMergeInputs(inputs);
      ReportError("システムリソースが不足しています");
      return -1;
    }
  }
  settings->headerFound = false;
  settings->headerRecord.clear();
  bool read = ReadInputMarks(settings, format, inputs) == 0;
  for (auto it = inputs->begin(); read && it != inputs->end(); ++it) {
    read = ReadNextRecord(format, it->get()) == 0;
  }
  if (read && settings->header) read = TakeHeader(settings, format, inputs) == 0;
  if (!read) {
    CloseMergeInputs(inputs);
    return -1;
  }
  return 0;
}

void CloseMergeInputs(MergeInputList* inputs) {
  for (auto& input : *inputs) {
    CloseInputReader(&input->reader);
    input->hasRecord = false;
  }
  inputs->clear();
}

int MergeOpenInputs(const MergeSettings& settings, RecordFormat* format,
                    const MergeInputList& inputs, RecordSink* sink, RecordCounts* counts) {
  return RunCycles(settings, format, inputs, sink, counts);
}

int MergeInputs(MergeSettings* settings, RecordFormat* format, RecordCounts* counts) {
  *counts = RecordCounts();
  MergeInputList inputs;
  if (OpenMergeInputs(settings, format, &inputs) != 0) return -1;
  int result = WriteOutputStart(*settings);
  if (result == 0) {
    OutputSink sink(settings->output.writePath, settings->wide);
    result = RunCycles(*settings, format, inputs, &sink, counts);
    counts->read = RecordsRead(*settings, inputs);
  }
  CloseMergeInputs(&inputs);
  if (CloseWorkFile() != 0) result = -1;
  return result;
}

}  // namespace tw
