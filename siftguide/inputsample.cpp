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
  return kNoMark;
}

// The first line of UTF-16LE data (the mark included in the search, left out of the
// result) in code page 932; false when no unit 0x000A is found.
bool FirstWideLine(const std::string& bytes, std::string* line) {
  std::vector<std::uint16_t> units(bytes.size() / 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  std::size_t end = 0;
  while (end < units.size() && units[end] != 0x000A) ++end;
  if (end == units.size()) return false;
  if (end > 0 && units[end - 1] == 0x000D) --end;
  const std::size_t start = 1;  // after the mark
  *line = end > start ? plat::Utf16ToCp932(units.data() + start, end - start) : std::string();
  return true;
}

// The first line of byte data after `markBytes`; false when no byte 0x0A is found.
bool FirstByteLine(const std::string& bytes, std::size_t markBytes, std::string* line) {
  std::size_t end = bytes.find('\n');
  if (end == std::string::npos) return false;
  if (end > 0 && bytes[end - 1] == '\r') --end;
  *line = end > markBytes ? bytes.substr(markBytes, end - markBytes) : std::string();
  return true;
}

// Calls `onDelimiter(position)` for each delimiter byte that stands outside double
// quotes; the quote state flips at every double-quote byte.
template <typename Visit>
void ForEachFieldEnd(const std::string& line, char delimiter, Visit onDelimiter) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == delimiter && !quoted) {
      onDelimiter(i);
    }
  }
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
  bool found = sample.characterCode == kUtf16Le
                   ? FirstWideLine(bytes, &line)
                   : FirstByteLine(bytes, sample.characterCode == kUtf8 ? 3 : 0, &line);
  if (!found) return sample;
  sample.line = sample.characterCode == kUtf8 ? plat::Utf8ToAnsiText(line) : line;
  if (countFields) sample.fieldCount = CountSampleFields(sample.line, delimiter);
  return sample;
}

int CountSampleFields(const std::string& line, char delimiter) {
  if (line.empty()) return 0;
  int count = 1;
  ForEachFieldEnd(line, delimiter, [&](std::size_t) { ++count; });
  return count;
}

bool ExtractSampleField(const std::string& line, int n, char delimiter, std::string* field) {
  field->clear();
  if (n <= 0 || line.empty()) return false;
  std::vector<std::size_t> ends;
  ForEachFieldEnd(line, delimiter, [&](std::size_t at) { ends.push_back(at); });
  const std::size_t index = static_cast<std::size_t>(n - 1);
  if (ends.size() < index) return false;
  std::size_t begin = index == 0 ? 0 : ends[index - 1] + 1;
  std::size_t end = index < ends.size() ? ends[index] : line.size();
  while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n')) --end;
  while (begin < end && line[begin] == ' ') ++begin;
  while (end > begin && line[end - 1] == ' ') --end;
  if (end > begin && line[begin] == '"' && line[end - 1] == '"') {
    ++begin;
    end = end > begin ? end - 1 : begin;
  }
  for (std::size_t i = begin; i < end; ++i) {
    field->push_back(line[i]);
    if (line[i] == '"' && i + 1 < end && line[i + 1] == '"') ++i;
  }
  return true;
}

std::string ProposeOutputName(const std::string& inputPath, const TimeOfDay& now,
                              bool windowsPaths) {
  const std::string path = inputPath.substr(0, 259);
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
