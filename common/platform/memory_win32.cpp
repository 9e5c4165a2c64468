// Memory on Windows: the available physical memory from GlobalMemoryStatusEx, and
// committed memory locked with VirtualLock when the working set allows it.
#include <windows.h>

#include <cstdlib>

#include "common/platform/memory.h"

namespace plat {

std::uint64_t AvailablePhysicalMemory() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return 0;
  return status.ullAvailPhys;
}

void* AllocateLockedMemory(std::size_t n) {
  if (n == 0) return nullptr;
  void* memory = ::VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (memory == nullptr) return nullptr;
  // Locking is a wish, not a need: a small working set refuses it, and that is fine.
  (void)::VirtualLock(memory, n);
  return memory;
}

void FreeLockedMemory(void* memory, std::size_t n) {
  if (memory == nullptr) return;
  ::VirtualUnlock(memory, n);
  ::VirtualFree(memory, 0, MEM_RELEASE);
}

// Large pages need a privilege that ordinary accounts lack: ordinary memory.
void* AllocateLargeBuffer(std::size_t n) {
  return std::malloc(n > 0 ? n : 1);
}

void FreeLargeBuffer(void* memory) {
  std::free(memory);
}

bool LargeBuffersUseHugePages() {
  return false;
}

}  // namespace plat
