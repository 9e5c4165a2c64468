// The tournament tree and the merge cycles. The tree has `count` leaves at the
// positions count..2·count-1 of an implicit complete binary tree; each inner node keeps
// the winner of its two children, so nodes_[1] is the overall winner. A change of any
// one place is settled by replaying the matches on its path to the root. A place that
// holds no record or is set aside loses every match against a playing place.
#include "merge/merge_cycles.h"

namespace tw {

TournamentTree::TournamentTree(int count, const CycleSource* source)
    : count_(count > 0 ? count : 1),
      source_(source),
      nodes_(2 * static_cast<std::size_t>(count_), 0),
      setAside_(count_, 0) {
  for (int i = 0; i < count_; ++i) nodes_[count_ + i] = i;
  for (int node = count_ - 1; node >= 1; --node) Play(node);
}

bool TournamentTree::Playing(int place) const {
  return !setAside_[place] && source_->HasRecord(place);
}

bool TournamentTree::Beats(int a, int b) const {
  bool aPlays = Playing(a);
  bool bPlays = Playing(b);
  if (aPlays != bPlays) return aPlays;
  if (aPlays) {
    int order = source_->Compare(a, b);
    if (order != 0) return order < 0;
  }
  return a < b;
}

void TournamentTree::Play(int node) {
  int left = nodes_[2 * node];
  int right = nodes_[2 * node + 1];
  nodes_[node] = Beats(left, right) ? left : right;
}

void TournamentTree::Replay(int place) {
  for (int node = (place + count_) / 2; node >= 1; node /= 2) Play(node);
}

void TournamentTree::SetAside(int place) {
  setAside_[place] = 1;
  Replay(place);
}

void TournamentTree::PutBack(int place) {
  setAside_[place] = 0;
  Replay(place);
}

int RunMergeCycles(int count, CycleSource* source) {
  if (count <= 0) return 0;
  TournamentTree tree(count, source);
  std::vector<int> group;
  group.reserve(static_cast<std::size_t>(count));
  for (;;) {
    int first = tree.Winner();
    if (!tree.Playing(first)) return 0;
    group.clear();
    group.push_back(first);
    tree.SetAside(first);
    for (;;) {
      int next = tree.Winner();
      if (!tree.Playing(next) || source->Compare(first, next) != 0) break;
      group.push_back(next);
      tree.SetAside(next);
    }
    for (int place : group) {
      if (source->WriteAndAdvance(place) != 0) return -1;
    }
    for (int place : group) tree.PutBack(place);
  }
}

}  // namespace tw
