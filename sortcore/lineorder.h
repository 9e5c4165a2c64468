// The one order of text lines, shared by Linesift's in-memory sort and Lineweave's
// merge, so that a sort gives the same result whether its input fit in one chunk or
// needed many runs and a merge.
//
// A line is given as its bytes (narrow text) or 16-bit units (wide text) and its
// length, without its line end. A NUL inside a line is data like any other byte.
//
// Without keys two lines compare as strings, and a line that is the beginning of the
// other sorts first: "foo" sorts before "foo<TAB>bar" and before "foo<NUL>", and a line
// compares the same whatever line end it had in the file.
//
// With column keys, a line that ends before the column in front of a key does not
// reach the key: it sorts before every line that does, and such lines sort by their
// length. Of a line that reaches it, a string key compares the line's bytes in the
// key's columns, padded with zero bytes where the line ends inside them (so the end of
// the shorter line counts as a zero byte, and "ab" sorts before "abc"). A numeric key
// reads each line's number from that line's own bytes of the key's columns.
//
// Ignoring case (narrow text) folds "A" to "Z" onto "a" to "z" where the letter is a
// character of its own: characters are counted by the Shift_JIS rule from the line's
// first byte, also for a key that starts in the middle of a two-byte character, and
// the second byte of a two-byte character is never folded.
#pragma once

#include <cstdint>

#include "common/keyspec.h"

namespace tw {

// A line of at most this many bytes (narrow) or units (wide) is accepted.
constexpr std::int32_t kMaxLineLength = 65535;
// A numeric key looks at most at this many bytes or units of its columns.
constexpr int kNumberWindow = 256;

// How lines are ordered: by column keys, or by the whole line when there are none.
struct LineOrder {
  const SortKey* keys = nullptr;  // column keys, most significant first
  int keyCount = 0;               // 0: whole lines, ascending
  bool foldCase = false;          // narrow text: "A" to "Z" compare as "a" to "z"
  bool utf8 = false;              // narrow text is UTF-8 (folding skips no byte after a lead)
};

// Compares two lines of narrow text: greater than 0 when line a sorts after line b,
// less than 0 when before, 0 when the order does not tell them apart.
int CompareLineBytes(const LineOrder& order, const unsigned char* a, std::int32_t lengthA,
                     const unsigned char* b, std::int32_t lengthB);
// The same for wide text; unit values compare as unsigned numbers and case always
// counts.
int CompareLineUnits(const LineOrder& order, const std::uint16_t* a, std::int32_t lengthA,
                     const std::uint16_t* b, std::int32_t lengthB);

// A sort key prefix of a narrow line: eight bytes, compared as one unsigned number,
// that order lines the way the first key (or the whole line) does, as far as they go.
// When the prefixes of two lines differ, the full comparison orders the lines as the
// prefixes are ordered (reversed for a descending first key); only lines with equal
// prefixes need the full comparison. This lets a sort decide most
// comparisons without reading the lines.
//   whole lines: the first 8 bytes, zero behind the line's end;
//   a first string key at column s: a line that ends before column s - 1 (and so
//   sorts before every line that reaches the key, by its length) gives its length;
//   any other line gives the byte 1 and the first 7 bytes of the key's padded columns.
// ASCII letters are folded as the full comparison folds them.
std::uint64_t LinePrefix(const LineOrder& order, const unsigned char* line, std::int32_t length);
// 1 when the prefixes order lines ascending, -1 descending, 0 when they tell nothing
// (a numeric first key).
int PrefixDirection(const LineOrder& order);

// The number value of a numeric key field of n bytes (units): of its first 256, the
// characters "0" to "9", "+", "-" and "." are kept in their order and read as a
// decimal number (ConvertNumber); 0 when they form no number.
double KeyNumber(const unsigned char* text, std::int32_t n);
double WideKeyNumber(const std::uint16_t* units, std::int32_t n);

}  // namespace tw
