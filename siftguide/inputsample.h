// The examination of an input file that a wizard page shows: the character code
// from the byte-order mark, the first line as a sample in code page 932, its field
// count under the page's delimiter, the value of one field, and the proposed
// output name beside the input. Only the first 65,535 bytes are read.
#pragma once

#include <string>

#include "siftguide/pageview.h"

namespace guide {

enum CharacterCode : int {
  kUnreadable = -1,  // the file could not be opened
  kNoMark = 0,       // taken as Shift_JIS
  kUtf16Le = 1,      // starts with FF FE
  kUtf8 = 2,         // starts with EF BB BF
};

struct InputSample {
  int characterCode = kUnreadable;
  std::string line;    // first line without line end and mark, in code page 932
  int fieldCount = 0;  // CSV page only; 0 without a sample
  int Length() const { return static_cast<int>(line.size()); }
};

constexpr std::size_t kSampleBytes = 65535;

// Examines the start of the file at `path`; counts fields under `delimiter` when
// `countFields` (the CSV page).
InputSample ExamineInput(const std::string& path, char delimiter, bool countFields);

// Field n (from 1) of the sample line: false when the line has no such field. Quotes
// around the field are dropped and doubled quotes become one; CR, LF and spaces at
// the ends are dropped.
bool ExtractSampleField(const std::string& line, int n, char delimiter, std::string* field);

// Number of fields of `line` under `delimiter` (0 for an empty line).
int CountSampleFields(const std::string& line, char delimiter);

// "<folder><base>_HHMMSS<extension>" beside the input. `windowsPaths` selects "\\"
// with the Shift_JIS character rule (else "/", every byte a character).
std::string ProposeOutputName(const std::string& inputPath, const TimeOfDay& now,
                              bool windowsPaths);

}  // namespace guide
