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
// The smallest record is found with a tournament tree over (record, list position),
// so a record costs about log2(k) comparisons instead of the k - 1 of a scan over all
// k inputs. Each inner node keeps the winner of its two children, so nodes_[1] is the
// overall winner, and whether that match was a tie (equal records, decided by list
// order). A change of one place is settled by replaying the matches on its path.
//
// When no match on the winner's path was a tie, no other input holds a record equal to
// the winner's (the input holding an equal record would have met the winner, or an
// equal record, on that path), so the cycle is the winner alone: it is written, moves
// on, and its path is replayed once. Otherwise the cycle's inputs are gathered by
// setting each winner aside until the winner differs, and put back after all of them
// moved on. Either way the cycle semantics stay exact for any input, sorted or not.
// Comparisons that cannot order two records (a number that is not a number) count as
// equal; any order among such records is acceptable.
//
// The tree is a template over the source of the records, so that the comparison of
// the merge's own source is a direct call.
#pragma once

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

// The tournament tree of the cycles. A leaf holds its place while the place takes
// part (holds a record and is not set aside) and -1 otherwise; an inner node holds the
// winner of its children, -1 when neither takes part.
template <typename Source>
class TournamentTree {
 public:
  TournamentTree(int count, const Source* source)
      : count_(count > 0 ? count : 1),
        source_(source),
        nodes_(2 * static_cast<std::size_t>(count_), -1),
        ties_(count_, 0) {
    for (int i = 0; i < count; ++i) nodes_[count_ + i] = source_->HasRecord(i) ? i : -1;
    for (int node = count_ - 1; node >= 1; --node) Play(node);
  }

  // The place that wins: the smallest record, the first in list order among equals;
  // -1 when no place takes part.
  int Winner() const { return nodes_[1]; }

  // Whether the winner won a tie on its path: another input holds an equal record.
  bool WinnerHasTie() const {
    for (int node = (Winner() + count_) / 2; node >= 1; node /= 2) {
      if (ties_[node]) return true;
    }
    return false;
  }

  // Takes a place out of the tree, or puts it back (taking part again when it still
  // holds a record), and replays its path.
  void SetAside(int place) {
    nodes_[count_ + place] = -1;
    Replay(place);
  }
  void PutBack(int place) {
    nodes_[count_ + place] = source_->HasRecord(place) ? place : -1;
    Replay(place);
  }

 private:
  // Settles the match of an inner node. Equal records: the earlier place in list order
  // wins, and the match is a tie.
  void Play(int node) {
    int left = nodes_[2 * node];
    int right = nodes_[2 * node + 1];
    int winner;
    char tie = 0;
    if (left < 0 || right < 0) {
      winner = left < 0 ? right : left;
    } else {
      int order = source_->Compare(left, right);
      if (order == 0) {
        tie = 1;
        order = left < right ? -1 : 1;
      }
      winner = order < 0 ? left : right;
    }
    nodes_[node] = winner;
    ties_[node] = tie;
  }

  // Settles the matches on a place's path to the root.
  void Replay(int place) {
    for (int node = (place + count_) / 2; node >= 1; node /= 2) Play(node);
  }

  int count_;               // number of places (leaves)
  const Source* source_;    // the records
  std::vector<int> nodes_;  // nodes_[1..count-1] winners of inner nodes, then the leaves
  std::vector<char> ties_;  // ties_[node]: the match of an inner node was a tie
};

// A cycle of several inputs: the winner and every input with an equal record, in list
// order, one record each. -1 after a failed write.
template <typename Source>
int RunGroupCycle(TournamentTree<Source>* tree, Source* source, std::vector<int>* group) {
  int first = tree->Winner();
  group->clear();
  group->push_back(first);
  tree->SetAside(first);
  for (;;) {
    int next = tree->Winner();
    if (next < 0 || source->Compare(first, next) != 0) break;
    group->push_back(next);
    tree->SetAside(next);
  }
  for (int place : *group) {
    if (source->WriteAndAdvance(place) != 0) return -1;
  }
  for (int place : *group) tree->PutBack(place);
  return 0;
}

// Runs cycles until no place holds a record; `stable` writes the winner alone each
// time. 0, or -1 after a failed write.
template <typename Source>
int RunMergeCycles(int count, Source* source, bool stable = false) {
  if (count <= 0) return 0;
  TournamentTree<Source> tree(count, source);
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
    tree.PutBack(first);
  }
}

}  // namespace tw
