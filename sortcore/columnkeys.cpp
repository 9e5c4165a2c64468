// Conversion of parsed key records into column keys (see columnkeys.h).
#include "sortcore/columnkeys.h"

#include "common/report.h"

namespace tw {
namespace {

// A record has a start column only when it carries at least one number and that first number is
// not 0. The conversion stops at the first record that fails this test.
bool HasStartColumn(const KeySpecRecord& r) {
  return r.numberCount > 0 && r.numbers[0] != 0;
}

bool InColumnRange(std::int32_t value) {
  return value >= 1 && value <= kMaxColumn;
}

// One record as a column key; false after reporting what is wrong with it.
bool ConvertColumnRecord(const KeySpecRecord& r, SortKey* key) {
  key->position = r.numbers[0];
  // A record with a single number gets length 0, which InColumnRange refuses. So a later key such
  // as the "(2)" in "(1,10)(2)" fails with the range message, not the length message.
  key->length = r.numberCount >= 2 ? r.numbers[1] : 0;
  // Order and type words are checked before the range, so a bad word is reported even when the
  // numbers are also out of range.
  if (!ConvertKeyWords(r, key)) return false;
  if (!InColumnRange(key->position) || !InColumnRange(key->length)) {
    ReportError("カラムと長さの指定は1～65536の範囲で指定してください");
    return false;
  }
  return true;
}

void PrintColumnKeySetting(int index, const SortKey& key, bool wide) {
  // The index is zero-based and printed from 1 with two digits: key 0 shows as "[01]".
  PrintSetting("◇ソート条件[%02d]は ", index + 1);
  if (wide) {
    PrintSetting("%02d 文字目から %02d 文字を", key.position, key.length);
  } else {
    PrintSetting("%02d カラム目から %02d バイトを", key.position, key.length);
  }
  // Every type other than 'S' is worded as a real number, so 'I' and 'Z' print alike.
  PrintSetting(key.type == 'S' ? "文字として" : "実数として");
  PrintSetting(key.order == 'A' ? "昇順で" : "降順で");
  PrintSetting(" ソートします\n");
}

}  // namespace

int ConvertColumnKeys(const KeySpecTable& table, const ColumnKeyConversion& how,
                      ColumnKeySet* keys) {
  // On a refusal after the first key, the keys accepted before it stay in the set with their
  // count.
  keys->count = 0;
  const KeySpecRecord& first = table.records[0];
  if (!HasStartColumn(first)) {
    ReportError("開始カラムが指定されていません");
    return -1;
  }
  // Only the first record gets this message; later records without a length reach the range check
  // instead.
  if (first.numberCount < 2) {
    ReportError("比較する長さが指定されていません");
    return -1;
  }
  // The records after the first one without a start column are never read. For example,
  // "(1,10)(2-3)(4,5)" gives one key.
  for (int k = 0; k < kMaxKeys && HasStartColumn(table.records[k]); ++k) {
    SortKey key;
    if (!ConvertColumnRecord(table.records[k], &key)) return -1;
    if (how.printSettings) PrintColumnKeySetting(k, key, how.wide);
    keys->keys[keys->count++] = key;
  }
  return 0;
}

}  // namespace tw
