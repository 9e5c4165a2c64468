// Fuzz target of Linesift's chunk loading and of the line order: the loader with a
// chunk buffer small enough that lines straddle its end and runs are many, or with
// the whole input as one chunk through the memory plan (a view of the input file
// where the platform makes one), and the column comparison of narrow and wide lines
// with its sort prefixes.
//
// Input: a flag byte, a capacity byte, the key text up to a NUL byte (empty: whole
// lines), then the text.
//   flags bit 0: wide (UTF-16LE) text; bit 1: ignore case; bit 2: one chunk by the plan
// Checks, besides the sanitizers:
//   - every line of the input reaches exactly one run, with its bytes as in the file
//     (a line feed ends a line, a CR directly before it is dropped, a wide input's
//     byte-order mark belongs to no line);
//   - every run is in the order of CompareLines (the sort's comparison);
//   - the order of narrow lines equals the order of the same lines widened to 16-bit
//     units (without ignore case, which wide text does not know);
//   - two different sort prefixes order two lines as the full comparison does, or the
//     full comparison finds them equal;
//   - the order is antisymmetric.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/keyspec.h"
#include "common/platform/mapping.h"
#include "fuzz/fuzz_support.h"
#include "linesift/linechunk.h"
#include "linesift/linesort.h"
#include "linesift/settings.h"
#include "sortcore/columnkeys.h"
#include "sortcore/lineorder.h"

namespace {

using twfuzz::Fail;
using twfuzz::Show;

constexpr std::size_t kMaxLinesChecked = 48;

std::vector<std::string> g_loaded;  // every line of every run, as bytes
std::string g_failure;              // the first fault found inside the run writer

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// The run writer of the test: keeps the lines and checks the order of the run.
int CatchRun(std::int64_t count, int) {
  const tw::LineTables& t = tw::CurrentLineTables();
  bool wide = tw::TextSettings().wide;
  std::size_t unit = wide ? 2 : 1;
  for (std::int64_t i = 0; i < count; ++i) {
    std::size_t bytes = static_cast<std::size_t>(t.lengths[i]) * unit;
    g_loaded.emplace_back(t.starts[i], bytes);
    if (i > 0 && g_failure.empty()) {
      int r = wide ? tw::CompareLinesWide(i - 1, i) : tw::CompareLines(i - 1, i);
      if (r > 0) {
        g_failure = "a run is out of order:\n" + Show(g_loaded[g_loaded.size() - 2]) + "\n" +
                    Show(g_loaded.back());
      }
    }
  }
  return 0;
}

// The lines of the input by the line rules, as bytes (wide: pairs of bytes).
std::vector<std::string> ReferenceLines(std::string text, bool wide) {
  std::size_t unit = wide ? 2 : 1;
  if (wide && text.size() % 2 != 0) text += '\0';  // half a unit is completed with zero
  std::size_t start = 0;
  if (wide && text.size() >= 2 && text.compare(0, 2, "\xFF\xFE") == 0) start = 2;
  std::vector<std::string> lines;
  auto unitAt = [&text](std::size_t at, std::size_t size) {
    return size == 1 ? std::string(1, text[at]) : text.substr(at, 2);
  };
  const std::string lf = wide ? std::string("\n\0", 2) : "\n";
  const std::string cr = wide ? std::string("\r\0", 2) : "\r";
  std::size_t lineStart = start;
  for (std::size_t at = start; at < text.size(); at += unit) {
    if (unitAt(at, unit) != lf) continue;
    std::size_t stop = at;
    if (stop > lineStart && unitAt(stop - unit, unit) == cr) stop -= unit;
    lines.push_back(text.substr(lineStart, stop - lineStart));
    lineStart = at + unit;
  }
  if (lineStart < text.size()) lines.push_back(text.substr(lineStart));
  return lines;
}

std::size_t LongestLine(const std::vector<std::string>& lines) {
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return longest;
}

bool TakeKeys(const std::string& keyText) {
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

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The narrow order of two lines against their widened form and their prefixes.
void CheckPair(const tw::LineOrder& order, const std::string& a, const std::string& b) {
  auto la = static_cast<std::int32_t>(a.size());
  auto lb = static_cast<std::int32_t>(b.size());
  int ab = Sign(tw::CompareLineBytes(order, Bytes(a), la, Bytes(b), lb));
  int ba = Sign(tw::CompareLineBytes(order, Bytes(b), lb, Bytes(a), la));
  std::string pair = Show(a) + "\n" + Show(b);
  if (ab != -ba) Fail("the line order is not antisymmetric", pair);
  if (!order.foldCase) {
    std::vector<std::uint16_t> wa = twfuzz::Widen(a);
    std::vector<std::uint16_t> wb = twfuzz::Widen(b);
    int wide = Sign(tw::CompareLineUnits(order, wa.data(), la, wb.data(), lb));
    if (wide != ab) Fail("narrow and widened lines compare differently", pair);
  }
  int direction = tw::PrefixDirection(order);
  if (direction == 0) return;
  std::uint64_t pa = tw::LinePrefix(order, Bytes(a), la);
  std::uint64_t pb = tw::LinePrefix(order, Bytes(b), lb);
  if (pa != pb && ab != 0 && ab != (pa < pb ? -direction : direction)) {
    Fail("the sort prefixes order two lines against the full comparison", pair);
  }
}

void CheckLineOrder(const std::vector<std::string>& lines) {
  tw::LineOrder order = tw::TextLineOrder();
  std::size_t n = std::min(lines.size(), kMaxLinesChecked);
  for (std::size_t i = 0; i < n; ++i) {
    if (tw::CompareLineBytes(order, Bytes(lines[i]), static_cast<std::int32_t>(lines[i].size()),
                             Bytes(lines[i]), static_cast<std::int32_t>(lines[i].size())) != 0) {
      Fail("a line does not equal itself", Show(lines[i]));
    }
    for (std::size_t j = i + 1; j < n; ++j) CheckPair(order, lines[i], lines[j]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  twfuzz::SilenceReports();
  twfuzz::FuzzBytes in(data, size);
  std::uint8_t flags = in.Byte();
  std::uint8_t capacityByte = in.Byte();
  std::string keyText = in.Until(0, 256);
  std::string text = in.Rest();
  if (text.empty()) return 0;  // an empty input never reaches the loader

  tw::ResetTextSortSettings();
  tw::TextSortSettings& s = tw::TextSettings();
  s.inputName = twfuzz::ScratchFile("lines.txt");
  s.byteOrderMark = text.size() >= 2 && text.compare(0, 2, "\xFF\xFE") == 0;
  s.wide = (flags & 1) != 0 || s.byteOrderMark;
  s.ignoreCase = (flags & 2) != 0;
  if (!TakeKeys(keyText)) return 0;

  std::vector<std::string> expected = ReferenceLines(text, s.wide);
  if (!s.wide) CheckLineOrder(expected);

  std::size_t unit = s.wide ? 2 : 1;
  // Room for the longest line with its line end, and a few more bytes by the input.
  std::int64_t capacity =
      static_cast<std::int64_t>(LongestLine(expected) + 3 * unit + capacityByte % 64);
  twfuzz::WriteBytes(s.inputName, text);
  g_loaded.clear();
  g_failure.clear();
  tw::SetLineRunWriter(CatchRun);
  s.firstLineLength = 1 + capacityByte / 4;
  s.memoryBudget = 4000000;     // far more than any input here: one chunk
  plat::SetSortsViewInputs(1);  // wherever the platform makes views
  const int set =
      (flags & 4) != 0 ? tw::PlanLineMemory() : tw::SetUpLineChunk(capacity, 1 + capacityByte / 4);
  if (set != 0) Fail("no chunk memory");
  for (int calls = 0;; ++calls) {
    std::int64_t r = s.wide ? tw::LoadNextLineWide(s.inputName) : tw::LoadNextLine(s.inputName);
    if (r <= 0) break;
    if (calls > static_cast<int>(text.size()) + 2) Fail("the loader does not end", Show(text));
  }
  bool failed = tw::LineLoadingFailed();
  tw::ResetLineLoader();
  tw::SetLineRunWriter(nullptr);
  if (!g_failure.empty()) Fail(g_failure.c_str(), "input: " + Show(text, 400));
  if (failed) Fail("loading failed on a valid input", Show(text, 400));
  std::vector<std::string> loaded = g_loaded;
  std::sort(loaded.begin(), loaded.end());
  std::sort(expected.begin(), expected.end());
  if (loaded != expected) {
    Fail("the runs do not hold exactly the lines of the input",
         "capacity " + std::to_string(capacity) + "\ninput: " + Show(text, 400));
  }
  return 0;
}
