// Fuzz target of CSV records and key values: the record-end scanner of Rowsift
// (64 bytes at a time), the field extraction and the key building of narrow and wide
// text, and the number conversion with its fast path.
//
// Input: a flag byte, a delimiter byte, a key count byte, four bytes per key, then
// the CSV text.
//   flags bit 0: ignore case (narrow string keys fold ASCII letters)
//   key bytes: field number (1-8), length (1-24), order (bit 0: descending), type
//   (S, I or Z by the byte modulo 3)
// Checks, besides the sanitizers:
//   - the scanner finds exactly the line feeds that lie outside double quotes, the
//     quote state starting clear at each record, also when a scan starts at a later
//     record;
//   - a record's fields are the same in narrow text and in the same text widened to
//     16-bit units (a single double quote aside, which narrow text keeps and wide text
//     drops), a missing field is followed by missing fields only, and field 1 exists;
//   - BuildKey and BuildKeyWide give the same key values for a record without quotes;
//   - the number conversion equals strtod of the "C" locale on the text's decimal
//     start bit for bit (0.0 where there is none: "inf", "nan" and "0x1A" included);
//   - CompareKeyAreas is irreflexive and antisymmetric on the records' key areas, and
//     the compact encoded keys (EncodeKey) order every pair as the key areas do and
//     never pass EncodedKeyBound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "rowsift/recordscan.h"
#include "sortcore/csvkey.h"

namespace {

using twfuzz::Fail;
using twfuzz::Show;

constexpr std::size_t kMaxRecordsChecked = 64;

// Line feeds outside quotes, the quote state clear at each record start.
std::vector<std::size_t> ReferenceRecordEnds(const std::string& text, std::size_t begin) {
  std::vector<std::size_t> ends;
  bool quoted = false;
  for (std::size_t i = begin; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '\n' && !quoted) ends.push_back(i);
  }
  return ends;
}

std::vector<std::size_t> ScannedRecordEnds(const std::string& text, std::size_t begin) {
  tw::RecordEndScanner scanner;
  scanner.Reset(reinterpret_cast<const unsigned char*>(text.data()), begin, text.size());
  std::vector<std::size_t> ends;
  for (;;) {
    std::size_t at = scanner.Next();
    if (at >= text.size()) break;
    ends.push_back(at);
    if (ends.size() > text.size()) Fail("the scanner does not end", Show(text));
  }
  return ends;
}

void CheckScanner(const std::string& text, std::size_t begin) {
  if (ScannedRecordEnds(text, begin) != ReferenceRecordEnds(text, begin)) {
    Fail("the record-end scanner differs from the quote walk",
         "from " + std::to_string(begin) + ": " + Show(text, 400));
  }
}

// The records of the text, each without its line feed and the CR directly before it.
std::vector<std::string> SplitRecords(const std::string& text) {
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end : ReferenceRecordEnds(text, 0)) {
    std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    records.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  if (start < text.size()) records.push_back(text.substr(start));
  return records;
}

std::string WithoutQuotes(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != '"') kept += c;
  }
  return kept;
}

std::string Narrowed(const std::uint16_t* units, std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) {
    if (units[i] > 0xFF) Fail("a wide field value holds a unit that was not in the record");
    bytes += static_cast<char>(units[i]);
  }
  return bytes;
}

void CheckFields(const std::string& record, unsigned char delimiter) {
  std::vector<std::uint16_t> wide = twfuzz::Widen(record);
  std::vector<char> narrowValue(tw::kFieldBufferUnits);
  std::vector<std::uint16_t> wideValue(tw::kFieldBufferUnits);
  bool missing = false;
  for (int field = 1; field <= 10; ++field) {
    std::size_t narrowLength = 0;
    std::size_t wideLength = 0;
    int narrowFound = tw::ExtractField(field, record.data(), record.size(), delimiter,
                                       narrowValue.data(), &narrowLength);
    int wideFound = tw::ExtractFieldWide(field, wide.data(), wide.size(), delimiter,
                                         wideValue.data(), &wideLength);
    std::string where = "field " + std::to_string(field) + " of " + Show(record);
    if (narrowFound != wideFound) Fail("narrow and wide text find different fields", where);
    if (field == 1 && narrowFound != 1) Fail("field 1 is missing", where);
    if (missing && narrowFound == 1) Fail("a field exists after a missing one", where);
    missing = narrowFound == 0;
    if (narrowLength >= static_cast<std::size_t>(tw::kFieldBufferUnits) ||
        narrowValue[narrowLength] != '\0' || wideValue[wideLength] != 0) {
      Fail("a field value is not terminated within its buffer", where);
    }
    std::string narrow(narrowValue.data(), narrowLength);
    std::string widened = Narrowed(wideValue.data(), wideLength);
    if (WithoutQuotes(narrow) != WithoutQuotes(widened)) {
      Fail("narrow and wide field values differ",
           where + "\nnarrow: " + Show(narrow) + "\nwide: " + Show(widened));
    }
  }
}

bool SameDouble(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The number conversion against strtod of the decimal start of a NUL-terminated copy;
// a text without one ("abc", "inf", "nan", "0x1A") gives 0.0, so that no key holds
// a value without an order and the C library's other number forms never enter.
void CheckNumber(const std::string& text) {
  std::string copy = text.c_str();
  double expected = twfuzz::DecimalNumber(copy);
  double got = tw::ConvertNumber(text.data(), text.size());
  if (!SameDouble(got, expected)) {
    char values[96];
    std::snprintf(values, sizeof values, "\ngot %.17g, strtod %.17g", got, expected);
    Fail("the number conversion differs from strtod", Show(text) + values);
  }
  bool ascii = true;
  for (char c : copy) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::vector<std::uint16_t> wide = twfuzz::Widen(copy);
    if (!SameDouble(tw::ConvertNumberWide(wide.data(), wide.size()), expected)) {
      Fail("the wide number conversion differs from strtod", Show(text));
    }
  }
}

// The same keys in narrow and wide key areas, for a record without quotes.
void CheckKeysAgree(const tw::KeyLayout& narrow, const tw::KeyLayout& wide,
                    const std::string& record) {
  std::vector<unsigned char> a(static_cast<std::size_t>(narrow.keys->keyAreaSize));
  std::vector<unsigned char> b(static_cast<std::size_t>(wide.keys->keyAreaSize));
  std::vector<std::uint16_t> units = twfuzz::Widen(record);
  tw::BuildKey(narrow, record.data(), record.size(), a.data());
  tw::BuildKeyWide(wide, units.data(), units.size(), b.data());
  std::size_t na = 0;
  std::size_t nb = 0;
  for (int k = 0; k < narrow.keys->count; ++k) {
    const tw::SortKey& key = narrow.keys->keys[k];
    bool same = true;
    if (key.type == 'S') {
      for (int i = 0; i < key.length; ++i) {
        std::uint16_t unit;
        std::memcpy(&unit, &b[nb + 2 * static_cast<std::size_t>(i)], 2);
        same = same && unit == a[na + static_cast<std::size_t>(i)];
      }
      na += static_cast<std::size_t>(key.length);
      nb += 2 * static_cast<std::size_t>(key.length);
    } else {
      double x;
      double y;
      std::memcpy(&x, &a[na], 8);
      std::memcpy(&y, &b[nb], 8);
      same = SameDouble(x, y);
      na += 8;
      nb += 8;
    }
    if (!same) {
      Fail("narrow and wide key values differ",
           "key " + std::to_string(k + 1) + " of " + Show(record));
    }
  }
}

struct FuzzKeys {
  tw::CsvKeySet narrow;
  tw::CsvKeySet wide;
};

void TakeKeys(twfuzz::FuzzBytes* in, unsigned char delimiter, FuzzKeys* keys) {
  int count = 1 + in->Byte() % 4;
  for (int k = 0; k < count; ++k) {
    tw::SortKey key;
    key.position = 1 + in->Byte() % 8;
    key.length = 1 + in->Byte() % 24;
    key.order = (in->Byte() & 1) != 0 ? 'D' : 'A';
    key.type = "SIZ"[in->Byte() % 3];
    for (tw::CsvKeySet* set : {&keys->narrow, &keys->wide}) {
      bool wide = set == &keys->wide;
      set->keys[set->count++] = key;
      set->keyAreaSize += key.type == 'S' ? (wide ? 2 : 1) * key.length : 8;
      set->delimiter = delimiter;
      set->wideDelimiter = delimiter;
    }
  }
}

// The key areas of the records (widened for a wide layout) and their encoded keys:
// CompareKeyAreas is irreflexive and antisymmetric, and the encoded keys order every
// pair alike and stay within their bound.
void CheckOrder(const tw::KeyLayout& layout, const std::vector<std::string>& records) {
  std::size_t n = records.size() < kMaxRecordsChecked ? records.size() : kMaxRecordsChecked;
  std::size_t size = static_cast<std::size_t>(layout.keys->keyAreaSize);
  std::vector<unsigned char> areas(n * size);
  std::vector<std::vector<unsigned char>> encoded(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& r = records[i];
    std::vector<std::uint16_t> units = twfuzz::Widen(r);
    std::size_t bound = tw::EncodedKeyBound(layout, r.size());
    encoded[i].assign(bound + 1, 0xEE);
    std::size_t bytes;
    if (layout.wide) {
      tw::BuildKeyWide(layout, units.data(), units.size(), &areas[i * size]);
      bytes = tw::EncodeKeyWide(layout, units.data(), units.size(), encoded[i].data());
    } else {
      tw::BuildKey(layout, r.data(), r.size(), &areas[i * size]);
      bytes = tw::EncodeKey(layout, r.data(), r.size(), encoded[i].data());
    }
    if (bytes > bound || encoded[i][bound] != 0xEE) {
      Fail("an encoded key passes its bound", Show(r));
    }
    encoded[i].resize(bytes);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (tw::CompareKeyAreas(layout, &areas[i * size], &areas[i * size]) != 0) {
      Fail("a record does not equal itself", Show(records[i]));
    }
    for (std::size_t j = i + 1; j < n; ++j) {
      int ab = tw::CompareKeyAreas(layout, &areas[i * size], &areas[j * size]);
      int ba = tw::CompareKeyAreas(layout, &areas[j * size], &areas[i * size]);
      std::string pair = Show(records[i]) + "\n" + Show(records[j]);
      if (ab != -ba) Fail("the key order is not antisymmetric", pair);
      int coded = tw::CompareEncodedKeys(encoded[i].data(), encoded[i].size(), encoded[j].data(),
                                         encoded[j].size());
      if (coded != ab) Fail("encoded keys and key areas order two records differently", pair);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twfuzz::FuzzBytes in(data, size);
  std::uint8_t flags = in.Byte();
  unsigned char delimiter = in.Byte();
  if (delimiter == 0) delimiter = ',';
  FuzzKeys keys;
  TakeKeys(&in, delimiter, &keys);
  std::string text = in.Rest();

  CheckScanner(text, 0);
  std::vector<std::size_t> ends = ReferenceRecordEnds(text, 0);
  if (!ends.empty()) CheckScanner(text, ends[ends.size() / 2] + 1);

  tw::KeyLayout narrow{&keys.narrow, false, (flags & 1) != 0};
  tw::KeyLayout wide{&keys.wide, true, false};
  std::vector<std::string> records = SplitRecords(text);
  for (std::size_t i = 0; i < records.size() && i < kMaxRecordsChecked; ++i) {
    const std::string& record = records[i];
    CheckFields(record, delimiter);
    CheckNumber(record);
    std::vector<char> value(tw::kFieldBufferUnits);
    std::size_t length = 0;
    for (int field = 1; field <= 3; ++field) {
      if (tw::ExtractField(field, record.data(), record.size(), delimiter, value.data(), &length) ==
          1) {
        CheckNumber(std::string(value.data(), length));
      }
    }
    if (record.find('"') == std::string::npos && (flags & 1) == 0) {
      CheckKeysAgree(narrow, wide, record);
    }
  }
  CheckOrder(narrow, records);
  CheckOrder(wide, records);  // the same records widened to 16-bit units
  return 0;
}
