// Tests of the merge cycles: the loser tree must give exactly the output of the plain
// cycle (one pass over all inputs in list order per cycle) on random inputs with many
// ties, sorted or not, for any number of inputs, and in the stable order the records by
// key, input and place; records that compare equal to everything must still all be
// written once; a failed write stops the merge.
#include "merge/merge_cycles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int kWildcard = -1;  // a key that compares equal to every key, like NaN

// Inputs of integer keys; each written record is noted as (input, position).
class FakeSource : public tw::CycleSource {
 public:
  explicit FakeSource(std::vector<std::vector<int>> inputs)
      : inputs_(std::move(inputs)), next_(inputs_.size(), 0) {}

  bool HasRecord(int place) const override { return next_[place] < inputs_[place].size(); }

  int Compare(int a, int b) const override {
    ++comparisons;
    int x = inputs_[a][next_[a]];
    int y = inputs_[b][next_[b]];
    if (x == kWildcard || y == kWildcard) return 0;
    return x > y ? 1 : (x < y ? -1 : 0);
  }

  int WriteAndAdvance(int place) override {
    if (failAt > 0 && static_cast<int>(written.size()) + 1 == failAt) return -1;
    written.emplace_back(place, static_cast<int>(next_[place]));
    ++next_[place];
    return 0;
  }

  int Count() const { return static_cast<int>(inputs_.size()); }

  std::vector<std::pair<int, int>> written;  // (input, record number) in output order
  int failAt = 0;                            // the write that fails, 0 for none
  mutable long comparisons = 0;              // comparisons made so far

 private:
  std::vector<std::vector<int>> inputs_;
  std::vector<std::size_t> next_;
};

// The plain cycle: one scan over the open inputs in list order per cycle.
std::vector<std::pair<int, int>> ReferenceCycles(const std::vector<std::vector<int>>& inputs) {
  FakeSource source(inputs);
  int count = source.Count();
  for (;;) {
    int candidate = -1;
    std::vector<int> ties;
    for (int j = 0; j < count; ++j) {
      if (!source.HasRecord(j)) continue;
      if (candidate < 0) {
        candidate = j;
        continue;
      }
      int order = source.Compare(candidate, j);
      if (order > 0) {
        candidate = j;
        ties.clear();
      } else if (order == 0) {
        ties.push_back(j);
      }
    }
    if (candidate < 0) break;
    std::vector<int> group{candidate};
    group.insert(group.end(), ties.begin(), ties.end());
    std::sort(group.begin(), group.end());
    for (int place : group) source.WriteAndAdvance(place);
  }
  return source.written;
}

// The stable order: the records by key, then input, then their place in the input.
std::vector<std::pair<int, int>> StableModel(const std::vector<std::vector<int>>& inputs) {
  std::vector<std::pair<int, std::pair<int, int>>> model;  // (key, (input, place))
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (std::size_t r = 0; r < inputs[i].size(); ++r) {
      model.push_back({inputs[i][r], {static_cast<int>(i), static_cast<int>(r)}});
    }
  }
  std::sort(model.begin(), model.end());
  std::vector<std::pair<int, int>> expected;
  for (const auto& m : model) expected.push_back(m.second);
  return expected;
}

std::vector<std::vector<int>> RandomInputs(std::mt19937* random, int count, int maxLength,
                                           int keyRange, bool sorted) {
  std::vector<std::vector<int>> inputs(count);
  for (auto& input : inputs) {
    int length = std::uniform_int_distribution<int>(0, maxLength)(*random);
    for (int i = 0; i < length; ++i) {
      input.push_back(std::uniform_int_distribution<int>(0, keyRange - 1)(*random));
    }
    if (sorted) std::sort(input.begin(), input.end());
  }
  return inputs;
}

TEST(MergeCyclesTest, EqualRecordsInterleaveOnePerInputAndCycle) {
  // A = (k1 a1, k1 a2), B = (k1 b1, k2 b2): a1, b1, a2, b2.
  FakeSource source({{1, 1}, {1, 2}});
  ASSERT_EQ(tw::RunMergeCycles(source.Count(), &source), 0);
  EXPECT_EQ(source.written, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(MergeCyclesTest, StableOrderTakesEqualRecordsInListOrder) {
  // The same A and B in the stable order: a1, a2, b1, b2.
  FakeSource pair({{1, 1}, {1, 2}});
  ASSERT_EQ(tw::RunMergeCycles(pair.Count(), &pair, true), 0);
  EXPECT_EQ(pair.written, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  // Sorted inputs with many ties: the records in order of key, then input, then their
  // place in the input, as a stable sort of the inputs one after the other gives them.
  std::mt19937 random(977);
  for (int count : {1, 2, 3, 7, 64, 256}) {
    for (int trial = 0; trial < 20; ++trial) {
      auto inputs = RandomInputs(&random, count, 12, trial % 2 == 0 ? 3 : 40, true);
      FakeSource source(inputs);
      ASSERT_EQ(tw::RunMergeCycles(count, &source, true), 0);
      ASSERT_EQ(source.written, StableModel(inputs)) << "count " << count << " trial " << trial;
    }
  }
}

TEST(MergeCyclesTest, InputsThatRunOutAtDifferentTimes) {
  // Lengths far apart (empty inputs, one long input among short ones, the long one
  // first or last), keys from a small range so that every cycle meets ties: both orders
  // against their models.
  struct Case {
    int count;
    std::vector<int> lengths;  // repeated over the inputs
  };
  const Case cases[] = {
      {2, {0, 30}},    {2, {30, 1}},        {5, {1, 0, 60, 0, 2}},
      {9, {40, 1, 1}}, {33, {0, 0, 3, 50}}, {256, {1, 2, 0, 90, 5}},
      {256, {200, 0}}, {3, {1, 1, 1}},
  };
  std::mt19937 random(4711);
  for (const Case& c : cases) {
    for (int keyRange : {1, 3, 1000}) {
      std::vector<std::vector<int>> inputs(c.count);
      for (int i = 0; i < c.count; ++i) {
        int length = c.lengths[i % c.lengths.size()];
        for (int r = 0; r < length; ++r) {
          inputs[i].push_back(std::uniform_int_distribution<int>(0, keyRange - 1)(random));
        }
        std::sort(inputs[i].begin(), inputs[i].end());
      }
      FakeSource cycles(inputs);
      ASSERT_EQ(tw::RunMergeCycles(c.count, &cycles), 0);
      ASSERT_EQ(cycles.written, ReferenceCycles(inputs)) << c.count << " keys " << keyRange;
      FakeSource stable(inputs);
      ASSERT_EQ(tw::RunMergeCycles(c.count, &stable, true), 0);
      ASSERT_EQ(stable.written, StableModel(inputs)) << c.count << " keys " << keyRange;
    }
  }
}

TEST(MergeCyclesTest, TreeGivesTheOutputOfThePlainCycle) {
  std::mt19937 random(20240305);
  const int counts[] = {1, 2, 3, 5, 8, 17, 64, 256};
  for (int count : counts) {
    for (int trial = 0; trial < 40; ++trial) {
      bool sorted = trial % 4 != 3;  // unsorted inputs too: the semantics stay exact
      int keyRange = trial % 2 == 0 ? 3 : 50;
      auto inputs = RandomInputs(&random, count, 12, keyRange, sorted);
      FakeSource source(inputs);
      ASSERT_EQ(tw::RunMergeCycles(count, &source), 0);
      ASSERT_EQ(source.written, ReferenceCycles(inputs))
          << "count " << count << " trial " << trial << " sorted " << sorted;
    }
  }
}

TEST(MergeCyclesTest, RecordsEqualToEverythingAreAllWrittenOnce) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 50; ++trial) {
    auto inputs = RandomInputs(&random, 1 + trial % 20, 10, 6, true);
    std::size_t total = 0;
    for (auto& input : inputs) {
      for (int& key : input) {
        if (std::uniform_int_distribution<int>(0, 3)(random) == 0) key = kWildcard;
      }
      total += input.size();
    }
    FakeSource source(inputs);
    ASSERT_EQ(tw::RunMergeCycles(source.Count(), &source), 0);
    ASSERT_EQ(source.written.size(), total);
    // Each input's records leave in their own order, each once.
    std::vector<int> seen(inputs.size(), 0);
    for (auto [place, number] : source.written) EXPECT_EQ(number, seen[place]++);
  }
}

TEST(MergeCyclesTest, AFailedWriteStopsTheMerge) {
  FakeSource source({{1, 3, 5}, {2, 4, 6}});
  source.failAt = 3;
  EXPECT_EQ(tw::RunMergeCycles(source.Count(), &source), -1);
  EXPECT_EQ(source.written.size(), 2u);
}

TEST(MergeCyclesTest, NoInputsAndEmptyInputsWriteNothing) {
  FakeSource none({});
  EXPECT_EQ(tw::RunMergeCycles(0, &none), 0);
  FakeSource empty({{}, {}, {}});
  EXPECT_EQ(tw::RunMergeCycles(empty.Count(), &empty), 0);
  EXPECT_TRUE(empty.written.empty());
}

TEST(MergeCyclesTest, ComparisonsGrowWithTheLogarithmOfTheInputCount) {
  // 256 sorted inputs of distinct keys: about log2(256) = 8 comparisons per record,
  // where a scan over all inputs would need 255.
  std::vector<std::vector<int>> inputs(256);
  for (int i = 0; i < 256 * 40; ++i) inputs[i % 256].push_back(i);
  FakeSource source(inputs);
  ASSERT_EQ(tw::RunMergeCycles(256, &source), 0);
  EXPECT_LT(source.comparisons, 9L * 256 * 40);
  // All keys equal: every cycle gathers all inputs, still about 2·log2(k) per record.
  FakeSource ties(std::vector<std::vector<int>>(256, std::vector<int>(40, 7)));
  ASSERT_EQ(tw::RunMergeCycles(256, &ties), 0);
  EXPECT_LT(ties.comparisons, 20L * 256 * 40);
}

}  // namespace
