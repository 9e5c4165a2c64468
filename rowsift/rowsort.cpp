// The in-memory sort of a chunk's rows: sort keys of the first key, then the
// quicksort with the row comparison of the chunk's kind inlined.
#include "rowsift/rowsort.h"

#include <cmath>
#include <utility>

#include "sortcore/quicksort.h"

namespace tw {
namespace {

bool FitsSortKey(const KeyLayout& layout, const SortKey& key) {
  return key.length <= (layout.wide ? 4 : 8);
}

// The first string key's first 8 bytes (4 units) as a big-endian number.
std::uint64_t StringPrefix(const KeyLayout& layout, const SortKey& key, const unsigned char* area) {
  std::uint64_t prefix = 0;
  if (layout.wide) {
    const int units = key.length < 4 ? key.length : 4;
    for (int i = 0; i < 4; ++i) {
      std::uint16_t unit = 0;
      if (i < units) std::memcpy(&unit, area + 2 * i, 2);
      prefix = (prefix << 16) | unit;
    }
    return prefix;
  }
  const bool fold = layout.ignoreCase;
  const int bytes = key.length < 8 ? key.length : 8;
  for (int i = 0; i < 8; ++i) {
    unsigned char byte = i < bytes ? area[i] : 0;
    if (fold && byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

int CompareBits(std::uint64_t a, std::uint64_t b) {
  return (a > b) - (a < b);
}

double AsDouble(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int CompareDoubleBits(std::uint64_t a, std::uint64_t b) {
  const double x = AsDouble(a);
  const double y = AsDouble(b);
  return (x > y) - (x < y);
}

const unsigned char* AreaOf(const RowOrder& order, const SortRow& row) {
  return KeyAreaOfRow(*order.memory, row.tag);
}

template <typename Compare>
void SortWith(SortRow* rows, std::int32_t n, Compare compare) {
  SortRecords(
      n, [&](std::int32_t i, std::int32_t j) { return compare(rows[i], rows[j]); },
      [&](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); });
}

}  // namespace

std::uint64_t OrderedDoubleBits(double value) {
  if (value == 0.0) value = 0.0;  // -0.0 equals 0.0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t sign = std::uint64_t{1} << 63;
  return (bits & sign) != 0 ? ~bits : bits | sign;
}

RowOrder MakeRowOrder(const KeyLayout& layout, const SortMemory* memory) {
  const SortKey& first = layout.keys->keys[0];
  RowOrder order{&layout, memory, RowCompare::kThenKeyAreas, first.order == 'D'};
  if (layout.keys->count == 1) {
    if (first.type != 'S') {
      order.compare = RowCompare::kNumber;
    } else if (FitsSortKey(layout, first)) {
      order.compare = RowCompare::kSortKey;
    }
  }
  return order;
}

std::uint64_t SortKeyOf(const RowOrder& order, const unsigned char* area, bool* unordered) {
  const KeyLayout& layout = *order.layout;
  const SortKey& first = layout.keys->keys[0];
  std::uint64_t key;
  if (first.type == 'S') {
    key = StringPrefix(layout, first, area);
  } else {
    double value;
    std::memcpy(&value, area, sizeof value);
    if (order.compare == RowCompare::kNumber) {
      std::memcpy(&key, &value, sizeof key);
      return key;
    }
    if (std::isnan(value)) *unordered = true;
    key = OrderedDoubleBits(value);
  }
  return first.order == 'D' ? ~key : key;
}

int CompareRecords(const RowOrder& order, const SortRow& a, const SortRow& b) {
  switch (order.compare) {
    case RowCompare::kSortKey:
      return CompareBits(a.key, b.key);
    case RowCompare::kNumber:
      return order.descending ? CompareDoubleBits(b.key, a.key) : CompareDoubleBits(a.key, b.key);
    case RowCompare::kThenKeyAreas:
      if (a.key != b.key) return CompareBits(a.key, b.key);
      break;
    case RowCompare::kKeyAreas:
      break;
  }
  return CompareKeyAreas(*order.layout, AreaOf(order, a), AreaOf(order, b));
}

void SortChunk(const RowOrder& order, SortRow* rows, std::int32_t n) {
  switch (order.compare) {
    case RowCompare::kSortKey:
      SortWith(rows, n,
               [](const SortRow& a, const SortRow& b) { return CompareBits(a.key, b.key); });
      return;
    case RowCompare::kNumber:
      if (order.descending) {
        SortWith(rows, n, [](const SortRow& a, const SortRow& b) {
          return CompareDoubleBits(b.key, a.key);
        });
      } else {
        SortWith(rows, n, [](const SortRow& a, const SortRow& b) {
          return CompareDoubleBits(a.key, b.key);
        });
      }
      return;
    case RowCompare::kThenKeyAreas:
      SortWith(rows, n, [&order](const SortRow& a, const SortRow& b) {
        if (a.key != b.key) return CompareBits(a.key, b.key);
        return CompareKeyAreas(*order.layout, AreaOf(order, a), AreaOf(order, b));
      });
      return;
    case RowCompare::kKeyAreas:
      SortWith(rows, n, [&order](const SortRow& a, const SortRow& b) {
        return CompareKeyAreas(*order.layout, AreaOf(order, a), AreaOf(order, b));
      });
      return;
  }
}

}  // namespace tw
