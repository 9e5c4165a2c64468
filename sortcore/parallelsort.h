// The quicksort of the sort programs on several threads, with exactly the order of
// the one-thread sort.
//
// SortRange partitions a range and leaves two parts that are sorted independently.
// Here a part of at least `grain` rows is put in a shared pool instead of on the
// sorting thread's own stack, and every thread (the calling one included) takes
// parts from the pool until none is left and no thread is still partitioning. Each
// part is sorted by the very same steps as in the one-thread sort, and the parts
// never overlap, so the result is the same bytes whatever the number of threads and
// whichever thread sorted which part. `compare` and `swap` are called from several
// threads at once, always on rows of different parts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/platform/process.h"
#include "sortcore/quicksort.h"

namespace tw {

// Parts smaller than this are sorted by the thread that made them: handing them on
// costs more than it gains.
constexpr std::int32_t kSmallestSharedPart = 16384;

// The pool of parts waiting for a thread.
class SortPartPool {
 public:
  void Put(std::int32_t lo, std::int32_t hi) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      parts_.emplace_back(lo, hi);
    }
    wake_.notify_one();
  }

  // Takes the next part; false when none is left and none can come any more.
  bool Take(std::int32_t* lo, std::int32_t* hi) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !parts_.empty() || busy_ == 0; });
    if (parts_.empty()) return false;
    *lo = parts_.back().first;
    *hi = parts_.back().second;
    parts_.pop_back();
    ++busy_;
    return true;
  }

  // The part taken last is sorted (with everything it did not hand on).
  void Done() {
    bool idle;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle = --busy_ == 0 && parts_.empty();
    }
    if (idle) wake_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::pair<std::int32_t, std::int32_t>> parts_;  // parts not yet taken
  int busy_ = 0;                                              // threads sorting a part they took
};

// Runs `work` on the calling thread and on up to `threads` - 1 helper threads (fewer
// when no more can be started), and returns when every one of them has finished.
template <typename Work>
void RunOnSortThreads(int threads, Work& work) {
  std::vector<std::thread> helpers;
  for (int i = 1; i < threads; ++i) {
    try {
      helpers.push_back(plat::StartThreadWithoutInterrupts(work));
    } catch (const std::system_error&) {
      break;  // fewer threads: the ones there are do all the work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

// Sorts rows 0..n-1 like SortRecords, on up to `threads` threads.
template <typename Compare, typename Swap>
void SortRecordsParallel(std::int32_t n, int threads, Compare&& compare, Swap&& swap) {
  if (threads <= 1 || n < 2 * kSmallestSharedPart) {
    SortRecords(n, compare, swap);
    return;
  }
  // Enough parts for the threads to share the work evenly, not so many that the
  // pool is busier than the sort.
  std::int32_t grain = n / (16 * threads);
  if (grain < kSmallestSharedPart) grain = kSmallestSharedPart;
  SortPartPool pool;
  pool.Put(0, n - 1);
  auto work = [&pool, &compare, &swap, grain] {
    auto share = [&pool, grain](std::int32_t lo, std::int32_t hi) {
      if (hi - lo + 1 < grain) return false;
      pool.Put(lo, hi);
      return true;
    };
    std::int32_t lo;
    std::int32_t hi;
    while (pool.Take(&lo, &hi)) {
      SortRange(lo, hi, compare, swap, share);
      pool.Done();
    }
  };
  RunOnSortThreads(threads, work);
}

}  // namespace tw
