// The order of text lines (see lineorder.h). Every comparison works on the lines in
// place, by their lengths: bytes past the end of a line are never read, and the zero
// bytes that pad a line to the end of a key are supplied here rather than read from
// memory, so the same function serves the loader's chunk buffer and the merge's record
// buffers.
//
// Each comparison is the comparison of a value that every line has on its own (its
// whole text, or per key its padded window or its number), so the result is an order
// whatever bytes the lines hold: a sort and a merge of the same lines agree.
#include "sortcore/lineorder.h"

#include <algorithm>
#include <cstring>

#include "sortcore/csvkey.h"
#include "sortcore/sjis.h"

namespace tw {
namespace {

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// True when the byte at `pos` is the second byte of a two-byte Shift_JIS character,
// with characters counted from the line's first byte. Looking back over the bytes of
// the lead range in front of `pos` is enough: the byte before them is not a lead byte,
// so it ends a character, and from there the lead-range bytes pair off.
bool IsSecondByte(const unsigned char* line, std::int32_t pos) {
  std::int32_t from = pos;
  while (from > 0 && IsShiftJisLeadByte(line[from - 1])) --from;
  return (pos - from) % 2 == 1;
}

// How the letters of narrow text fold: not at all, with Shift_JIS character
// boundaries, or as UTF-8, where every byte below 0x80 is a character of its own and
// the bytes of multi-byte characters (0x80 and up) are never letters.
enum class Fold { kNone, kShiftJis, kUtf8 };

Fold FoldOf(const LineOrder& order) {
  if (!order.foldCase) return Fold::kNone;
  return order.utf8 ? Fold::kUtf8 : Fold::kShiftJis;
}

// The bytes of a line from one position on, each ASCII letter that is a character of
// its own folded to its small letter; the bytes of two-byte characters stay as they are.
class FoldedBytes {
 public:
  FoldedBytes(const unsigned char* line, std::int32_t from, Fold fold)
      : at_(line + from), utf8_(fold == Fold::kUtf8), second_(!utf8_ && IsSecondByte(line, from)) {}

  unsigned char Next() {
    unsigned char byte = *at_++;
    if (second_) {
      second_ = false;
      return byte;
    }
    if (!utf8_ && IsShiftJisLeadByte(byte)) {
      second_ = true;
      return byte;
    }
    return FoldAsciiLetter(byte);
  }

 private:
  const unsigned char* at_;  // the next byte
  bool utf8_;                // UTF-8 text: every byte below 0x80 is a character
  bool second_;              // it is the second byte of a two-byte character
};

// n bytes of two lines from the same position, as unsigned values; folded as the
// order asks. Each line's characters are counted from its own first byte.
int CompareByteRun(const unsigned char* a, const unsigned char* b, std::int32_t from,
                   std::int32_t n, Fold fold) {
  if (n <= 0) return 0;
  if (fold == Fold::kNone)
    return Sign(std::memcmp(a + from, b + from, static_cast<std::size_t>(n)));
  FoldedBytes x(a, from, fold);
  FoldedBytes y(b, from, fold);
  for (std::int32_t i = 0; i < n; ++i) {
    unsigned char p = x.Next();
    unsigned char q = y.Next();
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

int CompareUnitRun(const std::uint16_t* a, const std::uint16_t* b, std::int32_t from,
                   std::int32_t n) {
  return n > 0 ? CompareUnits16(a + from, b + from, static_cast<std::size_t>(n)) : 0;
}

// Whole lines: the common beginning decides, then the shorter line sorts first.
int CompareWholeBytes(const unsigned char* a, std::int32_t la, const unsigned char* b,
                      std::int32_t lb, Fold fold) {
  int r = CompareByteRun(a, b, 0, std::min(la, lb), fold);
  if (r != 0) return r;
  return (la > lb) - (la < lb);
}

int CompareWholeUnits(const std::uint16_t* a, std::int32_t la, const std::uint16_t* b,
                      std::int32_t lb) {
  int r = CompareUnitRun(a, b, 0, std::min(la, lb));
  if (r != 0) return r;
  return (la > lb) - (la < lb);
}

// The number of a line's real bytes (units) inside the window [start, start + n).
std::int32_t Available(std::int32_t length, std::int32_t start, std::int32_t n) {
  std::int32_t rest = length - start;
  if (rest <= 0) return 0;
  return std::min(rest, n);
}

template <typename Unit>
bool AnyNonZero(const Unit* units, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (units[i] != 0) return true;
  }
  return false;
}

// A string key over `width` columns from `start` (0-based): each line's bytes there,
// padded with zero bytes where the line ends inside the window. Both lines have real
// bytes up to the shorter one's end; behind it the longer line's remaining bytes meet
// zeros, so it is greater exactly when one of them is not zero. Folding never turns a
// byte into zero or zero into another byte, so it does not matter for that rest.
template <typename Unit, typename CompareRun>
int CompareColumns(const Unit* a, std::int32_t la, const Unit* b, std::int32_t lb,
                   std::int32_t start, std::int32_t width, CompareRun compareRun) {
  std::int32_t realA = Available(la, start, width);
  std::int32_t realB = Available(lb, start, width);
  std::int32_t common = std::min(realA, realB);
  int r = compareRun(a, b, start, common);
  if (r != 0 || realA == realB) return r;
  if (realA > realB) return AnyNonZero(a + start + common, realA - common) ? 1 : 0;
  return AnyNonZero(b + start + common, realB - common) ? -1 : 0;
}

// A numeric key: each line's number is read from its own bytes (units) of the key's
// columns, at most the first 256 of them, up to its own end.
template <typename Unit, typename Number>
int CompareNumbers(const Unit* a, std::int32_t la, const Unit* b, std::int32_t lb,
                   std::int32_t start, std::int32_t width, Number number) {
  std::int32_t window = std::min<std::int32_t>(width, kNumberWindow);
  double x = number(a + std::min(start, la), Available(la, start, window));
  double y = number(b + std::min(start, lb), Available(lb, start, window));
  return (x > y) - (x < y);
}

template <typename Unit, typename CompareRun, typename Number>
int CompareByKeys(const LineOrder& order, const Unit* a, std::int32_t la, const Unit* b,
                  std::int32_t lb, CompareRun compareRun, Number number) {
  std::int32_t shorter = std::min(la, lb);
  for (int k = 0; k < order.keyCount; ++k) {
    const SortKey& key = order.keys[k];
    std::int32_t start = key.position - 1;
    int r = 0;
    if (shorter < start) {
      // The shorter line ends before the column in front of the key: it does not
      // reach the key, and the longer line sorts after it.
      r = (la > lb) - (la < lb);
    } else if (key.type == 'S') {
      r = CompareColumns(a, la, b, lb, start, key.length, compareRun);
    } else {
      r = CompareNumbers(a, la, b, lb, start, key.length, number);
    }
    if (r != 0) return key.order == 'D' ? -r : r;
  }
  return 0;
}

// Keeps the number characters of a field and reads them as a decimal number.
template <typename Unit>
double ReadKeptNumber(const Unit* text, std::int32_t n) {
  char kept[kNumberWindow + 1];
  std::int32_t count = 0;
  std::int32_t limit = std::min<std::int32_t>(n, kNumberWindow);
  for (std::int32_t i = 0; i < limit; ++i) {
    Unit c = text[i];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      kept[count++] = static_cast<char>(c);
    }
  }
  kept[count] = '\0';
  return ConvertNumber(kept, static_cast<std::size_t>(count));
}

// Up to `width` bytes of a line from `from` as the high bytes of a number of `width`
// bytes, folded as the full comparison folds them, then zero bytes behind the line's
// end.
std::uint64_t PackBytes(const unsigned char* line, std::int32_t length, std::int32_t from,
                        std::int32_t width, Fold fold) {
  std::uint64_t packed = 0;
  std::int32_t real = Available(length, from, width);
  if (fold != Fold::kNone && real > 0) {
    FoldedBytes bytes(line, from, fold);
    for (std::int32_t i = 0; i < real; ++i) packed = (packed << 8) | bytes.Next();
  } else {
    for (std::int32_t i = 0; i < real; ++i) packed = (packed << 8) | line[from + i];
  }
  for (std::int32_t i = real; i < width; ++i) packed <<= 8;
  return packed;
}

}  // namespace

int PrefixDirection(const LineOrder& order) {
  if (order.keyCount == 0) return 1;
  const SortKey& first = order.keys[0];
  if (first.type != 'S') return 0;
  return first.order == 'D' ? -1 : 1;
}

std::uint64_t LinePrefix(const LineOrder& order, const unsigned char* line, std::int32_t length) {
  if (order.keyCount == 0) return PackBytes(line, length, 0, 8, FoldOf(order));
  const SortKey& key = order.keys[0];
  if (key.type != 'S') return 0;
  std::int32_t start = key.position - 1;
  if (length < start) return static_cast<std::uint64_t>(length);
  // The key's padded window as far as 7 bytes go.
  std::int32_t width = std::min<std::int32_t>(key.length, 7);
  std::uint64_t packed = PackBytes(line, length, start, width, FoldOf(order));
  packed <<= 8 * (7 - width);
  return (std::uint64_t{1} << 56) | packed;
}

double KeyNumber(const unsigned char* text, std::int32_t n) {
  return ReadKeptNumber(text, n);
}

double WideKeyNumber(const std::uint16_t* units, std::int32_t n) {
  return ReadKeptNumber(units, n);
}

int CompareLineBytes(const LineOrder& order, const unsigned char* a, std::int32_t lengthA,
                     const unsigned char* b, std::int32_t lengthB) {
  const Fold fold = FoldOf(order);
  if (order.keyCount == 0) return CompareWholeBytes(a, lengthA, b, lengthB, fold);
  auto compareRun = [fold](const unsigned char* x, const unsigned char* y, std::int32_t from,
                           std::int32_t n) { return CompareByteRun(x, y, from, n, fold); };
  return CompareByKeys(order, a, lengthA, b, lengthB, compareRun, KeyNumber);
}

int CompareLineUnits(const LineOrder& order, const std::uint16_t* a, std::int32_t lengthA,
                     const std::uint16_t* b, std::int32_t lengthB) {
  if (order.keyCount == 0) return CompareWholeUnits(a, lengthA, b, lengthB);
  return CompareByKeys(order, a, lengthA, b, lengthB, CompareUnitRun, WideKeyNumber);
}

}  // namespace tw
