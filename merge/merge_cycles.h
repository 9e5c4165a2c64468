// The cycles of the k-way merge, apart from records and files.
//
// Each cycle writes the first input (in list order) holding the smallest current
// record, then every input whose current record compares equal to it, in list order,
// one record each, and only then moves each of them on by one record. Equal records of
// several inputs are thus interleaved, one per input and cycle.
//
// The smallest record is found with a tournament tree over (record, list position),
// so a record costs about 2·log2(k) comparisons instead of the k - 1 of a scan over
// all k inputs. The inputs of a cycle's group are taken out of the tree while the group is
// gathered and put back after they moved on, which keeps the cycle semantics exact
// for any input, sorted or not. Comparisons that cannot order two records (a number
// that is not a number) count as equal; any order among such records is acceptable.
#pragma once

#include <vector>

namespace tw {

// The inputs as the cycles see them, by their place 0..count-1 in list order.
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

// Runs cycles until no place holds a record. 0, or -1 after a failed write.
int RunMergeCycles(int count, CycleSource* source);

// The tournament tree of the cycles.
class TournamentTree {
 public:
  TournamentTree(int count, const CycleSource* source);
  // The place that wins: the smallest record, the first in list order among equals;
  // a place without a record (or set aside) when none is left.
  int Winner() const { return nodes_[1]; }
  // Whether a place takes part: it holds a record and is not set aside.
  bool Playing(int place) const;
  // Takes a place out of the tree, or puts it back, and replays its path.
  void SetAside(int place);
  void PutBack(int place);

 private:
  bool Beats(int a, int b) const;  // a wins the match against b
  void Play(int node);             // settles the match of an inner node
  void Replay(int place);          // settles the matches on a place's path

  int count_;                   // number of places (leaves)
  const CycleSource* source_;   // the records
  std::vector<int> nodes_;      // nodes_[1..count-1] winners of inner nodes, then leaves
  std::vector<char> setAside_;  // places taken out during a cycle
};

}  // namespace tw
