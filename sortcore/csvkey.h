// CSV fields and key areas, shared by Rowsift (which keys every record once while
// loading) and Rowweave (which keys each input's current record once when it is
// read). Both order records only through CompareKeyAreas, so a sort gives the same
// order whether it needed one chunk or many runs and a merge.
//
// A record is given as its bytes (narrow) or 16-bit units (wide) and its length,
// without its final line end; a NUL inside a record is data like any other byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/keyspec.h"

namespace tw {

constexpr int kFieldBufferUnits = 16384;  // a field value holds at most 16,383 units

// The value of field n (from 1) of a record: delimiters outside double quotes
// separate fields; the value is trimmed of trailing CR/LF and surrounding spaces,
// one pair of enclosing quotes is removed and doubled quotes become one (a single
// quote stays in narrow text and is dropped in wide text). Writes at most
// kFieldBufferUnits - 1 units and a terminating zero to `out`, sets `*outLength`,
// and returns 1; returns 0 with an empty `out` when the record has no field n.
int ExtractField(int fieldNumber, const char* record, std::size_t length, unsigned char delimiter,
                 char* out, std::size_t* outLength);
int ExtractFieldWide(int fieldNumber, const std::uint16_t* record, std::size_t length,
                     std::uint16_t delimiter, std::uint16_t* out, std::size_t* outLength);

// The key area layout of a key set: a string key takes its length in bytes (twice in
// wide mode), a number key one double (8 bytes).
struct KeyLayout {
  const CsvKeySet* keys = nullptr;
  bool wide = false;
  bool ignoreCase = false;  // folds ASCII letters of string keys, narrow text only
};

// Clears the key area (keys->keyAreaSize bytes) and fills it from the record's fields:
// a string key gets the first bytes of the value, zero-padded; "I" the value as atof
// reads it in the "C" locale; "Z" the value's "+-.0123456789" characters (of its
// first 256) as atof reads them. A missing field leaves its place zero.
void BuildKey(const KeyLayout& layout, const char* record, std::size_t length,
              unsigned char* keyArea);
void BuildKeyWide(const KeyLayout& layout, const std::uint16_t* record, std::size_t length,
                  unsigned char* keyArea);

// Orders two key areas: 1 when a sorts after b, -1 before, 0 equal under all keys.
// Numbers that do not compare (NaN) count as equal and the next key decides.
int CompareKeyAreas(const KeyLayout& layout, const unsigned char* a, const unsigned char* b);

// Compares n 16-bit units as unsigned numbers: -1, 0 or 1.
int CompareUnits16(const std::uint16_t* a, const std::uint16_t* b, std::size_t n);

// atof of the "C" locale over a text of n bytes (units), which need not be
// NUL-terminated; units above 0x7F end the number.
double ConvertNumber(const char* text, std::size_t n);
double ConvertNumberWide(const std::uint16_t* text, std::size_t n);

}  // namespace tw
