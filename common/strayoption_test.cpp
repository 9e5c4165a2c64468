// Tests of the recognition of words that look like options but are none.
#include "common/strayoption.h"

#include <gtest/gtest.h>

#include "common/words.h"

namespace tw {
namespace {

struct StrayCase {
  const char* word;
  const char* keyTextSoFar;
  bool stray;
};

const StrayCase kStrayCases[] = {
    {"/Heder", "key(1)", true},
    {"--header", "", true},
    {"/M500", "(1)", true},
    {"/J4", "", true},
    {"-", "(1)", true},
    {"/", "", true},
    // Key text: group characters in the word, or a group left open before it.
    {"-5)", "(1,", false},
    {"-5", "(1,", false},
    {"-", "(1){", false},
    {"-x", "(1)\"", false},
    {"/x", "(1)attr(", false},
    {"(1-3)", "", false},
    {"-{0x09}", "(1)", false},
    {"/A;S]", "(1)[", false},
    // Words that do not begin like an option.
    {"key(1)", "", false},
    {"abc", "", false},
    {"", "", false},
};

class StrayOptionTest : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayOptionTest, Recognises) {
  const StrayCase& c = GetParam();
  EXPECT_EQ(IsStrayOptionWord(c.word, c.keyTextSoFar), c.stray)
      << c.word << " after " << c.keyTextSoFar;
}

INSTANTIATE_TEST_SUITE_P(Words, StrayOptionTest, ::testing::ValuesIn(kStrayCases));

// Under the Shift_JIS rule a trail byte that equals a group character opens nothing:
// "(1)" followed by a character whose second byte is "[" (0x5B) leaves no group open.
TEST(StrayOptionSjisTest, TrailBytesAreNoGroupCharacters) {
  const bool was = ShiftJisRule();
  SetShiftJisRule(true);
  EXPECT_TRUE(IsStrayOptionWord("/X", "(1)\x83\x5B"));
  EXPECT_FALSE(IsStrayOptionWord("/X", "(1)\x83\x5B["));
  SetShiftJisRule(false);
  EXPECT_FALSE(IsStrayOptionWord("/X", "(1)\x83\x5B"));
  SetShiftJisRule(was);
}

}  // namespace
}  // namespace tw
