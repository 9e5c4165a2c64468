// Differential tests of Linesift. Without keys, its output must be exactly what
// `LC_ALL=C sort` makes of the same lines (with CR LF line ends), in one chunk and with
// a budget that forces many runs and a merge; this runs where GNU sort exists (Linux).
// With string column keys, the output must be a permutation of the input lines in an
// order that an independent checker, written here from the rules of the key order, agrees
// with.
#include <algorithm>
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

// The independent checker of column keys. For one string key (start s, length L) a
// line is either too short to reach the key (it ends before column s - 1): such lines
// come first, ordered by their length; or it has a window: its bytes in the columns s
// to s + L - 1, and a zero byte for its end when the end falls inside those columns.
// Windows compare byte by byte as unsigned values (a window that is the beginning of
// another first), ASCII letters folded with the ignore-case option.
struct KeyValue {
  bool reaches;        // the line reaches the key's columns
  std::size_t length;  // the line's length, which orders the lines that do not
  std::string window;  // the compared bytes otherwise
};

struct CheckedKey {
  int start;
  int length;
  bool descending;
};

KeyValue ValueOf(const std::string& line, const CheckedKey& key, bool fold) {
  KeyValue v;
  std::size_t first = static_cast<std::size_t>(key.start - 1);
  std::size_t last = first + static_cast<std::size_t>(key.length);  // one behind the window
  v.length = line.size();
  v.reaches = line.size() + 1 >= static_cast<std::size_t>(key.start);
  if (!v.reaches) return v;
  v.window = line.size() > first ? line.substr(first, std::min(last, line.size()) - first) : "";
  if (line.size() < last) v.window += '\0';
  if (fold) {
    for (char& c : v.window) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return v;
}

int CompareValues(const KeyValue& a, const KeyValue& b) {
  if (a.reaches != b.reaches) return a.reaches ? 1 : -1;
  if (!a.reaches) return (a.length > b.length) - (a.length < b.length);
  int r = a.window.compare(b.window);
  return (r > 0) - (r < 0);
}

int CheckedCompare(const std::string& a, const std::string& b, const std::vector<CheckedKey>& keys,
                   bool fold) {
  if (keys.empty()) {
    // A whole line is a window over all of its columns.
    const CheckedKey whole{1, 1 << 20, false};
    return CompareValues(ValueOf(a, whole, fold), ValueOf(b, whole, fold));
  }
  for (const CheckedKey& key : keys) {
    int r = CompareValues(ValueOf(a, key, fold), ValueOf(b, key, fold));
    if (r != 0) return key.descending ? -r : r;
  }
  return 0;
}

std::string KeyText(const std::vector<CheckedKey>& keys) {
  std::string text;
  for (const CheckedKey& key : keys) {
    text += "key(" + std::to_string(key.start) + "," + std::to_string(key.length) + ")";
    if (key.descending) text += "attr(D;S)";
  }
  return text;
}

TEST(LinesiftColumnKeys, OrderAgreesWithAnIndependentChecker) {
  const std::string alphabet = "aAbBzZ \t\r\x81\xFF";
  const int rounds = twtest::HeavyTestsEnabled() ? 10 : 4;
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> keyCount(0, 3);
  std::uniform_int_distribution<int> start(1, 10);
  std::uniform_int_distribution<int> length(1, 6);
  std::bernoulli_distribution coin(0.5);
  for (int round = 0; round < rounds; ++round) {
    std::vector<CheckedKey> keys;
    int count = keyCount(random);
    for (int k = 0; k < count; ++k) keys.push_back({start(random), length(random), coin(random)});
    bool fold = coin(random);
    bool manyRuns = round % 2 == 1;
    std::vector<std::string> lines =
        linetest::RandomLines(&random, manyRuns ? 90000 : 3000, 14, alphabet);
    SortFolder folder;
    std::string in = folder.Write("in.txt", linetest::WithMixedLineEnds(lines, &random, true));
    std::string out = folder.File("out.txt");
    std::vector<std::string> args = {in, out};
    if (!keys.empty()) args.push_back(KeyText(keys));
    if (fold) args.push_back("/I");
    if (manyRuns) {
      args.push_back("/M");
      args.push_back("1");
    }
    std::string what = "round " + std::to_string(round) + " keys " + KeyText(keys) +
                       (fold ? " /I" : "") + (manyRuns ? " /M 1" : "");
    twtest::RunResult r = RunLinesift(args);
    ASSERT_EQ(r.status, 0) << what << "\n" << r.err;
    std::vector<std::string> sorted = OutputLines(twtest::ReadFileBytes(out));
    std::vector<std::string> got = sorted;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, linetest::SortedLines(lines)) << what << ": not a permutation of the input";
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      if (CheckedCompare(sorted[i - 1], sorted[i], keys, fold) > 0) {
        ADD_FAILURE() << what << ": line " << i << " sorts before line " << i - 1;
        break;
      }
    }
    EXPECT_TRUE(folder.WorkEntries().empty()) << what;
  }
}

}  // namespace
