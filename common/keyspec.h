// Key specification text: the surface form key(2,10)attr(A;S){0x09} that users type,
// its rewriting into the bracket form (2,10)[A;S]{0x09} that the programs pass on,
// the parser of the bracket form, and the conversion of parsed records into keys.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

constexpr int kMaxKeys = 256;

// What one key group of the text held, with its attribute and delimiter groups.
struct KeySpecRecord {
  std::int32_t numbers[256];     // single-number entries of the key group, in order
  std::int32_t ranges[256][2];   // range entries a-b, in order
  char items[256][64];           // items of the attribute group (order words)
  char typeItems[256][16];       // the text after ";" that follows each item (type words)
  unsigned char delimiters[16];  // delimiters of the delimiter groups of this key
  std::int32_t numberCount;
  std::int32_t rangeCount;
  std::int32_t itemCount;
  std::int32_t delimiterCount;
};

// The parser's result: one record per key group. Zero-filled before the first parse;
// a record that no group filled has first number 0.
struct KeySpecTable {
  KeySpecRecord records[kMaxKeys];
};

// One key as the sort and merge programs use it.
struct SortKey {
  std::int32_t position;  // CSV: field number from 1; text: start column from 1
  std::int32_t length;    // bytes (narrow) or 16-bit units (wide) of a string key
  char order;             // 'A' ascending, 'D' descending
  char type;              // 'S' string, 'I' number, 'Z' number of the kept digits
};

// The bracket form of keys that were read: "(position,length)[order;type]" for each
// key, most significant first, then "{0xHH}" when the delimiter is not ",". It holds
// nothing that the grammar ignores (no spaces, quotes or other words), and parsing and
// converting it gives back exactly these keys and this delimiter.
std::string KeyTextOf(const SortKey* keys, int count, unsigned char delimiter = ',');
// Rewrites `text` in place into the bracket form; returns `text`.
char* NormalizeKeyText(char* text);
// Deletes every occurrence of `word` (found without case) from `text`; returns the count.
int RemoveAllText(char* text, const char* word);
// Copies the next token into `out` (64 bytes); returns the position after it, or
// nullptr when `text` is empty.
const char* ScanKeyToken(const char* text, char* out, const char* separators);
// Parses the bracket form into `table`; 0 on success, -1 on any error (no message).
int ParseKeySpec(const char* text, KeySpecTable* table);

// The order and type words of a key, compared without ASCII case. Return false for
// an unknown word. Empty gives 'A' and 'S'.
bool ParseOrderWord(const char* word, char* order);
bool ParseTypeWord(const char* word, char* type);
// Sets the key's order and type from the record's first item and its type word;
// false after reporting an unknown word with ReportError.
bool ConvertKeyWords(const KeySpecRecord& record, SortKey* key);

// The keys of the CSV programs, with the key area layout and the delimiter.
struct CsvKeySet {
  SortKey keys[kMaxKeys];
  int count = 0;
  std::int32_t keyAreaSize = 0;  // sum of the keys' widths in bytes
  unsigned char delimiter = ',';
  std::uint16_t wideDelimiter = ',';
};

struct CsvKeyConversion {
  bool wide = false;          // widths and settings wording of UTF-16 text
  bool printSettings = true;  // the sort program prints one line per key
  const char* missingKeyMessage = "ソートキーの指定がありません";
};

// Turns the parsed records into CSV keys, printing their settings lines when asked.
// Returns 0, or -1 after reporting the error with ReportError.
int ConvertCsvKeys(const KeySpecTable& table, const CsvKeyConversion& how, CsvKeySet* keys);

}  // namespace tw
