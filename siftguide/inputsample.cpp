// The examination of a wizard page's input file, its sample fields and the proposed
// output name. See inputsample.h.
#include "siftguide/inputsample.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/platform/console.h"
#include "common/platform/files.h"

namespace guide {
namespace {

// Reads at most kSampleBytes from the start of the file; false when it cannot be
// opened. Only regular files are read: a FIFO or a device named in the input box
// would block the window or never end.
bool ReadFileStart(const std::string& path, std::string* bytes) {
  if (plat::KindOfPath(path) != plat::PathKind::kRegular) return false;
  plat::FileHandle file = plat::OpenFile(path, plat::OpenMode::kRead);
  if (file == plat::kNoFile) return false;
  bytes->assign(kSampleBytes, '\0');
  std::size_t filled = 0;
  while (filled < kSampleBytes) {
    std::int64_t n = plat::ReadFile(file, &(*bytes)[filled], kSampleBytes - filled);
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  plat::CloseFile(file);
  bytes->resize(filled);
  return true;
}

int CharacterCodeOf(const std::string& bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) return kUtf16Le;
  if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return kUtf8;
  if (IsUtf8Text(bytes, bytes.size() == kSampleBytes)) return kUtf8NoMark;
  return kNoMark;
}

// The number of bytes of the UTF-8 character that `lead` begins, with the range its
// second byte must fall in (which excludes overlong forms, surrogates and values past
// U+10FFFF); 0 for a byte that begins no character.
int Utf8Length(unsigned char lead, unsigned char* low, unsigned char* high) {
  *low = 0x80;
  *high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) *low = 0xA0;
    if (lead == 0xED) *high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) *low = 0x90;
    if (lead == 0xF4) *high = 0x8F;
    return 4;
  }
  return 0;
}

// The units of UTF-16LE data after the mark.
std::vector<std::uint16_t> WideUnits(const std::string& bytes) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                               static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return units;
}

// The line of `units` that starts at *from, without its line end; *from moves past
// its 0x000A. False when no unit 0x000A follows.
bool NextWideLine(const std::vector<std::uint16_t>& units, std::size_t* from,
                  std::u16string* line) {
  std::size_t end = *from;
  while (end < units.size() && units[end] != 0x000A) ++end;
  if (end == units.size()) return false;
  std::size_t stop = end > *from && units[end - 1] == 0x000D ? end - 1 : end;
  line->assign(units.begin() + static_cast<std::ptrdiff_t>(*from),
               units.begin() + static_cast<std::ptrdiff_t>(stop));
  *from = end + 1;
  return true;
}

// UTF-16 units in code page 932, one unit at a time.
std::string WideToCp932(const std::u16string& units) {
  std::vector<std::uint16_t> copy(units.begin(), units.end());
  return copy.empty() ? std::string() : plat::Utf16ToCp932(copy.data(), copy.size());
}

// The line of byte data that starts at *from, without its line end; *from moves past
// its byte 0x0A. False when no byte 0x0A follows.
bool NextByteLine(const std::string& bytes, std::size_t* from, std::string* line) {
  std::size_t end = bytes.find('\n', *from);
  if (end == std::string::npos) return false;
  std::size_t stop = end > *from && bytes[end - 1] == '\r' ? end - 1 : end;
  *line = bytes.substr(*from, stop - *from);
  *from = end + 1;
  return true;
}

// The lines of byte data after `markBytes`: the first (false when no byte 0x0A is
// found) and the second (empty when it has no line feed).
bool ByteLines(const std::string& bytes, std::size_t markBytes, std::string* first,
               std::string* second) {
  std::size_t from = markBytes;
  if (!NextByteLine(bytes, &from, first)) return false;
  if (!NextByteLine(bytes, &from, second)) second->clear();
  return true;
}

// The fields of a line for the header guess: CSV fields under `delimiter`, or, for the
// text page (' '), the words between runs of spaces and tabs.
std::vector<std::string> GuessFields(const std::string& line, char delimiter) {
  std::vector<std::string> fields;
  if (delimiter == ' ') {
    std::size_t at = 0;
    while (at < line.size()) {
      std::size_t begin = line.find_first_not_of(" \t", at);
      if (begin == std::string::npos) break;
      std::size_t end = line.find_first_of(" \t", begin);
      if (end == std::string::npos) end = line.size();
      fields.push_back(line.substr(begin, end - begin));
      at = end;
    }
    return fields;
  }
  std::string field;
  for (int n = 1; ExtractSampleField(line, n, delimiter, &field); ++n) fields.push_back(field);
  return fields;
}

// Calls `onDelimiter(position)` for each delimiter byte that stands outside double
// quotes; the quote state flips at every double-quote byte.
// A UTF-16 line compares its units with the delimiter's byte value.
template <typename Text, typename Visit>
void ForEachFieldEnd(const Text& line, char delimiter, Visit onDelimiter) {
  using Unit = typename Text::value_type;
  const Unit wanted = static_cast<Unit>(static_cast<unsigned char>(delimiter));
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == Unit('"')) {
      quoted = !quoted;
    } else if (line[i] == wanted && !quoted) {
      onDelimiter(i);
    }
  }
}

// Field n (from 1) of a line of bytes or of UTF-16 units: the quote state flips at
// every double quote, delimiters outside quotes end fields; CR, LF and spaces at the
// ends are dropped, then enclosing quotes, and doubled quotes become one.
template <typename Text>
bool ExtractFieldOf(const Text& line, int n, char delimiter, Text* field) {
  using Unit = typename Text::value_type;
  const Unit quote = static_cast<Unit>('"');
  field->clear();
  if (n <= 0 || line.empty()) return false;
  std::vector<std::size_t> ends;
  ForEachFieldEnd(line, delimiter, [&](std::size_t at) { ends.push_back(at); });
  const std::size_t index = static_cast<std::size_t>(n - 1);
  if (ends.size() < index) return false;
  std::size_t begin = index == 0 ? 0 : ends[index - 1] + 1;
  std::size_t end = index < ends.size() ? ends[index] : line.size();
  while (end > begin && (line[end - 1] == Unit('\r') || line[end - 1] == Unit('\n'))) --end;
  while (begin < end && line[begin] == Unit(' ')) ++begin;
  while (end > begin && line[end - 1] == Unit(' ')) --end;
  if (end > begin && line[begin] == quote && line[end - 1] == quote) {
    ++begin;
    end = end > begin ? end - 1 : begin;
  }
  for (std::size_t i = begin; i < end; ++i) {
    field->push_back(line[i]);
    if (line[i] == quote && i + 1 < end && line[i + 1] == quote) ++i;
  }
  return true;
}

// The first line's bytes in the file's own narrow code (UTF-8 or Shift_JIS).
const std::string& NarrowFileLine(const InputSample& sample) {
  const bool utf8 = sample.characterCode == kUtf8 || sample.characterCode == kUtf8NoMark;
  return utf8 ? sample.utf8Line : sample.line;
}

// Part of a line in the file's own code, as code page 932 text for showing.
std::string ShownText(const InputSample& sample, const std::string& fileBytes) {
  const bool utf8 = sample.characterCode == kUtf8 || sample.characterCode == kUtf8NoMark;
  return utf8 ? plat::Utf8ToAnsiText(fileBytes) : fileBytes;
}

std::string ShownText(const InputSample&, const std::u16string& units) {
  return WideToCp932(units);
}

plat::PathRule PathRuleFor(bool windowsPaths) {
  return windowsPaths ? plat::PathRule::kWindows : plat::PathRule::kPosix;
}

// The last position of `wanted` that is a character of its own: with the Shift_JIS
// rule a byte after a lead byte is the second byte of a character. npos when none.
std::size_t LastCharacter(const std::string& text, char wanted, bool windowsPaths) {
  std::size_t found = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == wanted && plat::IsCharacterStartAt(text.c_str(), i, PathRuleFor(windowsPaths))) {
      found = i;
    }
  }
  return found;
}

// The last separator of a path that is a character of its own; npos when none.
std::size_t LastSeparator(const std::string& path, bool windowsPaths) {
  std::size_t found = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (plat::IsSeparatorAt(path.c_str(), i, PathRuleFor(windowsPaths))) found = i;
  }
  return found;
}

}  // namespace

InputSample ExamineInput(const std::string& path, char delimiter, bool countFields) {
  InputSample sample;
  std::string bytes;
  if (!ReadFileStart(path, &bytes)) return sample;
  sample.characterCode = CharacterCodeOf(bytes);
  std::string line;
  std::string second;
  const bool utf8 = sample.characterCode == kUtf8 || sample.characterCode == kUtf8NoMark;
  if (sample.characterCode == kUtf16Le) {
    std::vector<std::uint16_t> units = WideUnits(bytes);
    std::size_t from = 0;
    std::u16string wideSecond;
    if (!NextWideLine(units, &from, &sample.wideLine)) return sample;
    if (!NextWideLine(units, &from, &wideSecond)) wideSecond.clear();
    line = WideToCp932(sample.wideLine);
    second = WideToCp932(wideSecond);
  } else {
    if (!ByteLines(bytes, sample.characterCode == kUtf8 ? 3 : 0, &line, &second)) return sample;
    if (utf8) sample.utf8Line = line;
  }
  sample.line = utf8 ? plat::Utf8ToAnsiText(line) : line;
  sample.secondLine = utf8 ? plat::Utf8ToAnsiText(second) : second;
  // The sort splits the file's own text, so the fields are counted there.
  if (countFields && sample.characterCode == kUtf16Le) {
    sample.fieldCount = CountSampleFields(sample.wideLine, delimiter);
  } else if (countFields) {
    sample.fieldCount = CountSampleFields(NarrowFileLine(sample), delimiter);
  }
  sample.headerLikely =
      LooksLikeHeader(sample.line, sample.secondLine, countFields ? delimiter : ' ');
  return sample;
}

bool IsUtf8Text(const std::string& bytes, bool cut) {
  bool multibyte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    unsigned char low;
    unsigned char high;
    const int length = Utf8Length(lead, &low, &high);
    if (length == 0) return false;
    for (int k = 1; k < length; ++k) {
      if (i + k >= bytes.size()) return cut && multibyte;
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    multibyte = true;
    i += static_cast<std::size_t>(length);
  }
  return multibyte;
}

bool IsNumberField(const std::string& field) {
  std::size_t i = 0;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < field.size(); ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != ',' || point || !digits) {
      return false;
    }
  }
  return digits;
}

bool LooksLikeHeader(const std::string& first, const std::string& second, char delimiter) {
  const std::vector<std::string> head = GuessFields(first, delimiter);
  const std::vector<std::string> next = GuessFields(second, delimiter);
  bool numberBelowText = false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (IsNumberField(head[i])) return false;
    if (i < next.size() && !head[i].empty() && IsNumberField(next[i])) numberBelowText = true;
  }
  return numberBelowText;
}

namespace {

template <typename Text>
int CountFieldsOf(const Text& line, char delimiter) {
  if (line.empty()) return 0;
  int count = 1;
  ForEachFieldEnd(line, delimiter, [&](std::size_t) { ++count; });
  return count;
}

}  // namespace

int CountSampleFields(const std::string& line, char delimiter) {
  return CountFieldsOf(line, delimiter);
}

int CountSampleFields(const std::u16string& line, char delimiter) {
  return CountFieldsOf(line, delimiter);
}

bool ExtractSampleField(const std::string& line, int n, char delimiter, std::string* field) {
  return ExtractFieldOf(line, n, delimiter, field);
}

bool ExtractSampleField(const std::u16string& line, int n, char delimiter, std::u16string* field) {
  return ExtractFieldOf(line, n, delimiter, field);
}

int InputSample::RecordLength() const {
  if (characterCode == kUtf16Le) return static_cast<int>(wideLine.size());
  if (characterCode == kUtf8 || characterCode == kUtf8NoMark) {
    return static_cast<int>(utf8Line.size());
  }
  return Length();
}

bool SampleFieldInFileUnits(const InputSample& sample, int n, char delimiter, std::size_t maxUnits,
                            std::string* shown) {
  shown->clear();
  if (sample.characterCode == kUtf16Le) {
    std::u16string field;
    if (!ExtractSampleField(sample.wideLine, n, delimiter, &field)) return false;
    *shown = ShownText(sample, field.substr(0, maxUnits));
    return true;
  }
  std::string field;
  if (!ExtractSampleField(NarrowFileLine(sample), n, delimiter, &field)) return false;
  *shown = ShownText(sample, field.substr(0, maxUnits));
  return true;
}

bool SampleColumnsInFileUnits(const InputSample& sample, std::size_t start, std::size_t count,
                              std::string* shown) {
  shown->clear();
  const std::size_t length = static_cast<std::size_t>(sample.RecordLength());
  if (start == 0 || count == 0 || start - 1 > length || count > length - (start - 1)) return false;
  if (sample.characterCode == kUtf16Le) {
    *shown = ShownText(sample, sample.wideLine.substr(start - 1, count));
  } else {
    *shown = ShownText(sample, NarrowFileLine(sample).substr(start - 1, count));
  }
  return true;
}

std::string ProposeOutputName(const std::string& inputPath, const TimeOfDay& now,
                              bool windowsPaths) {
  const std::string& path = inputPath;
  const char separator = windowsPaths ? '\\' : '/';
  std::size_t slash = LastSeparator(path, windowsPaths);
  std::string folder =
      slash == std::string::npos ? std::string(".") + separator : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = LastCharacter(name, '.', windowsPaths);
  std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d", now.hour, now.minute, now.second);
  return folder + base + "_" + stamp + extension;
}

}  // namespace guide
