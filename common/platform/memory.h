// Memory: the available physical memory and locked memory that bypasses paging.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Available physical memory in bytes (GlobalMemoryStatusEx on Windows, MemAvailable
// of /proc/meminfo on Linux); 0 when it cannot be had.
std::uint64_t AvailablePhysicalMemory();

// Committed read-write memory of n bytes, locked in physical memory when the system
// allows it (VirtualAlloc + VirtualLock; mmap + mlock). A refused lock is ignored.
// nullptr when the memory itself cannot be had.
void* AllocateLockedMemory(std::size_t n);
void FreeLockedMemory(void* memory, std::size_t n);

// A large working buffer of n bytes (a sort's chunk and line tables). On Linux it is
// aligned to 2 MB and marked for transparent huge pages (a refusal is ignored), so
// that filling it takes one page fault for each 2 MB instead of each 4 KB; elsewhere
// it is ordinary memory. nullptr when the memory cannot be had. Released with
// FreeLargeBuffer.
void* AllocateLargeBuffer(std::size_t n);
void FreeLargeBuffer(void* memory);

// Whether large buffers get huge pages: on Linux when transparent huge pages are
// enabled ("always" or "madvise"); never elsewhere.
bool LargeBuffersUseHugePages();

}  // namespace plat
