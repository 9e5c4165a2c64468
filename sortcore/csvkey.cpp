// CSV fields, key areas and their one order, shared by Rowsift and Rowweave.
//
// A record is a span of bytes (narrow) or 16-bit units (wide) without its final line
// end. Fields are found by walking the span with a quote state that every double
// quote toggles; a delimiter outside quotes ends a field. Nothing here stops at a
// zero unit: a NUL inside a record is data.
//
// Narrow records are walked 16 bytes at a time with SSE2 compares where the
// processor has them, so that only the quotes and delimiters cost a step.
//
// Numbers are decimal: white space, a sign, digits, a point and digits, an exponent,
// read as far as the text follows that form ("12abc" is 12). Whatever does not start
// so is 0.0, like "abc": "inf", "infinity" and "nan" in any case, and "0x1A", which is
// the number 0 followed by text. Plain decimal texts whose digits fit 53 bits and
// whose power of ten is at most 22 are converted exactly (one correctly rounded
// multiplication or division of two exact doubles, Clinger's fast path); every other
// decimal text is handed to strtod on a NUL-terminated copy, which is the reference
// the fast path is tested against. A number too large for a double is what strtod
// makes of it (infinity); no key ever holds a not-a-number, so the key order is a
// total order.
//
// Under ignore case the string keys of narrow text are folded once, when the key is
// built, by the Shift_JIS character rule from the start of the value; comparisons then
// look at plain bytes, so every form of the keys (key areas, encoded keys and the
// 64-bit prefixes Rowsift makes of them) orders alike.
#include "sortcore/csvkey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sortcore/sjis.h"

namespace tw {
namespace {

// The walk over a record's fields: a double quote toggles the quote state, a
// delimiter outside quotes ends a field. The same for bytes and 16-bit units.
struct FieldWalk {
  int wanted;             // the field number looked for
  int count = 0;          // delimiters outside quotes seen so far
  bool quoted = false;    // inside double quotes
  std::size_t start = 0;  // where the current field starts

  // Takes the quote or delimiter at position i; true when the wanted field ends there.
  bool Mark(std::size_t i, bool isQuote) {
    if (isQuote) {
      quoted = !quoted;
      return false;
    }
    if (quoted) return false;
    if (++count == wanted) return true;
    start = i + 1;
    return false;
  }
};

// The walk up to the end of the wanted field, from position i, one unit at a time;
// the length when the field does not end before it.
template <typename Unit>
std::size_t WalkUnits(FieldWalk* walk, const Unit* record, std::size_t i, std::size_t length,
                      Unit delimiter) {
  for (; i < length; ++i) {
    Unit c = record[i];
    bool isQuote = c == static_cast<Unit>('"');
    if ((isQuote || c == delimiter) && walk->Mark(i, isQuote)) return i;
  }
  return length;
}

// Narrow records are walked 16 bytes at a time where SSE2 is at hand: the quotes
// and delimiters of each block are found by two compares, and only they are looked at.
std::size_t WalkBytes(FieldWalk* walk, const unsigned char* record, std::size_t length,
                      unsigned char delimiter) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i delimiters = _mm_set1_epi8(static_cast<char>(delimiter));
  for (; i + 16 <= length; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + i));
    const unsigned quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
    unsigned marks =
        quotes | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, delimiters)));
    while (marks != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(marks));
      marks &= marks - 1;
      if (walk->Mark(i + bit, ((quotes >> bit) & 1) != 0)) return i + bit;
    }
  }
#endif
  return WalkUnits<unsigned char>(walk, record, i, length, delimiter);
}

std::size_t WalkFields(FieldWalk* walk, const unsigned char* record, std::size_t length,
                       unsigned char delimiter) {
  return WalkBytes(walk, record, length, delimiter);
}

std::size_t WalkFields(FieldWalk* walk, const std::uint16_t* record, std::size_t length,
                       std::uint16_t delimiter) {
  return WalkUnits<std::uint16_t>(walk, record, 0, length, delimiter);
}

template <typename Unit>
bool FindFieldBounds(int fieldNumber, const Unit* record, std::size_t length, Unit delimiter,
                     std::size_t* begin, std::size_t* end) {
  if (fieldNumber < 1) return false;
  FieldWalk walk{fieldNumber};
  const std::size_t stop = WalkFields(&walk, record, length, delimiter);
  // Without a delimiter after it, the last field ends with the record.
  if (stop == length && walk.count + 1 != fieldNumber) return false;
  *begin = walk.start;
  *end = stop;
  return true;
}

bool HasQuote(const unsigned char* units, std::size_t n) {
  return std::memchr(units, '"', n) != nullptr;
}

bool HasQuote(const std::uint16_t* units, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (units[i] == '"') return true;
  }
  return false;
}

// Cuts the field as the value rule says and copies it with doubled quotes made single.
// A single quote is kept in narrow text and dropped in wide text.
template <typename Unit>
std::size_t CopyFieldValue(const Unit* record, std::size_t begin, std::size_t end, bool keepSingle,
                           Unit* out) {
  const Unit kQuote = static_cast<Unit>('"');
  while (end > begin && (record[end - 1] == '\r' || record[end - 1] == '\n')) --end;
  while (begin < end && record[begin] == ' ') ++begin;
  while (end > begin && record[end - 1] == ' ') --end;
  if (end > begin && record[begin] == kQuote && record[end - 1] == kQuote) {
    ++begin;
    // A field that is one double quote becomes empty.
    end = end > begin ? end - 1 : begin;
  }
  const std::size_t room = kFieldValueUnits;
  if (!HasQuote(record + begin, end - begin)) {
    const std::size_t n = end - begin < room ? end - begin : room;
    std::memcpy(out, record + begin, n * sizeof(Unit));
    out[n] = 0;
    return n;
  }
  std::size_t n = 0;
  std::size_t i = begin;
  while (i < end && n < room) {
    Unit c = record[i];
    if (c == kQuote) {
      if (i + 1 < end && record[i + 1] == kQuote) {
        out[n++] = kQuote;
        i += 2;
        continue;
      }
      if (keepSingle) out[n++] = kQuote;
      ++i;
      continue;
    }
    out[n++] = c;
    ++i;
  }
  out[n] = 0;
  return n;
}

bool IsCSpace(unsigned c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(unsigned c) {
  return c >= '0' && c <= '9';
}
bool IsNumberKeep(unsigned c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.';
}

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;

// strtod on a NUL-terminated copy of the text after its leading white space, up to a
// NUL or, in wide text, a unit above 0x7F. The whole rest is copied: some C libraries
// give a zero's sign from what follows a lone minus sign.
template <typename Unit>
double ConvertWithStrtod(const Unit* text, std::size_t begin, std::size_t n) {
  std::size_t end = begin;
  const unsigned limit = sizeof(Unit) == 1 ? 0xFF : 0x7F;
  while (end < n && text[end] != 0 && text[end] <= limit) ++end;
  char local[128];
  std::vector<char> big;
  char* copy = local;
  if (end - begin + 1 > sizeof local) {
    big.resize(end - begin + 1);
    copy = big.data();
  }
  for (std::size_t i = begin; i < end; ++i) copy[i - begin] = static_cast<char>(text[i]);
  copy[end - begin] = '\0';
  const double value = std::strtod(copy, nullptr);
  return std::isnan(value) ? 0.0 : value;
}

// The decimal number at the start of a text; units above 0x7F end the number.
template <typename Unit>
double ConvertText(const Unit* text, std::size_t n) {
  std::size_t i = 0;
  while (i < n && IsCSpace(text[i])) ++i;
  const std::size_t begin = i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Only decimal numbers are numbers: "inf", "infinity" and "nan" in any case are
  // text, and "0x1A" is the number 0 followed by text. The C library would read them
  // as infinity, not-a-number and hexadecimal numbers, so they never reach it.
  if (i < n && !IsDigit(text[i]) && text[i] != '.') return 0.0;
  std::uint64_t mantissa = 0;
  int significant = 0;  // digits in the mantissa from the first non-zero digit
  int exponent = 0;     // power of ten to apply to the mantissa
  bool anyDigit = false;
  for (; i < n && IsDigit(text[i]); ++i) {
    anyDigit = true;
    if (mantissa == 0 && text[i] == '0') continue;
    if (++significant > 19) return ConvertWithStrtod(text, begin, n);
    mantissa = mantissa * 10 + (text[i] - '0');
  }
  if (i < n && text[i] == '.') {
    for (++i; i < n && IsDigit(text[i]); ++i) {
      anyDigit = true;
      if (mantissa == 0 && text[i] == '0') {
        --exponent;
        continue;
      }
      if (++significant > 19) return ConvertWithStrtod(text, begin, n);
      mantissa = mantissa * 10 + (text[i] - '0');
      --exponent;
    }
  }
  if (!anyDigit) return 0.0;  // no number at all (a lone sign or point, or text)
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    if (j < n && IsDigit(text[j])) {
      int value = 0;
      for (; j < n && IsDigit(text[j]); ++j) {
        if (value > 100000) return ConvertWithStrtod(text, begin, n);
        value = value * 10 + (text[j] - '0');
      }
      exponent += expNegative ? -value : value;
    }
  }
  double result;
  if (mantissa == 0) {
    result = 0.0;
  } else if (mantissa <= kMaxExactMantissa && exponent >= -22 && exponent <= 22) {
    double m = static_cast<double>(mantissa);
    result = exponent >= 0 ? m * kExactPowersOfTen[exponent] : m / kExactPowersOfTen[-exponent];
  } else {
    return ConvertWithStrtod(text, begin, n);
  }
  return negative ? -result : result;
}

// Keeps "+", "-", "." and the digits among the first 256 units of a value.
template <typename Unit>
double ConvertFilteredText(const Unit* value, std::size_t n) {
  Unit kept[256];
  std::size_t count = 0;
  std::size_t limit = n < 256 ? n : 256;
  for (std::size_t i = 0; i < limit; ++i) {
    if (value[i] <= 0x7F && IsNumberKeep(value[i])) kept[count++] = value[i];
  }
  return ConvertText(kept, count);
}

int CompareBytes(const unsigned char* a, const unsigned char* b, std::size_t n) {
  int r = std::memcmp(a, b, n);
  return (r > 0) - (r < 0);
}

int CompareDoubles(const unsigned char* a, const unsigned char* b) {
  double x;
  double y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  if (x > y) return 1;
  if (y > x) return -1;
  return 0;
}

int CompareUnitsAt(const unsigned char* a, const unsigned char* b, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t x;
    std::uint16_t y;
    std::memcpy(&x, a + 2 * i, 2);
    std::memcpy(&y, b + 2 * i, 2);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

void StoreDouble(unsigned char* place, double value) {
  std::memcpy(place, &value, sizeof value);
}

// Folds the ASCII capital letters among the first n bytes of a value that are
// characters of their own: a Shift_JIS lead byte and the byte after it form one
// character and stay as they are. In UTF-8 text every byte below 0x80 is a character.
void FoldSingleByteLetters(unsigned char* value, std::size_t n, bool utf8) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!utf8 && IsShiftJisLeadByte(value[i])) {
      ++i;
    } else {
      value[i] = FoldAsciiLetter(value[i]);
    }
  }
}

// The width of a key in its key area, in bytes.
std::size_t KeyWidth(const SortKey& key, bool wide) {
  if (key.type != 'S') return 8;
  return static_cast<std::size_t>(key.length) * (wide ? 2 : 1);
}

// The value of a key's field as the key sees it: for a string key the first units
// that its place holds (folded under ignore case), for a number key the double. A
// missing field gives an empty string and 0.0.
struct NarrowKeyValue {
  char text[kFieldBufferUnits];  // the field value; a string key's units first
  std::size_t units = 0;         // string key: units of the value in the key's place
  double number = 0.0;           // number key: the value
};

struct WideKeyValue {
  std::uint16_t text[kFieldBufferUnits];
  std::size_t units = 0;
  double number = 0.0;
};

void ReadKeyValue(const KeyLayout& layout, const SortKey& key, const char* record,
                  std::size_t length, NarrowKeyValue* v) {
  const CsvKeySet& keys = *layout.keys;
  std::size_t n = 0;
  v->units = 0;
  v->number = 0.0;
  if (!ExtractField(key.position, record, length, keys.delimiter, v->text, &n)) return;
  auto* bytes = reinterpret_cast<unsigned char*>(v->text);
  if (key.type == 'S') {
    v->units = std::min(n, static_cast<std::size_t>(key.length));
    if (layout.ignoreCase) FoldSingleByteLetters(bytes, v->units, layout.utf8);
  } else if (key.type == 'Z') {
    v->number = ConvertFilteredText(bytes, n);
  } else {
    v->number = ConvertNumber(v->text, n);
  }
}

void ReadKeyValue(const KeyLayout& layout, const SortKey& key, const std::uint16_t* record,
                  std::size_t length, WideKeyValue* v) {
  const CsvKeySet& keys = *layout.keys;
  std::size_t n = 0;
  v->units = 0;
  v->number = 0.0;
  if (!ExtractFieldWide(key.position, record, length, keys.wideDelimiter, v->text, &n)) return;
  if (key.type == 'S') {
    v->units = std::min(n, static_cast<std::size_t>(key.length));
  } else if (key.type == 'Z') {
    v->number = ConvertFilteredText(v->text, n);
  } else {
    v->number = ConvertNumberWide(v->text, n);
  }
}

// Appends `n` bytes to an encoded key, inverted for a descending key.
class EncodedWriter {
 public:
  explicit EncodedWriter(unsigned char* out) : out_(out) {}
  void Begin(bool descending) { invert_ = descending ? 0xFF : 0x00; }
  void Put(unsigned char byte) { out_[size_++] = static_cast<unsigned char>(byte ^ invert_); }
  std::size_t size() const { return size_; }

 private:
  unsigned char* out_;
  std::size_t size_ = 0;
  unsigned char invert_ = 0;
};

void EncodeNumber(double value, EncodedWriter* w) {
  const std::uint64_t bits = OrderedDoubleBits(value);
  for (int shift = 56; shift >= 0; shift -= 8) {
    w->Put(static_cast<unsigned char>(bits >> shift));
  }
}

void EncodeBytes(const unsigned char* value, std::size_t n, EncodedWriter* w) {
  while (n > 0 && value[n - 1] == 0) --n;
  for (std::size_t i = 0; i < n; ++i) {
    w->Put(value[i]);
    if (value[i] == 0) w->Put(0x01);
  }
  w->Put(0x00);
  w->Put(0x00);
}

void EncodeUnits(const std::uint16_t* value, std::size_t n, EncodedWriter* w) {
  while (n > 0 && value[n - 1] == 0) --n;
  for (std::size_t i = 0; i < n; ++i) {
    w->Put(static_cast<unsigned char>(value[i] >> 8));
    w->Put(static_cast<unsigned char>(value[i] & 0xFF));
    if (value[i] == 0) w->Put(0x01);
  }
  w->Put(0x00);
  w->Put(0x00);
  w->Put(0x00);
}

}  // namespace

int ExtractField(int fieldNumber, const char* record, std::size_t length, unsigned char delimiter,
                 char* out, std::size_t* outLength) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(record);
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!FindFieldBounds<unsigned char>(fieldNumber, bytes, length, delimiter, &begin, &end)) {
    out[0] = '\0';
    *outLength = 0;
    return 0;
  }
  *outLength =
      CopyFieldValue<unsigned char>(bytes, begin, end, true, reinterpret_cast<unsigned char*>(out));
  return 1;
}

int ExtractFieldWide(int fieldNumber, const std::uint16_t* record, std::size_t length,
                     std::uint16_t delimiter, std::uint16_t* out, std::size_t* outLength) {
  std::size_t begin = 0;
  std::size_t end = 0;
  if (!FindFieldBounds<std::uint16_t>(fieldNumber, record, length, delimiter, &begin, &end)) {
    out[0] = 0;
    *outLength = 0;
    return 0;
  }
  *outLength = CopyFieldValue<std::uint16_t>(record, begin, end, false, out);
  return 1;
}

void BuildKey(const KeyLayout& layout, const char* record, std::size_t length,
              unsigned char* keyArea) {
  const CsvKeySet& keys = *layout.keys;
  std::memset(keyArea, 0, static_cast<std::size_t>(keys.keyAreaSize));
  NarrowKeyValue value;
  std::size_t offset = 0;
  for (int k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.keys[k];
    ReadKeyValue(layout, key, record, length, &value);
    if (key.type == 'S') {
      std::memcpy(keyArea + offset, value.text, value.units);
    } else {
      StoreDouble(keyArea + offset, value.number);
    }
    offset += KeyWidth(key, false);
  }
}

void BuildKeyWide(const KeyLayout& layout, const std::uint16_t* record, std::size_t length,
                  unsigned char* keyArea) {
  const CsvKeySet& keys = *layout.keys;
  std::memset(keyArea, 0, static_cast<std::size_t>(keys.keyAreaSize));
  WideKeyValue value;
  std::size_t offset = 0;  // in bytes
  for (int k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.keys[k];
    ReadKeyValue(layout, key, record, length, &value);
    if (key.type == 'S') {
      std::memcpy(keyArea + offset, value.text, 2 * value.units);
    } else {
      StoreDouble(keyArea + offset, value.number);
    }
    offset += KeyWidth(key, true);
  }
}

std::size_t EncodedKeyBound(const KeyLayout& layout, std::size_t length) {
  const CsvKeySet& keys = *layout.keys;
  const std::size_t longest = std::min<std::size_t>(length, kFieldValueUnits);
  std::size_t bound = 0;
  for (int k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.keys[k];
    if (key.type != 'S') {
      bound += 8;
      continue;
    }
    const std::size_t units = std::min(longest, static_cast<std::size_t>(key.length));
    bound += layout.wide ? 3 * units + 3 : 2 * units + 2;
  }
  return bound;
}

std::size_t EncodeKey(const KeyLayout& layout, const char* record, std::size_t length,
                      unsigned char* out) {
  const CsvKeySet& keys = *layout.keys;
  EncodedWriter writer(out);
  NarrowKeyValue value;
  for (int k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.keys[k];
    ReadKeyValue(layout, key, record, length, &value);
    writer.Begin(key.order == 'D');
    if (key.type == 'S') {
      EncodeBytes(reinterpret_cast<const unsigned char*>(value.text), value.units, &writer);
    } else {
      EncodeNumber(value.number, &writer);
    }
  }
  return writer.size();
}

std::size_t EncodeKeyWide(const KeyLayout& layout, const std::uint16_t* record, std::size_t length,
                          unsigned char* out) {
  const CsvKeySet& keys = *layout.keys;
  EncodedWriter writer(out);
  WideKeyValue value;
  for (int k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.keys[k];
    ReadKeyValue(layout, key, record, length, &value);
    writer.Begin(key.order == 'D');
    if (key.type == 'S') {
      EncodeUnits(value.text, value.units, &writer);
    } else {
      EncodeNumber(value.number, &writer);
    }
  }
  return writer.size();
}

int CompareEncodedKeys(const unsigned char* a, std::size_t aBytes, const unsigned char* b,
                       std::size_t bBytes) {
  const int r = std::memcmp(a, b, std::min(aBytes, bBytes));
  if (r != 0) return r < 0 ? -1 : 1;
  return (aBytes > bBytes) - (aBytes < bBytes);
}

std::uint64_t OrderedDoubleBits(double value) {
  if (value == 0.0) value = 0.0;  // -0.0 equals 0.0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t sign = std::uint64_t{1} << 63;
  return (bits & sign) != 0 ? ~bits : bits | sign;
}

int CompareKeyAreas(const KeyLayout& layout, const unsigned char* a, const unsigned char* b) {
  const CsvKeySet& keys = *layout.keys;
  std::size_t offset = 0;
  for (int k = 0; k < keys.count; ++k) {
    const SortKey& key = keys.keys[k];
    const unsigned char* x = a + offset;
    const unsigned char* y = b + offset;
    if (key.order == 'D') std::swap(x, y);
    int r;
    if (key.type == 'S') {
      const std::size_t n = static_cast<std::size_t>(key.length);
      if (layout.wide) {
        r = CompareUnitsAt(x, y, n);
        offset += 2 * n;
      } else {
        r = CompareBytes(x, y, n);
        offset += n;
      }
    } else {
      r = CompareDoubles(x, y);
      offset += 8;
    }
    if (r != 0) return r;
  }
  return 0;
}

bool KeyAreaPrefix(const KeyLayout& layout, const unsigned char* area, std::uint64_t* prefix) {
  if (layout.keys == nullptr || layout.keys->count < 1) return false;
  const SortKey& key = layout.keys->keys[0];
  std::uint64_t bits = 0;
  if (key.type == 'S') {
    if (layout.wide) {
      const int units = std::min(key.length, 4);
      for (int i = 0; i < 4; ++i) {
        std::uint16_t unit = 0;
        if (i < units) std::memcpy(&unit, area + 2 * i, 2);
        bits = (bits << 16) | unit;
      }
    } else {
      const int bytes = std::min(key.length, 8);
      for (int i = 0; i < 8; ++i) bits = (bits << 8) | (i < bytes ? area[i] : 0);
    }
  } else {
    double value;
    std::memcpy(&value, area, sizeof value);
    if (value != value) return false;
    bits = OrderedDoubleBits(value);
  }
  *prefix = key.order == 'D' ? ~bits : bits;
  return true;
}

int CompareUnits16(const std::uint16_t* a, const std::uint16_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

double ConvertNumber(const char* text, std::size_t n) {
  return ConvertText(reinterpret_cast<const unsigned char*>(text), n);
}

double ConvertNumberWide(const std::uint16_t* text, std::size_t n) {
  return ConvertText(text, n);
}

}  // namespace tw
