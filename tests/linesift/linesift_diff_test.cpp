// Differential tests of Linesift. Without keys, its output must be exactly what
// `LC_ALL=C sort` makes of the same lines (with CR LF line ends), in one chunk and with
// a budget that forces many runs and a merge; this runs where GNU sort exists (Linux).
// With column keys, the output must be a permutation of the input lines in an order
// that an independent checker, written here from the rules of the key order, agrees
// with; each input is sorted in one chunk and with a budget that forces many runs and
// a merge, narrow and wide: string and number keys over lines of different lengths, NUL
// bytes inside keys, and Shift_JIS katakana under the ignore-case option.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/process.h"
#include "tests/linesift/linesift_fixture.h"

namespace {

using linetest::CrLf;
using linetest::RunLinesift;
using linetest::SortFolder;

const char kGnuSort[] = "/usr/bin/sort";

// The lines of a Linesift output (every line ends in CR LF).
std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "output without a final CR LF";
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Runs GNU sort in the C locale on the lines; its output with CR LF line ends.
std::string GnuSort(const SortFolder& folder, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::string in = folder.Write("gnu-in.txt", text);
  std::string out = folder.File("gnu-out.txt");
  std::string err = folder.File("gnu-err.txt");
  twtest::ScopedEnv locale("LC_ALL", "C");
  int status = plat::StartAndWaitRedirected({kGnuSort}, kGnuSort, in, out, err);
  EXPECT_EQ(status, 0) << twtest::ReadFileBytes(err);
  std::string sorted = twtest::ReadFileBytes(out);
  std::string crlf;
  for (char c : sorted) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

struct GnuCase {
  unsigned seed;
  std::size_t lines;
  int maxLength;
  std::vector<std::string> words;  // Linesift's options
};

TEST(LinesiftVersusGnuSort, WholeLinesEqualTheCLocaleSort) {
  if (linetest::OnWindows() || !plat::IsExecutableFile(kGnuSort)) {
    GTEST_SKIP() << "GNU sort is not available here";
  }
  // Tabs, CRs inside lines, NUL bytes, bytes above 0x7F and lines that begin others.
  const std::string alphabet("ab \t\r\x01\x7F\x80\xFF\0AZ", 12);
  const std::vector<GnuCase> cases = {
      {1, 3000, 12, {}},
      {2, 4000, 3, {}},
      {3, 110000, 40, {"/M", "1"}},
      {4, 60000, 90, {"/M", "1"}},
  };
  for (const GnuCase& c : cases) {
    SortFolder folder;
    std::mt19937 random(c.seed);
    std::vector<std::string> lines = linetest::RandomLines(&random, c.lines, c.maxLength, alphabet);
    std::string in =
        folder.Write("in.txt", linetest::WithMixedLineEnds(lines, &random, c.seed % 2 == 1));
    std::string out = folder.File("out.txt");
    std::vector<std::string> args = {in, out};
    args.insert(args.end(), c.words.begin(), c.words.end());
    twtest::RunResult r = RunLinesift(args);
    ASSERT_EQ(r.status, 0) << "seed " << c.seed << "\n" << r.err;
    EXPECT_TRUE(linetest::SameBytes(twtest::ReadFileBytes(out), GnuSort(folder, lines)))
        << "seed " << c.seed;
    EXPECT_TRUE(folder.WorkEntries().empty());
  }
}

// The independent checker of column keys. A line is taken as a sequence of unsigned
// values: its bytes (narrow) or its 16-bit units (wide). For one key (start s, length
// L) a line either does not reach the key (it ends before column s - 1): such lines
// come first, ordered by their length; or it has a window: its values in the columns
// s to s + L - 1, padded with zeros to L values where the line ends inside them. A
// string key compares windows value by value; a number key compares the numbers that
// the characters 0-9 + - . among a window's first 256 values form, as atof reads them.
// With the ignore-case option (narrow only) every ASCII capital that is a character of
// its own, by the Shift_JIS rule counted from the line's first byte, is taken as its
// small letter; whole lines compare the same way, a line that begins another first.
using Values = std::u16string;

struct CheckedKey {
  int start;
  int length;
  bool descending;
  bool number;
};

struct CheckedOrder {
  std::vector<CheckedKey> keys;  // none: whole lines
  bool ignoreCase = false;       // the ignore-case option is given (it folds narrow text)
};

bool IsLeadByte(char16_t value) {
  return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
}

Values Folded(Values line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (IsLeadByte(line[i])) {
      ++i;  // the second byte of the character stays
    } else if (line[i] >= 'A' && line[i] <= 'Z') {
      line[i] = static_cast<char16_t>(line[i] - 'A' + 'a');
    }
  }
  return line;
}

double WindowNumber(const Values& window) {
  std::string kept;
  for (std::size_t i = 0; i < window.size() && i < 256; ++i) {
    char16_t c = window[i];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') kept += static_cast<char>(c);
  }
  return std::atof(kept.c_str());
}

int CompareOnKey(const Values& a, const Values& b, const CheckedKey& key) {
  std::size_t first = static_cast<std::size_t>(key.start - 1);
  bool reachesA = a.size() >= first;
  bool reachesB = b.size() >= first;
  if (!reachesA || !reachesB) {
    if (reachesA != reachesB) return reachesA ? 1 : -1;
    return (a.size() > b.size()) - (a.size() < b.size());
  }
  Values x = a.substr(first, static_cast<std::size_t>(key.length));
  Values y = b.substr(first, static_cast<std::size_t>(key.length));
  if (key.number) {
    double p = WindowNumber(x);
    double q = WindowNumber(y);
    return (p > q) - (p < q);
  }
  x.resize(static_cast<std::size_t>(key.length), 0);
  y.resize(static_cast<std::size_t>(key.length), 0);
  int r = x.compare(y);
  return (r > 0) - (r < 0);
}

int CheckedCompare(const Values& a, const Values& b, const CheckedOrder& order, bool wide) {
  bool fold = order.ignoreCase && !wide;
  const Values& x = fold ? Folded(a) : a;
  const Values& y = fold ? Folded(b) : b;
  if (order.keys.empty()) {
    int r = x.compare(y);
    return (r > 0) - (r < 0);
  }
  for (const CheckedKey& key : order.keys) {
    // Numbers are read from the line as it is; folding changes no number character.
    int r = CompareOnKey(x, y, key);
    if (r != 0) return key.descending ? -r : r;
  }
  return 0;
}

std::string KeyText(const std::vector<CheckedKey>& keys) {
  std::string text;
  for (const CheckedKey& key : keys) {
    text += "key(" + std::to_string(key.start) + "," + std::to_string(key.length) + ")";
    text +=
        std::string("attr(") + (key.descending ? "D" : "A") + ";" + (key.number ? "I" : "S") + ")";
  }
  return text;
}

// Lines as values, and back to the bytes of a file.
Values ValuesOf(const std::string& line) {
  Values values;
  for (char c : line) values += static_cast<char16_t>(static_cast<unsigned char>(c));
  return values;
}

std::string NarrowFile(const std::vector<Values>& lines) {
  std::string text;
  for (const Values& line : lines) {
    for (char16_t v : line) text += static_cast<char>(v);
    text += "\r\n";
  }
  return text;
}

std::string WideFile(const std::vector<Values>& lines) {
  std::string text = "\xFF\xFE";
  for (const Values& line : lines) text += linetest::Wide(line + u"\r\n");
  return text;
}

// The lines of an output file (each ends in CR LF; a wide one begins with its mark).
std::vector<Values> OutputValues(const std::string& bytes, bool wide) {
  if (!wide) {
    std::vector<Values> lines;
    for (const std::string& line : OutputLines(bytes)) lines.push_back(ValuesOf(line));
    return lines;
  }
  std::vector<Values> lines;
  std::size_t at = bytes.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
  Values line;
  for (; at + 1 < bytes.size(); at += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    if (unit == u'\n' && !line.empty() && line.back() == u'\r') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += unit;
    }
  }
  EXPECT_TRUE(line.empty()) << "output without a final CR LF";
  return lines;
}

std::vector<Values> Sorted(std::vector<Values> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Sorts the lines once in one chunk and once with the smallest budget (many runs and
// a merge); each output must hold the input's lines in an order the checker agrees with.
void SortAndCheck(const std::vector<Values>& lines, const CheckedOrder& order, bool wide,
                  const std::string& what) {
  SortFolder folder;
  std::string bytes = wide ? WideFile(lines) : NarrowFile(lines);
  ASSERT_GT(bytes.size(), 1200000u) << what << ": too small to need many runs";
  std::string in = folder.Write("in.txt", bytes);
  const std::vector<Values> input = Sorted(lines);
  for (bool manyRuns : {false, true}) {
    std::string out = folder.File(manyRuns ? "many.txt" : "one.txt");
    std::vector<std::string> args = {in, out};
    if (!order.keys.empty()) args.push_back(KeyText(order.keys));
    if (order.ignoreCase) args.push_back("/I");
    if (manyRuns) {
      args.push_back("/M");
      args.push_back("1");
    }
    std::string run = what + " " + KeyText(order.keys) + (order.ignoreCase ? " /I" : "") +
                      (wide ? " wide" : "") + (manyRuns ? " /M 1" : "");
    twtest::RunResult r = RunLinesift(args);
    ASSERT_EQ(r.status, 0) << run << "\n" << r.err;
    std::vector<Values> sorted = OutputValues(twtest::ReadFileBytes(out), wide);
    EXPECT_TRUE(Sorted(sorted) == input) << run << ": not a permutation of the input";
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      if (CheckedCompare(sorted[i - 1], sorted[i], order, wide) > 0) {
        ADD_FAILURE() << run << ": line " << i << " sorts before line " << i - 1;
        break;
      }
    }
    EXPECT_TRUE(folder.WorkEntries().empty()) << run;
  }
}

std::vector<Values> RandomValueLines(std::mt19937* random, std::size_t count, int maxLength,
                                     const Values& alphabet) {
  std::vector<Values> lines;
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (std::size_t i = 0; i < count; ++i) {
    Values line;
    for (int n = length(*random); n > 0; --n) line += alphabet[pick(*random)];
    lines.push_back(line);
  }
  return lines;
}

std::vector<CheckedKey> RandomKeys(std::mt19937* random, bool numbers) {
  std::uniform_int_distribution<int> keyCount(0, 3);
  std::uniform_int_distribution<int> start(1, 10);
  std::uniform_int_distribution<int> length(1, 6);
  std::bernoulli_distribution coin(0.5);
  std::vector<CheckedKey> keys;
  for (int k = keyCount(*random); k > 0; --k) {
    keys.push_back({start(*random), length(*random), coin(*random), numbers && coin(*random)});
  }
  return keys;
}

// The first two orders of a list where the heavy tests are off (Windows, sanitizers),
// all of them otherwise.
std::size_t OrdersToRun(const std::vector<CheckedOrder>& orders) {
  return twtest::HeavyTestsEnabled() ? orders.size() : std::min<std::size_t>(2, orders.size());
}

// Random keys of both types over random lines that hold NUL bytes, Shift_JIS lead
// bytes, letters and number characters.
TEST(LinesiftColumnKeys, OrderAgreesWithAnIndependentChecker) {
  const Values alphabet(u"aAbBzZ \t\r\x81\xFF\0,.-19", 17);
  const int rounds = twtest::HeavyTestsEnabled() ? 8 : 2;
  std::mt19937 random(2024);
  std::bernoulli_distribution coin(0.5);
  for (int round = 0; round < rounds; ++round) {
    CheckedOrder order;
    order.keys = RandomKeys(&random, true);
    bool wide = round % 2 == 1;
    order.ignoreCase = coin(random);
    std::vector<Values> lines = RandomValueLines(&random, wide ? 60000 : 110000, 20, alphabet);
    SortAndCheck(lines, order, wide, "round " + std::to_string(round));
  }
}

// Number keys over lines of different lengths: each line's number is read whole from
// its own columns, however long the other line is.
TEST(LinesiftColumnKeys, NumberKeysOnLinesOfDifferentLengths) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> nameLength(0, 9);
  std::uniform_int_distribution<int> digits(0, 9);
  std::uniform_int_distribution<int> numberLength(0, 8);
  std::uniform_int_distribution<int> pick(0, 15);
  const Values numberAlphabet(u"0123456789,.,+- ");
  auto line = [&]() {
    Values text;
    for (int n = nameLength(random); n > 0; --n)
      text += static_cast<char16_t>('a' + digits(random));
    text.resize(10, u' ');
    for (int n = numberLength(random); n > 0; --n) text += numberAlphabet[pick(random)];
    return text;
  };
  const std::vector<CheckedOrder> orders = {
      {{{11, 12, false, true}}, false},
      {{{11, 4, true, true}, {1, 10, false, false}}, false},
      {{{9, 6, false, true}, {13, 3, true, false}}, true},
  };
  for (std::size_t k = 0; k < OrdersToRun(orders); ++k) {
    for (bool wide : {false, true}) {
      std::vector<Values> lines;
      for (int i = 0; i < (wide ? 45000 : 90000); ++i) lines.push_back(line());
      SortAndCheck(lines, orders[k], wide, "numbers " + std::to_string(k));
    }
  }
}

// NUL bytes (units) inside the keys' columns, at the ends of lines of different lengths.
TEST(LinesiftColumnKeys, NulBytesInsideKeys) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> number(0, 99999);
  std::uniform_int_distribution<int> tailLength(0, 4);
  std::uniform_int_distribution<int> pick(0, 2);
  const Values tails(u"\0ab", 3);
  const std::vector<CheckedOrder> orders = {
      {{{9, 3, false, false}, {1, 8, false, false}}, false},
      {{{9, 2, true, false}, {10, 4, false, false}}, true},
      {{{7, 5, false, false}}, false},
  };
  for (std::size_t k = 0; k < OrdersToRun(orders); ++k) {
    for (bool wide : {false, true}) {
      std::vector<Values> lines;
      for (int i = 0; i < (wide ? 55000 : 110000); ++i) {
        std::string digits = std::to_string(100000000 + number(random)).substr(1);
        Values text = ValuesOf(digits);
        for (int n = tailLength(random); n > 0; --n) text += tails[pick(random)];
        lines.push_back(text);
      }
      SortAndCheck(lines, orders[k], wide, "NUL " + std::to_string(k));
    }
  }
}

// The second byte of a katakana: 0x40 to 0x96 without 0x7F, which is no second byte.
int SecondByte(int drawn) {
  return drawn == 0x7F ? 0x80 : drawn;
}

// Shift_JIS katakana among ASCII letters under the ignore-case option: the second byte
// of a katakana is never folded, also for a key that starts on it. The same lines as
// UTF-16 compare exactly, whatever the option says.
TEST(LinesiftColumnKeys, KatakanaUnderIgnoreCase) {
  std::mt19937 random(13);
  std::uniform_int_distribution<int> characters(1, 9);
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> second(0x40, 0x96);
  std::uniform_int_distribution<int> letter(0, 25);
  auto sjisLine = [&]() {
    Values text;
    for (int n = characters(random); n > 0; --n) {
      switch (kind(random)) {
        case 0:
        case 1:
          text += u'\x83';
          text += static_cast<char16_t>(SecondByte(second(random)));
          break;
        case 2:
          text += static_cast<char16_t>('A' + letter(random));
          break;
        default:
          text += static_cast<char16_t>('a' + letter(random));
      }
    }
    return text;
  };
  const std::vector<CheckedOrder> orders = {
      {{}, true},
      {{{2, 3, false, false}}, true},
      {{{3, 2, true, false}, {1, 4, false, false}}, true},
  };
  for (std::size_t k = 0; k < OrdersToRun(orders); ++k) {
    std::vector<Values> lines;
    for (int i = 0; i < 160000; ++i) lines.push_back(sjisLine());
    SortAndCheck(lines, orders[k], false, "katakana " + std::to_string(k));
    // Wide: katakana as UTF-16 (U+30A0 and up), compared exactly under /I.
    std::vector<Values> wideLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Values text;
      for (std::size_t j = 0; j < lines[i].size(); ++j) {
        if (lines[i][j] == 0x83) {
          text += static_cast<char16_t>(0x30A0 + (lines[i][++j] - 0x40));
        } else {
          text += lines[i][j];
        }
      }
      wideLines.push_back(text);
    }
    SortAndCheck(wideLines, orders[k], true, "wide katakana " + std::to_string(k));
  }
}

}  // namespace
