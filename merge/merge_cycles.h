// The cycles of the k-way merge, apart from records and files.
//
// Each cycle writes the first input (in list order) holding the smallest current
// record, then every input whose current record compares equal to it, in list order,
// one record each, and only then moves each of them on by one record. Equal records of
// several inputs are thus interleaved, one per input and cycle.
//
// The stable order (the merge option "/S") writes the winner alone in every cycle:
// among equal records the first input in list order gives all of its equal records
// before the next input gives any. A merge of the runs of a sort (written in input
// order) thus keeps the input order of records with equal keys, as the sort of one
// chunk does.
//
// The smallest record is found with a loser tree (a tournament tree whose inner nodes
// keep the loser of their match) over (record, list position). When the winner moves
// on, its new record replays the matches on its path against the losers kept there:
// one comparison per level, about log2(k) per record, and no look at the other side of
// any match. Each node also keeps whether its match was a tie (equal records, decided
// by list order).
//
// When no match on the winner's path was a tie, no other input holds a record equal to
// the winner's (the input holding an equal record would have met the winner, or an
// equal record, on that path), so the cycle is the winner alone: it is written, moves
// on, and its path is replayed. Otherwise the cycle's inputs are gathered by setting
// each winner aside (a replay of its path without it) until the winner differs, and
// put back together after all of them moved on: the matches on the paths of the inputs
// put back are played again from the winners of their two sides, which the losers and
// the winner tell from the top down. Either way the cycle semantics stay exact for any
// input, sorted or not. Comparisons that cannot order two records (a number that is
// not a number) count as equal; any order among such records is acceptable.
//
// The tree is a template over the source of the records, so that the comparison of
// the merge's own source is a direct call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tw {

// The inputs as the cycles see them, by their place 0..count-1 in list order. A
// source for RunMergeCycles has these three operations; this interface names them.
class CycleSource {
 public:
  virtual ~CycleSource() = default;
  // Whether place i holds a current record.
  virtual bool HasRecord(int place) const = 0;
  // Orders the current records of two places: 1 a after b, -1 before, 0 equal.
  virtual int Compare(int a, int b) const = 0;
  // Writes the current record of place i and reads its next one (after which
  // HasRecord may be false). 0, or -1 when the write failed and the merge must stop.
  virtual int WriteAndAdvance(int place) = 0;
};

// The loser tree of the cycles. Leaf i (node count + i) stands for place i, which takes
// part while it holds a record and is not set aside; inner node n (1 <= n < count)
// keeps the loser of the match between the winners of its two children, -1 for a side
// where no place takes part. The overall winner is kept apart.
template <typename Source>
class LoserTree {
 public:
  LoserTree(int count, const Source* source)
      : count_(count > 0 ? count : 1),
        source_(source),
        losers_(static_cast<std::size_t>(count_), -1),
        ties_(static_cast<std::size_t>(count_), 0),
        winners_(2 * static_cast<std::size_t>(count_), -1),
        marked_(static_cast<std::size_t>(count_), 0) {
    for (int i = 0; i < count; ++i) winners_[count_ + i] = TakesPart(i) ? i : -1;
    for (int node = count_ - 1; node >= 1; --node) PlayFromChildren(node);
    winner_ = winners_[1];
  }

  // The place that wins: the smallest record, the first in list order among equals;
  // -1 when no place takes part.
  int Winner() const { return winner_; }

  // Whether the winner won a tie on its path: another input holds an equal record.
  bool WinnerHasTie() const {
    for (int node = (winner_ + count_) / 2; node >= 1; node /= 2) {
      if (ties_[node]) return true;
    }
    return false;
  }

  // The winner moved on (it may have run out): its new record replays its path.
  void ReplayWinner() { ReplayPath(winner_, TakesPart(winner_) ? winner_ : -1); }

  // Takes the winner out of the tree until PutBack.
  void SetAsideWinner() {
    aside_.push_back(winner_);
    ReplayPath(winner_, -1);
  }

  // Puts back every place set aside, each taking part again when it holds a record.
  void PutBack() {
    MarkPaths();
    DeriveSideWinners();
    for (int place : aside_) winners_[count_ + place] = source_->HasRecord(place) ? place : -1;
    aside_.clear();
    for (auto it = marked_nodes_.rbegin(); it != marked_nodes_.rend(); ++it) {
      PlayFromChildren(*it);
      marked_[*it] = 0;
    }
    marked_nodes_.clear();
    winner_ = winners_[1];
  }

 private:
  bool TakesPart(int place) const { return source_->HasRecord(place); }

  // The match of two sides (-1: nobody): the winner, and in *tie whether the records
  // were equal (then the earlier place in list order wins).
  int Match(int a, int b, char* tie) const {
    *tie = 0;
    if (a < 0 || b < 0) return a < 0 ? b : a;
    int order = source_->Compare(a, b);
    if (order == 0) {
      *tie = 1;
      order = a < b ? -1 : 1;
    }
    return order < 0 ? a : b;
  }

  // Plays the match of an inner node from the winners of its children.
  void PlayFromChildren(int node) {
    int left = winners_[2 * node];
    int right = winners_[2 * node + 1];
    char tie;
    int winner = Match(left, right, &tie);
    winners_[node] = winner;
    losers_[node] = winner == left ? right : left;
    ties_[node] = tie;
  }

  // Replays the path of `place`, whose leaf now holds `candidate` (the place, or -1),
  // against the losers on it.
  void ReplayPath(int place, int candidate) {
    for (int node = (place + count_) / 2; node >= 1; node /= 2) {
      int other = losers_[node];
      char tie;
      int winner = Match(candidate, other, &tie);
      losers_[node] = winner == candidate ? other : candidate;
      ties_[node] = tie;
      candidate = winner;
    }
    winner_ = candidate;
  }

  // Marks the inner nodes on the paths of the places set aside, and lists them in
  // increasing order (parents before children).
  void MarkPaths() {
    for (int place : aside_) {
      for (int node = (place + count_) / 2; node >= 1 && !marked_[node]; node /= 2) {
        marked_[node] = 1;
        marked_nodes_.push_back(node);
      }
    }
    std::sort(marked_nodes_.begin(), marked_nodes_.end());
  }

  // From the top down: the winner of each marked node is known (the overall winner at
  // the root), so its children's winners are that winner on the side it came from and
  // the node's loser on the other.
  void DeriveSideWinners() {
    winners_[1] = winner_;
    for (int node : marked_nodes_) {
      int winner = winners_[node];
      int loser = losers_[node];
      if (winner < 0) {
        winners_[2 * node] = winners_[2 * node + 1] = -1;
        continue;
      }
      int side = winner + count_;
      while (side > 2 * node + 1) side /= 2;
      winners_[side] = winner;
      winners_[side ^ 1] = loser;
    }
  }

  int count_;                      // number of places (leaves)
  const Source* source_;           // the records
  std::vector<int> losers_;        // losers_[n]: the loser of inner node n's match
  std::vector<char> ties_;         // ties_[n]: the match of inner node n was a tie
  std::vector<int> winners_;       // winners of nodes and leaves while they are played
  std::vector<char> marked_;       // inner nodes to play again when places are put back
  std::vector<int> marked_nodes_;  // the same, as a list
  std::vector<int> aside_;         // the places set aside, in the order they were
  int winner_ = -1;                // the overall winner
};

// A cycle of several inputs: the winner and every input with an equal record, in list
// order, one record each. -1 after a failed write.
template <typename Source>
int RunGroupCycle(LoserTree<Source>* tree, Source* source, std::vector<int>* group) {
  int first = tree->Winner();
  group->clear();
  group->push_back(first);
  tree->SetAsideWinner();
  for (;;) {
    int next = tree->Winner();
    if (next < 0 || source->Compare(first, next) != 0) break;
    group->push_back(next);
    tree->SetAsideWinner();
  }
  for (int place : *group) {
    if (source->WriteAndAdvance(place) != 0) return -1;
  }
  tree->PutBack();
  return 0;
}

// Runs cycles until no place holds a record; `stable` writes the winner alone each
// time. 0, or -1 after a failed write.
template <typename Source>
int RunMergeCycles(int count, Source* source, bool stable = false) {
  if (count <= 0) return 0;
  LoserTree<Source> tree(count, source);
  std::vector<int> group;
  group.reserve(static_cast<std::size_t>(count));
  for (;;) {
    int first = tree.Winner();
    if (first < 0) return 0;
    if (!stable && tree.WinnerHasTie()) {
      if (RunGroupCycle(&tree, source, &group) != 0) return -1;
      continue;
    }
    if (source->WriteAndAdvance(first) != 0) return -1;
    tree.ReplayWinner();
  }
}

}  // namespace tw
