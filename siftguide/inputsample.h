// The examination of an input file that a wizard page shows: the character code
// from the byte-order mark (or, without one, from bytes that are UTF-8), the first
// line as a sample in code page 932 and in the file's own code, its field count
// under the page's delimiter, the values at a key in the units the sort counts,
// whether the first line looks like a header, the value of one field, and the
// proposed output name beside the input. Only the first 65,535 bytes are read.
#pragma once

#include <string>

#include "siftguide/pageview.h"

namespace guide {

enum CharacterCode : int {
  kUnreadable = -1,  // the file could not be opened
  kNoMark = 0,       // taken as Shift_JIS
  kUtf16Le = 1,      // starts with FF FE
  kUtf8 = 2,         // starts with EF BB BF
  kUtf8NoMark = 3,   // no mark, and the bytes read are UTF-8 with multibyte characters
};

struct InputSample {
  int characterCode = kUnreadable;
  std::string line;           // first line without line end and mark, in code page 932
  std::string utf8Line;       // kUtf8, kUtf8NoMark: the first line's own UTF-8 bytes
  std::u16string wideLine;    // kUtf16Le: the first line's own UTF-16 units
  int fieldCount = 0;         // CSV page only; 0 without a sample
  std::string secondLine;     // the second line likewise; empty when there is none
  bool headerLikely = false;  // LooksLikeHeader of the two lines
  int Length() const { return static_cast<int>(line.size()); }
  // The first line's length in the units the sort counts for this file: UTF-16
  // units, UTF-8 bytes or Shift_JIS bytes. This is the text page's record length.
  int RecordLength() const;
};

constexpr std::size_t kSampleBytes = 65535;

// Examines the start of the file at `path`; counts fields under `delimiter` when
// `countFields` (the CSV page).
InputSample ExamineInput(const std::string& path, char delimiter, bool countFields);

// Field n (from 1) of the sample line: false when the line has no such field. Quotes
// around the field are dropped and doubled quotes become one; CR, LF and spaces at
// the ends are dropped.
bool ExtractSampleField(const std::string& line, int n, char delimiter, std::string* field);

bool ExtractSampleField(const std::u16string& line, int n, char delimiter, std::u16string* field);

// Number of fields of `line` under `delimiter` (0 for an empty line).
int CountSampleFields(const std::string& line, char delimiter);
int CountSampleFields(const std::u16string& line, char delimiter);

// The sort counts columns and key lengths in the file's own code (UTF-16 units with
// /W, UTF-8 bytes with /UTF8, else bytes), so the values a page shows are cut in
// those units and only then converted to code page 932 for showing.
//
// Field n of the sample's first line, cut to its first `maxUnits` units: false when
// the line has no such field.
bool SampleFieldInFileUnits(const InputSample& sample, int n, char delimiter, std::size_t maxUnits,
                            std::string* shown);
// The `count` units of the first line from column `start` (from 1): false when the
// range does not lie inside the line.
bool SampleColumnsInFileUnits(const InputSample& sample, std::size_t start, std::size_t count,
                              std::string* shown);

// True when `bytes` are well-formed UTF-8 (no overlong form, surrogate or value past
// U+10FFFF) that holds at least one multibyte character. `cut`: the bytes are the
// start of a longer file, so a character cut at their end still counts as whole.
bool IsUtf8Text(const std::string& bytes, bool cut);

// True when the first line looks like a header: no field of it reads as a number,
// and some field that reads as a number in the second line is text in the first.
// CSV fields are split at `delimiter`; the text page (delimiter ' ') splits at runs
// of spaces and tabs.
bool LooksLikeHeader(const std::string& first, const std::string& second, char delimiter);

// True for a field that reads as a number: an optional sign, digits (with thousands
// commas), at most one decimal point, at least one digit.
bool IsNumberField(const std::string& field);

// "<folder><base>_HHMMSS<extension>" beside the input. `windowsPaths` selects "\\"
// with the Shift_JIS character rule (else "/", every byte a character).
std::string ProposeOutputName(const std::string& inputPath, const TimeOfDay& now,
                              bool windowsPaths);

}  // namespace guide
