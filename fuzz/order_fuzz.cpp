// Differential fuzz target of the one order: a sort must give the same bytes whether
// its input fit in one chunk or needed many runs and a merge.
//
// For a CSV input and a key text, Rowsift's chunk loader sorts the input once in one
// chunk (a view of the input file where the platform makes one, as the memory plan
// takes a one-chunk input) and once in chunks so small that it writes many runs; Rowweave's reader
// reads those runs back, keys their records and merges them in the stable order ("/S", as a sort
// hands its runs over) with its tournament cycles, its record comparison and its check of each
// input's order. For a text input the same is done with Linesift's loader and Lineweave's reader,
// comparison and cycles. Everything but the writing of the merge output (the merged records are
// kept in memory instead) is the programs' own code.
//
// Input: a flag byte, a capacity byte, a table byte, the key text up to a NUL byte
// (Rowsift's key words after the rewriting; for text, empty means whole lines), then
// the input file's bytes.
//   flags bit 0: wide (UTF-16LE) input; bit 1: ignore case ("/I"); bit 2: text lines
//   instead of CSV records; bit 3: unique ("/U") in the sort and in its merge
// Checks:
//   - a CSV sort refuses an input exactly when it ends inside double quotes;
//   - the sort's comparison of the loaded rows (sort keys and encoded keys) and the
//     merge's comparison of the records are strict weak orders: irreflexive,
//     antisymmetric, transitive, and with incomparability transitive, on all triples of
//     the first records and on sampled triples of the rest;
//   - the sort's and the merge's comparisons order every pair of records alike;
//   - the one-chunk result is in the merge's order, and its run file holds exactly its
//     records with their line ends;
//   - the chunked load finds the same records as the one-chunk load;
//   - the merge accepts the runs (its order check never fires on a sort's runs);
//   - every number key of the first records holds the decimal number of its field (type
//     Z: of the field's digits, signs and points), read by the target's own reader, so
//     "inf", "nan" and "0x1A" are 0 as "abc" is;
//   - the one-chunk result and the merge of the runs are both exactly the model: the
//     input's records stably sorted by the merge's comparison (records with equal keys
//     in input order), and with "/U" only the first record of each group of equal
//     ones.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/keyspec.h"
#include "common/platform/mapping.h"
#include "common/workfile.h"
#include "fuzz/fuzz_support.h"
#include "linesift/linechunk.h"
#include "linesift/lineruns.h"
#include "linesift/linesort.h"
#include "linesift/settings.h"
#include "merge/csv_records.h"
#include "merge/merge_cycles.h"
#include "merge/merge_inputs.h"
#include "merge/merge_settings.h"
#include "merge/text_lines.h"
#include "rowsift/loader.h"
#include "rowsift/rowsort.h"
#include "rowsift/settings.h"
#include "rowsift/sortmemory.h"
#include "sortcore/columnkeys.h"
#include "sortcore/csvkey.h"

namespace {

using twfuzz::Fail;
using twfuzz::Show;

constexpr std::size_t kAllTriples = 14;  // every triple of this many first records
constexpr std::size_t kSampledTriples = 3000;
constexpr std::size_t kPairsChecked = 64;  // every pair of this many first records
constexpr std::int32_t kLargestKeyArea = 4096;

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// A small deterministic generator for the sampled triples.
struct Sampler {
  std::uint64_t state;
  std::size_t Next(std::size_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((state >> 33) % n);
  }
};

std::uint64_t Hash(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return h;
}

// Checks that cmp(i, j) over n items is a strict weak order; `show` names an item.
template <typename Compare, typename ShowItem>
void CheckStrictWeakOrder(const char* order, std::size_t n, Compare cmp, ShowItem show,
                          std::uint64_t seed) {
  auto fail = [&](const char* what, std::initializer_list<std::size_t> items) {
    std::string detail = std::string(order) + ":";
    for (std::size_t i : items) detail += "\n  [" + std::to_string(i) + "] " + show(i);
    Fail(what, detail);
  };
  std::size_t pairs = std::min(n, kPairsChecked);
  for (std::size_t i = 0; i < pairs; ++i) {
    if (cmp(i, i) != 0) fail("an item does not equal itself", {i});
    for (std::size_t j = i + 1; j < pairs; ++j) {
      if (Sign(cmp(i, j)) != -Sign(cmp(j, i))) fail("the order is not antisymmetric", {i, j});
    }
  }
  auto triple = [&](std::size_t i, std::size_t j, std::size_t k) {
    int ij = Sign(cmp(i, j));
    int jk = Sign(cmp(j, k));
    if (ij > 0 || jk > 0) return;
    int ik = Sign(cmp(i, k));
    if (ik > 0) fail("the order is not transitive (a <= b <= c but a > c)", {i, j, k});
    if ((ij < 0 || jk < 0) && ik == 0) {
      fail("incomparability is not transitive (a < b <= c or a <= b < c, but a == c)", {i, j, k});
    }
  };
  std::size_t all = std::min(n, kAllTriples);
  for (std::size_t i = 0; i < all; ++i) {
    for (std::size_t j = 0; j < all; ++j) {
      for (std::size_t k = 0; k < all; ++k) triple(i, j, k);
    }
  }
  if (n <= all) return;
  Sampler sampler{seed};
  for (std::size_t t = 0; t < kSampledTriples; ++t) {
    triple(sampler.Next(n), sampler.Next(n), sampler.Next(n));
  }
}

// With TWFUZZ_TRACE set, one line per input: records and runs of the chunked sort.
void Trace(const char* kind, std::size_t records, int runs) {
  static const bool on = std::getenv("TWFUZZ_TRACE") != nullptr;
  if (on) std::fprintf(stderr, "%s: %zu records, %d runs\n", kind, records, runs);
}

std::vector<std::string> Sorted(std::vector<std::string> records) {
  std::sort(records.begin(), records.end());
  return records;
}

// The merge output kept in memory.
class CollectingSink final : public tw::RecordSink {
 public:
  int Put(const unsigned char* bytes, std::int64_t n) override {
    records.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    if (records.size() > 10000000) Fail("the merge does not end");
    return 0;
  }
  std::vector<std::string> records;  // the merged records, as bytes
};

void PrepareWorkFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  tw::SetWorkFolder(twfuzz::ScratchFolder());
  tw::SetWorkBufferLimit(1000000);
}

void RemoveRuns(int count) {
  for (int i = 0; i < count; ++i) std::remove(tw::MakeRunFileName(i).c_str());
}

// Lists runs 0..count-1, opens them as a merge would and merges them in memory in the
// stable order (and with "/U" as the settings say), with the merge's order check.
std::vector<std::string> MergeRuns(tw::MergeSettings* merge, tw::RecordFormat* format,
                                   int runCount) {
  std::string list;
  for (int i = 0; i < runCount; ++i) list += tw::MakeRunFileName(i) + "\r\n";
  merge->listPath = twfuzz::ScratchFile("runs.lst");
  merge->stable = true;
  twfuzz::WriteBytes(merge->listPath, list);
  tw::MergeInputList inputs;
  if (tw::OpenMergeInputs(merge, format, &inputs) != 0) Fail("the runs could not be opened");
  CollectingSink sink;
  tw::RecordCounts counts;
  if (tw::MergeOpenInputs(*merge, format, inputs, &sink, &counts) != 0) {
    Fail("the merge refused the runs of a sort (a run out of its order?)");
  }
  tw::CloseMergeInputs(&inputs);
  if (counts.written != static_cast<std::int64_t>(sink.records.size())) {
    Fail("the merge counted other records than it wrote");
  }
  return sink.records;
}

// The model of the sort: the records in input order, stably sorted by `cmp`; with
// `unique` only the first of each group of equal records.
template <typename Compare>
std::vector<std::string> StableModel(std::vector<std::string> records, Compare cmp, bool unique) {
  std::stable_sort(records.begin(), records.end(),
                   [&cmp](const std::string& a, const std::string& b) { return cmp(a, b) < 0; });
  if (!unique) return records;
  std::vector<std::string> kept;
  for (const std::string& r : records) {
    if (kept.empty() || cmp(kept.back(), r) != 0) kept.push_back(r);
  }
  return kept;
}

// Where two results first differ, for the failure message.
std::string FirstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& got) {
  std::size_t i = 0;
  while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
  std::string detail = std::to_string(expected.size()) + " records expected, " +
                       std::to_string(got.size()) + " given; first difference at " +
                       std::to_string(i);
  if (i < expected.size()) detail += "\n  expected: " + Show(expected[i]);
  if (i < got.size()) detail += "\n  given:    " + Show(got[i]);
  return detail;
}

// The checks of the one-chunk result and of the merge of the runs against the model of
// the input (its records in input order), under the merge's comparison `cmp`.
template <typename Compare>
void CheckAgainstModel(const std::vector<std::string>& inputOrder,
                       const std::vector<std::string>& one, const std::vector<std::string>& merged,
                       Compare cmp, bool unique, const std::string& input) {
  std::string context = "\ninput: " + Show(input, 300);
  std::vector<std::string> model = StableModel(inputOrder, cmp, unique);
  if (one != model) {
    Fail("the one-chunk sort is not the stable order of the input",
         FirstDifference(model, one) + context);
  }
  if (merged != model) {
    Fail("the merge of the runs is not the stable order of the input",
         FirstDifference(model, merged) + context);
  }
}

// A wide input of nothing but its byte-order mark holds no record at all.
bool OnlyByteOrderMark(const std::string& input, bool wide) {
  return wide && input == "\xFF\xFE";
}

std::string RunBytes(const std::vector<std::string>& records, bool wide, bool mark) {
  std::string bytes = wide && mark ? "\xFF\xFE" : "";
  for (const std::string& r : records) bytes += r + (wide ? std::string("\r\0\n\0", 4) : "\r\n");
  return bytes;
}

// ---- CSV records: Rowsift and Rowweave ----

struct CsvLoad {
  bool refused = false;             // loading stopped with an error line
  std::vector<std::string> loaded;  // records in input order
  std::vector<std::string> sorted;  // one chunk: the records in the sort's order
  std::size_t kept = 0;             // rows the runs hold (all of them, but with "/U")
  int runs = 0;
};

// The lengths in units of the input's records by the record rule (a line feed
// outside double quotes ends one), line ends included, and whether the input ends
// inside double quotes.
std::vector<std::size_t> RecordSpans(const std::string& input, bool wide, bool* openQuote) {
  std::size_t unit = wide ? 2 : 1;
  std::vector<std::size_t> spans;
  bool quoted = false;
  std::size_t start = 0;
  std::size_t units = input.size() / unit + input.size() % unit;
  for (std::size_t i = 0; i < units; ++i) {
    unsigned value = static_cast<unsigned char>(input[i * unit]);
    if (wide && i * 2 + 1 < input.size()) {
      value |= static_cast<unsigned>(static_cast<unsigned char>(input[i * 2 + 1])) << 8;
    }
    if (value == '"') quoted = !quoted;
    if (value == '\n' && !quoted) {
      spans.push_back(i + 1 - start);
      start = i + 1;
    }
  }
  spans.push_back(units - start);
  *openQuote = quoted;
  return spans;
}

class CsvOrder {
 public:
  CsvOrder(const tw::SortSettings& settings, const std::string& input)
      : settings_(settings),
        input_(input),
        layout_{&settings_.keys, settings.wide, settings.ignoreCase},
        unit_(settings.wide ? 2 : 1) {}

  void Run(std::uint8_t capacityByte, std::uint8_t tableByte) {
    bool openQuote = false;
    std::vector<std::size_t> spans = RecordSpans(input_, settings_.wide, &openQuote);
    std::int64_t table = 0;
    std::size_t longest = 0;
    for (std::size_t span : spans) {
      table += RowBytes(span);
      longest = std::max(longest, span);
    }
    CsvLoad one = Load(static_cast<std::int64_t>(input_.size()) + 16, table, true);
    if (one.refused) {
      // The only valid input a sort refuses is one that ends inside double quotes.
      if (!openQuote) Fail("loading failed on a valid input", Show(input_, 300));
      return;
    }
    if (openQuote) Fail("an input that ends inside double quotes was sorted", Show(input_, 300));
    if (one.runs == 0 && OnlyByteOrderMark(input_, settings_.wide)) return;
    if (one.runs != 1) Fail("a one-chunk sort did not write one run", Show(input_, 300));
    if (twfuzz::ReadBytes(tw::MakeRunFileName(0)) !=
        RunBytes(one.sorted, settings_.wide, settings_.byteOrderMark)) {
      Fail("the run file is not the sorted records", Show(input_, 300));
    }
    std::int64_t capacity = static_cast<std::int64_t>((longest + 2) * unit_ + capacityByte % 64);
    if (capacity % 2 != 0) ++capacity;
    // Room for two of the largest rows, and a few more rows by the input.
    std::int64_t smallTable = 2 * RowBytes(longest) + 16 * (tableByte % 16);
    CsvLoad chunked = Load(capacity, smallTable, false);
    if (chunked.refused || chunked.loaded != one.loaded) {
      Fail("the chunked load found other records than the one-chunk load",
           "capacity " + std::to_string(capacity) + ", table " + std::to_string(smallTable) +
               "\ninput: " + Show(input_, 300));
    }
    Trace("CSV", one.loaded.size(), chunked.runs);
    MergeChunks(one, chunked);
    RemoveRuns(chunked.runs);
  }

 private:
  // The most bytes of the record table a record of `units` units takes.
  std::int64_t RowBytes(std::size_t units) const {
    std::int64_t bytes = sizeof(tw::SortRow);
    if (tw::NeedsKeyEntries(settings_)) {
      bytes += tw::KeyEntryBytes(static_cast<std::int64_t>(tw::EncodedKeyBound(layout_, units)));
    }
    return bytes;
  }

  CsvLoad Load(std::int64_t capacity, std::int64_t tableBytes, bool oneChunk) {
    twfuzz::WriteBytes(settings_.inputName, input_);
    tw::SortMemory memory;
    if (oneChunk && ViewInput(capacity, &memory)) {
      memory.chunk = const_cast<char*>(memory.view.data);
      memory.capacity = memory.view.size;
    } else {
      memory.chunk = static_cast<char*>(std::malloc(static_cast<std::size_t>(capacity) + 2));
      memory.capacity = capacity;
    }
    memory.tableBytes = (tableBytes + 7) & ~std::int64_t{7};
    memory.table =
        static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(memory.tableBytes)));
    memory.keepsKeyEntries = tw::NeedsKeyEntries(settings_);
    CsvLoad result;
    {
      tw::ChunkLoader loader(settings_, layout_, &memory);
      std::int64_t r;
      while ((r = settings_.wide ? loader.LoadNextRecordWide() : loader.LoadNextRecord()) > 0) {
        const tw::SortRow& row = loader.LastRow();
        result.loaded.emplace_back(loader.RecordBytes(row),
                                   tw::RecordLengthOf(memory, row) * unit_);
      }
      result.refused = r < 0;
      result.runs = loader.RunCount();
      result.kept = static_cast<std::size_t>(loader.RowsSorted() - loader.RowsDropped());
    }
    if (oneChunk && !result.refused) CheckSortOrder(memory, &result);
    tw::ReleaseSortMemory(&memory);
    return result;
  }

  // A view of the input as the one chunk, as the memory plan makes it: not for a wide
  // input of odd size, whose last half unit needs a buffer.
  bool ViewInput(std::int64_t capacity, tw::SortMemory* memory) {
    if (!plat::ViewFile(settings_.inputName, capacity, &memory->view)) return false;
    if (!settings_.wide || memory->view.size % 2 == 0) return true;
    plat::EndView(&memory->view);
    return false;
  }

  // The rows of the one chunk, sorted by the loader, under the sort's comparison.
  void CheckSortOrder(const tw::SortMemory& memory, CsvLoad* result) {
    std::size_t n = result->kept;
    const tw::SortRow* rows = tw::RowsOf(memory);
    tw::RowOrder order = tw::MakeRowOrder(&memory);
    for (std::size_t i = 0; i < n; ++i) {
      result->sorted.emplace_back(memory.chunk + rows[i].offset,
                                  tw::RecordLengthOf(memory, rows[i]) * unit_);
    }
    auto cmp = [&](std::size_t i, std::size_t j) {
      return tw::CompareRecords(order, rows[i], rows[j]);
    };
    auto show = [&](std::size_t i) { return Show(result->sorted[i]); };
    CheckStrictWeakOrder("Rowsift's row comparison", n, cmp, show, Hash(input_));
    for (std::size_t i = 1; i < n; ++i) {
      if (cmp(i - 1, i) > 0) {
        Fail("the one-chunk sort is out of its own order",
             show(i - 1) + "\n" + show(i) + "\ninput: " + Show(input_, 300));
      }
    }
    CheckAgreement(result->sorted, cmp);
  }

  // The sort's comparison `sortOrder` of the one chunk's records `sorted` against the
  // merge's comparison of the same records.
  template <typename Compare>
  void CheckAgreement(const std::vector<std::string>& sorted, Compare sortOrder) {
    std::size_t n = sorted.size();
    tw::MergeSettings merge;
    if (!MergeKeys(&merge)) return;
    std::unique_ptr<tw::RecordFormat> format = tw::MakeCsvRecordFormat(merge);
    const tw::KeyLayout& mergeLayout = *format->KeyAreaOrder();
    std::size_t pairs = std::min(n, kPairsChecked);
    std::vector<std::vector<unsigned char>> areas;
    for (std::size_t i = 0; i < pairs; ++i) areas.push_back(KeyArea(mergeLayout, sorted[i]));
    for (std::size_t i = 0; i < pairs; ++i) {
      for (std::size_t j = i + 1; j < pairs; ++j) {
        int merged = tw::CompareKeyAreas(mergeLayout, areas[i].data(), areas[j].data());
        if (Sign(sortOrder(i, j)) != merged) {
          Fail("Rowsift and Rowweave order two records differently",
               Show(sorted[i]) + "\n" + Show(sorted[j]) + "\ninput: " + Show(input_, 300));
        }
      }
    }
  }

  bool MergeKeys(tw::MergeSettings* merge) const {
    merge->wide = settings_.wide;
    merge->ignoreCase = settings_.ignoreCase;
    merge->unique = settings_.unique;
    // As the hand-off says: runs of an input without a mark hold none.
    merge->marksAreData = !(settings_.wide ? settings_.byteOrderMark : settings_.utf8Mark);
    merge->keyText = settings_.keyText;
    if (tw::ConvertRowweaveKeys(merge) != 0) Fail("Rowweave refuses Rowsift's key text");
    return true;
  }

  std::vector<unsigned char> KeyArea(const tw::KeyLayout& layout, const std::string& record) const {
    std::vector<unsigned char> area(static_cast<std::size_t>(layout.keys->keyAreaSize));
    if (settings_.wide) {
      tw::BuildKeyWide(layout, reinterpret_cast<const std::uint16_t*>(record.data()),
                       record.size() / 2, area.data());
    } else {
      tw::BuildKey(layout, record.data(), record.size(), area.data());
    }
    return area;
  }

  // The model's numbers: every number key of a record holds the decimal number its field
  // starts with (type Z: of the field's "+-.0123456789" characters among its first
  // 256), read here by the target's own reader, so that "inf", "nan" and "0x1A" are 0.
  void CheckNumberKeys(const tw::KeyLayout& layout, const std::string& record) const {
    const tw::CsvKeySet& keys = *layout.keys;
    std::vector<unsigned char> area = KeyArea(layout, record);
    std::size_t offset = 0;
    for (int k = 0; k < keys.count; ++k) {
      const tw::SortKey& key = keys.keys[k];
      if (key.type == 'S') {
        offset += static_cast<std::size_t>(key.length) * (settings_.wide ? 2 : 1);
        continue;
      }
      double held;
      std::memcpy(&held, area.data() + offset, sizeof held);
      offset += sizeof held;
      const double want = ModelNumber(FieldText(keys, key.position, record), key.type == 'Z');
      if (held != want) {
        char values[96];
        std::snprintf(values, sizeof values, "\nkey %d holds %.17g, the model %.17g", k + 1, held,
                      want);
        Fail("a number key differs from the decimal number of its field",
             Show(record) + values + "\ninput: " + Show(input_, 300));
      }
    }
  }

  // The value of a field as ASCII text: the units up to the first one above 0x7F (wide)
  // or the first NUL; empty for a missing field.
  std::string FieldText(const tw::CsvKeySet& keys, int field, const std::string& record) const {
    std::string text;
    std::size_t n = 0;
    if (settings_.wide) {
      std::vector<std::uint16_t> value(tw::kFieldBufferUnits);
      const std::size_t units = record.size() / 2;
      std::vector<std::uint16_t> copy(units + 1);
      std::memcpy(copy.data(), record.data(), units * 2);
      if (tw::ExtractFieldWide(field, copy.data(), units, keys.wideDelimiter, value.data(), &n) ==
          0) {
        return text;
      }
      for (std::size_t i = 0; i < n; ++i) {
        text += value[i] > 0x7F ? '\x80' : static_cast<char>(value[i]);
      }
    } else {
      std::vector<char> value(tw::kFieldBufferUnits);
      if (tw::ExtractField(field, record.data(), record.size(), keys.delimiter, value.data(), &n) ==
          0) {
        return text;
      }
      text.assign(value.data(), n);
    }
    return text;
  }

  static double ModelNumber(const std::string& field, bool keptOnly) {
    if (!keptOnly) return twfuzz::DecimalNumber(field.c_str());
    std::string kept;
    for (std::size_t i = 0; i < field.size() && i < 256; ++i) {
      const char c = field[i];
      if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') kept += c;
    }
    return twfuzz::DecimalNumber(kept);
  }

  void MergeChunks(const CsvLoad& one, const CsvLoad& chunked) {
    tw::MergeSettings merge;
    MergeKeys(&merge);
    std::unique_ptr<tw::RecordFormat> format = tw::MakeCsvRecordFormat(merge);
    const tw::KeyLayout& mergeLayout = *format->KeyAreaOrder();
    for (std::size_t i = 0; i < one.sorted.size() && i < kPairsChecked; ++i) {
      CheckNumberKeys(mergeLayout, one.sorted[i]);
    }
    std::vector<std::vector<unsigned char>> areas;
    for (const std::string& r : one.sorted) areas.push_back(KeyArea(mergeLayout, r));
    auto byIndex = [&](std::size_t i, std::size_t j) {
      return tw::CompareKeyAreas(mergeLayout, areas[i].data(), areas[j].data());
    };
    auto show = [&](std::size_t i) { return Show(one.sorted[i]); };
    CheckStrictWeakOrder("Rowweave's record comparison", areas.size(), byIndex, show,
                         Hash(input_) + 1);
    std::vector<std::string> merged = MergeRuns(&merge, format.get(), chunked.runs);
    auto cmp = [&](const std::string& a, const std::string& b) {
      std::vector<unsigned char> x = KeyArea(mergeLayout, a);
      std::vector<unsigned char> y = KeyArea(mergeLayout, b);
      return tw::CompareKeyAreas(mergeLayout, x.data(), y.data());
    };
    CheckAgainstModel(one.loaded, one.sorted, merged, cmp, settings_.unique, input_);
  }

  const tw::SortSettings& settings_;
  const std::string& input_;
  tw::KeyLayout layout_;
  std::size_t unit_;
};

void RunCsv(const std::string& keyText, std::uint8_t flags, std::uint8_t capacityByte,
            std::uint8_t tableByte, const std::string& input) {
  if (input.empty()) return;  // an empty input never reaches the loader
  auto settings = std::make_unique<tw::SortSettings>();
  settings->inputName = twfuzz::ScratchFile("input.csv");
  settings->byteOrderMark = input.size() >= 2 && input.compare(0, 2, "\xFF\xFE") == 0;
  settings->wide = (flags & 1) != 0 || settings->byteOrderMark;
  settings->ignoreCase = (flags & 2) != 0;
  settings->unique = (flags & 8) != 0;
  std::vector<char> text(keyText.begin(), keyText.end());
  text.push_back('\0');
  tw::NormalizeKeyText(text.data());
  settings->keyText = text.data();
  auto table = std::make_unique<tw::KeySpecTable>();
  if (tw::ParseKeySpec(text.data(), table.get()) != 0) return;
  tw::CsvKeyConversion how;
  how.wide = settings->wide;
  how.printSettings = false;
  if (tw::ConvertCsvKeys(*table, how, &settings->keys) != 0) return;
  if (settings->keys.keyAreaSize > kLargestKeyArea) return;  // keeps each run fast
  CsvOrder(*settings, input).Run(capacityByte, tableByte);
}

// ---- Text lines: Linesift and Lineweave ----

struct LineCapture {
  std::vector<std::vector<std::string>> runs;  // the lines of each run, sorted
  bool checkOrder = false;                     // check the sort's comparison on the run
  const tw::RecordFormat* merge = nullptr;     // the merge's comparison, to agree with
  std::uint64_t seed = 0;
};

LineCapture* g_capture = nullptr;

tw::RecordView ViewOf(const tw::LineTables& t, std::int64_t i) {
  tw::RecordView view;
  view.bytes = reinterpret_cast<const unsigned char*>(t.starts[i]);
  view.length = static_cast<std::size_t>(t.lengths[i]);
  return view;
}

// Linesift's comparison of the tables' lines (with their sort prefixes), and its
// agreement with Lineweave's comparison of the same lines.
void CheckRunOrder(std::int64_t count) {
  const tw::LineTables& t = tw::CurrentLineTables();
  bool wide = tw::TextSettings().wide;
  auto cmp = [wide](std::size_t i, std::size_t j) {
    auto a = static_cast<std::int64_t>(i);
    auto b = static_cast<std::int64_t>(j);
    return wide ? tw::CompareLinesWide(a, b) : tw::CompareLines(a, b);
  };
  const std::vector<std::string>& lines = g_capture->runs.back();
  auto show = [&lines](std::size_t i) { return Show(lines[i]); };
  auto n = static_cast<std::size_t>(count);
  CheckStrictWeakOrder("Linesift's line comparison", n, cmp, show, g_capture->seed);
  tw::MergeInput a;
  tw::MergeInput b;
  std::size_t pairs = std::min(n, kPairsChecked);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && cmp(i - 1, i) > 0) {
      Fail("the one-chunk sort is out of its own order", show(i - 1) + "\n" + show(i));
    }
    for (std::size_t j = i + 1; j < pairs; ++j) {
      a.record = ViewOf(t, static_cast<std::int64_t>(i));
      b.record = ViewOf(t, static_cast<std::int64_t>(j));
      if (Sign(cmp(i, j)) != g_capture->merge->Compare(a, b)) {
        Fail("Linesift and Lineweave order two lines differently", show(i) + "\n" + show(j));
      }
    }
  }
}

int CaptureRun(std::int64_t count, int runNumber) {
  const tw::LineTables& t = tw::CurrentLineTables();
  std::size_t unit = tw::TextSettings().wide ? 2 : 1;
  std::vector<std::string> lines;
  for (std::int64_t i = 0; i < count; ++i) {
    lines.emplace_back(t.starts[i], static_cast<std::size_t>(t.lengths[i]) * unit);
  }
  g_capture->runs.push_back(lines);
  if (g_capture->checkOrder) CheckRunOrder(count);
  return tw::WriteLineRun(count, runNumber);
}

// Loads the whole input with a chunk of `capacity` bytes, or (capacity 0) as one
// chunk through the memory plan, which takes a view of the input file where the
// platform makes one; the runs it wrote.
int LoadLines(std::int64_t capacity, std::int32_t firstLine, LineCapture* capture,
              const std::string& input) {
  tw::TextSortSettings& s = tw::TextSettings();
  twfuzz::WriteBytes(s.inputName, input);
  g_capture = capture;
  tw::SetLineRunWriter(CaptureRun);
  s.firstLineLength = firstLine;
  s.memoryBudget = 4000000;     // far more than any input here: one chunk
  plat::SetSortsViewInputs(1);  // wherever the platform makes views
  const int set = capacity > 0 ? tw::SetUpLineChunk(capacity, firstLine) : tw::PlanLineMemory();
  if (set != 0) Fail("no chunk memory");
  while ((s.wide ? tw::LoadNextLineWide(s.inputName) : tw::LoadNextLine(s.inputName)) > 0) {
  }
  bool failed = tw::LineLoadingFailed();
  int runs = tw::LineRunCount();
  tw::ResetLineLoader();
  tw::SetLineRunWriter(nullptr);
  g_capture = nullptr;
  if (failed) Fail("loading failed on a valid input", Show(input, 300));
  return runs;
}

std::vector<std::string> AllLines(const LineCapture& capture) {
  std::vector<std::string> all;
  for (const auto& run : capture.runs) all.insert(all.end(), run.begin(), run.end());
  return all;
}

// The lines of a text input in input order, as Linesift's loader takes them: a line
// feed ends a line, a carriage return directly before it belongs to the line end, a
// last line without a line feed is a line when it holds anything. A wide input of odd
// size ends in a unit of its last byte and a zero byte, and a byte-order mark at its
// start is no part of the first line.
std::vector<std::string> InputLines(std::string input, bool wide) {
  const std::size_t unit = wide ? 2 : 1;
  if (wide && input.size() % 2 != 0) input += '\0';
  std::size_t start = wide && input.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
  auto isUnit = [&input, wide](std::size_t at, char c) {
    return input[at] == c && (!wide || input[at + 1] == '\0');
  };
  std::vector<std::string> lines;
  for (std::size_t at = start; at < input.size(); at += unit) {
    if (!isUnit(at, '\n')) continue;
    std::size_t end = at;
    if (end > start && isUnit(end - unit, '\r')) end -= unit;
    lines.push_back(input.substr(start, end - start));
    start = at + unit;
  }
  if (start < input.size()) lines.push_back(input.substr(start));
  return lines;
}

bool TakeColumnKeys(const std::string& keyText) {
  tw::TextSortSettings& s = tw::TextSettings();
  if (keyText.empty()) return true;
  s.keysGiven = true;
  std::vector<char> text(keyText.begin(), keyText.end());
  text.push_back('\0');
  tw::NormalizeKeyText(text.data());
  s.keyText = text.data();
  auto table = std::make_unique<tw::KeySpecTable>();
  if (tw::ParseKeySpec(text.data(), table.get()) != 0) return false;
  tw::ColumnKeyConversion how;
  how.wide = s.wide;
  return tw::ConvertColumnKeys(*table, how, &s.columnKeys) == 0;
}

void RunLines(const std::string& keyText, std::uint8_t flags, std::uint8_t capacityByte,
              std::uint8_t tableByte, const std::string& input) {
  if (input.empty()) return;  // an empty input never reaches the loader
  tw::ResetTextSortSettings();
  tw::TextSortSettings& s = tw::TextSettings();
  s.inputName = twfuzz::ScratchFile("input.txt");
  s.byteOrderMark = input.size() >= 2 && input.compare(0, 2, "\xFF\xFE") == 0;
  s.wide = (flags & 1) != 0 || s.byteOrderMark;
  s.ignoreCase = (flags & 2) != 0;
  s.unique = (flags & 8) != 0;
  if (!TakeColumnKeys(keyText)) return;

  tw::MergeSettings merge;
  merge.wide = s.wide;
  merge.ignoreCase = s.ignoreCase;
  merge.unique = s.unique;
  merge.marksAreData = !(s.wide ? s.byteOrderMark : s.utf8Mark);
  if (s.keysGiven) merge.keyText = s.keyText;
  if (tw::ConvertLineweaveKeys(&merge) != 0) Fail("Lineweave refuses Linesift's key text");
  std::unique_ptr<tw::RecordFormat> format = tw::MakeTextLineFormat(merge);
  const std::size_t unit = s.wide ? 2 : 1;

  LineCapture one;
  one.checkOrder = true;
  one.merge = format.get();
  one.seed = Hash(input);
  int runs = LoadLines(0, 1 + tableByte, &one, input);
  if (runs == 0 && one.runs.empty() && OnlyByteOrderMark(input, s.wide)) return;
  if (runs != 1 || one.runs.size() != 1) {
    Fail("a one-chunk sort did not write one run", Show(input, 300));
  }
  if (twfuzz::ReadBytes(tw::MakeRunFileName(0)) != RunBytes(one.runs[0], s.wide, s.byteOrderMark)) {
    Fail("the run file is not the sorted lines", Show(input, 300));
  }
  // The chunk must hold the longest line of the input (with "/U" the one-chunk result
  // may lack it).
  std::vector<std::string> inputOrder = InputLines(input, s.wide);
  std::size_t longest = 0;
  for (const std::string& line : inputOrder) longest = std::max(longest, line.size());
  std::int64_t capacity = static_cast<std::int64_t>(longest + 3 * unit + capacityByte % 64);
  LineCapture chunked;
  runs = LoadLines(capacity, 1 + tableByte, &chunked, input);
  if (!s.unique) {
    if (Sorted(inputOrder) != Sorted(one.runs[0])) {
      Fail("the one-chunk load found other lines than the input holds", Show(input, 300));
    }
    if (Sorted(AllLines(chunked)) != Sorted(one.runs[0])) {
      Fail("the chunked load found other lines than the one-chunk load",
           "capacity " + std::to_string(capacity) + "\ninput: " + Show(input, 300));
    }
  }
  Trace("text", inputOrder.size(), runs);
  std::vector<std::string> merged = MergeRuns(&merge, format.get(), runs);
  auto cmp = [&format](const std::string& x, const std::string& y) {
    tw::MergeInput a;
    tw::MergeInput b;
    std::size_t width = tw::TextSettings().wide ? 2 : 1;
    a.record.bytes = reinterpret_cast<const unsigned char*>(x.data());
    a.record.length = x.size() / width;
    b.record.bytes = reinterpret_cast<const unsigned char*>(y.data());
    b.record.length = y.size() / width;
    return format->Compare(a, b);
  };
  CheckAgainstModel(inputOrder, one.runs[0], merged, cmp, s.unique, input);
  RemoveRuns(runs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twfuzz::SilenceReports();
  PrepareWorkFolder();
  twfuzz::FuzzBytes in(data, size);
  std::uint8_t flags = in.Byte();
  std::uint8_t capacityByte = in.Byte();
  std::uint8_t tableByte = in.Byte();
  std::string keyText = in.Until(0, 256);
  std::string input = in.Rest();
  if ((flags & 4) != 0) {
    RunLines(keyText, flags, capacityByte, tableByte, input);
  } else {
    RunCsv(keyText, flags, capacityByte, tableByte, input);
  }
  return 0;
}
