// The fault seam of the files layer, shared by both platforms.
//
// Each kind of call (open, write, close, rename, spawn, reads for "eof", views of
// files for "map", reads and views of a sort's input for "change") has a counter and an optional
// plan: the number of the call that is to fail. The files layer asks FaultDue before each real
// system call; when the count of that kind reaches the plan, the layer fails the call as the system
// would. A plan is counted from the moment it is set: program start for TARNWICK_FAULT, the call of
// FailNthCall for a test. When TARNWICK_FAULT_LOG names a file, every injected failure appends one
// line "<kind> <n>" to it, so that a test running a whole program can tell that the failure really
// happened.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/platform/files.h"

namespace plat {
namespace {

constexpr int kSiteCount = 9;
const char* const kSiteNames[kSiteCount] = {"open", "write", "close",  "rename", "spawn",
                                            "eof",  "map",   "change", "quit"};

struct FaultPlan {
  std::atomic<int> callsSeen{0};      // calls of this kind since the plan was set
  std::atomic<int> failAt{0};         // the call number that fails; 0 = no plan
  std::atomic<bool> andLater{false};  // every call after failAt fails as well
};

FaultPlan g_plans[kSiteCount];
std::string g_logPath;  // TARNWICK_FAULT_LOG at the time the plan was loaded

int SiteIndex(FaultSite site) {
  return static_cast<int>(site);
}

void LogInjectedFault(int site, int n) {
  if (g_logPath.empty()) return;
  // Plain stdio, not the files layer: the log must not count as a call itself.
  std::FILE* log = std::fopen(g_logPath.c_str(), "ab");
  if (log == nullptr) return;
  std::fprintf(log, "%s %d\n", kSiteNames[site], n);
  std::fclose(log);
}

// Parses "kind:n" or "kind:n+" (for example "write:3"); false when the text is not of
// that form.
bool ParseFaultText(const char* text, int* site, int* n, bool* andLater) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  std::string kind(text, colon - text);
  for (int i = 0; i < kSiteCount; ++i) {
    if (kind != kSiteNames[i]) continue;
    char* end = nullptr;
    long value = std::strtol(colon + 1, &end, 10);
    *andLater = *end == '+';
    if (*andLater) ++end;
    if (end == colon + 1 || *end != '\0' || value < 0 || value > 1000000000L) return false;
    *site = i;
    *n = static_cast<int>(value);
    return true;
  }
  return false;
}

// Every program that carries the files layer honours TARNWICK_FAULT from its start,
// without its main having to ask for it.
struct LoadAtStart {
  LoadAtStart() { LoadFaultPlanFromEnvironment(); }
} g_loadAtStart;

}  // namespace

void FailNthCall(FaultSite site, int n, bool andLater) {
  FaultPlan& plan = g_plans[SiteIndex(site)];
  plan.failAt = n > 0 ? n : 0;
  plan.andLater = andLater;
  plan.callsSeen = 0;
}

void LoadFaultPlanFromEnvironment() {
  const char* log = std::getenv("TARNWICK_FAULT_LOG");
  g_logPath = log != nullptr ? log : "";
  for (FaultPlan& plan : g_plans) {
    plan.failAt = 0;
    plan.callsSeen = 0;
  }
  const char* text = std::getenv("TARNWICK_FAULT");
  int site = 0;
  int n = 0;
  bool andLater = false;
  if (text != nullptr && ParseFaultText(text, &site, &n, &andLater)) {
    FailNthCall(static_cast<FaultSite>(site), n, andLater);
  }
}

bool FaultDue(FaultSite site) {
  int index = SiteIndex(site);
  FaultPlan& plan = g_plans[index];
  int call = ++plan.callsSeen;
  int failAt = plan.failAt;
  if (failAt == 0 || call < failAt || (call > failAt && !plan.andLater)) return false;
  LogInjectedFault(index, call);
  return true;
}

}  // namespace plat
