// Differential test of the one-chunk sorts that work on a view of the input file:
// each input is sorted once as usual (viewed where the platform makes views) and once
// with every view refused by the fault seam ("map:1+"), so that the input is read into
// a chunk buffer; the two runs must give the same output bytes, status and messages.
// The seam's log tells whether the sort asked for a view at all: where the sorts view
// their inputs (plat::SortsViewInputs) it does for every regular one-chunk input but a
// wide one of odd size, whose half unit needs a buffer; elsewhere never, and the two
// runs read alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform/files.h"
#include "common/platform/mapping.h"
#include "tests/support/testsupport.h"

namespace {

// UTF-16LE of ASCII text, with the byte-order mark when `mark`.
std::string Wide(const std::string& ascii, bool mark = true) {
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Records "k<n>,<serial>" with n from a small range (many equal keys), then filler so
// that the text is exactly `size` bytes; the last record ends in a line feed when
// `lineEnd`.
std::string RecordsOfSize(std::size_t size, bool lineEnd) {
  std::string text;
  for (int i = 0; text.size() + 40 < size; ++i) {
    text += "k" + std::to_string(i * 7 % 13) + "," + std::to_string(i) + "\n";
  }
  text += "last," + std::string(size - text.size() - 5 - (lineEnd ? 1 : 0), 'z');
  if (lineEnd) text += "\n";
  return text;
}

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> options;  // besides the key
  bool viewed;                       // a view is asked for
};

std::vector<Case> Cases() {
  const std::string mixed = "b,2\r\na,1\n\"q\nx\",0\nb,1\r\nA,3\n\nc";
  return {
      {"last line without its line end", mixed, {}, true},
      {"a page", RecordsOfSize(4096, true), {}, true},
      {"a page, last line without end", RecordsOfSize(4096, false), {}, true},
      {"three pages", RecordsOfSize(3 * 4096, true), {}, true},
      {"many pages", RecordsOfSize(50 * 4096, false), {"/U"}, true},
      {"empty", "", {}, false},
      {"header", "name,n\n" + mixed, {"/H"}, true},
      {"unique", RecordsOfSize(20000, true), {"/U", "/I"}, true},
      {"UTF-8 mark", "\xEF\xBB\xBF" + mixed, {}, true},
      {"wide", Wide(mixed), {}, true},
      {"wide, a page", Wide(RecordsOfSize(2047, true)), {"/U"}, true},
      {"wide without mark", Wide(mixed, false), {"/W"}, true},
      {"wide of odd size", Wide(mixed) + "c", {}, false},
  };
}

struct Program {
  const char* name;
  std::vector<std::string> keys;
};

const Program kPrograms[] = {
    {"Rowsift", {"key(1)"}},
    {"Rowsift", {"key(1,8)", "key(2)attr(D;I)"}},
    {"Linesift", {}},
    {"Linesift", {"(2,3)"}},
};

class InputViewTest : public ::testing::Test {
 protected:
  InputViewTest() : work_(dir_.File("work")), tmp_("TMP", work_) { plat::CreateFolder(work_); }

  // Sorts `input` into "out" with the view refused or not; the result and whether the
  // seam refused a view.
  twtest::RunResult Sort(const Program& p, const Case& c, bool refuseViews, bool* asked) {
    const std::string log = dir_.File("faults.log");
    twtest::WriteFileBytes(log, "");
    twtest::ScopedEnv logEnv("TARNWICK_FAULT_LOG", log);
    twtest::ScopedEnv fault("TARNWICK_FAULT", refuseViews ? "map:1+" : "map:0");
    std::vector<std::string> args = {dir_.File("in"), dir_.File("out")};
    args.insert(args.end(), p.keys.begin(), p.keys.end());
    args.insert(args.end(), c.options.begin(), c.options.end());
    twtest::RunResult r = twtest::RunProgram(twtest::ProgramPath(p.name), args);
    r.out = twtest::ReadFileBytes(dir_.File("out"));
    r.err = twtest::MaskTimes(r.err);
    *asked = !twtest::ReadFileBytes(log).empty();
    return r;
  }

  twtest::TempFolder dir_;
  std::string work_;
  twtest::ScopedEnv tmp_;
};

TEST_F(InputViewTest, AViewedInputSortsToTheBytesOfARead) {
  for (const Program& p : kPrograms) {
    for (const Case& c : Cases()) {
      const std::string what =
          std::string(p.name) + " " + (p.keys.empty() ? "" : p.keys[0]) + ", " + c.name;
      twtest::WriteFileBytes(dir_.File("in"), c.input);
      bool asked = false;
      const twtest::RunResult viewed = Sort(p, c, false, &asked);
      EXPECT_FALSE(asked) << what;
      const twtest::RunResult read = Sort(p, c, true, &asked);
      EXPECT_EQ(asked, c.viewed && plat::SortsViewInputs()) << what;
      EXPECT_EQ(viewed.status, 0) << what << "\n" << viewed.err;
      EXPECT_EQ(viewed.status, read.status) << what;
      EXPECT_EQ(viewed.out, read.out) << what;
      EXPECT_EQ(viewed.err, read.err) << what;
      std::vector<std::string> left;
      plat::ListFolder(work_, &left);
      EXPECT_TRUE(left.empty()) << what << ": work files left behind";
    }
  }
}

}  // namespace
