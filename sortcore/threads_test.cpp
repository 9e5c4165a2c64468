// Tests of the thread count: the option's spellings, its values, and the default
// from the environment and the machine.
#include "sortcore/threads.h"

#include <gtest/gtest.h>

#include "tests/support/testsupport.h"

namespace {

TEST(ThreadsOptionTest, SpellingsInAnyCase) {
  for (const char* word : {"/J", "-J", "/j", "-j", "/Jobs", "-Jobs", "/JOBS", "-jobs"}) {
    EXPECT_TRUE(tw::IsThreadsOption(word)) << word;
  }
  // "/J2" is refused because the count must come as a separate word.
  for (const char* word : {"J", "/Job", "--Jobs", "/J2", "/Jobs ", "key(1)", ""}) {
    EXPECT_FALSE(tw::IsThreadsOption(word)) << word;
  }
}

TEST(ThreadsOptionTest, ValuesFromOneToSixtyFour) {
  const struct {
    const char* word;
    int count;
  } cases[] = {{"1", 1},    {"2", 2},
               {"8", 8},    {"64", 64},
               {"064", 64}, {"0", 0},
               {"65", 0},   {"-1", 0},
               {"+2", 0},   {"2x", 0},
               {" 2", 0},   {"", 0},
               {"J", 0},    {"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(tw::ThreadCountOf(c.word), c.count) << c.word;
}

TEST(ThreadsOptionTest, DefaultFromTheEnvironmentOrTheMachine) {
  {
    twtest::ScopedEnv threads(tw::kThreadsVariable, "3");
    EXPECT_EQ(tw::DefaultThreadCount(), 3);
  }
  // The machine's count read here is the expected result for every ignored value below, since an
  // invalid variable falls through to the processor count.
  int machine;
  {
    twtest::ScopedEnv threads(tw::kThreadsVariable);
    machine = tw::DefaultThreadCount();
    EXPECT_GE(machine, 1);
    EXPECT_LE(machine, tw::kMostDefaultThreads);
  }
  // An empty value is rejected by ThreadCountOf just as "many" is.
  for (const char* ignored : {"0", "65", "many", ""}) {
    twtest::ScopedEnv threads(tw::kThreadsVariable, ignored);
    EXPECT_EQ(tw::DefaultThreadCount(), machine) << ignored;
  }
}

TEST(ThreadsOptionTest, SetCountHoldsUntilReset) {
  tw::SetSortThreads(5);
  EXPECT_EQ(tw::SortThreads(), 5);
  tw::SetSortThreads(0);  // back to the default
  // Calling SortThreads here caches the default in the global.
  EXPECT_EQ(tw::SortThreads(), tw::DefaultThreadCount());
  // This final reset leaves the global at 0, so later tests in the same process begin from the
  // default again.
  tw::SetSortThreads(0);
}

}  // namespace
