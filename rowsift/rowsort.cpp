// The in-memory sort of a chunk's rows: prefixes of the first key, then the
// quicksort with the row comparison inlined.
#include "rowsift/rowsort.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "sortcore/quicksort.h"

namespace tw {
namespace {

// How the first key turns into a prefix.
struct PrefixRule {
  char type;          // 'S' or a number type
  bool wide;          // units instead of bytes
  bool fold;          // ASCII letters folded (narrow ignore case)
  bool descending;    // the prefix is inverted
  std::size_t units;  // bytes (narrow) or units (wide) of the key that enter the prefix
};

PrefixRule RuleOf(const KeyLayout& layout) {
  const SortKey& key = layout.keys->keys[0];
  PrefixRule rule;
  rule.type = key.type;
  rule.wide = layout.wide;
  rule.fold = layout.ignoreCase && !layout.wide;
  rule.descending = key.order == 'D';
  const std::size_t fits = layout.wide ? 4 : 8;
  const std::size_t length = static_cast<std::size_t>(key.length);
  rule.units = key.type == 'S' ? (length < fits ? length : fits) : 0;
  return rule;
}

// True when equal prefixes mean equal rows: one key, wholly inside the prefix.
bool PrefixCoversKeys(const KeyLayout& layout) {
  if (layout.keys->count != 1) return false;
  const SortKey& key = layout.keys->keys[0];
  if (key.type != 'S') return true;
  return static_cast<std::size_t>(key.length) <= (layout.wide ? 4u : 8u);
}

std::uint64_t StringPrefix(const PrefixRule& rule, const unsigned char* key) {
  std::uint64_t prefix = 0;
  if (rule.wide) {
    for (std::size_t i = 0; i < 4; ++i) {
      std::uint16_t unit = 0;
      if (i < rule.units) std::memcpy(&unit, key + 2 * i, 2);
      prefix = (prefix << 16) | unit;
    }
    return prefix;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned char byte = i < rule.units ? key[i] : 0;
    if (rule.fold && byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte + 32);
    prefix = (prefix << 8) | byte;
  }
  return prefix;
}

// Fills the prefixes; false when a number key holds NaN.
bool FillPrefixes(const PrefixRule& rule, SortRow* rows, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint64_t prefix;
    if (rule.type == 'S') {
      prefix = StringPrefix(rule, rows[i].key);
    } else {
      double value;
      std::memcpy(&value, rows[i].key, sizeof value);
      if (std::isnan(value)) return false;
      prefix = OrderedDoubleBits(value);
    }
    rows[i].prefix = rule.descending ? ~prefix : prefix;
  }
  return true;
}

}  // namespace

std::uint64_t OrderedDoubleBits(double value) {
  if (value == 0.0) value = 0.0;  // -0.0 equals 0.0
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t sign = std::uint64_t{1} << 63;
  return (bits & sign) != 0 ? ~bits : bits | sign;
}

RowOrder PreparePrefixes(const KeyLayout& layout, SortRow* rows, std::int32_t n) {
  RowOrder order{&layout, PrefixCoversKeys(layout)};
  if (!FillPrefixes(RuleOf(layout), rows, n)) {
    for (std::int32_t i = 0; i < n; ++i) rows[i].prefix = 0;
    order.prefixDecides = false;
  }
  return order;
}

void SortChunk(const KeyLayout& layout, SortRow* rows, std::int32_t n) {
  const RowOrder order = PreparePrefixes(layout, rows, n);
  SortRecords(
      n, [&](std::int32_t i, std::int32_t j) { return CompareRows(order, rows[i], rows[j]); },
      [&](std::int32_t i, std::int32_t j) { std::swap(rows[i], rows[j]); });
}

}  // namespace tw
