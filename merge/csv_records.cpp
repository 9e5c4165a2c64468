// CSV records of the merge: read through the shared input reader with quotes that
// carry a record over line ends, keyed with BuildKey/BuildKeyWide into the input's key
// area as soon as they are read, and compared with CompareKeyAreas alone. Each input
// has two key areas, the current record's and the previous record's, which change
// places before every read.
#include "merge/csv_records.h"

namespace tw {

int ReadCsvRecord(InputReader* reader, RecordView* record) {
  return ReadInputRecord(reader, false, true, record);
}

int ReadCsvRecordWide(InputReader* reader, RecordView* record) {
  return ReadInputRecord(reader, true, true, record);
}

CsvRecordFormat::CsvRecordFormat(const MergeSettings& settings) : keys_(settings.keys) {
  layout_.keys = &keys_;
  layout_.wide = settings.wide;
  layout_.ignoreCase = settings.ignoreCase && !settings.wide;
}

int CsvRecordFormat::ReadRecord(MergeInput* input) {
  bool wide = layout_.wide;
  int read = wide ? ReadCsvRecordWide(&input->reader, &input->record)
                  : ReadCsvRecord(&input->reader, &input->record);
  if (read != 1) return read;
  std::size_t areaSize = static_cast<std::size_t>(keys_.keyAreaSize);
  if (input->keyArea.size() != areaSize) input->keyArea.assign(areaSize, 0);
  if (wide) {
    BuildKeyWide(layout_, reinterpret_cast<const std::uint16_t*>(input->record.bytes),
                 input->record.length, input->keyArea.data());
  } else {
    BuildKey(layout_, reinterpret_cast<const char*>(input->record.bytes), input->record.length,
             input->keyArea.data());
  }
  return 1;
}

int CompareCurrentRecords(const KeyLayout& layout, const MergeInput& a, const MergeInput& b) {
  return CompareKeyAreas(layout, a.keyArea.data(), b.keyArea.data());
}

int CsvRecordFormat::Compare(const MergeInput& a, const MergeInput& b) const {
  return CompareCurrentRecords(layout_, a, b);
}

void CsvRecordFormat::KeepPrevious(MergeInput* input) {
  input->keyArea.swap(input->previous);
}

int CsvRecordFormat::CompareToPrevious(const MergeInput& current, const MergeInput& owner) const {
  return CompareKeyAreas(layout_, current.keyArea.data(), owner.previous.data());
}

std::unique_ptr<RecordFormat> MakeCsvRecordFormat(const MergeSettings& settings) {
  return std::make_unique<CsvRecordFormat>(settings);
}

}  // namespace tw
