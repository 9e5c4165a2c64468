// Key specification text: rewriting into the bracket form, the parser of the bracket
// form into KeySpecTable records, and the conversion of the records into CSV keys.
//
// The parser walks the text once, character by character, as a small state machine:
//   0 start or after "}"   1 inside "(...)"   2 after ")"   3 inside "[...]"
//   4 after "]"            5 inside "{...}"
// Each group character checks the state it may stand in; the entries, items and
// delimiters between group characters are read by ScanKeyToken, and every other
// byte is skipped. Group characters count only outside double quotes and where a
// character starts (a Shift_JIS trail byte is never one).
#include "common/keyspec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/report.h"
#include "common/words.h"

namespace tw {
namespace {

constexpr const char* kGroupChars = "()[]{},;";
constexpr const char* kMainSeparators = "(,)[;]{}";
constexpr const char* kRangeSeparators = "-,)";
constexpr std::size_t kTokenSize = 64;  // a token holds at most 63 bytes
constexpr int kMaxEntries = 256;        // numbers, ranges or items of one record
constexpr int kMaxDelimiters = 16;
constexpr int kMaxKeyValue = 16384;  // position and length of a CSV key

std::size_t CharLength(const char* text, std::size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
}

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading decimal number of `text` as atol reads it (white space, a sign,
// digits; 0 when there are none), held within the signed 32-bit range so that an
// overlong number never wraps round to a small valid one.
std::int32_t ReadLeadingNumber(const char* text) {
  while (IsCSpace(*text)) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  std::int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (value <= INT32_MAX) value = value * 10 + (*text - '0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The byte of two hexadecimal digits, high half first; 0 when they are not both digits.
unsigned char HexByte(const char* pair) {
  int high = HexValue(pair[0]);
  int low = high < 0 ? -1 : HexValue(pair[1]);
  if (high < 0 || low < 0) return 0;
  return static_cast<unsigned char>(high * 16 + low);
}

bool StartsWithHexMark(const char* token) {
  return token[0] == '0' && token[1] == 'x';
}

// Scans the token after a group character; true when there is a non-empty one.
bool ScanNonEmpty(const char* after, char* token, const char* separators) {
  return ScanKeyToken(after, token, separators) != nullptr && token[0] != '\0';
}

// The walk of the parser and the record it fills.
struct KeySpecParser {
  KeySpecTable* table;  // the result, filled record by record
  int state = 0;        // see the file comment
  int record = -1;      // index of the current record; -1 before the first group

  KeySpecRecord& Current() { return table->records[record]; }

  bool Step(char c, const char* after) {
    switch (c) {
      case '(':
        return OpenKeyGroup(after);
      case ')':
        return Move(1, 2);
      case '[':
        return OpenAttributeGroup(after);
      case ']':
        return Move(3, 4);
      case ',':
        return Comma(after);
      case ';':
        return TypeItem(after);
      case '{':
        return OpenDelimiterGroup(after);
      case '}':
        return Move(5, 0);
      default:
        return true;
    }
  }

  bool Move(int from, int to) {
    if (state != from) return false;
    state = to;
    return true;
  }

  bool MayOpenGroup() const { return state == 0 || state == 2 || state == 4; }

  void StartRecord() {
    ++record;
    KeySpecRecord& r = Current();
    r.numberCount = 0;
    r.rangeCount = 0;
    r.itemCount = 0;
    r.delimiterCount = 0;
  }

  bool OpenKeyGroup(const char* after) {
    if (!MayOpenGroup() || record + 1 >= kMaxKeys) return false;
    StartRecord();
    state = 1;
    return KeyEntry(after);
  }

  // A number or a range a-b of the key group, the text after "(" or ",".
  bool KeyEntry(const char* after) {
    char token[kTokenSize];
    if (!ScanNonEmpty(after, token, kMainSeparators)) return false;
    if (std::strchr(token, '-') != nullptr) return Range(after);
    std::int32_t value = ReadLeadingNumber(after);
    KeySpecRecord& r = Current();
    if (value == 0 || r.numberCount >= kMaxEntries) return false;
    r.numbers[r.numberCount++] = value;
    return true;
  }

  bool Range(const char* after) {
    char first[kTokenSize];
    char last[kTokenSize];
    const char* rest = ScanKeyToken(after, first, kRangeSeparators);
    if (rest == nullptr || first[0] == '\0') return false;
    if (!ScanNonEmpty(rest, last, kRangeSeparators)) return false;
    std::int32_t low = ReadLeadingNumber(first);
    std::int32_t high = ReadLeadingNumber(last);
    KeySpecRecord& r = Current();
    if (low == 0 || high == 0 || low > high || r.rangeCount >= kMaxEntries) return false;
    r.ranges[r.rangeCount][0] = low;
    r.ranges[r.rangeCount][1] = high;
    ++r.rangeCount;
    return true;
  }

  bool OpenAttributeGroup(const char* after) {
    if (!Move(2, 3)) return false;
    return Item(after);
  }

  // An order word; "0x" followed by pairs of hexadecimal digits gives its bytes.
  bool Item(const char* after) {
    char token[kTokenSize];
    if (!ScanNonEmpty(after, token, kMainSeparators)) return false;
    KeySpecRecord& r = Current();
    if (r.itemCount >= kMaxEntries) return false;
    char* slot = r.items[r.itemCount];
    std::size_t length = std::strlen(token);
    if (length > 2 && StartsWithHexMark(token)) {
      if (length % 2 != 0) return false;
      std::size_t bytes = 0;
      for (std::size_t i = 2; i < length; i += 2)
        slot[bytes++] = static_cast<char>(HexByte(token + i));
      slot[bytes] = '\0';
    } else {
      std::memcpy(slot, token, length + 1);
    }
    r.typeItems[r.itemCount][0] = '\0';
    ++r.itemCount;
    return true;
  }

  // The type word after ";", for the most recent item, as written.
  bool TypeItem(const char* after) {
    if (state != 3) return false;
    char token[kTokenSize];
    if (!ScanNonEmpty(after, token, kMainSeparators)) return false;
    KeySpecRecord& r = Current();
    std::size_t length = std::strlen(token);
    if (length >= sizeof r.typeItems[0]) return false;  // no type word is that long
    std::memcpy(r.typeItems[r.itemCount - 1], token, length + 1);
    return true;
  }

  bool OpenDelimiterGroup(const char* after) {
    if (!MayOpenGroup()) return false;
    state = 5;
    if (record < 0) StartRecord();  // a delimiter before any key group: record 0
    char token[kTokenSize];
    if (ScanKeyToken(after, token, kMainSeparators) == nullptr) token[0] = '\0';
    return Delimiter(token);
  }

  bool Delimiter(const char* token) {
    unsigned char byte;
    std::size_t length = std::strlen(token);
    if (length == 0) {
      byte = ',';
    } else if (length == 1) {
      byte = static_cast<unsigned char>(token[0]);
    } else if (length >= 3 && StartsWithHexMark(token)) {
      byte = HexByte(token + 2);
    } else {
      return false;
    }
    KeySpecRecord& r = Current();
    if (r.delimiterCount >= kMaxDelimiters) return false;
    r.delimiters[r.delimiterCount++] = byte;
    return true;
  }

  bool Comma(const char* after) {
    char token[kTokenSize];
    if (!ScanNonEmpty(after, token, kMainSeparators)) return false;
    if (state == 1) return KeyEntry(after);
    if (state == 3) return Item(after);
    if (state == 5) return Delimiter(token);
    return false;
  }
};

// One record as a key: position, length, order and type, or a reported error.
bool ConvertRecord(const KeySpecRecord& r, SortKey* key) {
  key->position = r.numbers[0];
  key->length = r.numberCount >= 2 ? r.numbers[1] : 32;
  if (!ConvertKeyWords(r, key)) return false;
  if (key->position < 1 || key->position > kMaxKeyValue || key->length < 1 ||
      key->length > kMaxKeyValue) {
    ReportError("項目番号に対する長さの指定は1～16384の範囲で指定してください");
    return false;
  }
  return true;
}

void PrintKeySetting(int index, const SortKey& key, bool wide) {
  PrintSetting("◇ソート条件[%02d]は ", index + 1);
  if (key.type == 'S') {
    PrintSetting(wide ? "項目 %02d の先頭 %02d 文字を" : "項目 %02d の先頭 %02d バイトを",
                 key.position, key.length);
  } else {
    PrintSetting("項目 %02d を", key.position);
  }
  PrintSetting(key.type == 'S' ? "文字として" : "実数として");
  PrintSetting(key.order == 'A' ? "昇順で" : "降順で");
  PrintSetting(" ソートします\n");
}

std::int32_t KeyWidth(const SortKey& key, bool wide) {
  if (key.type != 'S') return 8;  // one double
  return wide ? key.length * 2 : key.length;
}

std::uint16_t WidenWithSign(unsigned char byte) {
  return static_cast<std::uint16_t>(byte < 0x80 ? byte : 0xFF00 | byte);
}

bool HasFirstNumber(const KeySpecRecord& r) {
  return r.numberCount > 0 && r.numbers[0] != 0;
}

}  // namespace

int RemoveAllText(char* text, const char* word) {
  if (text == nullptr || word == nullptr || word[0] == '\0') return 0;
  // Every match is deleted in one pass: searching again from the place of a deleted
  // word sees exactly the bytes that followed it, so a copy that skips the matches
  // gives the same text as deleting them one by one and closing each gap.
  std::size_t wordLength = std::strlen(word);
  std::size_t read = 0;
  std::size_t write = 0;
  int count = 0;
  for (;;) {
    const char* found = FindTextNoCase(text + read, word);
    std::size_t keep = found != nullptr ? found - (text + read) : std::strlen(text + read);
    std::memmove(text + write, text + read, keep);
    read += keep;
    write += keep;
    if (found == nullptr) break;
    read += wordLength;
    ++count;
  }
  text[write] = '\0';
  return count;
}

char* NormalizeKeyText(char* text) {
  if (FindTextNoCase(text, "key") != nullptr) RemoveAllText(text, "key");
  char* attr = const_cast<char*>(FindTextNoCase(text, "attr"));
  while (attr != nullptr) {
    // Rewrites the group after this "attr": "(" -> "[", "," -> ";", ")" -> "]".
    char* p = attr + 4;
    bool open = false;
    char* next = nullptr;  // where to search for the next "attr"
    std::size_t nextCharStart = 0;
    for (std::size_t i = 0; p[i] != '\0'; ++i) {
      if (i != nextCharStart) continue;
      nextCharStart = i + CharLength(p, i);
      if (p[i] == '(') {
        if (open) return text;  // a second "(": the text is left as it is
        p[i] = '[';
        open = true;
      } else if (p[i] == ',' && open) {
        p[i] = ';';
      } else if (p[i] == ')') {
        if (!open) return text;
        p[i] = ']';
        next = p + i + 1;
        break;
      }
    }
    if (next == nullptr) next = attr + 4;
    attr = const_cast<char*>(FindTextNoCase(next, "attr"));
  }
  RemoveAllText(text, "attr");
  return text;
}

const char* ScanKeyToken(const char* text, char* out, const char* separators) {
  out[0] = '\0';
  if (text == nullptr || text[0] == '\0') return nullptr;
  bool quoted = false;
  bool atSeparator = false;
  std::size_t length = 0;
  std::size_t i = 0;
  std::size_t nextCharStart = 0;
  for (; text[i] != '\0' && length < kTokenSize - 1; ++i) {
    char c = text[i];
    bool charStart = i == nextCharStart;
    if (charStart) nextCharStart = i + CharLength(text, i);
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      out[length++] = c;
    } else if (c == '\r' || c == '\n') {
      continue;
    } else if (charStart && std::strchr(separators, c) != nullptr) {
      atSeparator = true;
      break;
    } else {
      out[length++] = c;
    }
  }
  out[length] = '\0';
  // Leading spaces, then trailing spaces, carriage returns and line feeds.
  std::size_t lead = std::strspn(out, " ");
  std::memmove(out, out + lead, length - lead + 1);
  length -= lead;
  while (length > 0 &&
         (out[length - 1] == ' ' || out[length - 1] == '\r' || out[length - 1] == '\n')) {
    out[--length] = '\0';
  }
  return atSeparator ? text + i + 1 : text + i;
}

int ParseKeySpec(const char* text, KeySpecTable* table) {
  KeySpecParser parser{table};
  bool quoted = false;
  std::size_t nextCharStart = 0;
  for (std::size_t i = 0; text[i] != '\0'; ++i) {
    bool charStart = i == nextCharStart;
    if (charStart) nextCharStart = i + CharLength(text, i);
    char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted || !charStart || std::strchr(kGroupChars, c) == nullptr) continue;
    if (!parser.Step(c, text + i + 1)) return -1;
  }
  return parser.MayOpenGroup() ? 0 : -1;
}

bool ParseOrderWord(const char* word, char* order) {
  if (word[0] == '\0' || EqualNoCase(word, "Ascending") || EqualNoCase(word, "A")) {
    *order = 'A';
  } else if (EqualNoCase(word, "Descending") || EqualNoCase(word, "D")) {
    *order = 'D';
  } else {
    return false;
  }
  return true;
}

bool ConvertKeyWords(const KeySpecRecord& record, SortKey* key) {
  const char* typeWord = record.itemCount > 0 ? record.typeItems[0] : "";
  const char* orderWord = record.itemCount > 0 ? record.items[0] : "";
  if (!ParseTypeWord(typeWord, &key->type)) {
    ReportError("キーの比較タイプ指定が誤っています");
    return false;
  }
  if (!ParseOrderWord(orderWord, &key->order)) {
    ReportError("キーの昇順・降順の指定が誤っています");
    return false;
  }
  return true;
}

bool ParseTypeWord(const char* word, char* type) {
  if (word[0] == '\0' || EqualNoCase(word, "String") || EqualNoCase(word, "S")) {
    *type = 'S';
  } else if (EqualNoCase(word, "Integer") || EqualNoCase(word, "I")) {
    *type = 'I';
  } else if (EqualNoCase(word, "Z")) {
    *type = 'Z';
  } else {
    return false;
  }
  return true;
}

std::string KeyTextOf(const SortKey* keys, int count, unsigned char delimiter) {
  std::string text;
  char group[64];
  for (int k = 0; k < count; ++k) {
    std::snprintf(group, sizeof group, "(%d,%d)[%c;%c]", static_cast<int>(keys[k].position),
                  static_cast<int>(keys[k].length), keys[k].order, keys[k].type);
    text += group;
  }
  if (count > 0 && delimiter != ',') {
    std::snprintf(group, sizeof group, "{0x%02X}", static_cast<unsigned>(delimiter));
    text += group;
  }
  return text;
}

int ConvertCsvKeys(const KeySpecTable& table, const CsvKeyConversion& how, CsvKeySet* keys) {
  if (!HasFirstNumber(table.records[0])) {
    ReportError(how.missingKeyMessage);
    return -1;
  }
  for (int k = 0; k < kMaxKeys && HasFirstNumber(table.records[k]); ++k) {
    const KeySpecRecord& r = table.records[k];
    SortKey key;
    if (!ConvertRecord(r, &key)) return -1;
    if (how.printSettings) PrintKeySetting(k, key, how.wide);
    keys->keyAreaSize += KeyWidth(key, how.wide);
    if (r.delimiterCount > 0 && r.delimiters[0] != 0) {
      unsigned char byte = r.delimiters[0];
      keys->delimiter = byte;
      // Wide text: the byte widened with its sign, 0x80-0xFF giving 0xFF80-0xFFFF.
      keys->wideDelimiter = WidenWithSign(byte);
      if (how.printSettings) PrintSetting("◇デリミタは%cです\n", byte);
    }
    keys->keys[keys->count++] = key;
  }
  return 0;
}

}  // namespace tw
