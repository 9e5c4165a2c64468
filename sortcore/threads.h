// How many threads the sort programs use: the thread option of the command line
// ("/J n"), else the environment variable TARNWICK_THREADS, else the processor count
// of the machine, at most 8. Every count gives the same output; more threads only
// finish sooner.
#pragma once

#include <string>

namespace tw {

constexpr int kMostThreads = 64;        // the largest count a user can ask for
constexpr int kMostDefaultThreads = 8;  // the largest count chosen without asking
constexpr const char* kThreadsVariable = "TARNWICK_THREADS";

// True for the thread option's spellings "/J", "-J", "/Jobs", "-Jobs" (any case).
bool IsThreadsOption(const char* word);

// The thread count a word gives: its decimal value when the word is only digits and
// the value is 1 to 64; 0 otherwise.
int ThreadCountOf(const char* word);

// The count without the option: TARNWICK_THREADS when it holds a valid count (any
// other value is ignored), else the processors the system reports, 1 to 8.
int DefaultThreadCount();

// The count the sorts use: set by the programs from their command line; the default
// count until then.
void SetSortThreads(int threads);
int SortThreads();

}  // namespace tw
