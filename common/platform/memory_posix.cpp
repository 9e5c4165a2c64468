// Memory on POSIX systems: available memory from /proc/meminfo (MemAvailable) or
// sysconf, and anonymous mappings locked with mlock when the system allows it.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform/memory.h"

namespace plat {
namespace {

// MemAvailable of /proc/meminfo in bytes; 0 when the line is not there.
std::uint64_t MemAvailableFromProc() {
  std::FILE* info = std::fopen("/proc/meminfo", "r");
  if (info == nullptr) return 0;
  char line[256];
  std::uint64_t bytes = 0;
  while (std::fgets(line, sizeof line, info) != nullptr) {
    unsigned long long kilobytes = 0;
    if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
      bytes = static_cast<std::uint64_t>(kilobytes) * 1024;
      break;
    }
  }
  std::fclose(info);
  return bytes;
}

std::uint64_t AvailablePagesFromSysconf() {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

std::uint64_t AvailablePhysicalMemory() {
  std::uint64_t bytes = MemAvailableFromProc();
  return bytes != 0 ? bytes : AvailablePagesFromSysconf();
}

void* AllocateLockedMemory(std::size_t n) {
  if (n == 0) return nullptr;
  void* memory = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Locking is a wish, not a need: RLIMIT_MEMLOCK often refuses it, and that is fine.
  (void)::mlock(memory, n);
  return memory;
}

void FreeLockedMemory(void* memory, std::size_t n) {
  if (memory == nullptr || n == 0) return;
  ::munlock(memory, n);
  ::munmap(memory, n);
}

void* AllocateLargeBuffer(std::size_t n) {
  if (n < kHugePage) return std::malloc(n > 0 ? n : 1);
  if (n > SIZE_MAX - kHugePage) return nullptr;
  std::size_t rounded = (n + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = nullptr;
  if (::posix_memalign(&memory, kHugePage, rounded) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
  // Huge pages are a wish, not a need: a system without them serves small pages.
  (void)::madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  return memory;
}

bool LargeBuffersUseHugePages() {
#ifdef MADV_HUGEPAGE
  std::FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
  if (setting == nullptr) return false;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, setting) != nullptr;
  std::fclose(setting);
  // The setting in use is the one in brackets: "always [madvise] never".
  return read &&
         (std::strstr(line, "[always]") != nullptr || std::strstr(line, "[madvise]") != nullptr);
#else
  return false;
#endif
}

void FreeLargeBuffer(void* memory) {
  if (memory == nullptr) return;
  std::free(memory);
  // A large block may have come from the top of the heap (the C library serves blocks
  // below its raised mapping threshold there), which it keeps when freed: trimmed,
  // its address space goes back at once, for the merge child started next under an
  // address-space limit.
  ::malloc_trim(0);
}

}  // namespace plat
