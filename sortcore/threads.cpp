// The thread count of the sort programs (see threads.h).
#include "sortcore/threads.h"

#include <thread>

#include "common/platform/process.h"
#include "common/words.h"

namespace tw {
namespace {

// Holds 0 until the first SortThreads call fills it. SetSortThreads puts it back to 0 for any
// count outside 1..64, so the next SortThreads computes the default again.
int g_threads = 0;  // 0 until set: the default count

}  // namespace

bool IsThreadsOption(const char* word) {
  return EqualNoCase(word, "/J") || EqualNoCase(word, "-J") || EqualNoCase(word, "/Jobs") ||
         EqualNoCase(word, "-Jobs");
}

int ThreadCountOf(const char* word) {
  // A null or empty word gives 0, the same as any invalid word, so callers need only test for a
  // value above 0.
  if (word == nullptr || *word == '\0') return 0;
  int value = 0;
  for (const char* p = word; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    // Stopping as soon as the value passes 64 keeps a long run of digits from overflowing the int.
    // For example, "99999999999999999999" returns 0 after three digits.
    if (value > kMostThreads) return 0;
  }
  return value >= 1 ? value : 0;
}

int DefaultThreadCount() {
  std::string value;
  if (plat::GetEnvironmentValue(kThreadsVariable, &value)) {
    const int asked = ThreadCountOf(value.c_str());
    if (asked > 0) return asked;
  }
  const unsigned processors = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; one thread is then used.
  if (processors == 0) return 1;
  return processors > static_cast<unsigned>(kMostDefaultThreads) ? kMostDefaultThreads
                                                                 : static_cast<int>(processors);
}

void SetSortThreads(int threads) {
  g_threads = threads >= 1 && threads <= kMostThreads ? threads : 0;
}

int SortThreads() {
  // DefaultThreadCount, and so the environment read, runs only on the first call after a reset.
  if (g_threads == 0) g_threads = DefaultThreadCount();
  return g_threads;
}

}  // namespace tw
