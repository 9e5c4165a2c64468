// CSV fields and key areas, shared by Rowsift (which keys every record once while
// loading) and Rowweave (which keys each input's current record once when it is
// read). Both order records only by the one order of CompareKeyAreas, so a sort gives
// the same order whether it needed one chunk or many runs and a merge. Rowsift keeps
// its keys in the compact form of EncodeKey, whose plain byte order is that order.
//
// A record is given as its bytes (narrow) or 16-bit units (wide) and its length,
// without its final line end; a NUL inside a record is data like any other byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/keyspec.h"

namespace tw {

// The longest field value kept: as long as the longest string key, so that a key of
// 16,384 units compares every unit of its field. A longer value is cut there.
constexpr int kFieldValueUnits = 16384;
// A buffer for a field value and its terminating zero.
constexpr int kFieldBufferUnits = kFieldValueUnits + 1;

// The value of field n (from 1) of a record: delimiters outside double quotes
// separate fields; the value is trimmed of trailing CR/LF and surrounding spaces,
// one pair of enclosing quotes is removed and doubled quotes become one (a single
// quote stays in narrow text and is dropped in wide text). Writes at most
// kFieldValueUnits units and a terminating zero to `out`, sets `*outLength`,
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
  // Narrow text only: string keys hold their values with the ASCII letters that are
  // characters of their own folded to small letters. Character boundaries follow the
  // Shift_JIS rule from the start of the value, so the second byte of a double-byte
  // character is never folded.
  bool ignoreCase = false;
  // Narrow text that is UTF-8: every byte below 0x80 is a character of its own, so
  // every ASCII capital letter folds, and the bytes of multi-byte characters (0x80 and
  // up) are never letters.
  bool utf8 = false;
};

// Clears the key area (keys->keyAreaSize bytes) and fills it from the record's fields:
// a string key gets the first bytes of the value (folded under ignoreCase),
// zero-padded; "I" the decimal number the value starts with (ConvertNumber); "Z" the
// same of the value's "+-.0123456789" characters (of its first 256). A missing field
// leaves its place zero. No key area ever holds a NaN (see ConvertNumber).
void BuildKey(const KeyLayout& layout, const char* record, std::size_t length,
              unsigned char* keyArea);
void BuildKeyWide(const KeyLayout& layout, const std::uint16_t* record, std::size_t length,
                  unsigned char* keyArea);

// Orders two key areas made by BuildKey or BuildKeyWide: 1 when a sorts after b, -1
// before, 0 equal under all keys. String keys compare their bytes (wide: 16-bit units)
// as unsigned numbers over the key's length, numbers as numbers (-0.0 equals 0.0).
int CompareKeyAreas(const KeyLayout& layout, const unsigned char* a, const unsigned char* b);

// The compact form of a record's keys, for sorts that keep many records' keys: a byte
// string whose plain order (bytes as unsigned numbers, compared with
// CompareEncodedKeys) is exactly the order of CompareKeyAreas over the record's key
// area, while it takes about the room of the values instead of the full key widths.
// Each key in turn, the bytes of a descending key inverted:
//   - a string key: its value as the key area holds it, without the zero bytes
//     (units) at its end; narrow, each byte as itself and a zero byte as 00 01, then
//     00 00; wide, each unit as two bytes, high byte first, a zero unit as 00 00 01,
//     then 00 00 00. The form ends where the padded value's zeros begin, and no form
//     is the beginning of another, so the keys that follow compare in their turn.
//   - a number key: OrderedDoubleBits of the double, high byte first.
// EncodedKeyBound is the most bytes the form of a record of `length` units can take.
std::size_t EncodedKeyBound(const KeyLayout& layout, std::size_t length);
std::size_t EncodeKey(const KeyLayout& layout, const char* record, std::size_t length,
                      unsigned char* out);
std::size_t EncodeKeyWide(const KeyLayout& layout, const std::uint16_t* record, std::size_t length,
                          unsigned char* out);

// Orders two encoded keys: -1, 0 or 1.
int CompareEncodedKeys(const unsigned char* a, std::size_t aBytes, const unsigned char* b,
                       std::size_t bBytes);

// The order-preserving integer of a double: a < b exactly when the integers are; -0.0
// and 0.0 give the same value.
std::uint64_t OrderedDoubleBits(double value);

// An order-preserving prefix of a key area, from its first key: the first 8 bytes (4
// units, high byte first) of a string key zero-padded, or the OrderedDoubleBits of a
// number, inverted when descending. Two key areas whose prefixes differ compare
// (CompareKeyAreas) as their prefixes do; equal prefixes tell nothing. False when the
// area has no usable prefix (a number that is not a number compares equal to
// everything).
bool KeyAreaPrefix(const KeyLayout& layout, const unsigned char* area, std::uint64_t* prefix);

// Compares n 16-bit units as unsigned numbers: -1, 0 or 1.
int CompareUnits16(const std::uint16_t* a, const std::uint16_t* b, std::size_t n);

// The decimal number at the start of a text of n bytes (units), which need not be
// NUL-terminated: white space, a sign, digits, a point and digits, an exponent, read
// as far as the text follows that form; units above 0x7F end the number. A text that
// starts otherwise is 0.0, like "abc": "inf", "infinity" and "nan" in any case, and
// hexadecimal forms ("0x1A" is 0 followed by text), which the C library's conversion
// would read as infinity, not-a-number or a hexadecimal number. A decimal number too
// large for a double keeps strtod's value (infinity).
double ConvertNumber(const char* text, std::size_t n);
double ConvertNumberWide(const std::uint16_t* text, std::size_t n);

}  // namespace tw
