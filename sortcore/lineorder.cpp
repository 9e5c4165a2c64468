// The order of text lines (see lineorder.h). Every comparison works on the lines in
// place, by their lengths: bytes past the end of a line are never read, and the zero
// byte that ends the shorter line is supplied here rather than read from memory, so
// the same function serves the loader's chunk buffer and the merge's record buffers.
#include "sortcore/lineorder.h"

#include <algorithm>
#include <cstring>

#include "sortcore/csvkey.h"

namespace tw {
namespace {

// ASCII capital letters mapped to small letters; every other byte to itself.
struct FoldTable {
  unsigned char map[256];
  FoldTable() {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) map[c] = static_cast<unsigned char>(c - 'A' + 'a');
  }
};
const FoldTable kFold;

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// n bytes compared as unsigned values, ASCII letters folded when asked.
int CompareBytes(const unsigned char* a, const unsigned char* b, std::int32_t n, bool fold) {
  if (!fold) return n > 0 ? Sign(std::memcmp(a, b, static_cast<std::size_t>(n))) : 0;
  for (std::int32_t i = 0; i < n; ++i) {
    unsigned char x = kFold.map[a[i]];
    unsigned char y = kFold.map[b[i]];
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

int CompareUnits(const std::uint16_t* a, const std::uint16_t* b, std::int32_t n) {
  return n > 0 ? CompareUnits16(a, b, static_cast<std::size_t>(n)) : 0;
}

// Whole lines: the common beginning decides, then the shorter line sorts first.
int CompareWholeBytes(const unsigned char* a, std::int32_t la, const unsigned char* b,
                      std::int32_t lb, bool fold) {
  int r = CompareBytes(a, b, std::min(la, lb), fold);
  if (r != 0) return r;
  return (la > lb) - (la < lb);
}

int CompareWholeUnits(const std::uint16_t* a, std::int32_t la, const std::uint16_t* b,
                      std::int32_t lb) {
  int r = CompareUnits(a, b, std::min(la, lb));
  if (r != 0) return r;
  return (la > lb) - (la < lb);
}

// The number of a line's real bytes (units) inside the window [start, start + n).
std::int32_t Available(std::int32_t length, std::int32_t start, std::int32_t n) {
  std::int32_t rest = length - start;
  if (rest <= 0) return 0;
  return std::min(rest, n);
}

// The width a key compares: its length, cut so that it ends at the latest on the
// zero that ends the shorter line (column m + 1). Zero or less when the key starts
// behind that column.
std::int32_t ComparedWidth(const SortKey& key, std::int32_t shorter) {
  if (key.position + key.length <= shorter + 2) return key.length;
  return shorter - key.position + 2;
}

// A string key over n columns from `start` (0-based). Both lines have real bytes up
// to the shorter one's end; the one column that may remain is the zero behind the
// shorter line, compared with the longer line's byte there.
template <typename Unit, typename CompareRun>
int CompareColumns(const Unit* a, std::int32_t la, const Unit* b, std::int32_t lb,
                   std::int32_t start, std::int32_t n, CompareRun compareRun) {
  std::int32_t realA = Available(la, start, n);
  std::int32_t realB = Available(lb, start, n);
  std::int32_t common = std::min(realA, realB);
  int r = compareRun(a + start, b + start, common);
  if (r != 0 || realA == realB) return r;
  // One side ended inside the window: its zero meets the other side's next unit.
  if (realA > realB) return a[start + common] != 0 ? 1 : 0;
  return b[start + common] != 0 ? -1 : 0;
}

template <typename Unit, typename CompareRun, typename Number>
int CompareByKeys(const LineOrder& order, const Unit* a, std::int32_t la, const Unit* b,
                  std::int32_t lb, CompareRun compareRun, Number number) {
  std::int32_t shorter = std::min(la, lb);
  for (int k = 0; k < order.keyCount; ++k) {
    const SortKey& key = order.keys[k];
    std::int32_t start = key.position - 1;
    std::int32_t n = ComparedWidth(key, shorter);
    int r = 0;
    if (n <= 0) {
      r = (la > lb) - (la < lb);
    } else if (key.type == 'S') {
      r = CompareColumns(a, la, b, lb, start, n, compareRun);
    } else {
      std::int32_t window = std::min<std::int32_t>(n, kNumberWindow);
      double x = number(a + std::min(start, la), Available(la, start, window));
      double y = number(b + std::min(start, lb), Available(lb, start, window));
      r = (x > y) - (x < y);
    }
    if (r != 0) return key.order == 'D' ? -r : r;
  }
  return 0;
}

// Keeps the number characters of a field and reads them as atof does.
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

// Up to `count` bytes from `from` as the high bytes of a number of `width` bytes,
// folded when asked, then the line's end as a zero byte.
std::uint64_t PackBytes(const unsigned char* line, std::int32_t length, std::int32_t from,
                        std::int32_t width, bool fold) {
  std::uint64_t packed = 0;
  for (std::int32_t i = 0; i < width; ++i) {
    std::int32_t at = from + i;
    unsigned char byte = at < length ? line[at] : 0;
    packed = (packed << 8) | (fold ? kFold.map[byte] : byte);
  }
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
  if (order.keyCount == 0) return PackBytes(line, length, 0, 8, order.foldCase);
  const SortKey& key = order.keys[0];
  if (key.type != 'S') return 0;
  std::int32_t start = key.position - 1;
  if (length < start) return static_cast<std::uint64_t>(length);
  // The key's columns as far as 7 bytes go, and the line's end inside them as zero:
  // zero padding stops being the line's end only where the key has ended.
  std::int32_t width = std::min<std::int32_t>(key.length, 7);
  std::uint64_t packed = PackBytes(line, length, start, width, order.foldCase);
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
  if (order.keyCount == 0) return CompareWholeBytes(a, lengthA, b, lengthB, order.foldCase);
  bool fold = order.foldCase;
  auto compareRun = [fold](const unsigned char* x, const unsigned char* y, std::int32_t n) {
    return CompareBytes(x, y, n, fold);
  };
  return CompareByKeys(order, a, lengthA, b, lengthB, compareRun, KeyNumber);
}

int CompareLineUnits(const LineOrder& order, const std::uint16_t* a, std::int32_t lengthA,
                     const std::uint16_t* b, std::int32_t lengthB) {
  if (order.keyCount == 0) return CompareWholeUnits(a, lengthA, b, lengthB);
  return CompareByKeys(order, a, lengthA, b, lengthB, CompareUnits, WideKeyNumber);
}

}  // namespace tw
