// Column keys of the text programs: the conversion of parsed key records into start
// column, length, order and type, shared by Linesift (which prints one settings line
// per key) and Lineweave (which reads the same bracket form silently).
#pragma once

#include "common/keyspec.h"

namespace tw {

// The highest start column and the longest length a column key may have.
constexpr int kMaxColumn = 65536;

// The column keys of a text sort or merge, most significant first.
struct ColumnKeySet {
  SortKey keys[kMaxKeys];  // start column from 1, length in bytes or units
  int count = 0;           // 0: whole lines are compared
};

// How the conversion reports what it found.
struct ColumnKeyConversion {
  bool wide = false;           // wording of the settings lines: characters, not bytes
  bool printSettings = false;  // Linesift prints one settings line per key
};

// Converts the records of a parsed key text, from the first on, as long as a record
// has a start column. The first record must have a start column and a length; every
// key needs a known type and order word and a start column and length from 1 to
// 65536. Returns 0, or -1 after reporting the error with ReportError.
int ConvertColumnKeys(const KeySpecTable& table, const ColumnKeyConversion& how,
                      ColumnKeySet* keys);

}  // namespace tw
