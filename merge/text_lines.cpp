// Lineweave's text lines (see text_lines.h): the shared input reader without quote
// handling, and the line order of Linesift.
#include "merge/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tw {
namespace {

// Clamps a size_t length to the largest int32 value instead of letting the cast wrap, so
// 3,000,000,000 becomes 2,147,483,647.
std::int32_t LineLength(std::size_t length) {
  return static_cast<std::int32_t>(
      std::min<std::size_t>(length, std::numeric_limits<std::int32_t>::max()));
}

// Reduces any compare result to its sign, so -37 gives -1 and 5 gives 1.
int Normalized(int r) {
  return (r > 0) - (r < 0);
}

}  // namespace

int ReadTextLine(InputReader* reader, bool wide, RecordView* record) {
  return ReadInputRecord(reader, wide, false, record);
}

int CompareCurrentLines(const LineOrder& order, bool wide, const RecordView& a,
                        const RecordView& b) {
  std::int32_t la = LineLength(a.length);
  std::int32_t lb = LineLength(b.length);
  // Wide records are read as 16-bit units, and the lengths already count units, not bytes.
  if (wide) {
    return Normalized(CompareLineUnits(order, reinterpret_cast<const std::uint16_t*>(a.bytes), la,
                                       reinterpret_cast<const std::uint16_t*>(b.bytes), lb));
  }
  return Normalized(CompareLineBytes(order, a.bytes, la, b.bytes, lb));
}

int ConvertLineweaveKeys(MergeSettings* settings) {
  // Cleared first so that an empty key text (whole lines) or a failed parse leaves none of the
  // earlier keys.
  settings->keys.count = 0;
  if (settings->keyText.empty()) return 0;
  std::unique_ptr<KeySpecTable> table;
  if (ParseMergeKeyText(*settings, &table) != 0) return -1;
  ColumnKeySet columns;
  ColumnKeyConversion how;
  how.wide = settings->wide;
  how.printSettings = false;
  if (ConvertColumnKeys(*table, how, &columns) != 0) return -1;
  // Only the converted keys are copied, and the count is set once they are all in place.
  std::copy(columns.keys, columns.keys + columns.count, settings->keys.keys);
  settings->keys.count = columns.count;
  return 0;
}

TextLineFormat::TextLineFormat(const MergeSettings& settings) : wide_(settings.wide) {
  std::copy(settings.keys.keys, settings.keys.keys + settings.keys.count, keys_);
  // The order points at the format's own copy of the keys, so the settings need not outlive the
  // format.
  order_.keys = keys_;
  order_.keyCount = settings.keys.count;
  // Case folding applies to narrow text only; wide lines compare case-sensitively even with
  // ignoreCase set.
  order_.foldCase = settings.ignoreCase && !settings.wide;
}

int TextLineFormat::ReadRecord(MergeInput* input) {
  return ReadTextLine(&input->reader, wide_, &input->record);
}

int TextLineFormat::Compare(const MergeInput& a, const MergeInput& b) const {
  return CompareCurrentLines(order_, wide_, a.record, b.record);
}

void TextLineFormat::KeepPrevious(MergeInput* input) {
  // Length is in units, so a wide line of 5 units copies 10 bytes.
  const std::size_t bytes = input->record.length * (wide_ ? 2 : 1);
  input->previous.assign(input->record.bytes, input->record.bytes + bytes);
  input->previousLength = input->record.length;
}

int TextLineFormat::CompareToPrevious(const MergeInput& current, const MergeInput& owner) const {
  // An empty kept line has no vector data, so two zero bytes give the comparison a valid pointer.
  static const unsigned char kEmptyLine[2] = {0, 0};
  RecordView previous;
  previous.bytes = owner.previous.empty() ? kEmptyLine : owner.previous.data();
  previous.length = owner.previousLength;
  return CompareCurrentLines(order_, wide_, current.record, previous);
}

std::unique_ptr<RecordFormat> MakeTextLineFormat(const MergeSettings& settings) {
  return std::make_unique<TextLineFormat>(settings);
}

}  // namespace tw
