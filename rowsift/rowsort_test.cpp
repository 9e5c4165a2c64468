// Tests of the chunk sort: the sort keys of rows, with the encoded keys of their key
// entries on ties, must order rows exactly as CompareKeyAreas orders their records,
// for every kind of key set.
#include "rowsift/rowsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using tw::CsvKeySet;
using tw::KeyLayout;
using tw::SortRow;

// Records made of few pieces, so that equal prefixes and equal keys are common; the
// pieces hold letters of both cases, double-byte characters, zero bytes (the empty
// piece) and numbers.
std::string RandomRecord(std::mt19937* random) {
  // The comma appears twice so that separators, and so several fields, come often. The empty piece
  // stands for a zero byte.
  static const char* const pieces[] = {"a",    "A",    "b",        "[",  "\x83\x41", "\x83\x61",
                                       "\xff", "\x01", "0",        "-1", "2.5",      "1e300",
                                       "nan",  "-inf", "12345678", ",",  ",",        ""};
  std::string record;
  // A record has 0 to 7 pieces, so empty records occur too.
  const int n = static_cast<int>((*random)() % 8);
  for (int i = 0; i < n; ++i) {
    const char* piece = pieces[(*random)() % (sizeof pieces / sizeof pieces[0])];
    record += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
  }
  return record;
}

// The same records as UTF-16 units (each byte a unit, some units above 0xFF).
std::u16string Widen(const std::string& record, std::mt19937* random) {
  std::u16string units;
  for (char c : record) {
    const auto byte = static_cast<unsigned char>(c);
    // A byte of 0x80 or more becomes 0x3000 + byte half the time, so 0xff gives 0x30ff or 0x00ff.
    // Wide keys therefore meet units above 0xFF, while every other byte keeps its value.
    units += byte >= 0x80 && (*random)() % 2 ? static_cast<char16_t>(0x3000 + byte) : byte;
  }
  return units;
}

struct SortCase {
  const char* name;
  std::vector<tw::SortKey> keys;
  bool wide;
  bool ignoreCase;
  // This is the expected result, which CheckSort tests against what MakeRowOrder chooses for these
  // keys.
  tw::RowCompare compare;  // the kind of comparison the keys give
};

// A chunk's rows keyed the way the loader keys them, over records of its own.
class KeyedChunk {
 public:
  KeyedChunk(const SortCase& c, std::mt19937* random, std::size_t n) : wide_(c.wide) {
    for (const tw::SortKey& k : c.keys) {
      keys_.keys[keys_.count++] = k;
      // A string key takes its length in bytes, doubled in wide mode, and a number key takes the 8
      // bytes of a double. The narrow "mixed" case needs 8 + 3 + 8 = 19 bytes.
      keys_.keyAreaSize += k.type == 'S' ? k.length * (c.wide ? 2 : 1) : 8;
    }
    layout_ = KeyLayout{&keys_, c.wide, c.ignoreCase};
    tw::SortSettings settings;
    settings.keys = keys_;
    settings.wide = c.wide;
    memory_.keepsKeyEntries = tw::NeedsKeyEntries(settings);
    // 512 bytes per record is the room allowed for each key entry.
    table_.assign(512 * n, 0);  // room for the longest entry of each record
    memory_.table = table_.data();
    memory_.tableBytes = static_cast<std::int64_t>(table_.size());
    // Key entries are laid from the end of the table downward, with `top` marking the lowest entry
    // so far.
    std::int64_t top = memory_.tableBytes;
    for (std::size_t i = 0; i < n; ++i) {
      std::string narrow = RandomRecord(random);
      narrow_.push_back(narrow);
      wideRecords_.push_back(Widen(narrow, random));
      rows_.push_back(KeyRow(i, &top));
    }
  }

  std::vector<SortRow>& rows() { return rows_; }
  const tw::SortMemory& memory() const { return memory_; }

  // The key area order of the records behind two rows.
  int AreaOrder(const SortRow& a, const SortRow& b) const {
    // Both key areas are rebuilt from the records, so the expected order never uses the row's sort
    // key or its entry.
    std::vector<unsigned char> x = Area(a.offset);
    std::vector<unsigned char> y = Area(b.offset);
    return tw::CompareKeyAreas(layout_, x.data(), y.data());
  }

 private:
  std::vector<unsigned char> Area(std::size_t i) const {
    std::vector<unsigned char> area(keys_.keyAreaSize);
    if (wide_) {
      tw::BuildKeyWide(layout_, reinterpret_cast<const std::uint16_t*>(wideRecords_[i].data()),
                       wideRecords_[i].size(), area.data());
    } else {
      tw::BuildKey(layout_, narrow_[i].data(), narrow_[i].size(), area.data());
    }
    return area;
  }

  SortRow KeyRow(std::size_t i, std::int64_t* top) {
    // The offset is the record's index i, which Area and AreaOrder use to find the record again.
    SortRow row{0, static_cast<std::uint32_t>(i), 0};
    // Without key entries the sort key must decide alone, so it is taken from the key area.
    if (!memory_.keepsKeyEntries) {
      row.key = tw::SortKeyOfKeyArea(layout_, Area(i).data());
      return row;
    }
    const std::size_t length = wide_ ? wideRecords_[i].size() : narrow_[i].size();
    // The buffer is sized by EncodedKeyBound, then cut to the length EncodeKey reports.
    std::vector<unsigned char> code(tw::EncodedKeyBound(layout_, length));
    if (wide_) {
      code.resize(tw::EncodeKeyWide(layout_,
                                    reinterpret_cast<const std::uint16_t*>(wideRecords_[i].data()),
                                    length, code.data()));
    } else {
      code.resize(tw::EncodeKey(layout_, narrow_[i].data(), length, code.data()));
    }
    *top -= tw::KeyEntryBytes(static_cast<std::int64_t>(code.size()));
    const auto keyBytes = static_cast<std::uint32_t>(code.size());
    const auto recordLength = static_cast<std::uint16_t>(length);
    // The entry header holds the encoded length in 4 bytes and the record length in 2. The encoded
    // key follows from offset kKeyEntryHeader.
    std::memcpy(table_.data() + *top, &keyBytes, 4);
    std::memcpy(table_.data() + *top + 4, &recordLength, 2);
    std::memcpy(table_.data() + *top + tw::kKeyEntryHeader, code.data(), code.size());
    row.key = tw::SortKeyOfEncoded(code.data(), code.size());
    // The tag records the entry's place in the table divided by 4.
    row.tag = static_cast<std::uint32_t>(*top / 4);
    // This checks that the record length can be read back through the row's tag.
    EXPECT_EQ(tw::RecordLengthOf(memory_, row), length);
    return row;
  }

  bool wide_;
  CsvKeySet keys_;
  KeyLayout layout_;
  std::vector<std::string> narrow_;
  std::vector<std::u16string> wideRecords_;
  std::vector<unsigned char> table_;
  tw::SortMemory memory_;
  std::vector<SortRow> rows_;
};

void CheckSort(const SortCase& c, std::mt19937* random) {
  for (int round = 0; round < 12; ++round) {
    // Each of the 12 rounds builds a fresh chunk of 1 to 2000 records.
    const std::size_t n = 1 + (*random)() % 2000;
    KeyedChunk chunk(c, random, n);
    tw::RowOrder order = tw::MakeRowOrder(&chunk.memory());
    ASSERT_EQ(order.compare, c.compare) << c.name;
    std::vector<SortRow>& rows = chunk.rows();
    // Any two rows compare as their records do.
    for (int pair = 0; pair < 3000; ++pair) {
      const SortRow& a = rows[(*random)() % n];
      const SortRow& b = rows[(*random)() % n];
      ASSERT_EQ(tw::CompareRecords(order, a, b), chunk.AreaOrder(a, b)) << c.name;
    }
    tw::SortChunk(order, rows.data(), static_cast<std::int32_t>(n));
    // Every offset must appear once after the sort, so the rows are a permutation of the input.
    std::set<std::uint32_t> seen;
    for (const SortRow& row : rows) seen.insert(row.offset);
    ASSERT_EQ(seen.size(), n) << c.name;
    // Each pair of neighbours must be in non-decreasing key area order.
    for (std::size_t i = 1; i < n; ++i) {
      ASSERT_LE(chunk.AreaOrder(rows[i - 1], rows[i]), 0)
          << c.name << " rows " << i - 1 << " and " << i;
    }
  }
}

TEST(SortChunkTest, RowsOrderLikeTheKeyAreas) {
  using tw::RowCompare;
  // One string key of at most 8 bytes, or 4 units when wide, or one number key, gives kSortKey. So
  // "long string" at 12 bytes and "wide long" at 6 units need key entries, while "wide short" at 3
  // units does not.
  const SortCase cases[] = {
      {"short string", {{1, 3, 'A', 'S'}}, false, false, RowCompare::kSortKey},
      {"eight bytes", {{1, 8, 'A', 'S'}}, false, false, RowCompare::kSortKey},
      {"long string", {{1, 12, 'A', 'S'}}, false, false, RowCompare::kThenKeyEntries},
      {"very long string", {{1, 16384, 'A', 'S'}}, false, false, RowCompare::kThenKeyEntries},
      {"descending", {{1, 10, 'D', 'S'}}, false, false, RowCompare::kThenKeyEntries},
      {"descending short", {{1, 5, 'D', 'S'}}, false, false, RowCompare::kSortKey},
      {"ignore case", {{1, 9, 'A', 'S'}}, false, true, RowCompare::kThenKeyEntries},
      {"ignore case, short", {{1, 2, 'D', 'S'}}, false, true, RowCompare::kSortKey},
      {"number", {{1, 1, 'A', 'I'}}, false, false, RowCompare::kSortKey},
      {"number descending", {{1, 1, 'D', 'Z'}}, false, false, RowCompare::kSortKey},
      {"number then string",
       {{1, 1, 'D', 'I'}, {2, 2, 'A', 'S'}},
       false,
       false,
       RowCompare::kThenKeyEntries},
      {"mixed",
       {{1, 2, 'A', 'I'}, {2, 3, 'D', 'S'}, {3, 1, 'A', 'Z'}},
       false,
       true,
       RowCompare::kThenKeyEntries},
      {"wide short", {{1, 3, 'A', 'S'}}, true, false, RowCompare::kSortKey},
      {"wide number", {{2, 3, 'D', 'I'}}, true, false, RowCompare::kSortKey},
      {"wide long", {{1, 6, 'D', 'S'}}, true, true, RowCompare::kThenKeyEntries},
      {"wide mixed",
       {{1, 5, 'A', 'S'}, {2, 1, 'D', 'I'}},
       true,
       false,
       RowCompare::kThenKeyEntries},
  };
  // The fixed seed makes failures repeatable. One generator runs through all cases, so each case
  // gets records of its own.
  std::mt19937 random(99);
  for (const SortCase& c : cases) CheckSort(c, &random);
}

}  // namespace
