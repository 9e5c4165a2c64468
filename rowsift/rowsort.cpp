// The in-memory sort of a chunk's rows: sort keys, then the radix sort on them with the
// row comparison of the chunk's kind inlined for what they leave open, on the sort threads (the
// same order on any number of them), then rows with equal keys in the order of their offsets.
#include "rowsift/rowsort.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sortcore/stablesort.h"
#include "sortcore/threads.h"

namespace tw {
namespace {

constexpr std::size_t kSortKeyBytes = 8;

// A string key's place as a big-endian number: 8 bytes, or 4 units high byte first,
// zero-padded.
std::uint64_t StringSortKey(const KeyLayout& layout, const SortKey& key,
                            const unsigned char* area) {
  std::uint64_t prefix = 0;
  if (layout.wide) {
    const int units = std::min(key.length, 4);
    for (int i = 0; i < 4; ++i) {
      std::uint16_t unit = 0;
      if (i < units) std::memcpy(&unit, area + 2 * i, 2);
      prefix = (prefix << 16) | unit;
    }
    return prefix;
  }
  const int bytes = std::min(key.length, 8);
  for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | (i < bytes ? area[i] : 0);
  return prefix;
}

int CompareBits(std::uint64_t a, std::uint64_t b) {
  return (a > b) - (a < b);
}

// Rows with equal sort keys: their encoded keys from the first byte the sort keys do
// not hold. Encoded keys are never the beginning of one another, so when one of them
// is shorter than the sort key, equal sort keys mean equal keys.
int CompareKeyEntries(const SortMemory& memory, const SortRow& a, const SortRow& b) {
  std::uint32_t aBytes;
  std::uint32_t bBytes;
  unsigned char aScratch[kKeyInRowBytes];
  unsigned char bScratch[kKeyInRowBytes];
  const unsigned char* x = EncodedKeyOfRow(memory, a, &aBytes, aScratch);
  const unsigned char* y = EncodedKeyOfRow(memory, b, &bBytes, bScratch);
  const std::size_t skip = std::min<std::size_t>({kSortKeyBytes, aBytes, bBytes});
  return CompareEncodedKeys(x + skip, aBytes - skip, y + skip, bBytes - skip);
}

// Sorts by the rows' sort keys, then with the keys' comparison `compare` where they are
// equal; rows with equal keys by their offsets (their input order).
template <typename Compare>
void SortWith(SortRow* rows, std::int32_t n, Compare compare) {
  auto byOffset = [](const SortRow& a, const SortRow& b) { return a.offset < b.offset; };
  SortKeyedRecordsStable(
      n, SortThreads(), [rows](std::int32_t i) { return rows[i].key; },
      [&](std::int32_t i, std::int32_t j) { return compare(rows[i], rows[j]); },
      [&](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); },
      [&](std::int32_t begin, std::int32_t end) { std::sort(rows + begin, rows + end, byOffset); });
}

}  // namespace

RowOrder MakeRowOrder(const SortMemory* memory) {
  return RowOrder{memory,
                  memory->keepsKeyEntries ? RowCompare::kThenKeyEntries : RowCompare::kSortKey};
}

std::uint64_t SortKeyOfKeyArea(const KeyLayout& layout, const unsigned char* area) {
  const SortKey& key = layout.keys->keys[0];
  std::uint64_t sortKey;
  if (key.type == 'S') {
    sortKey = StringSortKey(layout, key, area);
  } else {
    double value;
    std::memcpy(&value, area, sizeof value);
    sortKey = OrderedDoubleBits(value);
  }
  return key.order == 'D' ? ~sortKey : sortKey;
}

std::uint64_t SortKeyOfEncoded(const unsigned char* encoded, std::size_t bytes) {
  std::uint64_t sortKey = 0;
  for (std::size_t i = 0; i < kSortKeyBytes; ++i) {
    sortKey = (sortKey << 8) | (i < bytes ? encoded[i] : 0);
  }
  return sortKey;
}

int CompareRecords(const RowOrder& order, const SortRow& a, const SortRow& b) {
  if (a.key != b.key || order.compare == RowCompare::kSortKey) return CompareBits(a.key, b.key);
  return CompareKeyEntries(*order.memory, a, b);
}

void SortChunk(const RowOrder& order, SortRow* rows, std::int32_t n) {
  if (order.compare == RowCompare::kSortKey) {
    SortWith(rows, n, [](const SortRow& a, const SortRow& b) { return CompareBits(a.key, b.key); });
    return;
  }
  const SortMemory& memory = *order.memory;
  SortWith(rows, n, [&memory](const SortRow& a, const SortRow& b) {
    if (a.key != b.key) return CompareBits(a.key, b.key);
    return CompareKeyEntries(memory, a, b);
  });
}

std::int32_t DropRepeatedRows(const RowOrder& order, SortRow* rows, std::int32_t n) {
  if (n == 0) return 0;
  std::int32_t kept = 1;
  for (std::int32_t i = 1; i < n; ++i) {
    if (CompareRecords(order, rows[kept - 1], rows[i]) != 0) rows[kept++] = rows[i];
  }
  return kept;
}

}  // namespace tw
